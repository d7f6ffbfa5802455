#pragma once
// The delivered screens of appdir/inifo1, opened through the real screen dispatcher on a
// database that the first run made. A cell is edited as the grid does it: the field changed on
// the bound rows, then UpdateBatch of the current row.

#include "DeliveredFixture.h"

#include "panes/Sdateform.h"

#include <QComboBox>
#include <QSettings>

class DeliveredScreens : public DeliveredFolderTest
{
protected:
    void SetUp() override
    {
        DeliveredFolderTest::SetUp();
        deliver(QStringLiteral("appdir"));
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
        DeliveredFolderTest::TearDown();
    }

    // The tables the screens write, emptied before and after each test.
    static inline const QString kClearTables = QStringLiteral(
        "delete from attendance delete from persontable delete from strust "
        "delete from production delete from process delete from prodamount delete from fixtable "
        "delete from taxdata delete from wagetry delete from keepwage");

    // A cell edited as the owner of the rows would: the fields changed, then UpdateBatch of the
    // current row, without the pane's end of an edit.
    static void edit(GridFormPane *p, const QList<std::pair<QString, QString>> &cells)
    {
        for (const auto &[field, value] : cells)
            p->m_recordset->Update(field, ado::Variant(value));
        p->m_recordset->UpdateBatch(ado::adAffectCurrent);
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

};
