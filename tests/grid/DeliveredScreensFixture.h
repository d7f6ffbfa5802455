#pragma once
// The delivered screens of appdir/inifo1, opened through the real screen dispatcher on a
// database that the first run made. A cell is edited as the grid does it: the field changed on
// the bound rows, then UpdateBatch of the current row.

#include "GridPaneFixture.h"

#include "CMainFrame.h"
#include "CommandIds.h"
#include "panes/Sdateform.h"

#include "datagrid/DataGrid.h"
#include "datagrid/DataGridColumn.h"

#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

class DeliveredScreens : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        const QDir delivered(testsupport::sourceDir() + QStringLiteral("/appdir/inifo1"));
        for (const QString &name : delivered.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(delivered.filePath(name), inifo(name))) << name.toStdString();
        // The report templates and the card's document template of the personnel forms.
        const QDir reports(testsupport::sourceDir() + QStringLiteral("/appdir/report"));
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        for (const QString &name : reports.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(reports.filePath(name), dir.path() + QStringLiteral("/report/") + name));
        exec(kClearTables);
    }
    void TearDown() override
    {
        m_main.reset();
        g_loggedInUser = ADMIN_ACCOUNT;
        exec(kClearTables);
        GridPaneTest::TearDown();
    }

    // The tables the screens write, emptied before and after each test.
    static inline const QString kClearTables = QStringLiteral(
        "delete from attendance delete from persontable delete from strust "
        "delete from production delete from process delete from prodamount delete from fixtable "
        "delete from taxdata delete from wagetry delete from keepwage");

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
        if (id >= ID_SCREEN_FIRST && id <= ID_SCREEN_LAST) {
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

    static void edit(GridFormPane *p, const QList<std::pair<QString, QString>> &cells)
    {
        for (const auto &[field, value] : cells)
            p->m_recordset->Update(field, ado::Variant(value));
        p->m_recordset->UpdateBatch(ado::adAffectCurrent);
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

    // Chooses the month in the screen's date pane, as the user picks it from the list.
    static void chooseMonth(CChildFrame *frame, const QString &month)
    {
        auto *dates = qobject_cast<Sdateform *>(frame->m_pane4);
        ASSERT_TRUE(dates);
        QComboBox *list = dates->monthList(Sdateform::IDC_MONTH);
        list->clear();
        list->addItem(month);
        list->setCurrentIndex(0);
        dates->ApplyDates();
        settle();
    }

    // The command ids of the delivered menu items and designer screens that open a screen.
    static QList<int> configuredScreens()
    {
        QSettings caip(testsupport::sourceDir() + QStringLiteral("/resources/settings/appdir/cliuseinfo.ini"),
                       QSettings::IniFormat);
        caip.beginGroup(QStringLiteral("caip"));
        QList<int> ids;
        for (const QString &key : caip.childKeys()) {
            const int id = key.mid(1).toInt();
            // Backup, restore, accounts and the organisation editor are dialogs; 32850 is the
            // main picture's caption.
            if (id == 32773 || id == 32774 || id == 32775 || id == 32778 || id == 32850)
                continue;
            ids << id;
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QString caption(GridFormPane *p, int i) const { return p->m_grid->Columns().Item(i).Caption(); }

    std::unique_ptr<CMainFrame> m_main;
};
