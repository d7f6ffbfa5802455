// The delivered screens of appdir/inifo1, opened through the real screen dispatcher on a
// database that the first run made: each loads without a message, and the editable ones add,
// save, reload and delete a row, read back from the database. A cell is edited as the grid
// does it: the field changed on the bound rows, then UpdateBatch of the current row.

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
#include <QTest>

namespace {

class DeliveredScreens : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        const QDir delivered(testsupport::sourceDir() + QStringLiteral("/appdir/inifo1"));
        for (const QString &name : delivered.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(delivered.filePath(name), inifo(name))) << name.toStdString();
        exec(QStringLiteral("delete from attendance delete from persontable"));
    }
    void TearDown() override
    {
        m_main.reset();
        exec(QStringLiteral("delete from attendance delete from persontable"));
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
        g_menuRights[ScreenMenuOf(id) - 1][ScreenItemOf(id)] = 1;
        m_main->routeCommand(id);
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

    QString caption(GridFormPane *p, int i) const { return p->m_grid->Columns().Item(i).Caption(); }

    std::unique_ptr<CMainFrame> m_main;
};

TEST_F(DeliveredScreens, TheEmployeeListAddsSavesReloadsAndDeletesAnEmployee)
{
    CChildFrame *frame = openScreen(32788);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("员工档案"));
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(p->m_recordset->RecordCount(), 0);
    EXPECT_EQ(caption(p, 1), QStringLiteral("工号"));
    EXPECT_EQ(p->m_grid->Columns().Item(10).Width(), 200);
    EXPECT_FALSE(p->m_grid->Columns().Item(11).Visible()); // the key the save goes by

    command(p, ID_FORM_ADD);
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    ASSERT_TRUE(moveTo(p, QStringLiteral("idno"), QString()));
    EXPECT_EQ(p->m_recordset->Fields().Item(QStringLiteral("inday")).Value().toDateTime().time(),
              QTime(0, 0)); // the day of entry, without a time

    // Without a name nothing is saved, and the user is told why.
    edit(p, {{QStringLiteral("idno"), QStringLiteral("110101199001011234")},
             {QStringLiteral("workno"), QStringLiteral("A001")}});
    command(p, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList{QStringLiteral("身份证号、工号和姓名都要填写。")});
    EXPECT_TRUE(rows(QStringLiteral("select idno from persontable")).isEmpty());
    messages.clear();

    // A quote in a typed value stays part of the value.
    ASSERT_TRUE(moveTo(p, QStringLiteral("workno"), QStringLiteral("A001")));
    edit(p, {{QStringLiteral("name"), QStringLiteral("王'五")}});
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select idno, workno, name, sex from persontable")),
              QStringList{QStringLiteral("110101199001011234|A001|王'五|男")});

    // The save reloaded the rows: the row is now a saved one, and a change updates it.
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    ASSERT_TRUE(moveTo(p, QStringLiteral("keyno"), QStringLiteral("110101199001011234")));
    edit(p, {{QStringLiteral("tel"), QStringLiteral("13800000000")}});
    command(p, ID_FORM_SAVE);
    EXPECT_EQ(rows(QStringLiteral("select count(*), max(tel) from persontable")),
              QStringList{QStringLiteral("1|13800000000")});

    ASSERT_TRUE(moveTo(p, QStringLiteral("workno"), QStringLiteral("A001")));
    command(p, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(rows(QStringLiteral("select idno from persontable")).isEmpty());
    EXPECT_EQ(p->m_recordset->RecordCount(), 0);
    frame->grab().save(QStringLiteral("/tmp/screens-employees.png"));
}

TEST_F(DeliveredScreens, AttendanceShowsTheChosenMonthAndKeepsItsHours)
{
    exec(QStringLiteral(
        "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort, card) "
        "values ('1', 'A001', N'张三', N'男', '01', '2026-01-05', N'计件', 'C1') "
        "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort, outday) "
        "values ('2', 'A002', N'李四', N'女', '01', '2025-01-05', N'计件', '2026-06-30') "
        "insert into attendance (card, attmonth, workno, nortime) values ('C1', '2026-11', 'A001', 170)"));
    CChildFrame *frame = openScreen(32791);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    auto *dates = qobject_cast<Sdateform *>(frame->m_pane4);
    ASSERT_TRUE(p && p->m_recordset && dates);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(dates->kind(), 3);
    EXPECT_EQ(p->m_recordset->RecordCount(), 0); // no month chosen yet

    // Adding before a month is chosen is refused.
    command(p, ID_FORM_ADD);
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先在右边选择考勤月份。")});
    messages.clear();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from attendance")), QStringList{"1"});

    const auto chooseMonth = [&](const QString &month) {
        QComboBox *list = dates->monthList(Sdateform::IDC_MONTH);
        list->clear();
        list->addItem(month);
        list->setCurrentIndex(0);
        dates->ApplyDates();
        settle();
    };
    chooseMonth(QStringLiteral("2026-11"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    EXPECT_EQ(column(p, QStringLiteral("name")), QStringLiteral("张三"));
    EXPECT_EQ(caption(p, 0), QStringLiteral("考勤月份"));

    // A new month: one row for each employee still employed.
    chooseMonth(QStringLiteral("2026-12"));
    EXPECT_EQ(p->m_recordset->RecordCount(), 0);
    command(p, ID_FORM_ADD);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    EXPECT_EQ(column(p, QStringLiteral("workno")), QStringLiteral("A001"));
    edit(p, {{QStringLiteral("nortime"), QStringLiteral("168")}, {QStringLiteral("ottime1"), QStringLiteral("12.5")}});
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select attmonth, workno, card, cast(nortime as int), "
                                  "cast(ottime1 * 10 as int) from attendance order by attmonth")),
              (QStringList{QStringLiteral("2026-11|A001|C1|170|"), QStringLiteral("2026-12|A001|C1|168|125")}));
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    frame->grab().save(QStringLiteral("/tmp/screens-attendance.png"));

    command(p, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select attmonth from attendance")), QStringList{"2026-11"});
    EXPECT_EQ(p->m_recordset->RecordCount(), 0);
}

// The employee list as a user types into it: a click on the new row's cell, the keys, Tab.
TEST_F(DeliveredScreens, AnEmployeeTypedIntoTheListStaysInItsRow)
{
    CChildFrame *frame = openScreen(32788);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    command(p, ID_FORM_ADD);
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    datagrid::DataGrid *g = p->m_grid;
    const QPoint cell = g->visualRect(g->model()->index(0, 0)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell);
    settle();
    for (const QChar ch : QStringLiteral("110101199001011234")) // each key to the focus, as typed
        QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    EXPECT_EQ(g->model()->index(0, 0).data().toString(), QStringLiteral("110101199001011234"));
    EXPECT_EQ(rows(QStringLiteral("select idno from admin.mf32788t")),
              QStringList{QStringLiteral("110101199001011234")});

    // A name longer than the column is refused and told; the next, shorter one is kept.
    const auto typeName = [&](const QString &name) {
        m_main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(0, 2)).center());
        settle();
        for (const QChar ch : name)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    };
    // The real box takes the focus from the cell's editor and runs an event loop of its own.
    SetMessageBoxHook([this](const QString &text) {
        messages << text;
        QWidget box;
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    typeName(QStringLiteral("Wang O'Brien"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("不可以这样改哦。")});
    messages.clear();
    typeName(QStringLiteral("O'Brien"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select idno, name from admin.mf32788t")),
              QStringList{QStringLiteral("110101199001011234|O'Brien")});
}

} // namespace
