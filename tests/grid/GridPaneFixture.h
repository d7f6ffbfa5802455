#pragma once
// Grid panes in a real child frame, after a real login (as admin, once per test process, with
// the first run making the database on the embedded server). Each test gets a fresh
// application folder for its settings files; the login's values are put back into the
// application strings for it. A message log records what each pane receives.
//
// The database is of edition 110 (gridtest); a test target defining GRID_FIXTURE_EDITION and
// GRID_FIXTURE_DATABASE logs in to a first-run database of another edition.

#include "AppFolder.h"
#include "CChildFrame.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "TestSupport.h"
#include "innter.h"

#include "grid/GridFormPane.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/AdoDataControl.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>

// The delivered folder whose workbooks the first run imports.
#ifndef GRID_FIXTURE_APPDIR
#define GRID_FIXTURE_APPDIR "appdir"
#endif

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// What a pane receives, in order: "<code>" for WM_FORMACTION, "c<id>" for WM_COMMAND.
#ifndef GRID_FIXTURE_EDITION
#define GRID_FIXTURE_EDITION 110
#define GRID_FIXTURE_DATABASE "gridtest"
#endif

class PaneLog : public QObject
{
public:
    QStringList entries;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == WM_FORMACTION)
            entries << QString::number(static_cast<FormActionEvent *>(e)->code());
        else if (e->type() == WM_COMMAND)
            entries << u'c' + QString::number(static_cast<CommandEvent *>(e)->id());
        return false;
    }
};

class GridPaneTest : public AppFolderTest
{
protected:
    static constexpr int kCommand = 32773;

    void SetUp() override
    {
        ASSERT_TRUE(loggedIn()) << "the login as admin failed: "
                                << loginMessages().join(QStringLiteral(" | ")).toStdString();
        AppFolderTest::SetUp();
        for (int i = 0; i < APP_STRING_COUNT; ++i)
            g_appStrings[i] = loginStrings()[i];
        g_appDir = dir.path();
        g_uiBusy = false;
        g_copyPending = false;
        g_activeFormIni.clear();
        g_mdiClientRect = QRect(0, 0, 1000, 600);
        SetMessageBoxHook([this](const QString &text) { messages << text; });
    }

    void TearDown() override
    {
        m_frame.reset();
        SetMessageBoxHook(nullptr);
        g_uiBusy = false;
        g_openScreenRequest.clear();
        g_mdiClientRect = QRect();
        AppFolderTest::TearDown();
    }

    // Writes inifo/<name>.ini in the program's code page.
    void ini(const QString &name, const QString &text)
    {
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ASSERT_TRUE(testsupport::writeCp936(inifo(name + QStringLiteral(".ini")), crlf));
    }

    // Opens the screen of kCommand with the layout: panes created, logs attached, initial
    // update given, shown, and the start codes handled.
    CChildFrame *open(int layout)
    {
        g_openScreenRequest.caption = QStringLiteral("项目%1").arg(kCommand);
        g_openScreenRequest.layout = layout;
        g_openScreenRequest.commandId = kCommand;
        g_openScreenRequest.mainGridName = QStringLiteral("mf%1").arg(kCommand);
        g_openScreenRequest.subGridName = QStringLiteral("ms%1").arg(kCommand);
        m_frame.reset(CChildFrame::Create());
        if (!m_frame)
            return nullptr;
        m_frame->m_pane1->installEventFilter(&log1);
        m_frame->m_pane2->installEventFilter(&log2);
        m_frame->InitialUpdateFrame();
        m_frame->resize(1000, 600);
        m_frame->show();
        QCoreApplication::processEvents();
        return m_frame.get();
    }

    GridFormPane *pane(int n) const
    {
        return qobject_cast<GridFormPane *>(n == 1 ? m_frame->m_pane1 : m_frame->m_pane2);
    }

    // Binds the pane to the rows of the query, opened by its own data control.
    void bind(GridFormPane *p, const QString &query)
    {
        p->m_dataControl->setRecordSource(query);
        p->m_dataControl->Refresh();
        p->SetBoundRecordset(p->m_dataControl->Recordset());
    }

    // Runs SQL on the shared connection of the login.
    static void exec(const QString &sql) { g_connection->Execute(sql); }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The login dialog as a user fills it in; true when the account is logged in.
    static bool loginThroughDialog(const QString &user, const QString &password)
    {
        QWidget owner;
        innter dialog(&owner);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.serverBox()->lineEdit()->setText(shell::computerName());
        dialog.userBox()->lineEdit()->setText(user);
        dialog.passwordEdit()->setText(password);
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted && g_loggedInUser == user;
    }

    std::unique_ptr<CChildFrame> m_frame;
    PaneLog log1, log2;
    QStringList messages;

private:
    static std::array<QString, APP_STRING_COUNT> &loginStrings()
    {
        static std::array<QString, APP_STRING_COUNT> strings;
        return strings;
    }

    static QStringList &loginMessages()
    {
        static QStringList texts;
        return texts;
    }

    // The login dialog as a user fills it in, once per process.
    static bool loggedIn()
    {
        static const bool ok = [] {
            static QTemporaryDir loginDir;
            QDir(loginDir.path()).mkpath(QStringLiteral("inifo"));
            g_appDir = loginDir.path();
            g_editionNo = GRID_FIXTURE_EDITION;
            g_databaseName = QStringLiteral(GRID_FIXTURE_DATABASE);
            g_recordset = ado::Recordset::create();
            g_connection = ado::Connection::create();
            g_command = ado::Command::create();
            testsupport::writeCp936(
                loginDir.path() + QStringLiteral("/inifo/cliuseinfo.ini"),
                QStringLiteral("[system]\r\ninitpwd=583921\r\ntemppwd=pxqmvt\r\n"));
            for (const char *name : {"Contrast.XLS", "menue.xls"})
                QFile::copy(testsupport::sourceDir() + QStringLiteral("/" GRID_FIXTURE_APPDIR "/")
                                + QLatin1String(name),
                            loginDir.path() + u'/' + QLatin1String(name));
            SetMessageBoxHook([](const QString &text) { loginMessages() << text; });
            QWidget owner;
            innter dialog(&owner);
            dialog.show();
            QCoreApplication::processEvents();
            dialog.serverBox()->lineEdit()->setText(shell::computerName());
            dialog.userBox()->lineEdit()->setText(ADMIN_ACCOUNT);
            dialog.passwordEdit()->setText(QStringLiteral("583921"));
            dialog.OnOK();
            SetMessageBoxHook(nullptr);
            for (int i = 0; i < APP_STRING_COUNT; ++i)
                loginStrings()[i] = g_appStrings[i];
            return dialog.result() == QDialog::Accepted && g_connection
                   && g_connection->State() == ado::adStateOpen;
        }();
        return ok;
    }
};
