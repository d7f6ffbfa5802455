// The inventory month processing on a small materials fixture: the month end by article and
// by batch, its failure and its cancels, the month stamp, and the month list of the month
// choice.

#include "CMainFrame.h"
#include "Database.h"
#include "IniFiles.h"
#include "MaterialSchema.h"
#include "ModalHelpers.h"
#include "MonthProcessing.h"
#include "QuestionBox.h"
#include "grid/comsele.h"

#include <QComboBox>
#include <QLabel>
#include <QDate>
#include <QPushButton>
#include <QTest>

namespace {

// The main frame with its month handlers reachable.
class Frame : public CMainFrame
{
public:
    using CMainFrame::OnMonthEnd;
    using CMainFrame::OnMonthStamp;
};

// Fixture for the month handlers of the main frame. The materials schema is built once and stays
// for later tests, while the stock lines are replaced before each test; the question box is
// answered by a hook and the month dialog by a timer, so the handlers run to their end without a
// user.
class MonthProcessingTest : public DatabaseTest
{
protected:
    // This runs once for each test suite that uses the fixture, the parameterized one included.
    // The query on inventory tells whether the schema is already there; its error is the normal
    // sign that it has to be built.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        auto c = ado::Connection::create();
        c->Open(connectionString(database()));
        try {
            c->Execute(QStringLiteral("select count(*) from inventory"));
            return; // made by an earlier test of this process
        } catch (const ado::Error &) {
        }
        // CreateMaterialSchema takes no connection as an argument, so the global connection and
        // command are set for the duration of the build and cleared again afterwards.
        g_connection = c;
        g_command = ado::Command::create();
        g_command->setActiveConnection(c);
        schemaBuilt() = CreateMaterialSchema();
        g_command.reset();
        g_connection.reset();
    }
    static bool &schemaBuilt()
    {
        // It starts as true so that a suite which finds the tables already made passes the check
        // in SetUp. A failed build sets it to false, and that stays so for later suites, even
        // though the tables made before the failure let their query succeed.
        static bool built = true;
        return built;
    }

    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(schemaBuilt()) << "the server cannot build the materials schema";
        g_editionNo = 300;
        // The apostrophe is deliberate: the name ends up in SQL text, where a quote that is not
        // doubled would end the string early and break the statement.
        g_userName = QStringLiteral("o'neil");
        // The hook records each question and returns the current value of answer, so a test can
        // change its reply between two runs. It holds a pointer to this fixture and therefore has
        // to be removed in TearDown.
        SetQuestionBoxHook([this](const QString &text) {
            questions << text;
            return answer;
        });
        // The table outlives a single test, so lines left by the previous one have to go before
        // the known set is inserted.
        exec(QStringLiteral("delete from inventory"));
        exec(QStringLiteral(
            "insert contrast (chna, engl, nober) values ('2013-01-01', 'start', 77)"));
        // Row 98 decides how the month end groups its balances: no gives one per article, yes one
        // per article and batch.
        exec(QStringLiteral("insert contrast (chna, engl, nober) values ('no', 'batch', 98)"));
        // Stamped lines keep their unit costs (the cost triggers leave them alone).
        const char *lines[] = {
            "'A', 'B1', '2013-03-10', 10, 100, null, null, 'u0', null",
            "'A', 'B1', '2013-04-02', null, null, 4, 10, 'u0', null",
            "'A', 'B2', '2013-04-05', 5, 60, null, null, 'u0', null",
            "'B', null, '2013-04-20', 3, 30, null, null, 'u0', null",
            "'B', null, '2013-04-25', null, null, 3, 10, 'u0', null",
            "'A', 'B1', '2013-02-01', 100, 999, null, null, 'u0', N'作废'", // cancelled
            "'A', 'B1', '2013-05-03', 1, 10, null, null, null, null",
            "'B', null, '2013-05-20', 2, 20, null, null, null, null",
        };
        for (const char *line : lines)
            exec(QStringLiteral("insert inventory (documno, mcoding, matintext4, busday, quantity, "
                                "mmoney, matindata1, matindata4, matintext5, matintext3) "
                                "values ('D1', ")
                 + QString::fromUtf8(line) + u')');
    }

    void TearDown() override
    {
        // Taken out before the base class cleans up, because the hook refers to members of a
        // fixture that is about to be destroyed.
        SetQuestionBoxHook(nullptr);
        DatabaseTest::TearDown();
    }

    // Only the first column of each row is read, which is why the queries here join several
    // columns into one text.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        auto rs = g_connection->Execute(sql);
        for (; !rs->EndOfFile(); rs->MoveNext())
            out << rs->Fields().Item(0).Value().toString();
        return out;
    }

    // The opening balances: article|batch|quantity|amount|price|busday|texts.
    QStringList openingRows()
    {
        // The columns wrapped in isnull may be null in an opening row. The others are expected to
        // be filled: a null in one of them would make the whole text null, and the comparison
        // would fail. The casts fix the number of decimals so that the texts can be compared
        // exactly.
        return rows(QStringLiteral(
            "select mcoding + '|' + isnull(matintext4, '-') + '|' "
            "+ cast(cast(quantity as decimal(18,2)) as nvarchar(30)) + '|' "
            "+ cast(cast(mmoney as decimal(18,2)) as nvarchar(30)) + '|' "
            "+ isnull(cast(cast(matprice as decimal(18,4)) as nvarchar(30)), 'null') + '|' "
            "+ isnull(cast(cast(matindata4 as decimal(18,4)) as nvarchar(30)), 'null') + '|' "
            "+ convert(nvarchar(10), busday, 120) + '|' + bussort + '|' + documno + '|' "
            "+ cast(cast(matindata5 as int) as nvarchar(10)) + '|' + matintext5 + '|' "
            "+ matintext10 + '|' "
            "+ changname + '|' + isnull(convert(nvarchar(10), changtime, 120), 'null') "
            "from inventory where note = N'期初余额' order by mcoding, matintext4"));
    }

    QStringList movements()
    {
        // Opening balances have a note and the movements of the fixture have none, so this lists
        // just the original lines that are still in the table.
        return rows(QStringLiteral("select mcoding + '|' + convert(nvarchar(10), busday, 120) "
                                   "from inventory where note is null order by busday"));
    }

    QString contrastValue(int nober)
    {
        // A missing row gives an empty text, which then fails the comparison in the test.
        return rows(QStringLiteral("select chna from contrast where nober = %1").arg(nober))
            .value(0);
    }

    // Runs a month handler; the month choice gets the month typed (empty: cancelled).
    void runChoosing(void (Frame::*handler)(), const QString &month)
    {
        QString prompt;
        // The watcher has to be started before the handler is called, because the dialog blocks
        // inside the handler and only its event loop lets the timer fire. The handler returns only
        // after the dialog has closed, so the references to local variables hold until then.
        whenShown<comsele>([&](comsele *dialog) {
            prompt = dialog->findChild<QLabel *>(QStringLiteral("1027"))->text();
            // The blanks around the month check that the input is trimmed: the messages and dates
            // expected by the tests contain none.
            dialog->valueBox()->setEditText(u' ' + month + u' ');
            // The buttons are found by object names that are the Windows numbers for OK and
            // Cancel, 1 and 2.
            const char *button = month.isEmpty() ? "2" : "1";
            QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)),
                              Qt::LeftButton);
        });
        Frame frame;
        (frame.*handler)();
        prompts << prompt;
    }

    QStringList questions;
    QStringList prompts;
    int answer = IDOK;
};

// The parameter is true for balances by batch and false for balances by article.
class MonthEnd : public MonthProcessingTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MonthEnd, ReplacesEarlierMovementsByOneOpeningBalancePerArticle)
{
    const bool byBatch = GetParam();
    // SetUp has put no into this row, so only the run by batch has to change it.
    if (byBatch)
        exec(QStringLiteral("update contrast set chna = 'yes' where nober = 98"));
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-05"));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("请选择一个月份，此前的明细记录将依规则清除。")});
    EXPECT_EQ(questions, QStringList{QStringLiteral("清理后无法恢复，请确认您已做好备份！")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("2013-05-01 以前的单据已全部依规则清理。")});

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The end that all opening rows share: the first day of the chosen month, the entry type, an
    // empty document number, kind 0, the user in three columns and the day of the run.
    const QString tail = QStringLiteral("|2013-05-01|结转||0|o'neil|o'neil|o'neil|") + today;
    // A: in 10 for 100, out 4 at 10, in 5 for 60 (the cancelled line does not count);
    // B: in 3 for 30, out 3 at 10: quantity 0, no price.
    const QStringList expected =
        byBatch ? QStringList{QStringLiteral("A|B1|6.00|60.00|10.0000|10.0000") + tail,
                              QStringLiteral("A|B2|5.00|60.00|12.0000|12.0000") + tail,
                              QStringLiteral("B|-|0.00|0.00|null|null") + tail}
                : QStringList{QStringLiteral("A|-|11.00|120.00|10.9091|10.9091") + tail,
                              QStringLiteral("B|-|0.00|0.00|null|null") + tail};
    EXPECT_EQ(openingRows(), expected);
    // Lines dated within the chosen month are not part of the balance and must stay as they were.
    EXPECT_EQ(movements(), QStringList({"A|2013-05-03", "B|2013-05-20"}));
    EXPECT_EQ(contrastValue(77), QStringLiteral("2013-05-01"));

    // A second run for the same month carries the balances forward unchanged.
    messages.clear();
    // The opening rows are dated on the first of the month itself, not before it. Running the same
    // month again must therefore neither double nor remove them.
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-05"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("2013-05-01 以前的单据已全部依规则清理。")});
    EXPECT_EQ(openingRows(), expected);
}

INSTANTIATE_TEST_SUITE_P(ByArticleAndByBatch, MonthEnd, ::testing::Bool());

// Two failures at different points: one where the month makes no valid date, and one in the middle
// of the work, after old lines have been deleted. Both must leave the stock lines as they were and
// show the same message.
TEST_F(MonthProcessingTest, MonthEndThatFailsChangesNothingAndLogsItsText)
{
    const QStringList before = movements();
    // Not a month: the first day cannot be a date.
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-13"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("处理异常，请稍后再试。")});
    EXPECT_EQ(movements(), before);
    EXPECT_TRUE(openingRows().isEmpty());
    EXPECT_EQ(contrastValue(77), QStringLiteral("2013-01-01"));
    // The default is an empty text, so the comparison succeeds only if the failed statement was
    // really written to the log. The argument false is the form by article, which matches the no
    // in row 98.
    EXPECT_EQ(GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                              QStringLiteral("errortext"), QString()),
              MonthEndSql(false));

    // A failure after the deletion takes the deletion back: the insert of the balances fails.
    messages.clear();
    // The condition on the note lets other inserts pass, so just the step that writes the balances
    // fails. raiserror with severity 16 reports an error but does not roll back by itself; the
    // undoing has to come from the month end.
    exec(QStringLiteral("create trigger failing on inventory after insert as "
                        "if exists (select * from inserted where note = N'期初余额') "
                        "raiserror('refused', 16, 1)"));
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-05"));
    // Dropped before the checks, since the table is used again by other tests and would keep the
    // trigger.
    exec(QStringLiteral("drop trigger failing"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("处理异常，请稍后再试。")});
    EXPECT_EQ(movements(), before);
    EXPECT_TRUE(openingRows().isEmpty());
}

// The new start of the month lists is part of the month end: when it cannot be written, the
// whole month end is taken back and reported like any other failure.
TEST_F(MonthProcessingTest, AFailingRow77TakesTheWholeMonthEndBack)
{
    const QStringList before = movements();
    // The trigger refuses only a change of row 77, so the stock lines have already been handled
    // without error when the failure comes.
    exec(QStringLiteral("create trigger failing77 on contrast after update as "
                        "if exists (select * from inserted where nober = 77) "
                        "raiserror('refused', 16, 1)"));
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-05"));
    exec(QStringLiteral("drop trigger failing77"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("处理异常，请稍后再试。")});
    EXPECT_EQ(movements(), before);
    EXPECT_TRUE(openingRows().isEmpty());
    EXPECT_EQ(contrastValue(77), QStringLiteral("2013-01-01"));
    EXPECT_EQ(GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                              QStringLiteral("errortext"), QString()),
              MonthEndSql(false));
}

// The stock cost example with the cost triggers at work: material X, line A in 2024-03 (in 10
// for 100), line B in 2024-03 (out 4, kind 5), line C in 2024-04 (in 5 for 60). The month end
// for 2024-04 leaves one opening row (quantity 6, amount 60, kind 0) and C keeps its unit cost
// 120 / 11; a second run in the same session finds nothing more to do.
TEST_F(MonthProcessingTest, MonthEndOfTheStockCostExampleWithTheTriggersAtWork)
{
    // The lines from SetUp are stamped, so the triggers leave their costs alone. This example
    // needs lines without a stamp, whose costs the triggers calculate.
    exec(QStringLiteral("delete from inventory"));
    const char *lines[] = {
        "'A', 'X', '2024-03-10', 1, 10, 100, null",
        "'B', 'X', '2024-03-20', 5, null, null, 4",
        "'C', 'X', '2024-04-05', 1, 5, 60, null",
    };
    for (const char *line : lines)
        exec(QStringLiteral("insert inventory (documno, mcoding, busday, matindata5, quantity, "
                            "mmoney, matindata1) values (")
             + QString::fromUtf8(line) + u')');
    const QString costOfC = QStringLiteral(
        "select cast(cast(matindata4 as decimal(18,6)) as nvarchar(30)) from inventory "
        "where documno = 'C'");
    // Fatal on purpose: if the triggers have not produced 120 / 11 before the month end, the
    // comparisons after it mean nothing.
    ASSERT_EQ(rows(costOfC), QStringList{"10.909091"});
    const QString opening = QStringLiteral(
        "select mcoding + '|' + cast(cast(quantity as decimal(18,2)) as nvarchar(30)) + '|' "
        "+ cast(cast(mmoney as decimal(18,2)) as nvarchar(30)) + '|' "
        "+ cast(cast(matindata5 as int) as nvarchar(10)) + '|' "
        "+ cast(cast(matprice as decimal(18,4)) as nvarchar(30)) "
        "from inventory where note = N'期初余额'");
    // The opening row replaces A and B by 10 - 4 = 6 for 100 - 4 * 10 = 60. With it, April again
    // comes to (60 + 60) / (6 + 5) = 120 / 11, so C must keep its cost although deleting and
    // inserting lines sets off the triggers.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        messages.clear();
        runChoosing(&Frame::OnMonthEnd, QStringLiteral("2024-04"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("2024-04-01 以前的单据已全部依规则清理。")});
        EXPECT_EQ(rows(opening), QStringList{"X|6.00|60.00|0|10.0000"});
        // The empty text is the opening row, which has no document number and is dated four days
        // before C.
        EXPECT_EQ(rows(QStringLiteral("select documno from inventory order by busday")),
                  (QStringList{"", "C"}));
        EXPECT_EQ(rows(costOfC), QStringList{"10.909091"});
        EXPECT_EQ(contrastValue(77), QStringLiteral("2024-04-01"));
        // The session keeps no work table after the run.
        EXPECT_THROW(g_connection->Execute(QStringLiteral("select count(*) from #monthend")),
                     ado::Error);
    }
}

// Three ways to back out: the month dialog of the month end, its question, and the month dialog of
// the stamp. None of them may show a message or change data.
TEST_F(MonthProcessingTest, CancelledChoiceOrQuestionChangesNothing)
{
    const QStringList before = movements();
    runChoosing(&Frame::OnMonthEnd, QString());
    EXPECT_TRUE(questions.isEmpty());
    answer = IDCANCEL;
    runChoosing(&Frame::OnMonthEnd, QStringLiteral("2013-05"));
    // Exactly one question after two runs shows that the run cancelled in the dialog did not get
    // as far as asking.
    EXPECT_EQ(questions.size(), 1);
    runChoosing(&Frame::OnMonthStamp, QString());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(movements(), before);
    EXPECT_EQ(contrastValue(77), QStringLiteral("2013-01-01"));
}

TEST_F(MonthProcessingTest, MonthStampMarksTheLinesOfTheMonthWithTheUser)
{
    // The prompt of the stamp dialog can be replaced by an ini entry, and the check on prompts
    // below shows that this text is used.
    WriteIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                   QStringLiteral("32829selecaip"), QStringLiteral("哪个月？"));
    runChoosing(&Frame::OnMonthStamp, QStringLiteral("2013-05"));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("哪个月？")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("处理完成。")});
    // In SQL a comparison with null is not true, so lines without a stamp would be missing here as
    // well. Both May lines must therefore have received the user name, while the earlier ones keep
    // u0.
    EXPECT_EQ(rows(QStringLiteral("select convert(nvarchar(10), busday, 120) + '|' + matintext5 "
                                  "from inventory where matintext5 <> 'u0' order by busday")),
              QStringList({"2013-05-03|o'neil", "2013-05-20|o'neil"}));

    messages.clear();
    // A month without lines is no error and ends with the same message as one that has some.
    runChoosing(&Frame::OnMonthStamp, QStringLiteral("2019-01")); // no lines
    EXPECT_EQ(messages, QStringList{QStringLiteral("处理完成。")});

    messages.clear();
    // With the connection gone, the handler must catch the database error and report it in a
    // message box.
    breakConnection();
    runChoosing(&Frame::OnMonthStamp, QStringLiteral("2013-05"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("SQL异常，请联系Velmora客服")});
}

// The dialog is not shown; its handlers are called directly. The start date is stored with slashes
// and must give the same list as with dashes. The typed text has to survive the filling of the
// list, since OnOK returns it as the result.
TEST_F(MonthProcessingTest, MonthChoiceListsFromRow77ToTheServerDate)
{
    exec(QStringLiteral("update contrast set chna = '2013/03/01' where nober = 77"));
    comsele dialog;
    dialog.valueBox()->setEditText(QStringLiteral("typed"));
    dialog.OnDropdown();
    QStringList items;
    for (int i = 0; i < dialog.valueBox()->count(); ++i)
        items << dialog.valueBox()->itemText(i);
    EXPECT_EQ(items, comsele::MonthList(QStringLiteral("2013-03-01"), QDate::currentDate()));
    EXPECT_EQ(items.last(), QStringLiteral("2013-03"));
    dialog.OnOK();
    EXPECT_EQ(dialog.m_result, QStringLiteral("typed"));
}

// The list runs from the newest month down to the start, which is why the checks of the starting
// month look at the last entry.
TEST(MonthList, FromTheStartMonthToAboutThreeMonthsAfterTheServerDate)
{
    const QDate march15(2024, 3, 15);
    EXPECT_EQ(comsele::MonthList(QStringLiteral("2024-01-01"), march15),
              QStringList({"2024-06", "2024-05", "2024-04", "2024-03", "2024-02", "2024-01"}));
    EXPECT_EQ(comsele::MonthList(QStringLiteral("2024/01/01"), march15),
              comsele::MonthList(QStringLiteral("2024-01-01"), march15));
    EXPECT_EQ(comsele::MonthList(QStringLiteral("0"), march15).last(), QStringLiteral("2013-01"));
    // The start lies after the last month that March 2024 would allow, June 2024. The list then
    // has the start month alone and is not empty.
    EXPECT_EQ(comsele::MonthList(QStringLiteral("2025-02-01"), march15),
              QStringList{QStringLiteral("2025-02")});
    // No date, or no row 77: the list starts at the first month, as for "0".
    EXPECT_EQ(comsele::MonthList(QStringLiteral("kein Datum"), march15).last(),
              QStringLiteral("2013-01"));
    EXPECT_EQ(comsele::MonthList(QString(), march15).last(), QStringLiteral("2013-01"));
}

} // namespace
