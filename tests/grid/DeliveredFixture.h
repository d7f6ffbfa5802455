#pragma once
// The screens of one delivered settings folder, opened through the real screen dispatcher on a
// database that the first run made.

#include "GridPaneFixture.h"

#include "CMainFrame.h"
#include "CommandIds.h"

#include "datagrid/DataGrid.h"
#include "datagrid/DataGridColumn.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

class DeliveredFolderTest : public GridPaneTest
{
protected:
    // Copies <folder>/inifo1 of the source tree into the test's settings folder.
    void deliver(const QString &folder)
    {
        const QDir delivered(testsupport::sourceDir() + u'/' + folder + QStringLiteral("/inifo1"));
        ASSERT_TRUE(delivered.exists()) << delivered.path().toStdString();
        for (const QString &name : delivered.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(delivered.filePath(name), inifo(name))) << name.toStdString();
    }

    void TearDown() override
    {
        m_main.reset();
        GridPaneTest::TearDown();
    }

    // Opens the screen of the menu command as the menu does; its frame, or null.
    CChildFrame *openScreen(int id)
    {
        if (!m_main) {
            m_main = std::make_unique<CMainFrame>();
            if (!m_main->LoadFrame())
                return nullptr;
            m_main->resize(1200, 800);
            m_main->show();
        }
        if (IsScreenCommand(id)) {
            g_menuRights[ScreenMenuOf(id) - 1][ScreenItemOf(id)] = 1;
            m_main->routeCommand(id);
        } else {
            // The designer's own screens open through his menu commands.
            const QString before = g_loggedInUser;
            g_loggedInUser = DESIGNER_ACCOUNT;
            m_main->routeCommand(id);
            g_loggedInUser = before;
        }
        settle();
        QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
        auto *frame = sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
        return frame && frame->m_commandId == id ? frame : nullptr;
    }

    void closeScreens()
    {
        if (m_main)
            m_main->mdiArea()->closeAllSubWindows();
        settle();
    }

    static GridFormPane *grid(CChildFrame *frame)
    {
        return qobject_cast<GridFormPane *>(frame->m_pane1);
    }

    void command(GridFormPane *p, int id)
    {
        PostCommand(p, id);
        settle();
    }

    static QString column(GridFormPane *p, const QString &field)
    {
        return p->m_recordset->Fields().Item(field).Value().toString();
    }

    // Moves to the first row whose field holds the value; false when none does.
    static bool moveTo(GridFormPane *p, const QString &field, const QString &value)
    {
        for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
            if (column(p, field) == value)
                return true;
        }
        return false;
    }

    // Types each value into its cell of the current row and leaves the cell, as the grid
    // does: the field changed, then the pane's end of the edit (which saves the row and runs
    // the "afteredit" action).
    void edit(GridFormPane *p, const QList<std::pair<QString, QString>> &cells)
    {
        for (const auto &[field, value] : cells) {
            int col = 0;
            while (col < p->m_recordset->Fields().Count()
                   && p->m_recordset->Fields().Item(col).Name() != field)
                ++col;
            ASSERT_LT(col, p->m_recordset->Fields().Count()) << field.toStdString();
            p->m_recordset->Update(field, ado::Variant(value));
            p->OnAfterColEdit(col);
            settle();
        }
    }

    static QStringList rows(const QString &sql)
    {
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        QStringList out;
        for (; !rs->EndOfFile(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                cells << rs->Fields().Item(i).Value().toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // The shown rows of the grid, each its fields' texts joined by "|"; the rows stay on the
    // first one.
    static QStringList shown(GridFormPane *p, const QStringList &fields)
    {
        QStringList out;
        for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
            QStringList cells;
            for (const QString &f : fields)
                cells << column(p, f);
            out << cells.join(u'|');
        }
        if (!out.isEmpty())
            p->m_recordset->MoveFirst();
        return out;
    }

    static QString caption(GridFormPane *p, int i) { return p->m_grid->Columns().Item(i).Caption(); }

    std::unique_ptr<CMainFrame> m_main;
};
