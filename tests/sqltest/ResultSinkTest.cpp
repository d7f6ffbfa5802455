// A batch's result sets handed to a sink as the server reads them: the same result sets, in
// the same order, as the batch returns whole, and a statement that fails after some of its
// rows were handed over takes them back.

#include "sqlserver/SqlServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sqlserver;

namespace {

// Keeps what a sink is given, with the events in order ("begin", "row", "end", "drop").
class Recorder : public ResultSink
{
public:
    // Holds only the sets that still stand: drop() takes its set out again, while events keeps the
    // whole history, so a test can tell a set that never began from one that was taken back.
    QVector<ResultSet> sets;
    QStringList events;

    // Opens the set that row() and drop() then work on; both go to the last element of sets, so a
    // begin must come before them, and a set without rows is still recorded with its columns.
    void begin(const QVector<ColumnInfo> &columns) override
    {
        ResultSet rs;
        rs.columns = columns;
        sets.append(rs);
        events << QStringLiteral("begin");
    }
    void row(const QVector<Value> &values) override
    {
        sets.last().rows.append(values);
        events << QStringLiteral("row");
    }
    void end() override { events << QStringLiteral("end"); }
    // The whole last set goes, with its columns and the rows handed over so far; sets that ended
    // earlier stay.
    void drop() override
    {
        sets.removeLast();
        events << QStringLiteral("drop");
    }
};

// A value as text with its storage kind, so that two values compare by kind and content.
QString shown(const Value &v)
{
    // The prefix keeps kinds apart that print alike: an integer 1 becomes "i:1" and a double 1
    // becomes "f:1". A string "NULL" becomes "s:NULL" and so differs from a real null.
    return std::visit(
        [](const auto &x) -> QString {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return QStringLiteral("NULL");
            else if constexpr (std::is_same_v<X, qint64>)
                return QStringLiteral("i:") + QString::number(x);
            else if constexpr (std::is_same_v<X, Decimal>)
                return QStringLiteral("d:") + x.toString();
            else if constexpr (std::is_same_v<X, double>)
                return QStringLiteral("f:") + QString::number(x, 'g', 17);
            else if constexpr (std::is_same_v<X, DateTime>)
                return QStringLiteral("t:") + x.toString();
            else if constexpr (std::is_same_v<X, QString>)
                return QStringLiteral("s:") + x;
            else
                return QStringLiteral("b:") + QString::fromLatin1(x.toHex());
        },
        v.data);
}

// One line for the columns of each set, then one for each of its rows, in the order given.
// Comparing two such lists therefore checks names, types, nullability, base columns, key flags,
// values and order at once, and a mismatch prints readable text.
QStringList shown(const QVector<ResultSet> &sets)
{
    QStringList out;
    for (const ResultSet &rs : sets) {
        QStringList columns;
        for (const ColumnInfo &c : rs.columns)
            columns << QStringLiteral("%1 %2 %3 %4.%5.%6 %7").arg(c.name, c.type.name()).arg(c.nullable)
                           .arg(c.baseSchema, c.baseTable, c.baseColumn).arg(c.isKey);
        out << QStringLiteral("columns: ") + columns.join(QStringLiteral(", "));
        for (const QVector<Value> &row : rs.rows) {
            QStringList cells;
            for (const Value &v : row)
                cells << shown(v);
            out << cells.join(QStringLiteral(" | "));
        }
    }
    return out;
}

// One server and its tables serve a whole suite, while each test gets two new sessions. The
// derived ResultSinkCases is a suite of its own for GoogleTest, so the static set-up runs again
// for it with a new folder.
class ResultSinkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        server = Server::open(dir->path());
        auto s = server->connect(QString(), QString());
        // Row 1 fills every column of kinds and row 2 only its key, so a select of both shows each
        // type once with a value and once as null.
        s->execute(QStringLiteral(
            "create table kinds (k int primary key, i int, b bigint, f bit, sm smallint, d decimal(18,2),"
            " w decimal(38,10), m money, x float, r real, dt datetime, sd smalldatetime, nv nvarchar(40),"
            " c char(5), v varchar(20), nt ntext, vb varbinary(20), im image, g uniqueidentifier)\n"
            "insert kinds values (1, -7, 9000000000, 1, 12, 1234.5, 12345678901234567890.0123456789, 3.1416,"
            " 0.1, 2.5, '2024-02-29 13:45:10.997', '2024-03-01 08:30', N'它''s \"引号\" 中文', 'ab',"
            " 'plain', N'长文本', 0x00ff10, 0x0102, '6F9619FF-8B86-D011-B42D-00C04FC964FF')\n"
            "insert kinds (k) values (2)\n"
            "create table nums (n int primary key, name nvarchar(10))\n"
            "insert nums values (1, N'一'), (2, N'二'), (3, N'三'), (4, N'四'), (5, N'五')\n"
            "create table fired (n int)"));
        // Makes a plain insert return a result set from inside the trigger. CREATE TRIGGER and
        // CREATE PROCEDURE each have to start their batch in T-SQL, hence the separate calls.
        s->execute(QStringLiteral("create trigger fired_ins on fired after insert as"
                                  " select count(*) as inserted_rows from inserted"));
        // Gives two sets with a message between them: for @top = 3 the first has 1, 2 and 3, and
        // the second only the name of row 3.
        s->execute(QStringLiteral("create procedure two_sets @top int as"
                                  " select n from nums where n <= @top order by n"
                                  " print 'between'"
                                  " select name from nums where n = @top"));
    }
    static void TearDownTestSuite()
    {
        // The server lets go of its files before the folder is deleted; the sessions of the tests
        // are already gone with their fixtures.
        server.reset();
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        // Two sessions, so that temporary tables, SET options and cursors left by the run without
        // a sink cannot influence the run with one.
        built = server->connect(QString(), QString());
        streamed = server->connect(QString(), QString());
    }

    static QTemporaryDir *dir;
    static std::shared_ptr<Server> server;
    std::unique_ptr<Session> built;
    std::unique_ptr<Session> streamed;
};

QTemporaryDir *ResultSinkTest::dir = nullptr;
std::shared_ptr<Server> ResultSinkTest::server;

struct Case
{
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters, digits and
    // underscores only.
    const char *name;
    const char *batch;
};

// Both runs of a batch meet the same shared tables one after the other, so a case must leave
// kinds, nums and fired as it found them: changes go to # tables or are rolled back. A case that
// added a row to nums would give its second run different data.
const Case kCases[] = {
    {"every_type_and_nulls", "select * from kinds order by k"},
    {"expressions_without_base_columns",
     "select k * 2 as twice, nv + N'！' as more, d / 3 as third, convert(varchar(10), dt, 120) as day,"
     " cast(null as int) as nothing from kinds"},
    {"empty_result", "select n, name from nums where n > 100"},
    {"several_sets_messages_and_counts",
     "select n from nums where n < 3 print 'one' create table #t (a int) insert #t values (1), (2)"
     " select a from #t update #t set a = a + 1 select count(*) as c from #t drop table #t"},
    {"rowcount_and_top",
     "set rowcount 2 select n from nums order by n desc set rowcount 0 select top 3 name from nums order by n"},
    {"procedure_sets", "exec two_sets 3"},
    {"dynamic_text", "exec ('select 1 as a select N''二'' as b')"},
    {"cursor_fetches_between_selects",
     "declare cur cursor for select n, name from nums order by n open cur fetch next from cur"
     " select 'between' as w fetch next from cur close cur deallocate cur"},
    {"insert_exec_keeps_the_call_rows",
     "create table #c (v nvarchar(10)) insert #c exec two_sets 2 select v from #c order by v drop table #c"},
    {"trigger_result_in_a_rolled_back_insert", "begin tran insert fired values (1), (2) rollback tran select 1 as after"},
    {"failing_select_in_try",
     "begin try select n, 10 / (n - 3) as q from nums end try"
     " begin catch select error_number() as e end catch select n from nums where n = 1"},
    {"while_loop_of_selects", "declare @i int set @i = 0 while @i < 3 begin select @i as i set @i = @i + 1 end"},
    {"select_into_then_select", "select n, name into #x from nums where n > 3 select * from #x drop table #x"},
};

class ResultSinkCases : public ResultSinkTest, public ::testing::WithParamInterface<Case>
{
};

// Runs the batch once without and once with a sink, and expects the recorder to end up with just
// what the plain call returned.
TEST_P(ResultSinkCases, StreamedEqualsBuilt)
{
    const QString batch = QString::fromUtf8(GetParam().batch);
    const BatchResult whole = built->execute(batch);
    Recorder rec;
    const BatchResult rest = streamed->execute(batch, {}, {}, &rec);
    // With a sink the sets go there and nowhere else; row counts and messages still come back in
    // the returned result.
    EXPECT_TRUE(rest.resultSets.isEmpty());
    EXPECT_EQ(shown(rec.sets), shown(whole.resultSets));
    EXPECT_EQ(rest.rowCounts, whole.rowCounts);
    EXPECT_EQ(rest.messages, whole.messages);
    // Every set that began must also have been closed, either by end or by drop; a set left open
    // would make the counts differ.
    EXPECT_EQ(rec.events.count(QStringLiteral("begin")),
              rec.events.count(QStringLiteral("end")) + rec.events.count(QStringLiteral("drop")));
}

INSTANTIATE_TEST_SUITE_P(Batches, ResultSinkCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(ResultSinkTest, RowsAreHandedOverAsTheyAreReadAndTakenBackWhenTheStatementFails)
{
    Recorder rec;
    // The rows n = 1 and n = 2 give 10 / -2 = -5 and 10 / -1 = -10 and are handed over at once; n
    // = 3 divides by zero, which drops that set before the CATCH block sends its own.
    streamed->execute(QStringLiteral("begin try select 10 / (n - 3) as q from nums end try"
                                     " begin catch select error_number() as e end catch"),
                      {}, {}, &rec);
    // two rows came before the division by zero of the third
    EXPECT_EQ(rec.events, (QStringList{"begin", "row", "row", "drop", "begin", "row", "end"}));
    // Only the set of the CATCH block is left, and its single value is the error number; the
    // assertion also guards the indexing below.
    ASSERT_EQ(rec.sets.size(), 1);
    EXPECT_EQ(shown(rec.sets[0].rows[0][0]), QStringLiteral("i:8134"));
}

TEST_F(ResultSinkTest, AnErrorOfTheBatchIsThrownAsWithoutASink)
{
    // the batch goes on after the failed statement and raises its error at the end: a caller
    // with a sink forgets what it was given, as a caller without one never sees it
    const QString batch = QStringLiteral("select n from nums where n = 1 select 10 / (n - 3) as q from nums"
                                         " select name from nums where n = 2");
    // Zero stands for "nothing was thrown", so a batch that passes without an error fails the
    // comparisons with 8134.
    int builtError = 0, streamedError = 0;
    try {
        built->execute(batch);
    } catch (const SqlError &e) {
        builtError = e.number();
    }
    Recorder rec;
    try {
        streamed->execute(batch, {}, {}, &rec);
    } catch (const SqlError &e) {
        streamedError = e.number();
    }
    EXPECT_EQ(builtError, 8134);
    EXPECT_EQ(streamedError, 8134);
    // The first and third selects end normally and only the middle one is dropped, after its rows
    // for n = 1 and n = 2. The server does not take back finished sets when the batch throws, so
    // discarding them is up to the caller.
    EXPECT_EQ(rec.events, (QStringList{"begin", "row", "end", "begin", "row", "row", "drop", "begin", "row", "end"}));
}

// Rows n = 1 and n = 2 fill the limit of 2, so n = 3 with its zero divisor is not evaluated. A
// reader that fetched one row ahead would raise error 8134 here.
TEST_F(ResultSinkTest, RowcountStopsReadingAtItsLimit)
{
    // the rows after the limit are not read: their division by zero is never met
    const QString batch = QStringLiteral("set rowcount 2 select n, 10 / (n - 3) as q from nums"
                                         " select @@rowcount as c set rowcount 0");
    Recorder rec;
    streamed->execute(batch, {}, {}, &rec);
    const BatchResult whole = built->execute(batch);
    EXPECT_EQ(shown(rec.sets), shown(whole.resultSets));
    ASSERT_EQ(whole.resultSets.size(), 2);
    EXPECT_EQ(whole.resultSets[0].rows.size(), 2);
    // @@rowcount gives the 2 rows handed over, not the 5 rows of nums.
    EXPECT_EQ(shown(whole.resultSets[1].rows[0][0]), QStringLiteral("i:2"));
}

TEST_F(ResultSinkTest, AFunctionWhoseSelectWouldBreakIntoTheStreamedSetIsNeverCreated)
{
    // rows of a function would land in the middle of the set that calls it: the server refuses
    // the function when it is created, so a streamed set only ever holds its own rows
    Recorder rec;
    // Both start at 0 and are overwritten only by a thrown error, so a function that was accepted
    // shows up as 0 instead of 444.
    int created = 0, called = 0;
    try {
        streamed->execute(QStringLiteral("create function dbo.noisy(@x int) returns int as"
                                         " begin select 0 as inner_set return @x end"), {}, {}, &rec);
    } catch (const SqlError &e) {
        created = e.number();
    }
    try {
        // The refused function must not exist afterwards either: calling it fails as an unknown
        // function, with 4121.
        streamed->execute(QStringLiteral("select dbo.noisy(n) as v from nums where n < 3"), {}, {}, &rec);
    } catch (const SqlError &e) {
        called = e.number();
    }
    EXPECT_EQ(created, 444);
    EXPECT_EQ(called, 4121);
    // The recorder served both batches, so neither of them may have left a set in it.
    EXPECT_TRUE(rec.sets.isEmpty());
}

} // namespace
