// The delivered screens of appdir/inifo1, opened through the real screen dispatcher on a
// database that the first run made: each loads without a message, and the editable ones add,
// save, reload and delete a row, read back from the database. A cell is edited as the grid
// does it: the field changed on the bound rows, then UpdateBatch of the current row.

#include "DeliveredScreensFixture.h"

#include "text/Cp936.h"

#include <QTest>

namespace {

// The delivered settings files are their sources here, written in code page 936 with CRLF line
// ends: a source changed without running resources/settings/make-settings.sh is caught.
TEST(DeliveredSettings, EachSourceIsDeliveredAsItIsWritten)
{
    for (const char *folder : {"appdir", "appdir-materials"}) {
        const QDir sources(testsupport::sourceDir() + QStringLiteral("/resources/settings/") + QLatin1String(folder));
        const QDir delivered(testsupport::sourceDir() + u'/' + QLatin1String(folder) + QStringLiteral("/inifo1"));
        const QStringList names = sources.entryList({QStringLiteral("*.ini")}, QDir::Files);
        ASSERT_FALSE(names.isEmpty()) << folder;
        for (const QString &name : names) {
            QFile source(sources.filePath(name));
            QFile target(delivered.filePath(name));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << name.toStdString();
            ASSERT_TRUE(target.open(QIODevice::ReadOnly)) << folder << '/' << name.toStdString() << " is not delivered";
            QByteArray expected;
            for (QByteArray line : source.readAll().split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                expected += text::toCp936(QString::fromUtf8(line)) + "\r\n";
            }
            QByteArray got = target.readAll();
            for (QByteArray *bytes : {&expected, &got}) { // the ends of the last line aside
                while (bytes->endsWith("\r\n"))
                    bytes->chop(2);
            }
            EXPECT_TRUE(got == expected) << folder << '/' << name.toStdString()
                                         << " differs from its source";
        }
    }
}

TEST_F(DeliveredScreens, TheEmployeeListAddsSavesReloadsAndDeletesAnEmployee)
{
    // Without a department a new employee has nowhere to belong.
    {
        CChildFrame *frame = openScreen(32788);
        ASSERT_TRUE(frame && grid(frame));
        command(grid(frame), ID_FORM_ADD);
        EXPECT_EQ(messages, QStringList{QStringLiteral("请先在“组织结构”或“部门资料”中建立部门。")});
        messages.clear();
        frame->CloseScreen();
        settle();
    }
    exec(QStringLiteral("insert into strust (itemcord, itemname, cord1) values ('0001', N'生产部', N'生产部')"));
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
    EXPECT_EQ(rows(QStringLiteral("select idno, workno, name, sex, wheelcord, changname from persontable")),
              QStringList{QStringLiteral("110101199001011234|A001|王'五|男|0001|admin")});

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
    exec(QStringLiteral("insert into strust (itemcord, itemname) values ('0001', N'生产部')"));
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
