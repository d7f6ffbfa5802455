// The date pane in real child frames (layout 2: grid panes 1 and 2; layout 10: pane 2 is a
// tree) after a real login on the embedded server, observing what panes 1 and 2 receive.

#include "GridPaneFixture.h"

#include "CMainFrame.h"
#include "DbHelpers.h"

#include "panes/Sdateform.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <stdexcept>

namespace {

// The month list of the table: list id, first month of row 77, server time, entries.
struct MonthCase {
    const char *name;
    int id;
    QString firstMonth;
    QDateTime serverNow;
    // No value stands for a first month that is no date; that is a different result from a list
    // without entries.
    std::optional<QStringList> entries;
};

// Builds an expected list backwards from its newest month, the order the pane shows. For example
// monthsDown(2024, 8, 8) runs from 2024-08 to 2024-01, and larger counts cross into earlier years.
QStringList monthsDown(int year, int month, int count)
{
    QStringList months;
    // Starting on day 1 keeps addMonths from having to shorten a date to a smaller month.
    for (QDate d(year, month, 1); months.size() < count; d = d.addMonths(-1))
        months << d.toString(QStringLiteral("yyyy-MM"));
    return months;
}

// Derives from the plain parameterised test, not from the grid pane fixture: MonthEntries is
// static and gets the server time as an argument, so these cases need no login and no screen.
class MonthEntriesTest : public ::testing::TestWithParam<MonthCase>
{
};

TEST_P(MonthEntriesTest, ListsTheMonthsNewestFirst)
{
    const MonthCase &c = GetParam();
    // Both sides are optionals, so a case without a value matches nothing but a result without a
    // value.
    EXPECT_EQ(Sdateform::MonthEntries(c.id, c.firstMonth, c.serverNow), c.entries);
}

// A fixed time makes the expected months independent of the day the tests run. The newest month
// follows from it: 90 days after 10 May is 8 August.
const QDateTime kMay10Morning(QDate(2024, 5, 10), QTime(9, 30));

// The steps are 28 days long and the month of the first step past the end still counts. From 1
// March they touch March twice, on the 1st and the 29th, yet it is listed once, which gives six
// months. With "0" the single list goes back to 2012-01 (8 + 144 entries) and the range lists to
// 2011-01 (8 + 156). A first month after the end still lists itself. The lambda turns the case
// names into test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MonthEntriesTest,
    ::testing::Values(
        // Steps on 1 Jan, 29 Jan, ..., 15 Jul, 12 Aug; the end is 8 Aug.
        MonthCase{"fromJanuary", Sdateform::IDC_MONTH, "2024-01-01", kMay10Morning,
                  monthsDown(2024, 8, 8)},
        MonthCase{"fromJanuaryWithSlashes", Sdateform::IDC_MONTH_TO, "2024/1/1", kMay10Morning,
                  monthsDown(2024, 8, 8)},
        MonthCase{"zeroSingleMonth", Sdateform::IDC_MONTH, "0", kMay10Morning,
                  monthsDown(2024, 8, 8 + 12 * 12)},
        MonthCase{"zeroStartMonth", Sdateform::IDC_MONTH_FROM, "0", kMay10Morning,
                  monthsDown(2024, 8, 8 + 13 * 12)},
        MonthCase{"zeroEndMonth", Sdateform::IDC_MONTH_TO, "0", kMay10Morning,
                  monthsDown(2024, 8, 8 + 13 * 12)},
        MonthCase{"firstOfMarch", Sdateform::IDC_MONTH, "2024-03-01", kMay10Morning,
                  monthsDown(2024, 8, 6)},
        MonthCase{"afterTheEnd", Sdateform::IDC_MONTH, "2025-02-01", kMay10Morning,
                  QStringList{"2025-02"}},
        MonthCase{"empty", Sdateform::IDC_MONTH, "", kMay10Morning, std::nullopt},
        MonthCase{"noDate", Sdateform::IDC_MONTH_FROM, "2024-13-01", kMay10Morning,
                  std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// What a pane receives: "<code>" for WM_FORMACTION with lParam 0, "<code>:p" otherwise. The
// message is kept from the pane, so that what it posts in turn does not mix in.
class ParamLog : public QObject
{
public:
    QStringList entries;

protected:
    // Returning true ends the delivery of a form action; other events return false and reach the
    // pane as usual, so it still paints and takes focus.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == WM_FORMACTION) {
            auto *a = static_cast<FormActionEvent *>(e);
            // Number, text and recordset must all be empty for the bare code. A test that expects
            // "5" therefore also fails when code 5 arrives with a parameter, since that is logged
            // as "5:p".
            const bool zero = a->number() == 0 && a->text().isEmpty() && !a->recordset();
            entries << QString::number(a->code()) + (zero ? QString() : QStringLiteral(":p"));
            return true;
        }
        return false;
    }
};

// Opens screens with a date pane as pane 4 and records what panes 1 and 2 are sent. The tests
// change row 77 of contrast, the static server time query and the end-of-program hook, all of
// which outlive a single test, so SetUp remembers the row's text and TearDown puts everything
// back.
class DatePane : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        m_firstMonth = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                   QStringLiteral("nober=77"));
    }

    // Runs after a failed assertion too, so the changes are undone here and not at the end of the
    // tests that make them.
    void TearDown() override
    {
        Sdateform::s_serverTimeSql = QStringLiteral("select getdate() as maxdate ");
        // Must come before setFirstMonth, whose update looks for nober=77 and would change nothing
        // while the row is still numbered -77. Where no test renumbered the row, this statement
        // matches nothing.
        exec(QStringLiteral("update contrast set nober=77 where nober=-77"));
        setFirstMonth(m_firstMonth);
        SetEndProgramHook(nullptr);
        GridPaneTest::TearDown();
    }

    // The text goes between the quotes as it is, so it must not contain an apostrophe. An empty
    // text is allowed and stores an empty first month.
    static void setFirstMonth(const QString &text)
    {
        exec(QStringLiteral("update contrast set chna=N'%1' where nober=77").arg(text));
    }

    // Opens a screen of the kind with the layout; the logs start empty afterwards.
    Sdateform *openKind(const QString &kind, int layout = 2)
    {
        // Kind and title travel in the global open request, so they have to be set before open()
        // creates the screen.
        g_openScreenRequest.dateKind = kind;
        g_openScreenRequest.dateTitle = QStringLiteral("单据月份");
        if (!open(layout))
            return nullptr;
        // Lets the messages posted during opening arrive first, so that they are gone from the
        // logs before a test acts.
        settle();
        startCodes1 = log1.entries;
        log1.entries.clear();
        log2.entries.clear();
        // Installed after the opening has settled, so sent1 and sent2 hold what the test itself
        // causes. From here on the form actions no longer reach the two panes.
        m_frame->m_pane1->installEventFilter(&sent1);
        m_frame->m_pane2->installEventFilter(&sent2);
        // Gives null if pane 4 is of another class, which the callers' ASSERT_TRUE catches just
        // like a failed open.
        return qobject_cast<Sdateform *>(m_frame->m_pane4);
    }

    QStringList shownIds(Sdateform *pane) const
    {
        QStringList ids;
        // Direct children only, because combo boxes and date edits have inner widgets of their own
        // that are not controls of the pane.
        for (QWidget *w : pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Visibility relative to the pane, so the result does not depend on whether the frame
            // itself is on the screen.
            if (w->isVisibleTo(pane))
                ids << w->objectName();
        }
        // Sorted as text, so the expected lists in the tests have to be in text order as well.
        ids.sort();
        return ids;
    }

    // The frame texts as "m_date|m_dateFrom|m_dateTo".
    QString texts() const
    {
        return m_frame->m_date + u'|' + m_frame->m_dateFrom + u'|' + m_frame->m_dateTo;
    }

    // A month list dropped down and closed, with the entry of that text chosen (none: -1).
    static void dropAndClose(QComboBox *list, const QString &choice = QString())
    {
        // The popup has to open before the entry is looked up, because the pane fills the list on
        // dropping down; before that a range list holds just the server's month. A text that is
        // not in the list gives index -1, which leaves nothing chosen.
        list->showPopup();
        if (!choice.isEmpty())
            list->setCurrentIndex(list->findText(choice));
        // Closing is what makes the pane apply the choice; settle then delivers the message it
        // posts.
        list->hidePopup();
        settle();
    }

    // A picker's calendar dropped down and closed on the date.
    static void closeCalendar(QDateEdit *picker, const QDate &date)
    {
        // The calendar's top-level window is the popup itself, so showing and hiding it stands for
        // the user's drop-down and close-up.
        QWidget *popup = picker->calendarWidget()->window();
        popup->show();
        // Set while the popup is open, so that the pane can see a difference between opening and
        // closing. Passing the picker's present date plays a close without a change.
        picker->setDate(date);
        popup->hide();
        settle();
    }

    static QString month(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM")); }
    static QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

    QStringList startCodes1;
    ParamLog sent1, sent2;
    // The chna text of row 77 as it was before the test.
    QString m_firstMonth;
};

// The frame texts start as x, y and z, which shows what the pane writes: kinds 1 to 4 replace all
// three, even with empty texts, while kind 0 and the unknown kinds 7 and abc leave them alone and
// show no control.
TEST_F(DatePane, SetUpShowsTheKindsControlsWritesItsTextsAndPostsNothing)
{
    const QDate today = QDate::currentDate();
    // The month range starts from the server's month, while the day kinds start from the local
    // date. The first seven characters are the yyyy-MM part.
    const QString serverMonth = GetServerDate().left(7);
    struct Case {
        QString kind;
        QStringList shown;
        QString texts;
    } cases[] = {
        {"0", {}, "x|y|z"},
        {"1", {"1082", "1386"}, day(today) + "||"},
        {"2", {"1020", "1021", "1041", "1387"}, "|" + day(today.addDays(-30)) + "|" + day(today)},
        {"3", {"1082", "1364"}, "||"},
        {"4", {"1003", "1041", "1090", "1387"}, "|" + serverMonth + "|" + serverMonth},
        {"7", {}, "x|y|z"},
        {"abc", {}, "x|y|z"},
    };
    // Kind "0", the first case, shows what the grid panes post themselves at their start.
    QStringList baseline;
    // Does by hand what openKind does, because the marker texts and the log filters must be in
    // place between the creation of the frame and InitialUpdateFrame, where the pane is set up.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        g_openScreenRequest.dateKind = c.kind;
        g_openScreenRequest.dateTitle = QStringLiteral("单据月份");
        g_openScreenRequest.layout = 2;
        g_openScreenRequest.commandId = kCommand;
        g_openScreenRequest.mainGridName = QStringLiteral("mf%1").arg(kCommand);
        m_frame.reset(CChildFrame::Create());
        ASSERT_TRUE(m_frame);
        m_frame->m_date = "x";
        m_frame->m_dateFrom = "y";
        m_frame->m_dateTo = "z";
        log1.entries.clear();
        log2.entries.clear();
        m_frame->m_pane1->installEventFilter(&log1);
        m_frame->m_pane2->installEventFilter(&log2);
        m_frame->InitialUpdateFrame();
        m_frame->resize(1000, 600);
        m_frame->show();
        settle();
        if (c.kind == "0")
            baseline = log1.entries;
        auto *pane = qobject_cast<Sdateform *>(m_frame->m_pane4);
        ASSERT_TRUE(pane);
        EXPECT_EQ(shownIds(pane), c.shown);
        EXPECT_EQ(texts(), c.texts);
        // The same entries as for kind 0, where the pane has no controls, mean that the date pane
        // has added no message of its own.
        EXPECT_EQ(log1.entries, baseline);
        EXPECT_FALSE(log2.entries.contains("5"));
        if (c.kind == "1" || c.kind == "3")
            EXPECT_EQ(pane->label(Sdateform::IDC_TITLE)->text(), QStringLiteral("单据月份"));
        if (c.kind == "4") {
            // Until its first drop-down a range list holds the server's month as its one entry.
            for (int id : {Sdateform::IDC_MONTH_FROM, Sdateform::IDC_MONTH_TO}) {
                EXPECT_EQ(pane->monthList(id)->count(), 1);
                EXPECT_EQ(pane->monthList(id)->currentText(), serverMonth);
            }
        }
    }
}

TEST_F(DatePane, PickerCloseUpAppliesOnlyAChangedDate)
{
    Sdateform *pane = openKind(QStringLiteral("2"));
    ASSERT_TRUE(pane);
    QDateEdit *from = pane->picker(Sdateform::IDC_DATE_FROM);
    QDateEdit *to = pane->picker(Sdateform::IDC_DATE_TO);
    const QString before = texts();

    // The calendar drops right-aligned under its picker; the dates show as yyyy-MM-dd.
    from->resize(150, from->height());
    QWidget *calendar = from->calendarWidget()->window();
    calendar->show();
    // QRect::right() is the last column inside the rectangle, hence width - 1 on the picker's
    // side: 149 for a width of 150.
    EXPECT_EQ(calendar->geometry().right(), from->mapToGlobal(QPoint(from->width() - 1, 0)).x());
    calendar->hide();
    settle();
    EXPECT_EQ(from->text(), day(QDate::currentDate().addDays(-30)));

    // Closing on the date already there must neither post nor write.
    closeCalendar(from, from->date());
    closeCalendar(to, to->date());
    EXPECT_TRUE(sent1.entries.isEmpty());
    EXPECT_EQ(texts(), before);

    closeCalendar(from, QDate(2024, 2, 29));
    EXPECT_EQ(sent1.entries, QStringList{"5"});
    EXPECT_EQ(texts(), "|2024-02-29|" + day(QDate::currentDate()));
    closeCalendar(to, QDate(2024, 3, 31));
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5"}));
    EXPECT_EQ(texts(), "|2024-02-29|2024-03-31");
    // Without a message key in the screen's settings pane 1 is the target, so pane 2 must stay
    // without messages.
    EXPECT_TRUE(sent2.entries.isEmpty());
}

TEST_F(DatePane, SingleDateCloseUpAndEnter)
{
    Sdateform *pane = openKind(QStringLiteral("1"));
    ASSERT_TRUE(pane);
    QDateEdit *date = pane->picker(Sdateform::IDC_DATE);
    closeCalendar(date, date->date());
    EXPECT_TRUE(sent1.entries.isEmpty());
    closeCalendar(date, QDate(2023, 12, 1));
    EXPECT_EQ(sent1.entries, QStringList{"5"});
    EXPECT_EQ(texts(), "2023-12-01||");

    // Enter applies also an unchanged date, each time, and moves on as the Right arrow does.
    sent1.entries.clear();
    // Return and the keypad's Enter are separate key codes, and each must apply the date although
    // it has not changed since the calendar closed.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    settle();
    QTest::keyClick(date, Qt::Key_Enter);
    settle();
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5"}));
    EXPECT_EQ(texts(), "2023-12-01||");
}

TEST_F(DatePane, MonthListClosedWithoutAndWithAChoice)
{
    // A first month relative to today keeps the count predictable: two months back, this month and
    // at least two ahead, since 90 days reach at least that far. That makes the minimum of five
    // below.
    setFirstMonth(month(QDate::currentDate().addMonths(-2)) + "-01");
    Sdateform *pane = openKind(QStringLiteral("3"));
    ASSERT_TRUE(pane);
    QComboBox *list = pane->monthList(Sdateform::IDC_MONTH);
    // Set after opening, because the set-up of this kind empties the text. It shows that closing
    // without a choice writes nothing.
    m_frame->m_date = "kept";
    list->setEditText("typed");

    dropAndClose(list);
    EXPECT_GE(list->count(), 5);
    EXPECT_EQ(list->itemText(list->count() - 1), month(QDate::currentDate().addMonths(-2)));
    // Closing without a choice also drops the text typed before.
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->currentText(), QString());
    EXPECT_EQ(texts(), "kept||");
    EXPECT_TRUE(sent1.entries.isEmpty());

    // Enter without a choice still posts, and the texts stay.
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(sent1.entries, QStringList{"5"});
    EXPECT_EQ(texts(), "kept||");

    const QString chosen = month(QDate::currentDate().addMonths(-1));
    dropAndClose(list, chosen);
    EXPECT_EQ(texts(), chosen + "||");
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5"}));
    // The same month chosen again is applied again.
    dropAndClose(list, chosen);
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5", "5"}));
}

TEST_F(DatePane, MonthRangeListsApplyOnlyAChangedEnd)
{
    setFirstMonth("0");
    Sdateform *pane = openKind(QStringLiteral("4"));
    ASSERT_TRUE(pane);
    const QString serverMonth = GetServerDate().left(7);
    QComboBox *from = pane->monthList(Sdateform::IDC_MONTH_FROM);
    QComboBox *to = pane->monthList(Sdateform::IDC_MONTH_TO);

    // Choosing the month the frame text already has counts as no change, as does a close without a
    // choice. In this the range lists differ from the single list, which applies the same month
    // again.
    dropAndClose(from, serverMonth);
    EXPECT_EQ(from->itemText(from->count() - 1), "2011-01");
    dropAndClose(to, serverMonth);
    dropAndClose(to);
    EXPECT_TRUE(sent1.entries.isEmpty());
    EXPECT_EQ(texts(), "|" + serverMonth + "|" + serverMonth);

    // Each list writes its own end: the start moves to 2011-06 while the end keeps the server's
    // month.
    dropAndClose(from, "2011-06");
    EXPECT_EQ(texts(), "|2011-06|" + serverMonth);
    EXPECT_EQ(sent1.entries, QStringList{"5"});
    dropAndClose(to, "2012-01");
    EXPECT_EQ(texts(), "|2011-06|2012-01");
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5"}));

    // Enter is not treated in the month-range lists.
    QTest::keyClick(to, Qt::Key_Return);
    settle();
    EXPECT_EQ(sent1.entries, (QStringList{"5", "5"}));
}

// The message key picks the target: 10, 12 or no key mean pane 1, 21 means pane 2, 0 and 13 mean
// nobody. The screen key picks the code: "no" sends 0, anything else here sends 5. So message 21
// with screen "no" gives pane 2 a "0".
TEST_F(DatePane, MessageAndScreenChooseTargetAndCode)
{
    struct Case {
        const char *message; // nullptr: no key
        const char *screen;  // nullptr: no key
        QStringList pane1, pane2;
    } cases[] = {
        {"0", "yes", {}, {}},     {"0", "no", {}, {}},      {"0", nullptr, {}, {}},
        {"10", "yes", {"5"}, {}}, {"10", "no", {"0"}, {}},  {"10", nullptr, {"5"}, {}},
        {"12", "yes", {"5"}, {}}, {"12", "no", {"0"}, {}},  {"12", nullptr, {"5"}, {}},
        {"21", "yes", {}, {"5"}}, {"21", "no", {}, {"0"}},  {"21", nullptr, {}, {"5"}},
        {"13", "yes", {}, {}},    {"13", "no", {}, {}},     {"13", nullptr, {}, {}},
        {nullptr, "no", {"0"}, {}}, {nullptr, nullptr, {"5"}, {}},
    };
    // Layout 10 has a tree as pane 2, and the same table must hold for it.
    for (int layout : {2, 10}) {
        Sdateform *pane = openKind(QStringLiteral("1"), layout);
        ASSERT_TRUE(pane);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string("layout ") + std::to_string(layout) + " message "
                         + (c.message ? c.message : "-") + " screen "
                         + (c.screen ? c.screen : "-"));
            QString text;
            if (c.message)
                text += QStringLiteral("[tree]\nmessage=%1\n").arg(c.message);
            if (c.screen)
                text += QStringLiteral("[grid]\nscreen=%1\n").arg(c.screen);
            // Rewritten while the screen stays open; the expected results hold only if ApplyDates
            // reads the settings anew on each call.
            ini(QStringLiteral("dtmf%1").arg(kCommand), text);
            sent1.entries.clear();
            sent2.entries.clear();
            // Emptied so that the check below shows ApplyDates writing the date in each case, also
            // where no message goes out.
            m_frame->m_date.clear();
            pane->ApplyDates();
            settle();
            EXPECT_EQ(sent1.entries, c.pane1);
            EXPECT_EQ(sent2.entries, c.pane2);
            EXPECT_EQ(m_frame->m_date, day(pane->picker(Sdateform::IDC_DATE)->date()));
        }
        m_frame->m_pane1->removeEventFilter(&sent1);
        m_frame->m_pane2->removeEventFilter(&sent2);
    }
}

TEST_F(DatePane, FirstMonthMissingOrBrokenLeavesTheListEmpty)
{
    Sdateform *pane = openKind(QStringLiteral("3"));
    ASSERT_TRUE(pane);
    QComboBox *list = pane->monthList(Sdateform::IDC_MONTH);
    m_frame->m_date = "kept";
    // The first has the form of a date but names a day February does not have, the second is no
    // date at all and the third is empty.
    for (const QString &broken : {QStringLiteral("2024-02-30"), QStringLiteral("abc"),
                                  QString()}) {
        SCOPED_TRACE(broken.toStdString());
        // Changed with the screen already open: the row is read again on each drop-down.
        setFirstMonth(broken);
        messages.clear();
        dropAndClose(list);
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(messages, QStringList{QStringLiteral("起始月份不是有效日期。")});
    }
    // Renumbering hides the row from the query without losing it; TearDown turns -77 back into 77.
    exec(QStringLiteral("update contrast set nober=-77 where nober=77"));
    messages.clear();
    dropAndClose(list);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("起始月份不是有效日期。")});
    EXPECT_EQ(texts(), "kept||");
    EXPECT_TRUE(sent1.entries.isEmpty());
}

TEST_F(DatePane, FailingServerTimeIsReportedAndWritten)
{
    // A valid first month, so that the server time is the one thing that can fail here.
    setFirstMonth("2024-01-01");
    Sdateform *pane = openKind(QStringLiteral("4"));
    ASSERT_TRUE(pane);
    g_userName = DESIGNER_ACCOUNT; // the designer is told the same
    // Replaced after opening, so the set-up is unaffected and the failure comes with the
    // drop-down.
    Sdateform::s_serverTimeSql = QStringLiteral("select getdate() as maxdate from nosuchtable");
    QComboBox *from = pane->monthList(Sdateform::IDC_MONTH_FROM);
    dropAndClose(from);
    EXPECT_EQ(from->count(), 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")});
    // The failing statement is kept word for word under errortext, while the user sees just the
    // general message.
    EXPECT_EQ(GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()),
              Sdateform::s_serverTimeSql);
    EXPECT_TRUE(sent1.entries.isEmpty());
}

// Thrown from the hook in place of ending the process. It unwinds out of SetUpDateControls, so the
// code after the EndProgram call does not run, just as in a real end.
struct EndCalled : std::runtime_error {
    int code;
    explicit EndCalled(int c) : std::runtime_error("EndProgram"), code(c) {}
};

TEST_F(DatePane, FailingServerDateAtMonthRangeSetUpEndsTheProgram)
{
    Sdateform *pane = openKind(QStringLiteral("4"));
    ASSERT_TRUE(pane);
    SetEndProgramHook([](int code) { throw EndCalled(code); });
    // Without the global command the server's date cannot be fetched. The copy keeps the object
    // alive and goes back before the checks, so that later code finds the command again.
    auto command = g_command;
    g_command.reset();
    messages.clear();
    // No code the test expects, so it would show that the hook was never called.
    int code = -1;
    try {
        pane->SetUpDateControls();
    } catch (const EndCalled &e) {
        code = e.code;
    }
    g_command = command;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")});
}

// Widths follow the pane and leave 10 pixels at the right: 200 - 66 - 10 = 124 for the single
// date. The lower row keeps its distance from the bottom: a list at 83 of 120 and at 163 of 200 is
// 37 above it both times. The upper row of a range stands higher by a fifth of the height plus 22:
// 24 + 22 = 46 puts it at 37, and 40 + 22 = 62 puts it at 101.
TEST_F(DatePane, ControlsStandAtTheBottomPerKind)
{
    using R = QRect;
    struct Case {
        QString kind;
        QSize size;
        QList<QPair<int, QRect>> rects;
    } cases[] = {
        {"1", {200, 120}, {{1082, R(10, 94, 56, 16)}, {1386, R(66, 93, 124, 22)}}},
        {"1", {300, 200}, {{1082, R(10, 174, 56, 16)}, {1386, R(66, 173, 224, 22)}}},
        {"3", {200, 120}, {{1082, R(2, 89, 56, 16)}, {1364, R(63, 83, 127, 22)}}},
        {"3", {300, 200}, {{1082, R(2, 169, 56, 16)}, {1364, R(63, 163, 227, 22)}}},
        {"2", {200, 120}, {{1387, R(2, 89, 56, 16)}, {1021, R(63, 83, 127, 22)},
                           {1041, R(2, 43, 56, 16)}, {1020, R(63, 37, 127, 22)}}},
        {"2", {300, 200}, {{1387, R(2, 169, 56, 16)}, {1021, R(63, 163, 227, 22)},
                           {1041, R(2, 107, 56, 16)}, {1020, R(63, 101, 227, 22)}}},
        {"4", {200, 120}, {{1387, R(2, 89, 56, 16)}, {1003, R(63, 83, 127, 22)},
                           {1041, R(2, 43, 56, 16)}, {1090, R(63, 37, 127, 22)}}},
        {"4", {300, 200}, {{1387, R(2, 169, 56, 16)}, {1003, R(63, 163, 227, 22)},
                           {1041, R(2, 107, 56, 16)}, {1090, R(63, 101, 227, 22)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + std::to_string(c.size.width()));
        Sdateform *pane = openKind(c.kind);
        ASSERT_TRUE(pane);
        pane->resize(c.size);
        for (const auto &[id, rect] : c.rects) {
            auto *w = pane->findChild<QWidget *>(QString::number(id));
            ASSERT_TRUE(w) << id;
            EXPECT_EQ(w->geometry(), rect) << id;
        }
    }
}

TEST_F(DatePane, FocusGivesTheStandardToolbarItsDefaultImages)
{
    CMainFrame main;
    ASSERT_TRUE(main.LoadFrame());
    main.show();
    Sdateform *pane = openKind(QStringLiteral("2"));
    ASSERT_TRUE(pane);
    // Qt gives keyboard focus within the active window, so the frame has to be active before
    // setFocus can have its effect.
    QApplication::setActiveWindow(m_frame.get());
    // Focus starts elsewhere, so that the later move to the picker is a real change of focus.
    m_frame->m_pane1->setFocus();
    settle();
    ini(QStringLiteral("mfother"), QStringLiteral("[grid]\nsaveimg=20\ncancelimg=21\ndeleteimg=22\n"));
    main.OnToolbarReset(0, QStringLiteral("mfother"));
    // Reads the image numbers of the three buttons in toolbar order, which is the order the
    // expected lists rely on.
    const auto images = [&main] {
        QList<int> found;
        for (QAction *a : main.standardToolBar()->actions()) {
            const int id = a->data().toInt();
            if (id == 32861 || id == 32862 || id == 32864)
                found << a->property("imageIndex").toInt();
        }
        return found;
    };
    // Proves that the other images were really in place; without it the final check could pass on
    // a toolbar that never changed.
    ASSERT_EQ(images(), (QList<int>{20, 21, 22}));
    pane->picker(Sdateform::IDC_DATE_TO)->setFocus();
    settle();
    EXPECT_EQ(images(), (QList<int>{4, 5, 6}));
    // The main frame is a local and would go before the fixture's child frame, so the child is
    // closed first.
    m_frame.reset();
}

// Pictures of the four kinds when CORVANE_DATEPANE_SHOTS names a folder.
TEST_F(DatePane, Screenshots)
{
    // Unset or empty, the test passes without drawing anything.
    const QString out = qEnvironmentVariable("CORVANE_DATEPANE_SHOTS");
    if (out.isEmpty())
        return;
    setFirstMonth("2024-01-01");
    for (const char *kind : {"1", "2", "3", "4"}) {
        Sdateform *pane = openKind(QString::fromLatin1(kind));
        ASSERT_TRUE(pane);
        pane->resize(220, 120);
        if (QString::fromLatin1(kind) == "3") {
            QComboBox *list = pane->monthList(Sdateform::IDC_MONTH);
            list->showPopup();
            // Needs at least three entries, which the first month of January 2024 set above
            // provides.
            list->setCurrentIndex(2);
            list->hidePopup();
            settle();
        }
        EXPECT_TRUE(pane->grab().save(out + QStringLiteral("/datepane-kind%1.png").arg(kind)));
    }
}

} // namespace

// End to end: the grid of pane 1 selects by the frame texts the date pane writes and shows
// the rows of the chosen month or range once the pane has told it.
class DatePaneGrid : public DatePane
{
protected:
    void SetUp() override
    {
        DatePane::SetUp();
        exec(QStringLiteral("create table daterows(k int not null primary key, mon varchar(7), "
                            "d datetime)"));
        // Row 3 lies in March but after the 27th, so the month query and the range query give
        // different rows.
        exec(QStringLiteral("insert daterows values(1, '2024-02', '2024-02-10') "
                            "insert daterows values(2, '2024-03', '2024-03-05') "
                            "insert daterows values(3, '2024-03', '2024-03-28') "
                            "insert daterows values(4, '2024-04', '2024-04-02')"));
        setFirstMonth("2024-01-01");
    }
    void TearDown() override
    {
        // Dropped before the base class finishes, while the fixture can still run statements; a
        // table left behind would make the next create fail.
        exec(QStringLiteral("drop table daterows"));
        DatePane::TearDown();
    }

    // The pane's grid selects by the query; a date change reloads it.
    void configure(const QString &query)
    {
        ini(QStringLiteral("mf%1").arg(kCommand) + QStringLiteral("01"),
            QStringLiteral("[order]\nfil=%1\n[message]\nremsg=11\n").arg(query));
    }

    // Opens the screen with pane 1's messages delivered to it.
    Sdateform *openScreen(const QString &kind)
    {
        Sdateform *pane = openKind(kind);
        // openKind's filter would swallow the message that makes the grid reload, so it is taken
        // off pane 1 again.
        if (pane)
            m_frame->m_pane1->removeEventFilter(&sent1);
        return pane;
    }

    QStringList shownKeys() const
    {
        QStringList keys;
        const auto rs = pane(1)->m_recordset;
        // A recordset at both ends at once has no rows, and MoveFirst would fail on it; a missing
        // or closed one counts as empty too.
        if (!rs || rs->State() != ado::adStateOpen || (rs->BOF() && rs->EndOfFile()))
            return keys;
        // Walks the pane's own recordset, so its current position is past the last row afterwards.
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
            keys << VariantToText(rs->Fields().Item(QStringLiteral("k")).Value());
        return keys;
    }
};

TEST_F(DatePaneGrid, MonthScreenShowsTheChosenMonthsRows)
{
    configure(QStringLiteral("select k from daterows where mon='%tim%' order by k"));
    Sdateform *pane = openScreen(QStringLiteral("3"));
    ASSERT_TRUE(pane);
    // This kind starts with an empty month text, which matches none of the rows.
    EXPECT_EQ(shownKeys(), QStringList());
    dropAndClose(pane->monthList(Sdateform::IDC_MONTH), QStringLiteral("2024-03"));
    settle();
    EXPECT_EQ(shownKeys(), (QStringList{"2", "3"}));
    dropAndClose(pane->monthList(Sdateform::IDC_MONTH), QStringLiteral("2024-04"));
    settle();
    EXPECT_EQ(shownKeys(), QStringList{"4"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(DatePaneGrid, RangeScreenShowsTheRangesRows)
{
    configure(QStringLiteral("select k from daterows where d>='%timstart%' and d<='%timend%' "
                             "order by k"));
    Sdateform *pane = openScreen(QStringLiteral("2"));
    ASSERT_TRUE(pane);
    closeCalendar(pane->picker(Sdateform::IDC_DATE_FROM), QDate(2024, 2, 1));
    // The end date cuts off row 3 of 28 March, while rows 1 and 2 of 10 February and 5 March lie
    // inside the range.
    closeCalendar(pane->picker(Sdateform::IDC_DATE_TO), QDate(2024, 3, 27));
    settle();
    EXPECT_EQ(shownKeys(), (QStringList{"1", "2"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}
