#pragma once
// Web panes in a real screen after a real login on the embedded server, with the page server
// over the test's application folder as the web root (%url%).

#include "GridPaneFixture.h"

#include "../platform/browser/BrowserFixture.h"

#include "CommandIds.h"
#include "panes/tarnhtm.h"

class WebPaneTest : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        server = std::make_unique<browser::PageServer>(dir.path());
        ASSERT_TRUE(server->listen(0));
        root = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        g_localUrl = root;
        try {
            exec(QStringLiteral("drop table webt"));
        } catch (const ado::Error &) {
        }
        exec(QStringLiteral("create table webt (a nvarchar(40) null, b nvarchar(40) null)"));
    }

    void TearDown() override
    {
        shell::setRunner({});
        shell::setOpener({});
        g_userName = ADMIN_ACCOUNT;
        GridPaneTest::TearDown();
        g_localUrl.clear();
    }

    // The screen settings file dtmf32773.ini.
    void screen(const QString &text) { ini(QStringLiteral("dtmf32773"), text); }

    tarnhtm *web(int n) const
    {
        FormPane *p = n == 1 ? m_frame->m_pane1 : n == 2 ? m_frame->m_pane2
                      : n == 3 ? m_frame->m_pane3 : m_frame->m_pane4;
        return qobject_cast<tarnhtm *>(p);
    }

    browser::PostNavigation post(const QString &action, const QByteArray &body,
                                 const QString &frame = QString(), bool top = true) const
    {
        browser::PostNavigation n;
        n.address = root + action;
        n.frameAddress = frame.isEmpty() ? root + QStringLiteral("/page.htm") : frame;
        n.topFrame = top;
        n.postData = body;
        return n;
    }

    QStringList rows(const QString &sql)
    {
        QStringList out;
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        while (!rs->EndOfFile()) {
            out << rs->Fields().Item(0).Value().toString();
            rs->MoveNext();
        }
        return out;
    }

    // The page codes (15, 16) a log holds; what the receiver posts itself in answer is left out.
    static QStringList codes(const PaneLog &log)
    {
        QStringList out;
        for (const QString &e : log.entries)
            if (e == QLatin1String("15") || e == QLatin1String("16"))
                out << e;
        return out;
    }

    QString errorText()
    {
        return GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                            QStringLiteral("errortext"), QString());
    }

    std::unique_ptr<browser::PageServer> server;
    QString root;
};
