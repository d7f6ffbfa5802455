// The remote provider without a server: connection strings to FreeTDS logins, DB-Library's
// structures (made by dbconvert_ps) to Variants, SQL Server's and DB-Library's numbers to
// errors, the FreeTDS files, the parameters, and logins against a port nobody serves and a
// server that cannot encrypt.

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/FreeTdsLogin.h"
#include "ado/FreeTdsProvider.h"
#include "ado/FreeTdsValues.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <sybfront.h>
#include <sybdb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace ado;

namespace {

// ---- Connection strings -------------------------------------------------------------------

struct LoginCase
{
    // Shown by SCOPED_TRACE, so a failing row can be told from the others.
    const char *name;
    QString connectionString;
    // What the login must hold: the server in upper case, a port after a colon, an instance after
    // a backslash. An empty field means the string gave no value for it.
    QString server, database, user, password;
    // In seconds: 15 where the string names no timeout, and a given 0 is kept as 0.
    int timeout;
};

// Each string takes the provider's own path: parse, openRequestOf, then freeTdsLoginOf, which
// writes the login or a reason.
TEST(FreeTdsLogin, ConnectionStringsGiveTheLogin)
{
    const QString evil = QStringLiteral("x;Data Source=EVIL;Initial Catalog=master");
    const LoginCase cases[] = {
        {"OLE DB, HOST,PORT", QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=zhang;"
                                             "PassWord=\"a;b\"\"c\";Initial Catalog=corvane;Data Source=dbhost,1433"),
         QStringLiteral("DBHOST:1433"), QStringLiteral("corvane"), QStringLiteral("zhang"), QStringLiteral("a;b\"c"), 15},
        {"ODBC, tcp:HOST,PORT", QStringLiteral("Driver={SQL Server};Server=tcp:10.0.0.5, 14330;Database=x;Uid=u;pwd={p}}w}"),
         QStringLiteral("10.0.0.5:14330"), QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("p}w"), 15},
        {"instance", QStringLiteral("Provider=SQLOLEDB;Data Source=host\\SQLEXPRESS;User ID=u;Password=p;Connect Timeout=5"),
         QStringLiteral("HOST\\SQLEXPRESS"), QString(), QStringLiteral("u"), QStringLiteral("p"), 5},
        {"freetds.conf section, tcp: alone", QStringLiteral("Provider=SQLOLEDB;Data Source=tcp:Zentrale;User ID=u;Password=;Encrypt=yes"),
         QStringLiteral("ZENTRALE"), QString(), QStringLiteral("u"), QString(), 15},
        {"empty user: Kerberos", QStringLiteral("Provider=SQLOLEDB;Data Source=localhost;Initial Catalog=db;Connection Timeout=0"),
         QStringLiteral("LOCALHOST"), QStringLiteral("db"), QString(), QString(), 0},
        {"quoted password with ; and =", QStringLiteral("Provider=SQLOLEDB;User ID=u;PassWord=") + quoteConnectionValue(evil)
             + QStringLiteral(";Initial Catalog=corvane;Data Source=127.0.0.1"),
         QStringLiteral("127.0.0.1"), QStringLiteral("corvane"), QStringLiteral("u"), evil, 15},
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionString cs;
        ASSERT_TRUE(ConnectionString::parse(c.connectionString, &cs));
        FreeTdsLogin login;
        QString why;
        // ASSERT, because the comparisons below mean nothing for a login that was refused; the
        // reason is printed with the failure.
        ASSERT_TRUE(freeTdsLoginOf(openRequestOf(cs), &login, &why)) << why.toStdString();
        EXPECT_EQ(login.server, c.server);
        EXPECT_EQ(login.database, c.database);
        EXPECT_EQ(login.user, c.user);
        EXPECT_EQ(login.password, c.password);
        EXPECT_EQ(login.loginTimeout, c.timeout);
        // Not taken from the string: the cells' texts are handed over as UTF-8, whatever the row
        // says.
        EXPECT_EQ(login.charset, QStringLiteral("UTF-8"));
    }
}

// The strings themselves parse; it is freeTdsLoginOf that refuses the value and must say why. A
// timeout of 0 is accepted above, so -1 is the first number out of range.
TEST(FreeTdsLogin, BadTimeoutAndEncryptValuesAreRefused)
{
    for (const char *text : {"Provider=SQLOLEDB;Data Source=h;Connect Timeout=abc",
                             "Provider=SQLOLEDB;Data Source=h;Connect Timeout=-1",
                             "Provider=SQLOLEDB;Data Source=h;Encrypt=maybe"}) {
        SCOPED_TRACE(text);
        ConnectionString cs;
        ASSERT_TRUE(ConnectionString::parse(QString::fromUtf8(text), &cs));
        FreeTdsLogin login;
        QString why;
        EXPECT_FALSE(freeTdsLoginOf(openRequestOf(cs), &login, &why));
        EXPECT_FALSE(why.isEmpty());
        // Through the Connection the same is an invalid argument, before any network.
        auto connection = Connection::create();
        try {
            connection->Open(QString::fromUtf8(text));
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            // ADO's own errors are 0x800A0000 plus the enumerator; adErrInvalidArgument is 3001,
            // which makes 0x800A0BB9.
            EXPECT_EQ(e.number(), 0x800A0000u + adErrInvalidArgument);
        }
    }
}

// ---- Values -------------------------------------------------------------------------------

class FreeTdsValues : public ::testing::Test
{
protected:
    // DB-Library must be initialised before its other calls, so this runs once, ahead of the first
    // test of the fixture.
    static void SetUpTestSuite() { ASSERT_NE(dbinit(), 0); } // 0 is FAIL, a name gtest takes }

    // The structure DB-Library makes of a text for a type, as a cell of that type reads.
    template <typename T>
    static T converted(const char *text, int type, int precision = -1, int scale = -1)
    {
        T out;
        // Bytes that the conversion leaves alone then have a known value.
        std::memset(&out, 0, sizeof out);
        // Only numeric and decimal need these. With the default of -1 a null pointer is passed
        // below and the library uses its own rules for the type.
        DBTYPEINFO info{precision, scale};
        // The null first argument stands for the connection: converting needs none, which lets
        // these tests run without a server.
        const DBINT n = dbconvert_ps(nullptr, SYBCHAR, reinterpret_cast<const BYTE *>(text), DBINT(std::strlen(text)),
                                     type, reinterpret_cast<BYTE *>(&out), sizeof out, precision < 0 ? nullptr : &info);
        // dbconvert_ps gives the bytes written, or -1 on failure. ASSERT macros need a void
        // function, hence EXPECT.
        EXPECT_GT(n, 0) << text;
        return out;
    }
    // Reads one cell the way a result does. serverType and maxLength describe the column as
    // declared, clientType the form the data arrives in: a nullable money column is SYBMONEYN of
    // length 8, but its data is a SYBMONEY. A null data pointer is SQL's NULL; length 0 with a
    // pointer is an empty value.
    static Variant cell(int serverType, qint64 maxLength, int clientType, const void *data, int length,
                        int precision = 0, int scale = 0)
    {
        FreeTdsColumn c;
        c.serverType = serverType;
        c.serverMaxLength = maxLength;
        c.precision = precision;
        c.scale = scale;
        return freeTdsVariant(clientType, static_cast<const unsigned char *>(data), length, freeTdsColumnMeta(c));
    }
};

TEST_F(FreeTdsValues, ExactNumbersKeepEveryDigit)
{
    // 28 digits before the point and 10 after it fill all 38 that a numeric can hold. A detour
    // through double would keep only about 16 of them.
    const DBNUMERIC big = converted<DBNUMERIC>("-1234567890123456789012345678.0123456789", SYBNUMERIC, 38, 10);
    Variant v = cell(SYBNUMERIC, 17, SYBNUMERIC, &big, sizeof big, 38, 10);
    EXPECT_EQ(v.type(), adNumeric);
    EXPECT_EQ(v.toDecimal().toString(), QStringLiteral("-1234567890123456789012345678.0123456789"));

    // The zero after the point must survive: the stored number is 5 with a scale of 2.
    const DBNUMERIC small = converted<DBNUMERIC>("0.05", SYBDECIMAL, 5, 2);
    EXPECT_EQ(cell(SYBDECIMAL, 5, SYBDECIMAL, &small, sizeof small, 5, 2).toDecimal().toString(), QStringLiteral("0.05"));

    // The smallest step of money, which counts ten-thousandths in a 64-bit integer; hence units of
    // -1 at scale 4.
    const DBMONEY money = converted<DBMONEY>("-0.0001", SYBMONEY);
    v = cell(SYBMONEYN, 8, SYBMONEY, &money, sizeof money);
    EXPECT_EQ(v.type(), adCurrency);
    EXPECT_EQ(v.toDecimal().units, -1);
    EXPECT_EQ(v.toDecimal().scale, 4);

    // The lowest 64-bit value, -9223372036854775808 ten-thousandths. It has no positive
    // counterpart, so code that negates it before printing would overflow.
    const DBMONEY large = converted<DBMONEY>("-922337203685477.5808", SYBMONEY);
    EXPECT_EQ(cell(SYBMONEY, 8, SYBMONEY, &large, sizeof large).toDecimal().toString(),
              QStringLiteral("-922337203685477.5808"));
    // The upper end of smallmoney: 2147483647 ten-thousandths, the largest 32-bit integer.
    const DBMONEY4 small4 = converted<DBMONEY4>("214748.3647", SYBMONEY4);
    EXPECT_EQ(cell(SYBMONEY4, 4, SYBMONEY4, &small4, sizeof small4).toDecimal().toString(), QStringLiteral("214748.3647"));
}

TEST_F(FreeTdsValues, DatesKeepTheirTicks)
{
    // datetime counts 1/300 seconds. The last tick of a day is 25919999, or 86399996.67 ms, which
    // has to round to 86399997 and not be cut to ...996.
    const DBDATETIME last = converted<DBDATETIME>("2024-12-31 23:59:59.997", SYBDATETIME);
    Variant v = cell(SYBDATETIMN, 8, SYBDATETIME, &last, sizeof last);
    EXPECT_EQ(v.type(), adDBTimeStamp);
    EXPECT_EQ(v.toTimestamp().date, QDate(2024, 12, 31));
    EXPECT_EQ(v.toTimestamp().msecs, 86399997);

    // The earliest datetime. Days are counted from 1900-01-01, so this count is negative.
    const DBDATETIME first = converted<DBDATETIME>("1753-01-01 00:00:00", SYBDATETIME);
    v = cell(SYBDATETIME, 8, SYBDATETIME, &first, sizeof first);
    EXPECT_EQ(v.toTimestamp().date, QDate(1753, 1, 1));
    EXPECT_EQ(v.toTimestamp().msecs, 0);

    // The last day of smalldatetime, 65535 days after 1900-01-01. The count is an unsigned 16-bit
    // number; read as signed it would be -1, a day in 1899.
    const DBDATETIME4 minute = converted<DBDATETIME4>("2079-06-06 23:59:00", SYBDATETIME4);
    v = cell(SYBDATETIMN, 4, SYBDATETIME4, &minute, sizeof minute);
    EXPECT_EQ(v.toTimestamp().date, QDate(2079, 6, 6));
    EXPECT_EQ(v.toTimestamp().msecs, (23 * 60 + 59) * 60000);

    // SQL Server 2008's types as the texts the old provider gives.
    DBDATETIMEALL all;
    std::memset(&all, 0, sizeof all);
    // Days since 1900-01-01, the same base as datetime.
    all.date = QDate(1900, 1, 1).daysTo(QDate(2024, 2, 29));
    // Units of 100 ns since midnight: 13:05:09 is 47109 seconds, so 471090000000, and the added
    // 1234567 becomes the seven decimals.
    all.time = ((13 * 3600 + 5 * 60 + 9) * 10000000ull) + 1234567;
    // The number of decimals to print, trailing zeros being the type's own business; 7 shows the
    // whole fraction.
    all.time_prec = 7;
    all.has_date = 1;
    all.has_time = 1;
    EXPECT_EQ(cell(SYBMSDATETIME2, 8, SYBMSDATETIME2, &all, sizeof all).toString(), QStringLiteral("2024-02-29 13:05:09.1234567"));
    // Minutes, so -330 prints as -05:30. The clock time is printed as stored and is not shifted by
    // the offset.
    all.offset = -(5 * 60 + 30);
    all.has_offset = 1;
    // Of .1234567 three decimals are left: .123.
    all.time_prec = 3;
    v = cell(SYBMSDATETIMEOFFSET, 10, SYBMSDATETIMEOFFSET, &all, sizeof all);
    EXPECT_EQ(v.type(), adVarWChar);
    EXPECT_EQ(v.toString(), QStringLiteral("2024-02-29 13:05:09.123 -05:30"));
    // Only the flags are cleared; the old time, offset and precision stay in the structure and
    // must not show up in the text.
    all.has_time = 0;
    all.has_offset = 0;
    // Year 1 gives a large negative count of days, and the year is padded to four digits.
    all.date = QDate(1900, 1, 1).daysTo(QDate(1, 1, 1));
    EXPECT_EQ(cell(SYBMSDATE, 3, SYBMSDATE, &all, sizeof all).toString(), QStringLiteral("0001-01-01"));
}

TEST_F(FreeTdsValues, TextsPicturesAndNulls)
{
    const QByteArray chinese = QStringLiteral("简体中文，含'引号").toUtf8();
    // The column is nvarchar, whose length the server gives in bytes (200 for 100 characters),
    // while the text itself arrives as UTF-8 in SYBCHAR.
    Variant v = cell(231, 200, SYBCHAR, chinese.constData(), int(chinese.size()));
    EXPECT_EQ(v.type(), adVarWChar);
    EXPECT_EQ(v.toString(), QStringLiteral("简体中文，含'引号"));
    EXPECT_EQ(cell(231, -1, SYBCHAR, "", 0).type(), adLongVarWChar); // nvarchar(max), empty, not null
    EXPECT_FALSE(cell(231, -1, SYBCHAR, "", 0).isNull());

    QByteArray picture(1 << 20, '\0');
    // A megabyte of bytes, zeros among them. The i / 251 term keeps the pattern from repeating
    // every 256 bytes, so a lost or shifted block would be noticed.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + i / 251);
    v = cell(SYBIMAGE, 2147483647, SYBIMAGE, picture.constData(), int(picture.size()));
    EXPECT_EQ(v.type(), adLongVarBinary);
    EXPECT_EQ(v.toBytes(), picture);
    EXPECT_EQ(cell(165, -1, SYBBINARY, picture.constData(), 4).type(), adLongVarBinary); // varbinary(max)

    // A null pointer wins over the type, even where the length of 4 does not fit it.
    for (int type : {SYBINT4, SYBNUMERIC, SYBDATETIME, SYBCHAR, SYBIMAGE, SYBMSDATE})
        EXPECT_TRUE(cell(type, 4, type, nullptr, 0).isNull()) << type;

    // The first three groups are stored with the low byte first: 78 56 34 12 reads 12345678, 34 12
    // reads 1234. The last eight bytes are printed in the order they come.
    const unsigned char guid[16] = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(cell(36, 16, 36, guid, 16).toString(), QStringLiteral("{12345678-1234-5678-0102-030405060708}"));
    // SYBINTN is the nullable integer of any width; the length of 4 makes it an int.
    const DBINT n = 42;
    v = cell(SYBINTN, 4, SYBINT4, &n, 4);
    EXPECT_EQ(v.type(), adInteger);
    EXPECT_EQ(v.toInt(), 42);
    const unsigned char bit = 1;
    EXPECT_EQ(cell(SYBBITN, 1, SYBBIT, &bit, 1).type(), adBoolean);
}

TEST(FreeTdsColumns, TypesAsTheOldProviderGivesThem)
{
    // One server column and what the provider must report for it.
    struct Case
    {
        int serverType;
        // In bytes as the server counts them; -1 stands for (max).
        qint64 maxLength;
        const char *declaration;
        DataType type;
        // Characters for the Unicode types, bytes for the others: nvarchar(50) comes with 100 and
        // reports 50. Dates given as text report the length of that text, 10 for a date and 34 for
        // a datetimeoffset(7): 10 + 1 + 8 + 1 + 7 + 1 + 6.
        qint64 definedSize;
    };
    // For the nullable types the length picks the real type: SYBINTN is a smallint at 2 and a
    // tinyint at 1. The unlimited Unicode types report 1073741823, half of 2147483647 rounded
    // down.
    const Case cases[] = {
        {SYBINTN, 2, "smallint", adSmallInt, 2},
        {SYBINTN, 1, "tinyint", adUnsignedTinyInt, 1},
        {SYBFLTN, 4, "real", adSingle, 4},
        {SYBMONEYN, 4, "smallmoney", adCurrency, 4},
        {167, 50, "varchar(50)", adVarChar, 50},
        {231, 100, "nvarchar(50)", adVarWChar, 50},
        {231, -1, "nvarchar(max)", adLongVarWChar, 1073741823},
        {167, -1, "varchar(max)", adLongVarChar, 2147483647},
        {175, 10, "char(10)", adChar, 10},
        {239, 20, "nchar(10)", adWChar, 10},
        {SYBNTEXT, 2147483647, "ntext", adLongVarWChar, 1073741823},
        {SYBIMAGE, 2147483647, "image", adLongVarBinary, 2147483647},
        {165, -1, "varbinary(max)", adLongVarBinary, 2147483647},
        {SYBMSDATE, 3, "date", adVarWChar, 10},
        {SYBMSDATETIMEOFFSET, 10, "datetimeoffset(7)", adVarWChar, 34},
        {98, 8016, "sql_variant", adVarWChar, 4000},
    };
    for (const Case &c : cases) {
        FreeTdsColumn col;
        col.serverType = c.serverType;
        col.serverMaxLength = c.maxLength;
        col.declaration = QString::fromLatin1(c.declaration);
        const ColumnMeta m = freeTdsColumnMeta(col);
        EXPECT_EQ(m.type, c.type) << c.declaration;
        EXPECT_EQ(m.definedSize, c.definedSize) << c.declaration;
    }
}

// ---- Parameters ---------------------------------------------------------------------------

TEST(FreeTdsParameters, MarkersBecomeTypedParametersOfSpExecutesql)
{
    // Question marks inside brackets, strings, quoted names and comments are text and stay; only
    // the five others are numbered, from left to right.
    QString out, why;
    ASSERT_TRUE(freeTdsParameterBatch(
        QStringLiteral("UPDATE [t?] SET a=?, b='?''s' /* ? */ WHERE \"k?\"=? AND d=? AND p=? AND m=? -- ?"),
        {Variant(QStringLiteral("O'Brien")), Variant(7, adInteger), Variant(Timestamp{QDate(1753, 1, 1), 86399997}),
         Variant(QByteArray("\x01\xff", 2)), Variant(Decimal{-1, 4}, adCurrency)},
        &out, &why));
    // The statement becomes a string literal itself, so each of its quotes is doubled: '?''s'
    // turns into ''?''''s''. A short text is still declared nvarchar(4000), not by its own length.
    // The date is written with a T, a form SQL Server reads alike under every language setting.
    EXPECT_EQ(out, QStringLiteral("EXEC sp_executesql N'UPDATE [t?] SET a=@P1, b=''?''''s'' /* ? */ WHERE \"k?\"=@P2 AND "
                                  "d=@P3 AND p=@P4 AND m=@P5 -- ?', N'@P1 nvarchar(4000),@P2 int,@P3 datetime,"
                                  "@P4 varbinary(max),@P5 money', @P1=N'O''Brien', @P2=7, "
                                  "@P3='1753-01-01T23:59:59.997', @P4=0x01ff, @P5=-0.0001"));
    // One marker and no value: the batch is refused instead of being sent with a gap.
    EXPECT_FALSE(freeTdsParameterBatch(QStringLiteral("SELECT ?"), {}, &out, &why));
    EXPECT_EQ(freeTdsLiteral(Variant::null()), QStringLiteral("NULL"));
    // The precision is the maximum of 38; only the scale follows the value, here three decimals.
    EXPECT_EQ(freeTdsParameterType(Variant(Decimal{-12345, 3}, adNumeric)), QStringLiteral("decimal(38,3)"));
    // One character past the 4000 that a sized nvarchar can hold.
    EXPECT_EQ(freeTdsParameterType(Variant(QString(4001, u'x'))), QStringLiteral("nvarchar(max)"));
}

// ---- Errors -------------------------------------------------------------------------------

TEST(FreeTdsErrors, ServerNumbersAsAdoErrors)
{
    // A server message by number and severity, and the HRESULT and native number that ADO code
    // gets to see.
    struct Case
    {
        int number, severity;
        unsigned int hresult;
        int native;
    };
    // The native number is normally the server's own. Two rows differ: 2628, the newer message for
    // truncated data, is reported as the classic 8152, and severity 21 turns 596 into 11.
    const Case cases[] = {
        {208, 16, DB_E_NOTABLE, 208},
        {3701, 11, DB_E_NOTABLE, 3701},
        {2627, 14, DB_E_INTEGRITYVIOLATION, 2627},
        {547, 16, DB_E_INTEGRITYVIOLATION, 547},
        {8152, 16, DB_E_DATAOVERFLOW, 8152},
        {2628, 16, DB_E_DATAOVERFLOW, 8152},
        {18456, 14, DB_SEC_E_AUTH_FAILED, 18456},
        {4060, 11, E_FAIL_HR, 4060},
        {245, 16, DB_E_ERRORSINCOMMAND, 245},
        {596, 21, E_FAIL_HR, 11}, // a killed session: the connection is broken
    };
    for (const Case &c : cases) {
        // The fields are number, severity, state and text; the last is false for a message from
        // the server and true for one raised by DB-Library.
        const Error e = freeTdsServerError(FreeTdsMessage{c.number, c.severity, 3, QStringLiteral("text"), false});
        EXPECT_EQ(e.number(), c.hresult) << c.number;
        EXPECT_EQ(e.nativeError(), c.native) << c.number;
        // From severity 20 on SQL Server ends the connection. The error then reports the broken
        // connection, so the message's own severity, state and text are not expected in it.
        if (c.severity < 20) {
            EXPECT_EQ(e.severity(), c.severity);
            EXPECT_EQ(e.state(), 3);
            EXPECT_EQ(e.description(), QStringLiteral("text"));
        }
    }
    // DB_E_NOTABLE is 0x80040E37. Its low word is 3639, and less 512 that gives 3127.
    EXPECT_EQ(freeTdsServerError(FreeTdsMessage{208, 16, 1, QStringLiteral("对象名 't' 无效。"), false}).errorMessage(),
              QStringLiteral("IDispatch error #3127"));
}

// freeTdsBatchError returns false while there are only messages, and otherwise fills e with the
// first real error.
TEST(FreeTdsErrors, TheFirstErrorOfABatchRaisesAndMessagesNever)
{
    Error e(0, QString());
    EXPECT_FALSE(freeTdsBatchError({{5701, 10, 1, QStringLiteral("已将数据库上下文更改为 'x'。"), false},
                                    {0, 0, 1, QStringLiteral("printed"), false}},
                                   false, &e));
    // The printed line is passed over, and the later 208 does not replace the 2627 before it.
    ASSERT_TRUE(freeTdsBatchError({{0, 0, 1, QStringLiteral("printed"), false},
                                   {2627, 14, 1, QStringLiteral("first"), false},
                                   {208, 16, 1, QStringLiteral("second"), false}},
                                  false, &e));
    EXPECT_EQ(e.nativeError(), 2627);
    // Severity 6 would be a mere message from the server. From the library it counts as an error,
    // so the two severity scales must not be mixed.
    ASSERT_TRUE(freeTdsBatchError({{SYBETIME, 6, 0, QStringLiteral("timeout"), true}}, false, &e));
    EXPECT_EQ(e.number(), DB_E_ABORTLIMITREACHED);
    // A connection lost under way reads the same as a killed session: native error 11, here with
    // SQLSTATE 08S01.
    ASSERT_TRUE(freeTdsBatchError({{SYBESEOF, 9, 0, QStringLiteral("eof"), true}}, false, &e));
    EXPECT_EQ(e.nativeError(), 11);
    EXPECT_EQ(e.sqlState(), QStringLiteral("08S01"));
    // Without any message the second argument alone is enough to report a broken connection.
    ASSERT_TRUE(freeTdsBatchError({}, true, &e));
    EXPECT_EQ(e.nativeError(), 11);
}

TEST(FreeTdsErrors, FailedLogins)
{
    // A message from DB-Library itself, as the last field says.
    const auto lib = [](int n) { return FreeTdsMessage{n, 9, 0, QStringLiteral("x"), true}; };
    // An attempt that never reaches a server gives 17, whether the port refused or the name is
    // unknown. The closing SYBEFCON, the library's general "connection failed", does not hide the
    // cause before it.
    EXPECT_EQ(freeTdsOpenError({lib(SYBECONN), lib(SYBEFCON)}, false, QStringLiteral("H")).nativeError(), 17);
    EXPECT_EQ(freeTdsOpenError({lib(SYBEINTF), lib(SYBEUHST)}, false, QStringLiteral("H")).nativeError(), 17);
    // A timeout stays 17 even with the flag set, although the flag makes a lone SYBEFCON a failed
    // login further down.
    EXPECT_EQ(freeTdsOpenError({lib(SYBETIME), lib(SYBEFCON)}, true, QStringLiteral("H")).nativeError(), 17);
    // The server's reason comes before the library's SYBEFCON, and its text is passed on
    // unchanged.
    const Error login = freeTdsOpenError({{18456, 14, 1, QStringLiteral("用户 'u' 登录失败。"), false}, lib(SYBEFCON)},
                                         false, QStringLiteral("H"));
    EXPECT_EQ(login.number(), DB_SEC_E_AUTH_FAILED);
    EXPECT_EQ(login.description(), QStringLiteral("用户 'u' 登录失败。"));
    EXPECT_EQ(freeTdsOpenError({{4060, 11, 1, QStringLiteral("无法打开数据库"), false}}, false, QStringLiteral("H")).nativeError(), 4060);
    // SYBEFCON alone says little, so the flag decides: set, the login was refused; not set, the
    // text speaks of encryption.
    EXPECT_EQ(freeTdsOpenError({lib(SYBEFCON)}, true, QStringLiteral("H")).number(), DB_SEC_E_AUTH_FAILED);
    EXPECT_TRUE(freeTdsOpenError({lib(SYBEFCON)}, false, QStringLiteral("H")).description().contains(QStringLiteral("加密")));
}

// ---- The FreeTDS files ----------------------------------------------------------------------

TEST(FreeTdsConfig, ServersOfTheFilesWithoutDebiansExamples)
{
    const QString fixture = QString::fromUtf8(qgetenv("CORVANE_TEST_SOURCE_DIR")) + QStringLiteral("/tests/fixtures/freetds/freetds.conf");
    // The home folder of the tests is a private one.
    QFile user(QDir::homePath() + QStringLiteral("/.freetds.conf"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    // ZENTRALE repeats a section of the fixture in other letters and with another host; Lager is
    // new. Section names are compared without regard to case.
    user.write("[ZENTRALE]\n\thost = other\n[Lager]\n\thost = lager.example.com\n");
    user.close();
    // Stays set for the rest of the process, and the encryption test at the end depends on it.
    qputenv("FREETDSCONF", QFile::encodeName(fixture));

    const QStringList servers = freeTdsConfiguredServers();
    const qsizetype lager = servers.indexOf(QStringLiteral("Lager"));
    ASSERT_GE(lager, 2) << servers.join(u',').toStdString();
    // The fixture's sections come first, then those of the home file. ZENTRALE stands before Lager
    // there, so it would take the third place if it were not dropped as a duplicate.
    EXPECT_EQ(servers.mid(0, 3), (QStringList{QStringLiteral("Zentrale"), QStringLiteral("branch2"), QStringLiteral("Lager")}));
    for (const QString &s : servers)
        EXPECT_FALSE(s.startsWith(QLatin1String("egServer"), Qt::CaseInsensitive)) << s.toStdString();
    EXPECT_FALSE(servers.contains(QStringLiteral("portonly")));

    // The provider's own file: every section encrypted, one asking for more left so.
    const QString own = freeTdsEncryptedConfig({fixture, user.fileName()});
    // The new line goes after the section's own ones, which are copied as they are. The later
    // setting is the one that holds, so the user's "off" has no effect.
    EXPECT_TRUE(own.contains(QStringLiteral("[global]\n\ttds version = auto\n\ttext size = 64512\n\tencryption = off\n\tencryption = require\n")));
    EXPECT_TRUE(own.contains(QStringLiteral("[Zentrale]\n\thost = 10.1.2.3\n\tport = 1433\n\tencryption = off\n\tencryption = require\n")));
    // The next section follows at once: "strict" asks for more than "require", and an added line
    // would weaken it.
    EXPECT_TRUE(own.contains(QStringLiteral("\tencryption = strict\n[")));
    EXPECT_FALSE(own.contains(QStringLiteral("host = other"))); // the first file's section counts
    EXPECT_TRUE(own.contains(QStringLiteral("[Lager]\n\thost = lager.example.com\n\tencryption = require\n")));
    // The example sections are hidden from the list of servers but are still copied here, and
    // [global] is not counted as a section.
    EXPECT_EQ(freeTdsSectionsIn(own).mid(0, 2), (QStringList{QStringLiteral("egServer73"), QStringLiteral("Zentrale")}));
    // For a server named directly. The forms split here, HOST:PORT and HOST\INSTANCE, are those
    // that freeTdsLoginOf produces.
    EXPECT_EQ(freeTdsServerSection(QStringLiteral("s1"), QStringLiteral("10.0.0.5:14330")),
              QStringLiteral("[s1]\n\thost = 10.0.0.5\n\tport = 14330\n\tencryption = require\n"));
    EXPECT_EQ(freeTdsServerSection(QStringLiteral("s2"), QStringLiteral("HOST\\SQLEXPRESS")),
              QStringLiteral("[s2]\n\thost = HOST\n\tinstance = SQLEXPRESS\n\tencryption = require\n"));
    // With no files to copy, the [global] section is still written, so encryption is required in
    // any case.
    EXPECT_EQ(freeTdsEncryptedConfig({}), QStringLiteral("# Written by corvane: the user's FreeTDS sections, every one encrypted.\n"
                                                         "[global]\n\tencryption = require\n"));
}

// ---- Base columns ------------------------------------------------------------------------

TEST(FreeTdsDescribe, VisibleColumnsInOrderWithTheirTablesAndKeys)
{
    // sp_describe_first_result_set's answer for "SELECT name, qty*2 AS q FROM dbo.stock":
    // the key added as a hidden column, rows not in ordinal order.
    ResultData d;
    // The columns of the answer; the cells of every row below follow this order.
    for (const char *n : {"is_hidden", "column_ordinal", "name", "source_schema", "source_table", "source_column",
                          "is_part_of_unique_key"}) {
        ColumnMeta m;
        m.name = QString::fromLatin1(n);
        d.columns.append(m);
    }
    // One cell for each of the seven names above.
    d.rows = RowStore(7);
    // The hidden key has ordinal 3, past the two visible columns, and must be skipped rather than
    // applied.
    d.rows.append({Variant(true), Variant(3, adInteger), Variant("id"), Variant("dbo"), Variant("stock"), Variant("id"), Variant(true)});
    d.rows.append({Variant(false), Variant(2, adInteger), Variant("q"), Variant::null(), Variant::null(), Variant::null(), Variant::null()});
    d.rows.append({Variant(false), Variant(1, adInteger), Variant("name"), Variant("dbo"), Variant("stock"), Variant("name"), Variant(true)});
    // The columns of the user's own result, with their origin still open.
    QVector<ColumnMeta> columns(2);
    columns[0].baseUnknown = columns[1].baseUnknown = true;
    ASSERT_TRUE(applyDescription(d, &columns));
    // Ordinals start at 1, so the row with ordinal 1 describes columns[0], although it was
    // appended last.
    EXPECT_EQ(columns[0].baseTable, QStringLiteral("stock"));
    EXPECT_EQ(columns[0].baseSchema, QStringLiteral("dbo"));
    EXPECT_TRUE(columns[0].isKey);
    EXPECT_TRUE(columns[1].baseTable.isEmpty()); // an expression
    // No base table is an answer too: the column is settled and need not be asked about again.
    EXPECT_FALSE(columns[1].baseUnknown);
    // The statement is passed as a literal with its quotes doubled. Browse mode 1 is what makes
    // the server name base tables and add key columns as hidden ones.
    EXPECT_EQ(describeBatchOf(QStringLiteral("SELECT 'a'")),
              QStringLiteral("EXEC sp_describe_first_result_set @tsql = N'SELECT ''a''', @params = NULL, @browse_information_mode = 1"));
}

// ---- Logins on the network ---------------------------------------------------------------

// A listener on a free port of 127.0.0.1.
int listenLocal(int *port)
{
    // Port 0, left by the zeroed address, lets the system choose a free one. Only after bind can
    // getsockname tell which it was. Returns -1 on failure; otherwise the caller has to close the
    // descriptor.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 1) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Hands back the error that Open throws. If it opens after all, the test is marked failed and an
// empty error returned, so the caller's checks can still run.
Error openError(const QString &connectionString)
{
    auto c = Connection::create();
    try {
        c->Open(connectionString);
    } catch (const Error &e) {
        return e;
    }
    ADD_FAILURE() << "opened";
    return Error(0, QString());
}

TEST(FreeTdsNetwork, APortNobodyServesIsAServerThatDoesNotExist)
{
    int port = 0;
    const int fd = listenLocal(&port);
    ASSERT_GE(fd, 0);
    // Asking the system for a port and giving it back yields one that refuses connections, without
    // relying on a fixed number being free.
    close(fd); // nobody listens there now
    const Error e = openError(QStringLiteral("Provider=SQLOLEDB.1;User ID=u;PassWord=secret;Data Source=127.0.0.1,%1;Connect Timeout=5").arg(port));
    EXPECT_EQ(e.nativeError(), 17);
    // The text says that the server does not exist or access was denied.
    EXPECT_TRUE(e.description().contains(QStringLiteral("不存在或访问被拒绝"))) << e.what();
    // The password is in the connection string but must not reach a message that may be shown or
    // logged.
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("secret")));
}

// Runs after FreeTdsConfig: the user's files (the fixture) turn encryption off in [global].
TEST(FreeTdsNetwork, AServerThatCannotEncryptNeverSeesTheLogin)
{
    int port = 0;
    const int fd = listenLocal(&port);
    ASSERT_GE(fd, 0);
    // Written by the server thread and read by the test. In the next one, -1 means that no
    // encryption option was found.
    std::atomic<int> packetsAfterPrelogin{0};
    std::atomic<int> clientEncryption{-1};
    // Plays a server for one connection: reads the prelogin, answers it, then counts whatever else
    // arrives.
    std::thread server([&] {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0)
            return;
        unsigned char in[4096];
        const ssize_t n = recv(c, in, sizeof in, 0);
        // The client's prelogin: option 1 (encryption) gives its offset after the header.
        for (ssize_t i = 8; n > 8 && i + 4 < n && in[i] != 0xff; i += 5)
            if (in[i] == 1) {
                // Each option takes five bytes: its number, an offset and a length of two bytes
                // each, high byte first. Offsets count from the end of the 8-byte header, hence
                // the 8 added below.
                const int offset = (in[i + 1] << 8) | in[i + 2];
                if (8 + offset < n)
                    clientEncryption = in[8 + offset];
            }
        // The answer: version 16, encryption not supported.
        const unsigned char reply[] = {4, 1, 0, 26, 0, 0, 1, 0, 0, 0, 11, 0, 6, 1, 0, 17, 0, 1, 0xff,
                                       16, 0, 0, 0, 0, 0, 2};
        // The fourth byte of the reply is its full length, 26: 8 for the header, 11 for the
        // options with their end mark, 7 for the data. A change to the table has to keep this and
        // the offsets 11 and 17 right.
        send(c, reply, sizeof reply, 0);
        // Bounds each wait to three seconds, so the thread ends and join returns even if the
        // client keeps the connection open in silence.
        timeval tv{3, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (recv(c, in, sizeof in, 0) > 0)
            ++packetsAfterPrelogin;
        close(c);
    });
    const Error e = openError(QStringLiteral("Provider=SQLOLEDB.1;User ID=u;PassWord=secret;Data Source=127.0.0.1,%1;Encrypt=no").arg(port));
    // Joined before the counters are read, so they are final, and before fd is closed, since the
    // thread uses it.
    server.join();
    close(fd);
    EXPECT_EQ(clientEncryption, 1); // ENCRYPT_ON, though the string said no
    // After the server's refusal nothing more may be sent, neither a login nor the start of a
    // handshake.
    EXPECT_EQ(packetsAfterPrelogin, 0);
    EXPECT_TRUE(e.description().contains(QStringLiteral("加密"))) << e.what();
    // The message names the server in the login's form, with a colon where the string had a comma.
    EXPECT_TRUE(e.description().contains(QStringLiteral("127.0.0.1:%1").arg(port))) << e.what();
}

} // namespace
