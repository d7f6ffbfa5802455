// The ADO objects against the embedded server (a temporary data folder per test process).

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "ado/Stream.h"
#include "shell/Shell.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ado;

namespace {

// The tests' database, made by the first suite.
const QString kDatabase = QStringLiteral("adotest");

// User and password are quoted because tests pass separators and quotes in them. Database and
// server go in as they are, so callers must pass plain names there. The server defaults to this
// computer's name, which the layer treats as local.
QString oleDbString(const QString &database, const QString &user = QString(),
                    const QString &password = QString(), const QString &server = shell::computerName())
{
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=") + quoteConnectionValue(user)
        + QStringLiteral(";PassWord=") + quoteConnectionValue(password) + QStringLiteral(";Initial Catalog=")
        + database + QStringLiteral(";Data Source=") + server;
}

// The same target in ODBC form. The brace-quoted driver name stands in for the provider, and the
// quoting of user and password is the same as in the OLE DB form.
QString odbcString(const QString &database, const QString &user = QString(), const QString &password = QString())
{
    return QStringLiteral("Driver={SQL Server};Server=") + shell::computerName() + QStringLiteral(";Database=")
        + database + QStringLiteral(";Uid=") + quoteConnectionValue(user) + QStringLiteral(";pwd=")
        + quoteConnectionValue(password);
}

// Each call makes a separate session. A failed Open throws out of here, so a returned connection
// is open.
std::shared_ptr<Connection> openConnection(const QString &database = kDatabase)
{
    auto c = Connection::create();
    c->Open(oleDbString(database));
    return c;
}

// The error an operation throws (a failure when it throws none).
template <typename F>
Error errorOf(F &&f)
{
    // When nothing is thrown the failure is recorded and a blank Error returned, so the caller's
    // checks on number or text still run and fail normally. Only ado::Error is caught; an
    // exception of another type passes through to the test.
    try {
        f();
    } catch (const Error &e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return Error(0, QString());
}

// Each test gets a fresh connection in conn but shares the database with the others. Tables are
// not dropped afterwards, so a test here needs table names that no other test uses; AdoRecordset
// rebuilds its items table instead.
class AdoServer : public ::testing::Test
{
protected:
    // Googletest runs this for the derived AdoRecordset suite too, so the database may already
    // exist. Opening it is the test for that: a failure leads to CREATE DATABASE, which has to run
    // from master because the new database cannot be connected to yet.
    static void SetUpTestSuite()
    {
        auto master = Connection::create();
        master->Open(oleDbString(QStringLiteral("master")));
        try {
            auto probe = Connection::create();
            probe->Open(oleDbString(kDatabase));
        } catch (const Error &) {
            master->Execute(QStringLiteral("CREATE DATABASE ") + kDatabase);
        }
        master->Close();
    }

    void SetUp() override { conn = openConnection(); }

    void exec(const QString &sql) { conn->Execute(sql); }

    // A Recordset on its own connection, as the data controls open them.
    std::shared_ptr<Recordset> open(const QString &sql, LockTypeEnum lock = adLockOptimistic,
                                    std::shared_ptr<Connection> c = nullptr)
    {
        // Without a connection argument the Recordset uses conn, the one exec() uses. The default
        // optimistic lock makes Update write at once; tests that want edits held back pass
        // adLockBatchOptimistic.
        auto rs = Recordset::create();
        rs->Open(sql, c ? c : conn, adOpenStatic, lock);
        return rs;
    }

    QString scalar(const QString &sql)
    {
        // Reads through a new connection, so the answer is what the server holds and not an edit
        // still pending in a Recordset. That is what makes it usable as proof that something was
        // or was not written.
        auto other = openConnection();
        auto rs = other->Execute(sql);
        // A statement without a result set gives a closed Recordset, and asking that for a row
        // would throw. The markers keep no row, a null and an empty text apart.
        if (rs->State() != adStateOpen || rs->EndOfFile())
            return QStringLiteral("<none>");
        const Variant v = rs->Fields().Item(0).Value();
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    std::shared_ptr<Connection> conn;
};

// ---------------------------------------------------------------------------------------------
// Connection

TEST_F(AdoServer, OpensBothConnectionStringForms)
{
    for (const QString &cs : {oleDbString(kDatabase), odbcString(kDatabase)}) {
        auto c = Connection::create();
        c->Open(cs);
        EXPECT_EQ(c->State(), adStateOpen);
        EXPECT_EQ(c->DefaultDatabase().toLower(), kDatabase);
        c->Close();
        EXPECT_EQ(c->State(), adStateClosed);
    }
    // A ';' and quotes in the password stay inside it: the database named after it in the
    // password is not opened (it does not exist).
    const QString password = QStringLiteral("x;Initial Catalog=nosuchdb;'\"");
    // If the quoting failed, the second Initial Catalog would name a database that does not exist
    // and Open would throw or report the wrong default database.
    for (const QString &cs : {oleDbString(kDatabase, QString(), password), odbcString(kDatabase, QString(), password)}) {
        auto c = Connection::create();
        c->Open(cs);
        EXPECT_EQ(c->DefaultDatabase().toLower(), kDatabase) << cs.toStdString();
        // The open connection does not give its password back.
        EXPECT_FALSE(c->ConnectionString().contains(QStringLiteral("nosuchdb"))) << c->ConnectionString().toStdString();
        EXPECT_TRUE(c->ConnectionString().contains(kDatabase, Qt::CaseInsensitive));
    }
}

TEST_F(AdoServer, OpenFailuresAreDistinctErrors)
{
    // One connection goes through all the failures. Each failed Open must leave it closed, or the
    // next would raise adErrObjectOpen instead of its own error. The Execute check needs the
    // closed state and so comes before the successful Open; the double Open needs it after.
    auto c = Connection::create();
    const Error missingDb = errorOf([&] { c->Open(oleDbString(QStringLiteral("nosuchdb"))); });
    // SQL Server reports 4060 when the requested database cannot be opened. A server that is not
    // this computer gives 17 instead, so callers can tell the two apart by nativeError().
    EXPECT_EQ(missingDb.nativeError(), 4060);
    EXPECT_EQ(c->State(), adStateClosed);

    const Error remote = errorOf([&] { c->Open(oleDbString(kDatabase, {}, {}, QStringLiteral("ELSEWHERE"))); });
    EXPECT_EQ(remote.nativeError(), 17);
    EXPECT_TRUE(remote.description().contains(QStringLiteral("不存在"))) << remote.what();

    // An unsupported provider is refused with an ADO error of its own, so it is not mistaken for a
    // server that cannot be found.
    const Error provider = errorOf([&] { c->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb")); });
    EXPECT_EQ(provider.number(), 0x800A0000u + adErrProviderNotFound);

    const Error broken = errorOf([&] { c->Open(QStringLiteral("Provider=SQLOLEDB.1;PassWord=\"open;Data Source=") + shell::computerName()); });
    EXPECT_EQ(broken.number(), 0x800A0000u + adErrInvalidArgument);
    EXPECT_FALSE(broken.description().isEmpty());

    const Error closed = errorOf([&] { c->Execute(QStringLiteral("select 1")); });
    EXPECT_EQ(closed.number(), 0x800A0000u + adErrObjectClosed);

    c->Open(oleDbString(kDatabase));
    const Error twice = errorOf([&] { c->Open(oleDbString(kDatabase)); });
    EXPECT_EQ(twice.number(), 0x800A0000u + adErrObjectOpen);

    // The server name counts as this computer when it begins with its name, in any case.
    EXPECT_TRUE(isLocalServerName(shell::computerName().toLower() + QStringLiteral("\\SQLEXPRESS")));
    // The computer name must stand at the start. An instance name after it is accepted, but a
    // letter in front makes it another machine.
    EXPECT_FALSE(isLocalServerName(QStringLiteral("X") + shell::computerName()));
}

TEST_F(AdoServer, AFailedLoginIsItsOwnError)
{
    // The return inside the handler means the skip is reached only when Open succeeded. A wrong
    // error still fails the test, while an engine that admits the unknown login skips it.
    auto c = Connection::create();
    try {
        c->Open(oleDbString(kDatabase, QStringLiteral("nosuchlogin"), QStringLiteral("pw")));
    } catch (const Error &e) {
        EXPECT_EQ(e.nativeError(), 18456);
        EXPECT_EQ(e.number(), unsigned(DB_SEC_E_AUTH_FAILED));
        EXPECT_EQ(c->State(), adStateClosed);
        return;
    }
    GTEST_SKIP() << "waiting for the engine's logins (W1-05): an unknown login was let in";
}

TEST_F(AdoServer, ExecuteErrorsCarryTheServerErrorAndTheComText)
{
    // The server tells the cases apart, 208 for a missing object in a query and 3701 for one that
    // cannot be dropped, but both map to the same COM text. Code that needs the difference has to
    // look at nativeError().
    const Error missing = errorOf([&] { exec(QStringLiteral("select * from nosuchtable")); });
    EXPECT_EQ(missing.nativeError(), 208);
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("IDispatch error #3127"));
    const Error drop = errorOf([&] { exec(QStringLiteral("drop table nosuchtable")); });
    EXPECT_EQ(drop.nativeError(), 3701);
    EXPECT_EQ(drop.errorMessage(), QStringLiteral("IDispatch error #3127"));
    ASSERT_FALSE(conn->Errors().isEmpty());
    // The collection describes the latest failure: its first entry is the drop's 3701, not the 208
    // of the select before it.
    EXPECT_EQ(conn->Errors().first().nativeError(), 3701);

    // An empty text is refused as an empty command.
    EXPECT_EQ(errorOf([&] { exec(QStringLiteral("  ")); }).number(), unsigned(DB_E_NOCOMMAND));

    const Error syntax = errorOf([&] { exec(QStringLiteral("selec 1")); });
    EXPECT_EQ(syntax.errorMessage(), QStringLiteral("IDispatch error #3092"));
    EXPECT_FALSE(syntax.description().isEmpty());

    // An error in a later statement of the batch is raised too.
    exec(QStringLiteral("create table e1 (id int primary key)"));
    // The first insert succeeds and the second repeats its key, which raises 2627. Without a
    // transaction the first one stays, so the count is 1: an error from Execute does not mean that
    // nothing was written.
    const Error later = errorOf([&] { exec(QStringLiteral("insert into e1 values (1) insert into e1 values (1)")); });
    EXPECT_EQ(later.nativeError(), 2627);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from e1")), QStringLiteral("1"));
}

TEST_F(AdoServer, ExecuteReturnsRecordsetsAndCounts)
{
    exec(QStringLiteral("create table x1 (id int primary key, name nvarchar(20))"));
    qint64 affected = 0;
    // Counts of the statements in a batch are added up, 1 + 1 = 2. Execute returns a Recordset
    // even when there are no rows to give, but a closed one, so check State() before touching its
    // fields.
    auto none = conn->Execute(QStringLiteral("insert into x1 values (1, N'a') insert into x1 values (2, N'b')"), &affected);
    EXPECT_EQ(none->State(), adStateClosed);
    EXPECT_EQ(affected, 2);
    auto rs = conn->Execute(QStringLiteral("select id, name from x1 order by id"));
    ASSERT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields().Item("NAME").Value().toString(), QStringLiteral("a"));
    // Execute's Recordsets are read only.
    EXPECT_EQ(errorOf([&] { rs->Fields().Item("name").setValue(Variant("z")); }).number(),
              0x800A0000u + adErrFeatureNotAvailable);
}

TEST_F(AdoServer, DefaultDatabaseFollowsUse)
{
    // The property follows the session in both directions: setting it changes the database for
    // later statements, and a USE sent as plain SQL shows up when it is read. An unknown name
    // raises the server's own error 911.
    conn->setDefaultDatabase(QStringLiteral("master"));
    EXPECT_EQ(conn->DefaultDatabase().toLower(), QStringLiteral("master"));
    exec(QStringLiteral("use ") + kDatabase);
    EXPECT_EQ(conn->DefaultDatabase().toLower(), kDatabase);
    EXPECT_EQ(errorOf([&] { conn->setDefaultDatabase(QStringLiteral("nosuchdb")); }).nativeError(), 911);
}

TEST_F(AdoServer, TransactionsCommitAndRollBack)
{
    exec(QStringLiteral("create table tr1 (id int)"));
    try {
        // BeginTrans returns the nesting level, 1 for the outermost. Only this first call is
        // guarded by a skip; once it has worked, later transaction errors fail the test.
        EXPECT_EQ(conn->BeginTrans(), 1);
    } catch (const Error &e) {
        GTEST_SKIP() << "waiting for BEGIN TRANSACTION in the engine: " << e.what();
    }
    exec(QStringLiteral("insert into tr1 values (1)"));
    conn->RollbackTrans();
    // The count is read after the transaction has ended, because scalar() uses another session and
    // should not look at rows still held by an open one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tr1")), QStringLiteral("0"));
    conn->BeginTrans();
    exec(QStringLiteral("insert into tr1 values (2)"));
    conn->CommitTrans();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tr1")), QStringLiteral("1"));
    // Closing rolls back what is still open.
    conn->BeginTrans();
    exec(QStringLiteral("insert into tr1 values (3)"));
    // Only row 2 was committed, so the count stays at 1: row 3 goes with the connection that was
    // closed on it.
    conn->Close();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tr1")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------
// Types

TEST_F(AdoServer, MapsTypesAsTheOleDbProviderDoes)
{
    exec(QStringLiteral(
        "create table ty (i int, si smallint, ti tinyint, bi bigint, d decimal(18,2), n numeric(9,3), "
        "m money, f float, r real, b bit, dt datetime, nv nvarchar(20), nc nchar(4), vc varchar(10), "
        "ntx ntext, im image, g uniqueidentifier)"));
    exec(QStringLiteral(
        "insert into ty values (7, 2, 200, 9000000000, 3.5, 1.25, 12.3456, 0.5, 0.25, 1, "
        "'2014-08-05 10:30:00', N'文字', N'ab', 'v', N'长文字', 0x0102, '6F9619FF-8B86-D011-B42D-00C04FC964FF')"));
    auto rs = open(QStringLiteral("select * from ty"));
    // Each entry gives the field's declared type, the storage of its value and its text. nchar(4)
    // pads "ab" to four characters, decimal(18,2) loses its trailing zero in the text only, and a
    // uniqueidentifier reads as text in braces. The image has no text, so its bytes are compared
    // separately below.
    const struct
    {
        const char *field;
        DataType type;
        VarType vt;
        const char *text;
    } cases[] = {
        {"i", adInteger, VT_I4, "7"},
        {"si", adSmallInt, VT_I2, "2"},
        {"ti", adUnsignedTinyInt, VT_UI1, "200"},
        {"bi", adBigInt, VT_I8, "9000000000"},
        {"d", adNumeric, VT_DECIMAL, "3.5"},
        {"n", adNumeric, VT_DECIMAL, "1.25"},
        {"m", adCurrency, VT_CY, "12.3456"},
        {"f", adDouble, VT_R8, "0.5"},
        {"r", adSingle, VT_R4, "0.25"},
        {"b", adBoolean, VT_BOOL, "True"},
        {"dt", adDBTimeStamp, VT_DATE, "2014-08-05 10:30:00"},
        {"nv", adVarWChar, VT_BSTR, "文字"},
        {"nc", adWChar, VT_BSTR, "ab  "},
        {"vc", adVarChar, VT_BSTR, "v"},
        {"ntx", adLongVarWChar, VT_BSTR, "长文字"},
        {"im", adLongVarBinary, VT_ARRAY_UI1, ""},
        {"g", adGUID, VT_BSTR, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
    };
    // Ties the list to the table: a column added above without an entry here fails at once instead
    // of going untested.
    ASSERT_EQ(rs->Fields().Count(), int(std::size(cases)));
    for (const auto &c : cases) {
        const Field f = rs->Fields().Item(QString::fromUtf8(c.field));
        EXPECT_EQ(f.Type(), c.type) << c.field;
        const Variant v = f.Value();
        EXPECT_EQ(v.varType(), c.vt) << c.field;
        EXPECT_EQ(v.toString(), QString::fromUtf8(c.text)) << c.field;
    }
    EXPECT_EQ(rs->Fields().Item("im").Value().toBytes(), QByteArray::fromHex("0102"));
    EXPECT_EQ(rs->Fields().Item("d").Value().toDecimal().toString(), QStringLiteral("3.50")); // keeps its scale
    EXPECT_EQ(rs->Fields().Item("d").Precision(), 18);
    EXPECT_EQ(rs->Fields().Item("d").NumericScale(), 2);
    // DefinedSize counts characters for nvarchar(20), giving 20, but bytes for an int, giving 4.
    EXPECT_EQ(rs->Fields().Item("nv").DefinedSize(), 20);
    EXPECT_EQ(rs->Fields().Item("i").DefinedSize(), 4);

    // NULL reads as VT_NULL whatever the field's type, which stays as declared.
    exec(QStringLiteral("delete from ty insert into ty (i) values (null)"));
    // The open Recordset still holds the row as read before the delete. Requery runs its query
    // again, and only then does the row of nulls appear.
    rs->Requery();
    EXPECT_EQ(rs->Fields().Item("d").Value().varType(), VT_NULL);
    EXPECT_EQ(rs->Fields().Item("d").Type(), adNumeric);
}

// decimal(38,18) prices and decimal(38,0) keys keep every digit from the table to the field
// and back through an edit and a parameter.
TEST_F(AdoServer, WideDecimalsKeepEveryDigit)
{
    // A double holds about 17 significant digits and a 64-bit integer 19, so a path that passes
    // through either one at any step changes these values.
    exec(QStringLiteral("create table wide (k decimal(38,0) primary key, p decimal(38,18))"));
    exec(QStringLiteral("insert into wide values (12345678901234567890123456789012345678, 1.123456789012345678)"));
    auto rs = open(QStringLiteral("select k, p from wide"));
    EXPECT_EQ(rs->Fields().Item("k").Value().toDecimal().toString(), QStringLiteral("12345678901234567890123456789012345678"));
    EXPECT_EQ(rs->Fields().Item("p").Value().toString(), QStringLiteral("1.123456789012345678"));
    EXPECT_EQ(rs->Fields().Item("p").Precision(), 38);
    EXPECT_EQ(rs->Fields().Item("p").NumericScale(), 18);

    // The edit is given as text and converted to the field's decimal type. Its size leaves no room
    // for an approximate step between the field, the UPDATE and the read back.
    rs->Fields().Item("p").setValue(Variant(QStringLiteral("99999999999999999999.999999999999999999")));
    rs->Update();
    EXPECT_EQ(scalar(QStringLiteral("select p from wide")), QStringLiteral("99999999999999999999.999999999999999999"));

    auto cmd = Command::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(QStringLiteral("select p / 1, k - 1 from wide where k = ?"));
    Decimal key;
    ASSERT_TRUE(Decimal::parse(QStringLiteral("12345678901234567890123456789012345678"), &key));
    // Binding the key as a Decimal must match it to the last digit or no row is found. The
    // server's own arithmetic is covered too: k - 1 ends in 7 where the key ends in 8.
    auto found = cmd->Execute(nullptr, {Variant(key)});
    EXPECT_EQ(found->Fields().Item(0).Value().toString(), QStringLiteral("99999999999999999999.999999999999999999"));
    EXPECT_EQ(found->Fields().Item(1).Value().toString(), QStringLiteral("12345678901234567890123456789012345677"));
}

// ---------------------------------------------------------------------------------------------
// Command

TEST_F(AdoServer, CommandBindsParameterMarkers)
{
    exec(QStringLiteral("create table gridini (sid int, stab int, stext nvarchar(200), ssort int, note nvarchar(50))"));
    auto cmd = Command::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(QStringLiteral("insert into gridini (sid, stab, stext, ssort, note) values (?, ?, ?, ?, ?)"));
    // This is a reference to the command's own collection, so appending to it changes the command.
    // Markers carry no names; a parameter's place in the collection decides which question mark it
    // fills.
    auto &p = cmd->Parameters();
    p.Append(Command::CreateParameter("sid", adInteger, adParamInput, 4, Variant(7)));
    // The text "1" is converted to the declared integer type before it is bound.
    p.Append(Command::CreateParameter("stab", adInteger, adParamInput, 4, Variant("1")));
    // Quotes, a semicolon and a comment mark inside a value must arrive as data. The doubled quote
    // has to stay doubled, which shows that the value was not read as SQL on the way.
    p.Append(Command::CreateParameter("stext", adVarWChar, adParamInput, 200, Variant("select 'a''b' from x; -- 注释")));
    p.Append(Command::CreateParameter("ssort", adInteger, adParamInput, 4, Variant::null()));
    p.Append(Command::CreateParameter("note", adVarWChar, adParamInput, 50, Variant("key")));
    qint64 affected = 0;
    cmd->Execute(&affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(scalar(QStringLiteral("select stext from gridini where sid=7")), QStringLiteral("select 'a''b' from x; -- 注释"));
    EXPECT_EQ(scalar(QStringLiteral("select ssort from gridini where sid=7")), QStringLiteral("<null>"));

    // Values passed directly bind the markers in order.
    cmd->setCommandText(QStringLiteral("delete from gridini where sid = ?"));
    // The five parameters appended earlier are still in the collection at this point, yet the
    // single value passed here is what fills the single marker.
    cmd->Execute(&affected, {Variant(7)});
    EXPECT_EQ(affected, 1);

    // A value that does not fit its parameter type is refused before anything runs.
    cmd->setCommandText(QStringLiteral("insert into gridini (sid) values (?)"));
    // Append adds to what is there. Without clearing, the new parameter would come sixth while the
    // text has one marker, and the old sid of 7 would stand first.
    p.clear();
    p.Append(Command::CreateParameter("sid", adInteger, adParamInput, 4, Variant("abc")));
    EXPECT_EQ(errorOf([&] { cmd->Execute(); }).number(), 0x800A0000u + adErrDataConversion);
    // The delete above emptied the table, so a count of 0 shows that the refused insert did not
    // reach it.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from gridini")), QStringLiteral("0"));
}

TEST_F(AdoServer, NextRecordsetWalksTheResultSetsOfABatch)
{
    // One batch with two queries. Each NextRecordset gives the following result set with its own
    // fields, and a null pointer marks the end, so a loop over results must test the pointer
    // before using it.
    auto rs = open(QStringLiteral("select 1 as a select N'x' as b, 2 as c"));
    EXPECT_EQ(rs->Fields().Item(0).Name(), QStringLiteral("a"));
    auto second = rs->NextRecordset();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Fields().Count(), 2);
    EXPECT_EQ(second->Fields().Item("b").Value().toString(), QStringLiteral("x"));
    EXPECT_FALSE(second->NextRecordset());
}

// ---------------------------------------------------------------------------------------------
// Recordset: cursor, Sort, Filter, Bookmark

class AdoRecordset : public AdoServer
{
protected:
    // The base SetUp comes first because exec() needs its connection. The table is dropped and
    // filled again for each test, so edits do not carry over. The rows include a null qty (3) and
    // a null price (5), and the quantities sum to 25.
    void SetUp() override
    {
        AdoServer::SetUp();
        exec(QStringLiteral("if object_id('items') is not null drop table items"));
        exec(QStringLiteral("create table items (id int primary key, name nvarchar(10), qty int, price decimal(18,2))"));
        exec(QStringLiteral(
            "insert into items values (1, N'张三', 5, 3.50) insert into items values (2, N'李四', 12, 10.00) "
            "insert into items values (3, N'apple', null, 0.99) insert into items values (4, N'Banana', 7, 7.00) "
            "insert into items values (5, N'王五', 1, null)"));
    }

    // Reads the ids in the order and selection that Sort and Filter currently give, and puts the
    // cursor back afterwards, so it can be called between steps of a test.
    static QList<int> ids(Recordset &rs)
    {
        QList<int> r;
        if (rs.RecordCount() == 0)
            return r;
        // At either end there is no record to mark, so an empty value stands for "nothing to
        // restore"; in that case the cursor stays past the last record after the walk.
        const Variant keep = rs.BOF() || rs.EndOfFile() ? Variant() : rs.Bookmark();
        for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext())
            r << rs.Fields().Item("id").Value().toInt();
        if (!keep.isEmpty())
            rs.setBookmark(keep);
        return r;
    }
};

TEST_F(AdoRecordset, MovesLikeAStaticCursor)
{
    auto rs = open(QStringLiteral("select * from items order by id"));
    EXPECT_FALSE(rs->BOF());
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 5);
    // Stepping off the last record is allowed and gives the end position. The error comes with the
    // next step or with reading a field there.
    rs->MoveNext();
    EXPECT_TRUE(rs->EndOfFile());
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }).number(), 0x800A0000u + adErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->Fields().Item("id").Value(); }).number(), 0x800A0000u + adErrNoCurrentRecord);
    // The end counts as the place after the last record: from 6, two back is record 4. A move too
    // far back stops at the beginning without an error, but another step back from there raises
    // one.
    rs->Move(-2);
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 4);
    rs->Move(-10);
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(errorOf([&] { rs->MovePrevious(); }).number(), 0x800A0000u + adErrNoCurrentRecord);
    rs->setAbsolutePosition(3);
    EXPECT_EQ(rs->Fields().Item("ID").Value().toInt(), 3);
    EXPECT_EQ(errorOf([&] { rs->Fields().Item("nosuch"); }).number(), 0x800A0000u + adErrItemNotFound);

    // With no rows, BOF and EndOfFile are both true. The fields are still described, so a grid can
    // build its columns from an empty result.
    auto empty = open(QStringLiteral("select * from items where id < 0"));
    EXPECT_TRUE(empty->BOF());
    EXPECT_TRUE(empty->EndOfFile());
    EXPECT_EQ(empty->RecordCount(), 0);
    empty->MoveFirst(); // no error on an empty static cursor
    EXPECT_EQ(empty->Fields().Count(), 4);

    rs->Close();
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }).number(), 0x800A0000u + adErrObjectClosed);
}

TEST_F(AdoRecordset, SortFilterAndBookmarkWorkTogether)
{
    auto rs = open(QStringLiteral("select * from items order by id"));
    EXPECT_EQ(rs->Filter().varType(), VT_I4);
    EXPECT_EQ(rs->Filter().toInt(), 0);

    rs->setAbsolutePosition(4); // id 4
    // A bookmark names a record, not a position. Id 4 stands fourth when it is taken and second
    // after the sort by qty, and the bookmark still leads to it.
    const Variant mark = rs->Bookmark();
    rs->setSort(QStringLiteral("qty desc"));
    EXPECT_EQ(ids(*rs), QList<int>({2, 4, 1, 5, 3})); // null last in descending order
    rs->setBookmark(mark);
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 4);

    // The quantities 12, 7 and 5 pass. Row 5 has 1, and row 3 has a null, which no comparison with
    // a number accepts.
    rs->setFilter(QStringLiteral("qty>=5"));
    EXPECT_EQ(rs->Filter().toString(), QStringLiteral("qty>=5"));
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(ids(*rs), QList<int>({2, 4, 1})); // the sort still holds
    rs->setBookmark(mark);
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 4);

    // A bookmark of a record the filter hides cannot be set.
    rs->setFilter(QStringLiteral("qty<5"));
    EXPECT_EQ(errorOf([&] { rs->setBookmark(mark); }).number(), 0x800A0000u + adErrInvalidArgument);

    // An invalid criteria text raises and leaves the filter as it was.
    EXPECT_THROW(rs->setFilter(QStringLiteral("qty>>1")), Error);
    // The new text is checked before the old one is given up, so a caller can report the error and
    // go on with the view as it was. Sort keeps the same rule below.
    EXPECT_EQ(rs->Filter().toString(), QStringLiteral("qty<5"));
    EXPECT_THROW(rs->setSort(QStringLiteral("nosuch asc")), Error);
    EXPECT_EQ(rs->Sort(), QStringLiteral("qty desc"));

    // The value filter's texts: values ORed, numbers without quotes, ranges.
    rs->setSort(QString());
    rs->setFilter(QStringLiteral("name='apple' or name='BANANA'"));
    EXPECT_EQ(ids(*rs), QList<int>({3, 4}));
    // The prices 3.50 and 7.00 lie in the range; 0.99 and 10.00 fall outside it, and the null
    // price of row 5 matches neither bound.
    rs->setFilter(QStringLiteral("price>=1 and price<=7"));
    EXPECT_EQ(ids(*rs), QList<int>({1, 4}));
    rs->setFilter(QStringLiteral("name like '*e'"));
    EXPECT_EQ(ids(*rs), QList<int>({3}));
    rs->setFilter(adFilterNone);
    EXPECT_EQ(rs->Filter().toInt(), 0);
    EXPECT_EQ(rs->RecordCount(), 5);

    // Texts sort as the Chinese locale sorts: Latin first, then Chinese by pinyin.
    rs->setSort(QStringLiteral("name"));
    EXPECT_EQ(ids(*rs), QList<int>({3, 4, 2, 5, 1})); // apple Banana 李四 王五 张三
    // A view of the records reads them in the same order without moving the cursor.
    rs->setAbsolutePosition(3);
    EXPECT_EQ(rs->rowCount(), 5);
    // valueAt counts from 0 while AbsolutePosition counts from 1, so index 4 is the fifth record
    // of the sorted view. An index past the end gives an empty value, not an error.
    EXPECT_EQ(rs->valueAt(4, 0).toInt(), 1);
    EXPECT_TRUE(rs->valueAt(5, 0).isEmpty());
    EXPECT_EQ(rs->AbsolutePosition(), 3);

    rs->MoveFirst();
    // Find moves the cursor to the first match in view order, looking from where it stands. With
    // no match it ends past the last record, so test EndOfFile before reading a field.
    rs->Find(QStringLiteral("qty = 1"));
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 5);
    rs->Find(QStringLiteral("qty = 99"));
    EXPECT_TRUE(rs->EndOfFile());
}

TEST_F(AdoRecordset, RequeryKeepsSortAndFilterAndSeesNewRows)
{
    auto rs = open(QStringLiteral("select * from items"));
    rs->setSort(QStringLiteral("id desc"));
    rs->setFilter(QStringLiteral("id > 2"));
    exec(QStringLiteral("insert into items values (6, N'六', 6, 6)"));
    // Before the requery the view is 5, 4, 3, since the inserted row 6 is not seen yet, and
    // position 2 is id 4.
    rs->setAbsolutePosition(2);
    const Variant mark = rs->Bookmark();
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 4);
    rs->Requery();
    // Requery goes to the first record, now id 6. The old bookmark still finds id 4, although it
    // has moved from the second to the third place.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(ids(*rs), QList<int>({6, 5, 4, 3}));
    rs->setBookmark(mark); // the grid's requery puts its bookmark back
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 4);
}

// ---------------------------------------------------------------------------------------------
// Recordset: edits

TEST_F(AdoRecordset, AnEditIsWrittenBackAndReadAgain)
{
    auto rs = open(QStringLiteral("select id, name, qty, price from items where id = 1"));
    rs->Fields().Item("name").setValue(Variant("改了"));
    // The text becomes a decimal with the column's two places, and the half rounds up: 4.555 is
    // stored as 4.56.
    rs->Fields().Item("price").setValue(Variant("4.555"));
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    // During an edit Value gives the new value and OriginalValue the one read from the server.
    // After a successful Update the written value becomes the original.
    EXPECT_EQ(rs->Fields().Item("name").OriginalValue().toString(), QStringLiteral("张三"));
    rs->Update();
    EXPECT_EQ(rs->EditMode(), adEditNone);
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 1")), QStringLiteral("改了"));
    EXPECT_EQ(scalar(QStringLiteral("select price from items where id = 1")), QStringLiteral("4.56"));
    EXPECT_EQ(rs->Fields().Item("name").OriginalValue().toString(), QStringLiteral("改了"));

    // Update(field, value), as the photo is stored; a null value is written as NULL.
    rs->Update(QStringLiteral("qty"), Variant::null());
    EXPECT_EQ(scalar(QStringLiteral("select qty from items where id = 1")), QStringLiteral("<null>"));

    // A field of an expression cannot be written back.
    auto expr = open(QStringLiteral("select id, qty * 2 as twice from items where id = 2"));
    // The refusal comes from setValue, not from Update: the column has no table behind it, so the
    // edit is stopped before the row becomes pending.
    EXPECT_THROW(expr->Fields().Item("twice").setValue(Variant(1)), Error);
    // A value that does not fit the field's type is refused at once.
    EXPECT_EQ(errorOf([&] { rs->Fields().Item("qty").setValue(Variant("many")); }).number(),
              0x800A0000u + adErrDataConversion);
}

TEST_F(AdoRecordset, AnEditTheServerRefusesLeavesTheRowAsItWas)
{
    // With the batch lock edits stay in the Recordset until UpdateBatch, which lets the test see
    // both the refused change and the untouched row on the server.
    auto rs = open(QStringLiteral("select * from items order by id"), adLockBatchOptimistic);
    // Truncation.
    rs->Fields().Item("name").setValue(Variant("far too long for ten"));
    const Error truncated = errorOf([&] { rs->UpdateBatch(adAffectCurrent); });
    EXPECT_EQ(truncated.nativeError(), 8152);
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 1")), QStringLiteral("张三"));
    // A refused change remains pending in the Recordset. CancelUpdate drops it and brings back the
    // values read; without that, the next UpdateBatch would send the long name again.
    rs->CancelUpdate();
    EXPECT_EQ(rs->Fields().Item("name").Value().toString(), QStringLiteral("张三"));
    EXPECT_EQ(rs->Status(), adRecUnmodified);

    // Key violation.
    rs->Fields().Item("id").setValue(Variant(2));
    const Error key = errorOf([&] { rs->UpdateBatch(adAffectCurrent); });
    EXPECT_EQ(key.nativeError(), 2627);
    EXPECT_EQ(key.number(), unsigned(DB_E_INTEGRITYVIOLATION));
    rs->CancelUpdate();
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from items")), QStringLiteral("5"));
}

TEST_F(AdoRecordset, UpdateBatchWritesSeveralRows)
{
    auto rs = open(QStringLiteral("select * from items order by id"), adLockBatchOptimistic);
    // Moving to the next row does not write the one left behind under this lock, so the loop
    // collects five pending edits.
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
        rs->Fields().Item("qty").setValue(Variant(100 + rs->Fields().Item("id").Value().toInt()));
    EXPECT_EQ(scalar(QStringLiteral("select sum(qty) from items")), QStringLiteral("25")); // nothing written yet
    rs->MoveFirst();
    // The delete and the new row are held back as well and go out with the four edits that remain:
    // 102 + 103 + 104 + 105 = 414, the new row having no qty. The record count is again 5, one
    // gone and one added.
    rs->Delete();
    rs->AddNew();
    rs->Fields().Item("id").setValue(Variant(9));
    rs->Fields().Item("name").setValue(Variant("新"));
    rs->UpdateBatch(adAffectAll);
    EXPECT_EQ(scalar(QStringLiteral("select sum(qty) from items")), QStringLiteral("414")); // 102..105
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from items where id = 1")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 9")), QStringLiteral("新"));
    EXPECT_EQ(rs->RecordCount(), 5);

    // One refused row among several: the others are written, it keeps its change.
    rs->setSort(QStringLiteral("id"));
    // Setting the sort put the cursor on the first record, which is id 2 now that id 1 is deleted.
    rs->Fields().Item("name").setValue(Variant("二"));
    rs->MoveNext();
    rs->Fields().Item("name").setValue(Variant("much too long a name"));
    rs->MoveNext();
    rs->Fields().Item("name").setValue(Variant("四"));
    const Error e = errorOf([&] { rs->UpdateBatch(); });
    // The error is raised after all the rows were tried: row 4 comes after the refused row 3 and
    // is written all the same. A caller that catches it must look at Status() to find the rows
    // still pending.
    EXPECT_EQ(e.nativeError(), 8152);
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 2")), QStringLiteral("二"));
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 3")), QStringLiteral("apple"));
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 4")), QStringLiteral("四"));
    rs->setAbsolutePosition(2);
    EXPECT_EQ(rs->Status(), adRecModified);
    EXPECT_EQ(rs->Fields().Item("name").Value().toString(), QStringLiteral("much too long a name"));
    // Drops what the failed batch left over. Rows 2 and 4 are already on the server and are not
    // undone by it.
    rs->CancelBatch();
    EXPECT_EQ(rs->Fields().Item("name").Value().toString(), QStringLiteral("apple"));
}

// Rows are kept as read until they are edited; Sort, Filter and Find see the edited values,
// and the rows not edited as they were read.
TEST_F(AdoRecordset, SortFilterAndFindSeePendingEdits)
{
    auto rs = open(QStringLiteral("select * from items order by id"), adLockBatchOptimistic);
    rs->setAbsolutePosition(5);
    rs->Fields().Item("qty").setValue(Variant(50)); // 王五: 1 -> 50
    rs->AddNew();
    rs->Fields().Item("id").setValue(Variant(6));
    rs->Fields().Item("qty").setValue(Variant(3));
    // Under the batch lock this ends the editing of the new row but does not send it; CancelBatch
    // below still removes the row.
    rs->Update();
    rs->setSort(QStringLiteral("qty desc"));
    // The order by pending values is 50, 12, 7, 5, 3 and then the null, so both the edited row 5
    // and the unsent row 6 take their places.
    EXPECT_EQ(ids(*rs), (QList<int>{5, 2, 4, 1, 6, 3}));
    rs->setFilter(QStringLiteral("qty > 6"));
    EXPECT_EQ(ids(*rs), (QList<int>{5, 2, 4}));
    rs->setFilter(adFilterNone);
    rs->setSort(QString());
    rs->Find(QStringLiteral("qty = 50"));
    EXPECT_EQ(rs->Fields().Item("id").Value().toInt(), 5);
    EXPECT_EQ(rs->Fields().Item("qty").OriginalValue().toInt(), 1);
    // Returns row 5 to qty 1 and drops row 6, so the sort set afterwards gives the order of the
    // rows as first read.
    rs->CancelBatch();
    rs->setSort(QStringLiteral("qty desc"));
    EXPECT_EQ(ids(*rs), (QList<int>{2, 4, 1, 5, 3}));
    EXPECT_EQ(scalar(QStringLiteral("select qty from items where id = 5")), QStringLiteral("1"));
}

TEST_F(AdoRecordset, AddNewTakesTheIdentityAndDeleteRemoves)
{
    exec(QStringLiteral("create table ident (n int identity(1,1) primary key, t nvarchar(10) default N'默认')"));
    auto rs = open(QStringLiteral("select n, t from ident"));
    rs->AddNew();
    rs->Fields().Item("t").setValue(Variant("一"));
    rs->Update();
    // n was not set by the test. The server assigned it during the insert, and Update has to read
    // it back, since the record needs its key for any later edit or delete.
    EXPECT_EQ(rs->Fields().Item("n").Value().toInt(), 1);
    rs->AddNew();
    rs->Fields().Item("t").setValue(Variant("二"));
    rs->Update();
    EXPECT_EQ(rs->Fields().Item("n").Value().toInt(), 2);
    EXPECT_EQ(rs->RecordCount(), 2);

    rs->MoveFirst();
    // With the optimistic lock the delete reaches the server at once. The cursor stays on the
    // deleted record until it is moved, and MoveNext goes from there to the record that followed.
    rs->Delete();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ident")), QStringLiteral("1"));
    rs->MoveNext(); // from a deleted record to the one after it
    EXPECT_EQ(rs->Fields().Item("n").Value().toInt(), 2);
    EXPECT_EQ(rs->RecordCount(), 1);

    // A new record cancelled before it was written leaves nothing.
    rs->AddNew();
    rs->Fields().Item("t").setValue(Variant("x"));
    // Nothing had been sent, so cancelling only takes the record out of the Recordset, and the
    // server's count does not change.
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ident")), QStringLiteral("1"));
}

TEST_F(AdoRecordset, ANewRecordWithoutValuesTakesTheDefaults)
{
    exec(QStringLiteral("create table defs (n int identity(1,1) primary key, t nvarchar(10) default N'默认')"));
    auto rs = open(QStringLiteral("select n, t from defs"));
    // No field is set, so there is no column list to insert with; the server has to supply the
    // identity and the default text.
    rs->AddNew();
    try {
        rs->Update();
    } catch (const Error &e) {
        // Only the engine's message about the missing statement form skips the test. Any other
        // error is thrown on and fails it, so the skip cannot hide a different fault.
        if (e.description().contains(QStringLiteral("values for")))
            GTEST_SKIP() << "waiting for INSERT ... DEFAULT VALUES in the engine: " << e.what();
        throw;
    }
    EXPECT_EQ(rs->Fields().Item("n").Value().toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select t from defs where n = 1")), QStringLiteral("默认"));
}

TEST_F(AdoRecordset, ResyncReadsWhatAnotherSessionWrote)
{
    auto rs = open(QStringLiteral("select * from items order by id"));
    rs->setAbsolutePosition(2);
    auto other = openConnection();
    other->Execute(QStringLiteral("update items set qty = 99, name = N'别人' where id = 2"));

    // Refreshing the underlying values leaves the displayed ones alone: Value stays at 12 while
    // UnderlyingValue shows the other session's 99. A resync of all values then replaces Value and
    // OriginalValue too.
    rs->Resync(adAffectCurrent, adResyncUnderlyingValues);
    EXPECT_EQ(rs->Fields().Item("qty").Value().toInt(), 12);
    EXPECT_EQ(rs->Fields().Item("qty").UnderlyingValue().toInt(), 99);
    rs->Resync(adAffectCurrent, adResyncAllValues);
    EXPECT_EQ(rs->Fields().Item("qty").Value().toInt(), 99);
    EXPECT_EQ(rs->Fields().Item("name").Value().toString(), QStringLiteral("别人"));
    EXPECT_EQ(rs->Fields().Item("qty").OriginalValue().toInt(), 99);
}

TEST_F(AdoRecordset, AChangeSinceTheReadIsReportedNotOverwritten)
{
    auto rs = open(QStringLiteral("select * from items where id = 2"));
    auto other = openConnection();
    other->Execute(QStringLiteral("update items set qty = 50 where id = 2"));
    // The row was read with qty 12 and the server now has 50. The write is tied to the value read,
    // so it finds no match and raises the concurrency error, leaving the other session's 50 in
    // place.
    rs->Fields().Item("qty").setValue(Variant(13));
    const Error e = errorOf([&] { rs->Update(); });
    EXPECT_EQ(e.number(), unsigned(DB_E_CONCURRENCYVIOLATION));
    EXPECT_EQ(scalar(QStringLiteral("select qty from items where id = 2")), QStringLiteral("50"));
    rs->CancelUpdate();
    // A change of another column of the row does not stand in the way.
    other->Execute(QStringLiteral("update items set price = 1 where id = 2"));
    // Needed before the next edit of qty: the original value would still be 12 against the
    // server's 50, and the update would be refused again.
    rs->Resync(adAffectCurrent);
    // This change comes after the resync, so the name held in the Recordset is stale. The update
    // of qty passes because name was not edited, and the other session's new name survives.
    other->Execute(QStringLiteral("update items set name = N'新名' where id = 2"));
    rs->Fields().Item("qty").setValue(Variant(14));
    rs->Update();
    EXPECT_EQ(scalar(QStringLiteral("select qty from items where id = 2")), QStringLiteral("14"));
    EXPECT_EQ(scalar(QStringLiteral("select name from items where id = 2")), QStringLiteral("新名"));
}

TEST_F(AdoRecordset, AnEditOfAJoinGoesToTheTableOfItsColumn)
{
    exec(QStringLiteral("create table lines (lineno int primary key, itemid int, amount decimal(18,2))"));
    exec(QStringLiteral("insert into lines values (10, 1, 2) insert into lines values (11, 2, 3)"));
    auto rs = open(QStringLiteral("select l.lineno, l.amount, i.name, i.qty from lines l join items i on i.id = l.itemid order by l.lineno"));
    EXPECT_EQ(rs->Fields().Item("name").Value().toString(), QStringLiteral("张三"));
    // amount belongs to lines, whose key lineno is among the selected columns, so the row can be
    // found by that key. The items table must not be touched by this write.
    rs->Fields().Item("amount").setValue(Variant(9));
    rs->Update();
    EXPECT_EQ(scalar(QStringLiteral("select amount from lines where lineno = 10")), QStringLiteral("9"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from items where qty = 5")), QStringLiteral("1"));
    // The other table's key is not selected: its row is found by the values read.
    rs->Fields().Item("qty").setValue(Variant(6));
    rs->Update();
    EXPECT_EQ(scalar(QStringLiteral("select qty from items where id = 1")), QStringLiteral("6"));
    EXPECT_EQ(scalar(QStringLiteral("select amount from lines where lineno = 10")), QStringLiteral("9"));
}

TEST_F(AdoRecordset, ARowOfATableWithoutKeyIsFoundByItsValues)
{
    exec(QStringLiteral("create table nokey (a int, b nvarchar(10), d datetime, f float)"));
    // With no key, the values read form the condition of the update. The datetime with its
    // milliseconds and the float 0.1 must therefore survive the trip to the client and back
    // exactly, or the first row would not be found.
    exec(QStringLiteral("insert into nokey values (1, N'x', '2014-08-05 10:30:59.997', 0.1) "
                        "insert into nokey values (2, N'y', null, null) insert into nokey values (2, N'y', null, null)"));
    auto rs = open(QStringLiteral("select a, b, d, f from nokey order by a"));
    rs->Fields().Item("b").setValue(Variant("z"));
    rs->Update();
    EXPECT_EQ(scalar(QStringLiteral("select b from nokey where a = 1")), QStringLiteral("z"));
    // Two identical rows cannot be told apart: refused, neither is changed.
    rs->MoveNext();
    rs->Fields().Item("b").setValue(Variant("w"));
    EXPECT_THROW(rs->Update(), Error);
    // Both rows keep their text. Writing both or picking one would change a row the user did not
    // edit.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from nokey where b = N'y'")), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(AdoServer, APictureTravelsThroughStreamAndAnImageColumn)
{
    exec(QStringLiteral("create table persontable (idno nvarchar(18) primary key, photo image, worknote nvarchar(50))"));
    exec(QStringLiteral("insert into persontable (idno) values (N'110')"));
    QTemporaryDir dir;
    QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    // Since 7 and 256 share no factor, i * 7 runs through all 256 byte values, zero included, so a
    // step that treats the picture as text would damage it.
    for (int i = 0; i < 9000; ++i)
        jpeg.append(char(i * 7));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("photo.jpg"), jpeg));

    Stream in;
    in.setType(adTypeBinary);
    in.Open();
    in.LoadFromFile(dir.filePath("photo.jpg"));
    const Variant bytes = in.Read();
    in.Close();

    // idno is selected along with the photo because it is the key by which Update finds the row.
    auto rs = open(QStringLiteral("select idno, photo, worknote from persontable where idno = '110'"));
    EXPECT_EQ(rs->Fields().Item("photo").Type(), adLongVarBinary);
    rs->Fields().Item("photo").setValue(bytes);
    rs->Update();

    // Read through a new connection and a new Recordset, so the bytes come from the server and not
    // from the record that was just edited.
    auto back = open(QStringLiteral("select photo from persontable"), adLockReadOnly, openConnection());
    const Variant stored = back->Fields().Item("photo").Value();
    EXPECT_EQ(stored.varType(), VT_ARRAY_UI1);
    Stream out;
    out.setType(adTypeBinary);
    out.Open();
    out.Write(stored);
    out.setPosition(0);
    out.SaveToFile(dir.filePath("pic0.jpg"), adSaveCreateOverWrite);
    EXPECT_EQ(testsupport::readFile(dir.filePath("pic0.jpg")), jpeg);
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST_F(AdoServer, TwoThreadsShareAConnectionThroughItsLock)
{
    exec(QStringLiteral("create table ta (id int, who nvarchar(4))"));
    auto shared = openConnection();
    auto cmd = Command::create();
    cmd->setActiveConnection(shared);
    // The workers count problems instead of asserting. The counters are atomic because both
    // threads may add to them at the same time.
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    auto worker = [&](const QString &who) {
        for (int i = 0; i < 100; ++i) {
            try {
                // The lock must cover setting the text, running it and checking the result, since
                // the command is shared: released in between, the other thread could replace the
                // text before Execute. It ends with each pass of the loop, which lets the threads
                // take turns.
                auto guard = shared->lock();
                // The marker %1 occurs twice and is filled in both places. The insert gives no
                // result set, so the Recordset returned is that of the select. It may hold rows of
                // both threads for the same id, which is why the check asks for at least one row.
                cmd->setCommandText(QStringLiteral("insert into ta values (%1, N'%2') select who from ta where id = %1").arg(i).arg(who));
                auto rs = cmd->Execute();
                // Between setting the text and reading the result nobody else ran anything.
                if (cmd->CommandText().indexOf(who) < 0 || rs->State() != adStateOpen || rs->RecordCount() < 1)
                    ++mismatches;
            } catch (const Error &) {
                ++failures;
            }
        }
    };
    std::thread a(worker, QStringLiteral("A"));
    std::thread b(worker, QStringLiteral("B"));
    // Both threads must have ended before the counters and the table are read, and before the
    // local variables they refer to go away.
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    // Each thread ran 100 inserts. A text swapped between threads would show here as one count
    // above 100 and the other below.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ta where who = N'A'")), QStringLiteral("100"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ta where who = N'B'")), QStringLiteral("100"));
}

} // namespace
