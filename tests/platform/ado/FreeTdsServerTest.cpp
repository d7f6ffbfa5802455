// The remote provider against a real SQL Server: CORVANE_TEST_SQLSERVER holds the connection
// string of a login that may create databases. Each run makes a scratch database with the
// Chinese collation and drops it at the end. Without the variable every test is skipped (and
// CTest reports the executable as skipped).

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace ado;

namespace {

// An empty string means the variable is not set. Suite setup, suite teardown and each test's SetUp
// all decide by this.
QString serverString()
{
    return qEnvironmentVariable("CORVANE_TEST_SQLSERVER");
}

// The scratch database of this run.
QString scratchName()
{
    // The static is filled on the first call and kept for the life of the process, so creating,
    // opening and dropping all use the same name.
    static const QString name = QStringLiteral("corvane_test_%1").arg(QDateTime::currentMSecsSinceEpoch());
    return name;
}

// The catalog is added at the end of the string. If the string already names a database, the one
// added here has to take precedence, or the tests would run in the wrong database.
QString withDatabase(const QString &database)
{
    ConnectionString cs;
    ConnectionString::parse(serverString(), &cs);
    QString text = serverString();
    // The separator is added only where it is missing. Trimming serves the check alone, so a
    // string ending in a semicolon and a space gets no second semicolon.
    if (!text.trimmed().endsWith(u';'))
        text += u';';
    return text + QStringLiteral("Initial Catalog=") + quoteConnectionValue(database);
}

// Each call gives a session of its own, which the tests with a second user or a killed session
// depend on.
std::shared_ptr<Connection> openScratch()
{
    auto c = Connection::create();
    c->Open(withDatabase(scratchName()));
    return c;
}

// Returns the ado::Error that f throws, as a copy the caller can examine. If f throws nothing, the
// test is marked as failed but goes on, with an error numbered 0, so the caller's checks fail too.
// Exceptions of other types pass through to the test framework.
template <typename F>
Error errorOf(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return Error(0, QString());
}

class SqlServer : public ::testing::Test
{
protected:
    // This runs once before the first test, and the skip in SetUp comes too late to prevent it, so
    // it needs its own check of the variable.
    static void SetUpTestSuite()
    {
        if (serverString().isEmpty())
            return;
        auto master = Connection::create();
        // The scratch database does not exist yet, so it has to be created from a connection to
        // master.
        master->Open(withDatabase(QStringLiteral("master")));
        master->Execute(QStringLiteral("CREATE DATABASE [") + scratchName() + QStringLiteral("] COLLATE Chinese_PRC_CI_AS"));
        auto c = openScratch();
        // The tables are shared by all tests of the suite and are not reset between them. The
        // log's ids start at 100 so that they cannot be mistaken for the low ids of stock, and
        // parent begins with the single key 1.
        c->Execute(QStringLiteral(
            "CREATE TABLE stock (id int IDENTITY PRIMARY KEY, name nvarchar(20) NOT NULL, qty decimal(38,10) NULL, "
            "price money NULL, at datetime NULL, pic image NULL, note varchar(10) NULL);"
            "CREATE TABLE stocklog (id int IDENTITY(100,1) PRIMARY KEY, stockid int, what nvarchar(20));"
            "CREATE TABLE parent (k int PRIMARY KEY); CREATE TABLE child (k int REFERENCES parent(k));"
            "INSERT INTO parent VALUES (1)"));
        // CREATE TRIGGER must be the first statement of its batch, hence a second Execute. The
        // trigger writes two log rows for each changed row, so its counts and identity values
        // differ from those of the statement that fired it. The name 禁止 makes it roll back and
        // raise an error.
        c->Execute(QStringLiteral(
            "CREATE TRIGGER stock_log ON stock AFTER INSERT, UPDATE AS BEGIN "
            "INSERT INTO stocklog (stockid, what) SELECT id, N'改' FROM inserted; "
            "INSERT INTO stocklog (stockid, what) SELECT id, N'再改' FROM inserted; "
            "IF EXISTS (SELECT * FROM inserted WHERE name = N'禁止') BEGIN ROLLBACK; RAISERROR(N'不允许', 16, 1) END END"));
    }
    static void TearDownTestSuite()
    {
        if (serverString().isEmpty())
            return;
        auto master = Connection::create();
        master->Open(withDatabase(QStringLiteral("master")));
        // A database in use cannot be dropped. SINGLE_USER WITH ROLLBACK IMMEDIATE first ends the
        // sessions still in it, and this connection stays in master so as not to hold it open
        // itself.
        master->Execute(QStringLiteral("ALTER DATABASE [") + scratchName() + QStringLiteral("] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [")
                        + scratchName() + u']');
    }
    void SetUp() override
    {
        if (serverString().isEmpty())
            GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
    }
};

TEST_F(SqlServer, EveryTypeReadsBackAsTheOldProviderGivesIt)
{
    auto c = openScratch();
    // Many of the values sit at a limit: all 38 digits of a decimal, the smallest step of money,
    // the first day of datetime and its last tick in a day, and the last minute of smalldatetime.
    auto rs = c->Execute(QStringLiteral(
        "SELECT CAST(-1234567890123456789012345678.0123456789 AS decimal(38,10)) AS d, CAST(-0.0001 AS money) AS m,"
        " CAST('2024-12-31 23:59:59.997' AS datetime) AS dt, CAST('1753-01-01' AS datetime) AS first,"
        " CAST('2079-06-06 23:59' AS smalldatetime) AS sdt, CAST(NULL AS int) AS n, N'简体中文' AS zh,"
        " CAST(5 AS smallint) AS s, CAST(1 AS bit) AS b, CAST(1.5 AS float) AS f,"
        " CAST('2024-02-29' AS date) AS dd, CAST('13:05:09.1234567' AS time) AS t,"
        " CAST('2024-02-29 13:05:09.1234567' AS datetime2) AS d2, CAST(N'x' AS nvarchar(max)) AS nm,"
        " CAST(0x0102 AS varbinary(max)) AS vb, CAST('8E8A1C36-0C4A-4A5B-9B5D-2F6B2A1C0D3E' AS uniqueidentifier) AS g,"
        " CAST(1 AS sql_variant) AS v"));
    auto f = rs->Fields();
    EXPECT_EQ(f["d"].Type(), adNumeric);
    EXPECT_EQ(f["d"].Value().toDecimal().toString(), QStringLiteral("-1234567890123456789012345678.0123456789"));
    EXPECT_EQ(f["m"].Type(), adCurrency);
    // Money is held as a whole number of ten-thousandths, so -0.0001 is -1 unit.
    EXPECT_EQ(f["m"].Value().toDecimal().units, -1);
    // The time is in milliseconds since midnight: 23:59:59 is 86399 seconds, and .997 more makes
    // 86399997.
    EXPECT_EQ(f["dt"].Value().toTimestamp().msecs, 86399997);
    EXPECT_EQ(f["first"].Value().toTimestamp().date, QDate(1753, 1, 1));
    EXPECT_EQ(f["sdt"].Value().toTimestamp().msecs, (23 * 60 + 59) * 60000);
    EXPECT_TRUE(f["n"].Value().isNull());
    EXPECT_EQ(f["zh"].Value().toString(), QStringLiteral("简体中文"));
    EXPECT_EQ(f["zh"].Type(), adVarWChar);
    EXPECT_EQ(f["s"].Type(), adSmallInt);
    EXPECT_EQ(f["b"].Type(), adBoolean);
    EXPECT_EQ(f["f"].Type(), adDouble);
    EXPECT_EQ(f["dd"].Value().toString(), QStringLiteral("2024-02-29"));
    // Seven decimals are finer than milliseconds, so time and datetime2 are compared as text,
    // where a lost digit would show.
    EXPECT_EQ(f["t"].Value().toString(), QStringLiteral("13:05:09.1234567"));
    EXPECT_EQ(f["d2"].Value().toString(), QStringLiteral("2024-02-29 13:05:09.1234567"));
    EXPECT_EQ(f["nm"].Type(), adLongVarWChar);
    EXPECT_EQ(f["vb"].Type(), adLongVarBinary);
    EXPECT_EQ(f["g"].Value().toString(), QStringLiteral("{8E8A1C36-0C4A-4A5B-9B5D-2F6B2A1C0D3E}"));
    EXPECT_EQ(f["v"].Value().toString(), QStringLiteral("1"));
}

TEST_F(SqlServer, SessionOptionsAsTheOldProvider)
{
    auto c = openScratch();
    // CONCAT_NULL_YIELDS_NULL on; ANSI_WARNINGS on: truncation is an error, not a silent cut.
    EXPECT_TRUE(c->Execute(QStringLiteral("SELECT 'a' + NULL"))->Fields()[0].Value().isNull());
    // The note column is varchar(10) and the text has 11 characters, one too many.
    const Error e = errorOf([&] { c->Execute(QStringLiteral("INSERT INTO stock (name, note) VALUES (N'x', '12345678901')")); });
    EXPECT_EQ(e.number(), DB_E_DATAOVERFLOW);
    EXPECT_EQ(e.nativeError(), 8152); // 2628 on newer servers, counted the same
    // The month must be the middle part of the date. Reading the day first would give 4.
    EXPECT_EQ(c->Execute(QStringLiteral("SELECT DATEPART(month, '2024-03-04')"))->Fields()[0].Value().toInt(), 3);
}

TEST_F(SqlServer, ServerErrorsAsAdoErrors)
{
    auto c = openScratch();
    Error e = errorOf([&] { c->Execute(QStringLiteral("SELECT * FROM nosuchtable")); });
    EXPECT_EQ(e.nativeError(), 208);
    EXPECT_EQ(e.errorMessage(), QStringLiteral("IDispatch error #3127"));
    EXPECT_EQ(e.severity(), 16);
    c->Execute(QStringLiteral("INSERT INTO parent VALUES (2)"));
    // The same key goes in a second time and breaks the primary key, which is error 2627. The
    // first insert stays, so parent holds 1 and 2 from here on.
    e = errorOf([&] { c->Execute(QStringLiteral("INSERT INTO parent VALUES (2)")); });
    EXPECT_EQ(e.nativeError(), 2627);
    EXPECT_EQ(e.number(), DB_E_INTEGRITYVIOLATION);
    // Parent has no key 99, so the foreign key of child refuses the row with error 547.
    e = errorOf([&] { c->Execute(QStringLiteral("INSERT INTO child VALUES (99)")); });
    EXPECT_EQ(e.nativeError(), 547);
    // Messages of severity 10 and below never raise; the first error of a batch does.
    c->Execute(QStringLiteral("PRINT 'x'; RAISERROR('note', 10, 1)"));
    // Parent already has key 1, so the last statement could only give a 2627. The 208 from the
    // statement before it is the one that must be reported.
    e = errorOf([&] { c->Execute(QStringLiteral("SELECT 1; SELECT * FROM nosuchtable; INSERT INTO parent VALUES (1)")); });
    EXPECT_EQ(e.nativeError(), 208);

    ConnectionString cs;
    ConnectionString::parse(serverString(), &cs);
    auto bad = Connection::create();
    // Only the user name is taken from the parsed string. The random number keeps the password
    // from matching a real one by chance.
    e = errorOf([&] { bad->Open(serverString(), cs.user(), QStringLiteral("wrong-password-%1").arg(QRandomGenerator::global()->generate())); });
    EXPECT_EQ(e.nativeError(), 18456);
    EXPECT_EQ(e.number(), DB_SEC_E_AUTH_FAILED);
    // The same Connection object is opened again after its failed login, so a failed Open must
    // leave it usable.
    e = errorOf([&] { bad->Open(withDatabase(QStringLiteral("no_such_database_here"))); });
    EXPECT_EQ(e.nativeError(), 4060);
}

TEST_F(SqlServer, AKilledSessionIsABrokenConnection)
{
    auto victim = openScratch();
    const int spid = victim->Execute(QStringLiteral("SELECT @@SPID"))->Fields()[0].Value().toInt();
    auto killer = openScratch();
    // A session cannot kill itself, so a second connection does it. KILL takes no variable, so the
    // number is written into the text.
    killer->Execute(QStringLiteral("KILL %1").arg(spid));
    // The client learns of the loss only when it next uses the session. SQLSTATE 08S01 is the code
    // for a broken communication link.
    const Error e = errorOf([&] { victim->Execute(QStringLiteral("SELECT 1")); });
    EXPECT_EQ(e.nativeError(), 11);
    EXPECT_EQ(e.sqlState(), QStringLiteral("08S01"));
    // The process lives on, and so does every other session.
    EXPECT_EQ(killer->Execute(QStringLiteral("SELECT 2"))->Fields()[0].Value().toInt(), 2);
}

TEST_F(SqlServer, TwoRecordsetsStayOpenOnOneConnection)
{
    auto c = openScratch();
    auto a = Recordset::create();
    a->Open(QStringLiteral("SELECT k FROM parent ORDER BY k"), c);
    auto b = Recordset::create();
    b->Open(QStringLiteral("SELECT name FROM sys.objects"), c);
    EXPECT_FALSE(a->EndOfFile());
    EXPECT_FALSE(b->EndOfFile());
    // The first Recordset is read after the second was opened, so opening b must not have
    // discarded its row. The ORDER BY makes 1 the first key even if another test has added more.
    EXPECT_EQ(a->Fields()[0].Value().toInt(), 1);
}

TEST_F(SqlServer, GridEditsWrittenRefusedAndChangedMeanwhile)
{
    auto c = openScratch();
    // Rows left by other tests are cleared first. The identity values go on rising, so ordering by
    // id puts 甲 before 乙.
    c->Execute(QStringLiteral("DELETE FROM stock; INSERT INTO stock (name, qty) VALUES (N'甲', 1), (N'乙', 2)"));
    auto rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT id, name, qty, qty * 2 AS twice FROM stock ORDER BY id"), c);
    // Decimal takes the units and then the scale, so -5 with scale 1 is -0.5. The column has ten
    // decimals, so it reads back as -0.5000000000.
    rs->Fields()["qty"].setValue(Variant(Decimal{-5, 1}, adNumeric));
    rs->Update();
    EXPECT_EQ(c->Execute(QStringLiteral("SELECT qty FROM stock WHERE name = N'甲'"))->Fields()[0].Value().toDecimal().toString(),
              QStringLiteral("-0.5000000000"));
    // An expression cannot be edited.
    EXPECT_EQ(errorOf([&] { rs->Fields()["twice"].setValue(Variant(3)); }).number(), 0x800A0000u + adErrFeatureNotAvailable);

    // Refused by the trigger: the row stays as it was in the table.
    rs->Fields()["name"].setValue(Variant(QStringLiteral("禁止")));
    const Error refused = errorOf([&] { rs->Update(); });
    EXPECT_TRUE(refused.description().contains(QStringLiteral("不允许"))) << refused.what();
    // The refused name is still pending in the Recordset and has to be dropped before moving to
    // the next row.
    rs->CancelUpdate();
    EXPECT_EQ(c->Execute(QStringLiteral("SELECT COUNT(*) FROM stock WHERE name = N'禁止'"))->Fields()[0].Value().toInt(), 0);

    // Changed meanwhile elsewhere.
    rs->MoveNext();
    auto other = openScratch();
    other->Execute(QStringLiteral("UPDATE stock SET qty = 9 WHERE name = N'乙'"));
    // This Recordset read 2 for the row, and the table now holds 9. Update must refuse to write 7,
    // and the 9 must survive.
    rs->Fields()["qty"].setValue(Variant(7));
    EXPECT_EQ(errorOf([&] { rs->Update(); }).number(), DB_E_CONCURRENCYVIOLATION);
    EXPECT_EQ(c->Execute(QStringLiteral("SELECT qty FROM stock WHERE name = N'乙'"))->Fields()[0].Value().toInt(), 9);
}

TEST_F(SqlServer, AddNewUnderATriggerThatInsertsElsewhere)
{
    auto c = openScratch();
    auto rs = Recordset::create();
    // The condition is false for every row, so the Recordset has the columns but no rows, and
    // AddNew starts from nothing.
    rs->Open(QStringLiteral("SELECT id, name, price FROM stock WHERE 1 = 0"), c);
    rs->AddNew();
    rs->Fields()["name"].setValue(Variant(QStringLiteral("新")));
    rs->Fields()["price"].setValue(Variant(Decimal{-1, 4}, adCurrency));
    rs->Update();
    // The server assigns the id, so Update must bring it back into the new row. Looking the name
    // up by that id proves that it belongs to stock and not to the trigger's log.
    const int id = rs->Fields()["id"].Value().toInt();
    EXPECT_EQ(c->Execute(QStringLiteral("SELECT name FROM stock WHERE id = %1").arg(id))->Fields()[0].Value().toString(),
              QStringLiteral("新"));
    EXPECT_LT(id, 100); // the trigger's stocklog ids start at 100
    // The edit's count is its own, not the trigger's two inserts.
    rs->Fields()["name"].setValue(Variant(QStringLiteral("新二")));
    rs->Update();
    // The edit changes one row while the trigger inserts two more. Counting those as well would
    // make a good update look like a conflict.
    EXPECT_EQ(rs->Status() & adRecConcurrencyViolation, 0);
}

TEST_F(SqlServer, AMegabytePictureAndParameters)
{
    auto c = openScratch();
    QByteArray picture(1 << 20, '\0');
    // The pattern i * 13 alone repeats every 256 bytes. Adding i / 509 shifts it as it goes, so
    // that blocks lost or swapped on the way are likely to show in the comparison.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 13 + i / 509);
    auto cmd = Command::create();
    cmd->setActiveConnection(c);
    cmd->setCommandText(QStringLiteral("INSERT INTO stock (name, pic, at) VALUES (?, ?, ?)"));
    // The values go to the question marks in order. The name holds a bare apostrophe because a
    // parameter needs no escaping, while the literal in the SELECT below has to double it.
    cmd->Execute(nullptr, {Variant(QStringLiteral("图'片")), Variant(picture, adLongVarBinary),
                           Variant(Timestamp{QDate(2024, 12, 31), 86399997})});
    auto rs = c->Execute(QStringLiteral("SELECT pic, at FROM stock WHERE name = N'图''片'"));
    EXPECT_EQ(rs->Fields()["pic"].Type(), adLongVarBinary);
    EXPECT_EQ(rs->Fields()["pic"].Value().toBytes(), picture);
    EXPECT_EQ(rs->Fields()["at"].Value().toTimestamp().msecs, 86399997);
}

} // namespace
