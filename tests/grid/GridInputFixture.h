#pragma once
// A grid pane of a real child frame showing the rows of table gin on the embedded server
// through its show step, driven by QTest keys and mouse on its DataGrid. The pane's form
// settings file is mf3277301; each test adds the keys it needs with settings().

#include "GridPaneFixture.h"

#include "datagrid/DataGrid.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

class GridInputTest : public GridPaneTest
{
protected:
    static inline const QString kForm = QStringLiteral("mf3277301");

    void SetUp() override
    {
        GridPaneTest::SetUp();
        // The fixture logged in as admin.
        m_loggedInBefore = g_loggedInUser;
        g_loggedInUser = ADMIN_ACCOUNT;
        exec(QStringLiteral("if object_id('gin') is not null drop table gin"));
        // Row 3 cannot take a check mark: its save fails.
        exec(QStringLiteral(
            "create table gin(k int not null primary key, name nvarchar(6) null, "
            "flag nvarchar(2) null, busday datetime null, pic image null, owner nvarchar(10) "
            "null, constraint gin_flag check (k <> 3 or flag is null or flag <> N'√'))"));
        exec(QStringLiteral("insert gin values(1, N'b', null, null, null, N'o1') "
                            "insert gin values(2, N'c', N'√', null, null, null) "
                            "insert gin values(3, N'a', null, null, null, N'o3')"));
        ini(kForm, QStringLiteral("[format]\nstartmsg=0\n"));
        open(0);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        p = pane(1);
        grid = p->m_grid;
    }

    void TearDown() override
    {
        g_loggedInUser = m_loggedInBefore;
        exec(QStringLiteral("drop table gin"));
        GridPaneTest::TearDown();
    }

    // The pane's settings file: no start code, plus the given lines (the show step's query
    // goes in when the rows are shown).
    void settings(const QString &lines) { m_lines = lines; }

    // The show step (FA_SHOW) over the rows of the query.
    void show(const QString &query = QStringLiteral("select * from gin order by k"))
    {
        QString text = QStringLiteral("[format]\nstartmsg=0\n") + m_formatBase + m_lines;
        const QString fil = QStringLiteral("fil=") + query + u'\n';
        const qsizetype order = text.indexOf(QStringLiteral("[order]\n"));
        if (order >= 0)
            text.insert(order + 8, fil);
        else
            text += QStringLiteral("\n[order]\n") + fil;
        ini(kForm, text);
        PostFormAction(p, FA_SHOW);
        settle();
        ASSERT_TRUE(p->m_recordset);
    }

    QPoint cellCenter(int row, int col) const
    {
        return grid->visualRect(grid->model()->index(row, col)).center();
    }

    void clickCell(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        // A pop-up that closed leaves no window active.
        if (!m_frame->isActiveWindow()) {
            m_frame->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCenter(row, col));
        settle();
    }

    QString cellText(int row, int col) const
    {
        return grid->model()->index(row, col).data().toString();
    }

    // Keys as the user types them: each to the widget that has the focus.
    void type(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : grid,
                             QString(ch));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, k,
                        mods);
        settle();
    }

    // The button of the current cell, pressed.
    void pressCellButton(Qt::KeyboardModifiers mods = {})
    {
        auto *button = grid->viewport()->findChild<QToolButton *>();
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, mods, button->rect().center());
        settle();
    }

    // One value of the database, as text (blanks kept).
    static QString dbText(const QString &sql)
    {
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        return rs->EndOfFile() ? QStringLiteral("<none>") : rs->Fields().Item(0).Value().toString();
    }

    // The frame with a pop-up painted where it stands on the screen.
    void screenshot(QWidget *popup, const QString &path)
    {
        QImage shot = m_frame->grab().toImage();
        QPainter painter(&shot);
        painter.drawPixmap(m_frame->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))),
                           popup->grab());
        painter.end();
        shot.save(path);
    }

    QString m_loggedInBefore;
    QString m_lines;
    QString m_formatBase; // [format] lines of every show
    GridFormPane *p = nullptr;
    datagrid::DataGrid *grid = nullptr;
};
