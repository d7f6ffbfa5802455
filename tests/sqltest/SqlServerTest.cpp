// The embedded server through its public interface: result metadata, typed values, errors,
// sessions.

#include "sqlserver/SqlServer.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace sqlserver;

namespace {

// Runs T-SQL batches through the embedded server's public calls and checks what comes back: rows
// with column metadata, row counts, messages and thrown errors. The fixture gives each test a new
// temporary folder, a server opened on it and one session, so tables made by one test are not
// there in the next. The members stand in the order folder, server, session because C++ destroys
// them in reverse: the session goes first and the folder is removed last. Tests that reopen the
// folder drop session and server in that same order before they call open again.
class SqlServerTest : public ::testing::Test
{
protected:
    // googletest calls this on a new fixture object before each test body. The two empty strings
    // are login and password; a session opened this way starts in the database master, which the
    // message texts of the foreign key test rely on.
    void SetUp() override
    {
        server = Server::open(dir.path());
        session = server->connect(QString(), QString());
    }
    QTemporaryDir dir;
    std::shared_ptr<Server> server;
    std::unique_ptr<Session> session;
};

TEST_F(SqlServerTest, ResultColumnsCarryTypesAndBaseTableKeys)
{
    // The date is written without leading zeros and the amount with one decimal on purpose, so
    // that the checks below show the stored form and not an echo of the literal.
    session->execute(QStringLiteral(
        "create table production (gustorder nvarchar(80) not null, nuber nvarchar(80) not null,"
        " proamount decimal(18,2) null, d datetime, constraint ID_PK7 primary key (gustorder, nuber))"
        " insert production values ('A', 'P1', 12.5, '2024-3-5')"));
    // The select list mixes an alias-qualified column, bare columns and a computed one, because
    // each takes a different way to its metadata.
    const BatchResult r = session->execute(QStringLiteral(
        "select p.gustorder, nuber, proamount, proamount * 2 as twice, d from production p"));
    // ASSERT and not EXPECT: the lines below index into the list, so a wrong size has to end the
    // test here.
    ASSERT_EQ(r.resultSets.size(), 1);
    const ResultSet &rs = r.resultSets[0];
    ASSERT_EQ(rs.columns.size(), 5);
    EXPECT_EQ(rs.columns[0].name, QStringLiteral("gustorder"));
    EXPECT_EQ(rs.columns[0].type.name(), QStringLiteral("nvarchar(80)"));
    EXPECT_EQ(rs.columns[0].baseTable, QStringLiteral("production"));
    EXPECT_EQ(rs.columns[0].baseSchema, QStringLiteral("dbo"));
    EXPECT_EQ(rs.columns[0].baseColumn, QStringLiteral("gustorder"));
    // Both columns of the composite key are flagged, each on its own; proamount, outside the key,
    // is not.
    EXPECT_TRUE(rs.columns[0].isKey);
    EXPECT_TRUE(rs.columns[1].isKey);
    EXPECT_FALSE(rs.columns[2].isKey);
    EXPECT_EQ(rs.columns[2].type.name(), QStringLiteral("decimal(18,2)"));
    // An expression has no base column even when it reads just one, so baseTable stays empty and
    // the name comes from the alias.
    EXPECT_TRUE(rs.columns[3].baseTable.isEmpty());
    EXPECT_EQ(rs.columns[3].name, QStringLiteral("twice"));
    ASSERT_EQ(rs.rows.size(), 1);
    // std::get throws when the variant holds another type, so this also checks that a decimal
    // arrives as Decimal. 12.5 in a decimal(18,2) column takes the column's scale and prints as
    // 12.50.
    EXPECT_EQ(std::get<Decimal>(rs.rows[0][2].data).toString(), QStringLiteral("12.50"));
    EXPECT_EQ(std::get<DateTime>(rs.rows[0][4].data).toString(), QStringLiteral("2024-03-05 00:00:00.000"));
}

TEST_F(SqlServerTest, IdentityColumnIsMarkedAndRowCountsReported)
{
    const BatchResult r = session->execute(QStringLiteral(
        "create table t (id int identity(1,1) primary key, v nvarchar(10))"
        " insert t(v) values ('a'), ('b') update t set v = 'c' where id = 2 select id, v from t"));
    // Four statements ran but only two counts are expected: the insert gives 2, the update of id 2
    // gives 1, and create table and select add none.
    ASSERT_EQ(r.rowCounts.size(), 2);
    EXPECT_EQ(r.rowCounts[0], 2);
    EXPECT_EQ(r.rowCounts[1], 1);
    EXPECT_TRUE(r.resultSets[0].columns[0].identity);
    EXPECT_TRUE(r.resultSets[0].columns[0].isKey);
    // The column was declared without "not null"; being the primary key is what makes it not
    // nullable.
    EXPECT_FALSE(r.resultSets[0].columns[0].nullable);
}

TEST_F(SqlServerTest, ErrorsCarryNumbersAndTheStatementLeavesNoTrace)
{
    session->execute(QStringLiteral("create table t (k int primary key, v nvarchar(3))"));
    try {
        // The first row is valid and the second has four characters for an nvarchar(3). The good
        // row comes first so that the count below can show whether it was taken back with the bad
        // one.
        session->execute(QStringLiteral("insert t values (1, 'abc'), (2, 'abcd')"));
        // FAIL returns from the test at once, so the checks after the try block run only when the
        // expected error was thrown.
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 8152);
        EXPECT_EQ(e.severity(), 16);
        EXPECT_FALSE(e.message().isEmpty());
    }
    const BatchResult r = session->execute(QStringLiteral("select count(*) from t"));
    // count(*) arrives as qint64, as int values do in these tests. 0 rather than 1 proves that the
    // whole insert was undone and not just its second row.
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 0);
    try {
        session->execute(QStringLiteral("select * from missing"));
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 208);
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing")));
    }
}

TEST_F(SqlServerTest, ParametersBindInOrder)
{
    session->execute(QStringLiteral("create table t (a int, b nvarchar(20), c decimal(10,2))"));
    Decimal d;
    // Three decimals go into a column with two: 3.456 is bound as decimal(10,3) and the column
    // rounds it to 3.46.
    Decimal::parse(QStringLiteral("3.456"), &d);
    // Values and types are parallel lists, matched to the question marks by position. After the
    // type come length, precision and scale: 20 for the nvarchar, 10 and 3 for the decimal. The
    // quote inside x'y would end a literal if the value were pasted into the text, so reading it
    // back unchanged shows that it was bound as data.
    session->execute(QStringLiteral("insert t values (?, ?, ?)"),
                     {Value{qint64(7)}, Value{QStringLiteral("x'y")}, Value{d}},
                     {TypeInfo{SqlType::Int, 0, 10, 0}, TypeInfo{SqlType::NVarChar, 20, 0, 0}, TypeInfo{SqlType::Decimal, 0, 10, 3}});
    const BatchResult r = session->execute(QStringLiteral("select a, b, c from t"));
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 7);
    EXPECT_EQ(std::get<QString>(r.resultSets[0].rows[0][1].data), QStringLiteral("x'y"));
    EXPECT_EQ(std::get<Decimal>(r.resultSets[0].rows[0][2].data).toString(), QStringLiteral("3.46"));
}

TEST_F(SqlServerTest, OpenReturnsTheSameServerAndTempTablesArePerSession)
{
    // Compares the raw pointers: a second open of a folder whose server is still held must give
    // that same object, not a second server on the same files.
    EXPECT_EQ(Server::open(dir.path()).get(), server.get());
    auto other = server->connect(QString(), QString());
    EXPECT_NE(other->spid(), session->spid());
    // One # makes a table for this session alone, two make one that other sessions can read as
    // well.
    session->execute(QStringLiteral("create table #w (a int) create table ##g (a int) insert ##g values (1)"));
    EXPECT_THROW(other->execute(QStringLiteral("select * from #w")), SqlError);
    const BatchResult r = other->execute(QStringLiteral("select a from ##g"));
    EXPECT_EQ(r.resultSets[0].rows.size(), 1);
    // The same name with a different column must be accepted here, since the first session's #w
    // does not exist for this one.
    other->execute(QStringLiteral("create table #w (b nvarchar(5))"));
    // a ##table ends with the session that made it
    session->close();
    // The same select worked a few lines up, so the error can only come from closing the session
    // that made the table.
    EXPECT_THROW(other->execute(QStringLiteral("select a from ##g")), SqlError);
}

} // namespace

namespace {

// Random token sequences and cut-off fragments of valid batches: every one either runs or
// fails with a SqlError; nothing else escapes and nothing crashes.
TEST_F(SqlServerTest, GarbageNeverCrashes)
{
    // The table and its columns carry the names found in the token list, so some random batches
    // get past name lookup and reach execution.
    session->execute(QStringLiteral("create table g (a int, b nvarchar(10), c decimal(10,2), d datetime)"
                                    " insert g values (1, 'x', 1.5, '2024-01-01')"));
    // Besides keywords the list holds unpaired brackets and comment marks, so that batches can end
    // inside a quoted name or a comment, and names such as v1, p1 and #t that a random create
    // could use.
    const QStringList tokens = {
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("g"),
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("("), QStringLiteral(")"),
        QStringLiteral(","), QStringLiteral("="), QStringLiteral("+"), QStringLiteral("/"),
        QStringLiteral("'x'"), QStringLiteral("N'中'"), QStringLiteral("1"), QStringLiteral("0"),
        QStringLiteral("1.5"), QStringLiteral("null"), QStringLiteral("case"), QStringLiteral("when"),
        QStringLiteral("then"), QStringLiteral("end"), QStringLiteral("insert"), QStringLiteral("values"),
        QStringLiteral("update"), QStringLiteral("set"), QStringLiteral("delete"), QStringLiteral("@v"),
        QStringLiteral("declare"), QStringLiteral("int"), QStringLiteral("begin"), QStringLiteral("while"),
        QStringLiteral("if"), QStringLiteral("exists"), QStringLiteral("in"), QStringLiteral("like"),
        QStringLiteral("order"), QStringLiteral("by"), QStringLiteral("group"), QStringLiteral("top"),
        QStringLiteral("*"), QStringLiteral("."), QStringLiteral("["), QStringLiteral("]"),
        QStringLiteral("convert"), QStringLiteral("cast"), QStringLiteral("as"), QStringLiteral("union"),
        QStringLiteral("join"), QStringLiteral("on"), QStringLiteral("left"), QStringLiteral("c"),
        QStringLiteral("d"), QStringLiteral("getdate()"), QStringLiteral("#t"), QStringLiteral("--"),
        QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("0x1F"), QStringLiteral("@@rowcount"),
        QStringLiteral("exec"), QStringLiteral("create"), QStringLiteral("view"), QStringLiteral("procedure"),
        QStringLiteral("trigger"), QStringLiteral("for"), QStringLiteral("cursor"), QStringLiteral("fetch"),
        QStringLiteral("open"), QStringLiteral("tran"), QStringLiteral("commit"), QStringLiteral("rollback"),
        QStringLiteral("into"), QStringLiteral("table"), QStringLiteral("drop"), QStringLiteral("v1"),
        QStringLiteral("p1"), QStringLiteral("alter"), QStringLiteral("add"), QStringLiteral("inserted")};
    // Run whole, the loop would make three passes with @v at 3, 2 and 1. Cut at an arbitrary
    // character it can end inside a literal, a name, the loop body or a call's argument list.
    const QString valid = QStringLiteral(
        "declare @v int set @v = 3 while @v > 0 begin update g set c = c + @v where a = 1 set @v = @v - 1 end "
        "select a, isnull(b, 'y') + 'z', convert(nvarchar(7), d, 120) from g where b like 'x%' order by 1");
    // A fixed seed makes each run produce the same batches, so a failing one can be reproduced.
    quint32 seed = 12345;
    auto rnd = [&seed](quint32 n) {
        // quint32 arithmetic wraps at 2^32 by definition, which is the modulus this generator
        // needs. The first step from 12345 gives 3554416254.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so eight of them are
        // dropped before the remainder is taken. n must not be 0; the result lies in 0 to n - 1.
        return (seed >> 8) % n;
    };
    int ran = 0, failed = 0;
    // An unset, non-numeric, zero or negative variable falls back to 1500 rounds.
    const int rounds = qEnvironmentVariableIntValue("SQLSERVER_FUZZ_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("SQLSERVER_FUZZ_ROUNDS") : 1500;
    for (int i = 0; i < rounds; ++i) {
        QString batch;
        // Every third round cuts the valid batch, which makes 500 of the default 1500; the other
        // rounds string tokens together.
        if (i % 3 == 0) {
            // The length is at most one less than the whole, so the complete batch is never run
            // here, while the empty one can be.
            batch = valid.left(int(rnd(quint32(valid.size()))));
        } else {
            // 1 to 14 tokens, each followed by a space so that neighbours do not merge into one
            // word.
            const int n = 1 + int(rnd(14));
            for (int k = 0; k < n; ++k)
                batch += tokens[int(rnd(quint32(tokens.size())))] + u' ';
        }
        // Only SqlError is caught. Another exception type would leave the test body and be
        // reported by googletest as a failure.
        try {
            session->execute(batch);
            ++ran;
        } catch (const SqlError &e) {
            EXPECT_GT(e.number(), 0) << qPrintable(batch) << " " << qPrintable(e.message());
            // 8180 is an SQLite failure of a translated statement: a translation fault
            EXPECT_NE(e.number(), 8180) << qPrintable(batch) << " " << qPrintable(e.message());
            ++failed;
        }
    }
    // Guards the test itself: if no batch failed, the generator would not be producing garbage at
    // all.
    EXPECT_GT(failed, 0);
    // the session still works afterwards
    const BatchResult r = session->execute(QStringLiteral("select count(*) from g"));
    // Only the number of result sets is checked, not the count in it, because the random batches
    // may have inserted or deleted rows.
    EXPECT_EQ(r.resultSets.size(), 1);
}

} // namespace

namespace {

TEST_F(SqlServerTest, ViewColumnsKeepTheirBaseTableAndKey)
{
    session->execute(QStringLiteral(
        "create table persontable (workno nvarchar(20) primary key, name nvarchar(20), wheelcord nvarchar(16))"
        " create table strust (itemcord nvarchar(16) primary key, itemname nvarchar(30))"));
    // The view joins two tables and adds a computed column, so the metadata has to be followed
    // through the view and then to the right side of the join.
    session->execute(QStringLiteral(
        "create view personview as select workno, name, itemname, upper(name) as up"
        " from persontable inner join strust on persontable.wheelcord = strust.itemcord"));
    const BatchResult r = session->execute(QStringLiteral("select w.workno, w.name, w.itemname, w.up from personview w"));
    const QVector<ColumnInfo> &c = r.resultSets[0].columns;
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0].baseTable, QStringLiteral("persontable"));
    EXPECT_EQ(c[0].baseColumn, QStringLiteral("workno"));
    // The key flag comes from persontable's primary key, although the select names only the view.
    EXPECT_TRUE(c[0].isKey);
    EXPECT_EQ(c[2].baseTable, QStringLiteral("strust"));
    EXPECT_EQ(c[2].baseColumn, QStringLiteral("itemname"));
    EXPECT_FALSE(c[2].isKey);
    // upper(name) reads a base column but is still an expression, so it gets a name and no base
    // table, just as in a direct select.
    EXPECT_TRUE(c[3].baseTable.isEmpty());
    EXPECT_EQ(c[3].name, QStringLiteral("up"));
}

TEST_F(SqlServerTest, PrintAndInformationalMessagesAreReturned)
{
    // Severity 10 is informational: raiserror adds to the messages instead of throwing, and the
    // batch goes on to the select. The 1 is the state and the 2 fills %d, which gives "second 2".
    const BatchResult r = session->execute(QStringLiteral(
        "print 'first' raiserror('second %d', 10, 1, 2) select 1"));
    EXPECT_EQ(r.messages, QStringList({QStringLiteral("first"), QStringLiteral("second 2")}));
    EXPECT_EQ(r.resultSets.size(), 1);
}

TEST_F(SqlServerTest, DatabasesAreFilesOfTheDataFolder)
{
    session->execute(QStringLiteral("create database 库一"));
    EXPECT_THROW(session->execute(QStringLiteral("create database 库一")), SqlError);
    // The third argument picks the database the session starts in, so no "use" is needed.
    auto s2 = server->connect(QString(), QString(), QStringLiteral("库一"));
    EXPECT_EQ(s2->currentDatabase(), QStringLiteral("库一"));
    s2->execute(QStringLiteral("create table t (a int) insert t values (1)"));
    // s2 is still in the database, and that alone must block the drop with 3702.
    try {
        session->execute(QStringLiteral("drop database 库一"));
        FAIL() << "dropped a database in use";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 3702);
    }
    // Destroying the session releases the database. It has to happen before the drop further down,
    // or that would fail with 3702 again.
    s2.reset();
    session->execute(QStringLiteral("use 库一"));
    const BatchResult r = session->execute(QStringLiteral("select db_name(), count(*) from t"));
    EXPECT_EQ(std::get<QString>(r.resultSets[0].rows[0][0].data), QStringLiteral("库一"));
    // The session is itself in the database by now, so it has to move to master before it can drop
    // it.
    session->execute(QStringLiteral("use master drop database 库一"));
    try {
        server->connect(QString(), QString(), QStringLiteral("库一"));
        FAIL() << "connected to a dropped database";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 4060);
    }
}

} // namespace

namespace {

// Deep nesting and long operator chains are refused with error 191 instead of exhausting the
// stack; a procedure survives the server being opened again.
TEST_F(SqlServerTest, DeepNestingIsRefusedAndDefinitionsPersist)
{
    // Expression nesting by parentheses alone, 5000 deep.
    const QString deepParens = QStringLiteral("select ") + QString(5000, u'(') + u'1' + QString(5000, u')');
    // No parentheses at all: 100000 ones joined by 99999 plus signs. A left-associative chain can
    // build a tree as deep as it is long, so length has to be limited as well as nesting.
    QStringList chain;
    for (int i = 0; i < 100000; ++i)
        chain << QStringLiteral("1");
    const QString longChain = QStringLiteral("select ") + chain.join(u'+');
    // Combines both: 150 open parentheses, each followed by a run of additions. Each measure taken
    // alone is far smaller than in the two batches above, but together they still have to be
    // refused.
    QString nestedChains = QStringLiteral("select ");
    for (int k = 0; k < 150; ++k)
        nestedChains += QStringLiteral("(1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+");
    nestedChains += u'1' + QString(150, u')');
    // Nests statements instead of expressions: each if is the body of the one before it.
    QString deepIf;
    for (int k = 0; k < 3000; ++k)
        deepIf += QStringLiteral("if 1 = 1 ");
    deepIf += QStringLiteral("select 1");
    for (const QString &batch : {deepParens, longChain, nestedChains, deepIf}) {
        try {
            session->execute(batch);
            FAIL() << "accepted";
        } catch (const SqlError &e) {
            // Only the start of the batch is printed on a mismatch, because the long chain has
            // about 200000 characters.
            EXPECT_EQ(e.number(), 191) << qPrintable(batch.left(60)) << qPrintable(e.message().left(200));
        }
    }
    // After four refusals the same session must still take ordinary nesting: (1+2)*3 is 9.
    EXPECT_EQ(std::get<qint64>(session->execute(QStringLiteral("select ((1+2)*3)")).resultSets[0].rows[0][0].data), 9);

    session->execute(QStringLiteral("create procedure keep @a int = 2 as select @a * 10"));
    // Both have to go before the open below. While the server is held, open returns that same
    // object, and the test would not show that anything was read back from the folder.
    session.reset();
    server.reset();
    server = Server::open(dir.path());
    session = server->connect(QString(), QString());
    const BatchResult r = session->execute(QStringLiteral("exec keep"));
    // exec passes no argument, so the stored default of 2 has to have survived as well: 2 * 10 is
    // 20.
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 20);
}

// A foreign key survives a reopen of the data folder, and its 547 names the key, the
// database, the other table and its column, as the server's message does.
TEST_F(SqlServerTest, ForeignKeysPersistAndNameTheirConflict)
{
    // One department and one employee who refers to it are enough to break the key from either
    // side.
    session->execute(QStringLiteral(
        "create table dept (id int primary key) create table emp (id int primary key,"
        " dept int constraint FK_emp_dept references dept(id)) insert dept values (1)"
        " insert emp values (10, 1)"));
    session.reset();
    server.reset();
    server = Server::open(dir.path());
    session = server->connect(QString(), QString());
    // Returns the error text, or a marker when the statement went through, so that a missing error
    // shows up as a text difference in the comparison.
    const auto message = [this](const QString &batch) {
        try {
            session->execute(batch);
        } catch (const SqlError &e) {
            EXPECT_EQ(e.number(), 547);
            EXPECT_EQ(e.severity(), 16);
            return e.message();
        }
        return QStringLiteral("<accepted>");
    };
    // There is no department 2. An insert breaks the key from the referring side, so the message
    // names the referenced table and column, dept and id.
    EXPECT_EQ(message(QStringLiteral("insert emp values (11, 2)")),
              QStringLiteral("INSERT 语句与 FOREIGN KEY 约束\"FK_emp_dept\"冲突。该冲突发生于数据库\"master\"，"
                             "表\"dbo.dept\", column 'id'。"));
    // Deleting the referenced row breaks the key from the other side: the word changes to
    // REFERENCE and the message names emp and its dept column.
    EXPECT_EQ(message(QStringLiteral("delete dept")),
              QStringLiteral("DELETE 语句与 REFERENCE 约束\"FK_emp_dept\"冲突。该冲突发生于数据库\"master\"，"
                             "表\"dbo.emp\", column 'dept'。"));
    // An update of the referring column is reported like the insert, with the referenced table.
    EXPECT_EQ(message(QStringLiteral("update emp set dept = 3")),
              QStringLiteral("UPDATE 语句与 FOREIGN KEY 约束\"FK_emp_dept\"冲突。该冲突发生于数据库\"master\"，"
                             "表\"dbo.dept\", column 'id'。"));
}

} // namespace

namespace {

// Sessions on different threads write the same table: every insert lands once, identity
// values are never given twice.
TEST_F(SqlServerTest, SessionsOnThreadsShareTheServer)
{
    session->execute(QStringLiteral("create table shared (id int identity primary key, who nvarchar(10), n int)"));
    // Atomic because both threads may add to it.
    std::atomic<int> failures{0};
    // Runs on both threads and opens its own session there, so the threads share the server but no
    // session.
    auto work = [&](const QString &who) {
        auto s = server->connect(QString(), QString());
        for (int i = 0; i < 40; ++i) {
            // An exception that left the thread function would end the process, so a SqlError is
            // counted and judged later on the main thread.
            try {
                // The first arg call fills both %1 with the name, the second fills %2 with the
                // number.
                s->execute(QStringLiteral("insert shared (who, n) values (N'%1', %2)"
                                          " select count(*) from shared where who = N'%1'").arg(who).arg(i));
                s->execute(QStringLiteral("select who from shared order by who"));
            } catch (const SqlError &) {
                ++failures;
            }
        }
    };
    QThread *a = QThread::create(work, QStringLiteral("张三"));
    QThread *b = QThread::create(work, QStringLiteral("李四"));
    a->start();
    b->start();
    // Both waits must come before the deletes, since destroying a running QThread is fatal, and
    // before the test returns, since the lambda holds references to its locals.
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(failures.load(), 0);
    // Two threads with 40 inserts each make 80 rows. 80 distinct ids mean that none was given
    // twice, and a highest id of 80 means that none was skipped, as the identity starts at 1 and
    // steps by 1.
    const BatchResult r = session->execute(QStringLiteral("select count(*), count(distinct id), max(id) from shared"));
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 80);
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][1].data), 80);
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][2].data), 80);
}

} // namespace

namespace {

// A text run again reuses its compiled form with the values of the moment.
TEST_F(SqlServerTest, RepeatedTextsTakeTheirValuesEachTime)
{
    session->execute(QStringLiteral("create table r (k int, v nvarchar(10)) insert r values (1, 'one'), (2, 'two')"));
    const QString text = QStringLiteral("select v from r where k = ?");
    // Gives an empty string when no row matched, so a wrong binding fails the comparison instead
    // of indexing into an empty list.
    auto one = [&](const Value &p, const TypeInfo &t) {
        const BatchResult r = session->execute(text, {p}, {t});
        return r.resultSets[0].rows.isEmpty() ? QString() : std::get<QString>(r.resultSets[0].rows[0][0].data);
    };
    const TypeInfo intT{SqlType::Int, 0, 10, 0};
    const TypeInfo textT{SqlType::NVarChar, 10, 0, 0};
    EXPECT_EQ(one(Value{qint64(1)}, intT), QStringLiteral("one"));
    EXPECT_EQ(one(Value{qint64(2)}, intT), QStringLiteral("two"));
    // The same text with an nvarchar parameter: a form compiled for the int parameter must not
    // keep its type, and '1' must still match the int key 1.
    EXPECT_EQ(one(Value{QStringLiteral("1")}, textT), QStringLiteral("one"));
    // The variable gets its value while the batch runs. With keys 1 and 2 the answer is two; after
    // key 3 is added the same text must give three, which a remembered @k would miss.
    const QString withVar = QStringLiteral("declare @k int set @k = (select max(k) from r) select v from r where k = @k");
    EXPECT_EQ(std::get<QString>(session->execute(withVar).resultSets[0].rows[0][0].data), QStringLiteral("two"));
    session->execute(QStringLiteral("insert r values (3, 'three')"));
    EXPECT_EQ(std::get<QString>(session->execute(withVar).resultSets[0].rows[0][0].data), QStringLiteral("three"));
}

TEST_F(SqlServerTest, MessagesKeepAPercentNumberOfTheStatement)
{
    // A name or value of the statement that holds "%2" is shown as written, not filled in.
    const struct {
        // Both texts are UTF-8 bytes, hence the fromUtf8 calls below.
        const char *batch;
        int number;
        const char *shown;
    } cases[] = {
        {"select * from (select 1) as [d%2]", 8155, "没有为“d%2”的列 1 指定任何列名称。"},
        {"exec sp_configure 'show advanced options', 'x%3'", 15129,
         "'x%3' 对于配置选项 'show advanced options' 是无效值。值必须在 0 和 1 之间。"},
    };
    for (const auto &c : cases) {
        try {
            session->execute(QString::fromUtf8(c.batch));
            // ADD_FAILURE records the failure without returning, so the other case still runs.
            ADD_FAILURE() << c.batch;
        } catch (const SqlError &e) {
            EXPECT_EQ(e.number(), c.number) << c.batch;
            // The whole text is compared. Filling a message with chained arg calls would replace
            // the %2 that the first value brought in: "d%2" would become "d1" and the column
            // number would be missing from its own place.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.shown));
        }
    }
}

} // namespace
