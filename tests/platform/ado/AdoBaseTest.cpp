// The parts of the ADO layer that need no server: values, errors, connection strings, the
// Filter and Sort texts, Stream, the compact row store.

#include "ado/ConnectionString.h"
#include "ado/Criteria.h"
#include "ado/Error.h"
#include "ado/RowStore.h"
#include "ado/Stream.h"
#include "ado/Variant.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ado;

// ---------------------------------------------------------------------------------------------
// Variant

TEST(AdoVariant, KeepsTheAdoTypeApartFromTheStorage)
{
    // One row pairs a value with the two answers it must give. type() is the ADO field type and
    // varType() the form of storage, and the two vary separately: the text "x" reports adVarWChar
    // when untagged and adChar when tagged, yet VT_BSTR both times.
    struct Case
    {
        Variant v;
        DataType type;
        VarType vt;
    };
    // Default values and nulls share adEmpty and differ only in varType(), VT_EMPTY against
    // VT_NULL, so code that tells them apart cannot rely on type(). Decimals are written as
    // unscaled digits and scale: {350, 2} is 3.50 and {35000, 4} is 3.5000. The currency tag moves
    // the same kind of value from VT_DECIMAL to VT_CY.
    const Case cases[] = {
        {Variant(), adEmpty, VT_EMPTY},
        {Variant::null(), adEmpty, VT_NULL},
        {Variant(7, adSmallInt), adSmallInt, VT_I2},
        {Variant(7), adInteger, VT_I4},
        {Variant(qint64(7)), adBigInt, VT_I8},
        {Variant(7, adUnsignedTinyInt), adUnsignedTinyInt, VT_UI1},
        {Variant(true), adBoolean, VT_BOOL},
        {Variant(Decimal{350, 2}), adNumeric, VT_DECIMAL},
        {Variant(Decimal{35000, 4}, adCurrency), adCurrency, VT_CY},
        {Variant(3.5), adDouble, VT_R8},
        {Variant(3.5, adSingle), adSingle, VT_R4},
        {Variant(QDateTime(QDate(2014, 8, 5), QTime(10, 0))), adDBTimeStamp, VT_DATE},
        {Variant(QStringLiteral("x")), adVarWChar, VT_BSTR},
        {Variant(QStringLiteral("x"), adChar), adChar, VT_BSTR},
        {Variant(QStringLiteral("{0F}"), adGUID), adGUID, VT_BSTR},
        {Variant(QByteArray("ab")), adLongVarBinary, VT_ARRAY_UI1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.v.toString().toStdString();
        EXPECT_EQ(c.v.varType(), c.vt) << int(c.type);
    }
    // The numbers the program compares against.
    EXPECT_EQ(adInteger, 3);
    EXPECT_EQ(adSmallInt, 2);
    EXPECT_EQ(adNumeric, 131);
    EXPECT_EQ(adCurrency, 6);
    EXPECT_EQ(adDouble, 5);
    EXPECT_EQ(adBoolean, 11);
    EXPECT_EQ(adDBTimeStamp, 135);
    EXPECT_EQ(adVarWChar, 202);
    EXPECT_EQ(adLongVarBinary, 205);
}

// convertTo reports a value that does not fit by returning false, not by throwing, and puts the
// converted value in its second argument on success.
TEST(AdoVariant, ConvertsAsAssigningToAFieldDoes)
{
    struct Case
    {
        Variant from;
        DataType to;
        bool ok;
        QString text; // the converted value's text
    };
    // Numeric text may carry blanks around it. Range is checked against the target: 40000 exceeds
    // the 32767 of a smallint and 300 exceeds the 255 of an unsigned tinyint, so both are refused,
    // not wrapped. Currency keeps four decimals, which rounds 3.14159 to 3.1416. Text and bytes do
    // not convert into each other in either direction.
    const Case cases[] = {
        {Variant("12"), adInteger, true, "12"},
        {Variant(" -3 "), adSmallInt, true, "-3"},
        {Variant("abc"), adInteger, false, ""},
        {Variant(40000), adSmallInt, false, ""},
        {Variant(300), adUnsignedTinyInt, false, ""},
        {Variant("3.14159"), adCurrency, true, "3.1416"},
        {Variant("1.005"), adNumeric, true, "1.005"},
        {Variant(2.5), adNumeric, true, "2.5"},
        {Variant("2014-08-05"), adDBTimeStamp, true, "2014-08-05"},
        {Variant("2014-08-05 10:30:00"), adDBTimeStamp, true, "2014-08-05 10:30:00"},
        {Variant("not a date"), adDBTimeStamp, false, ""},
        {Variant(12), adVarWChar, true, "12"},
        {Variant(QByteArray("ab")), adVarWChar, false, ""},
        {Variant("ab"), adLongVarBinary, false, ""},
        {Variant("True"), adBoolean, true, "True"},
        {Variant(0), adBoolean, true, "False"},
        {Variant::null(), adInteger, true, ""},
    };
    for (const Case &c : cases) {
        Variant out;
        const bool ok = c.from.convertTo(c.to, &out);
        EXPECT_EQ(ok, c.ok) << c.from.toString().toStdString() << " -> " << int(c.to);
        // The text is compared only when both the result and the expectation are success. For a
        // refused row the text column is just a filler, and a mismatch of the two flags has
        // already been reported above.
        if (ok && c.ok) {
            EXPECT_EQ(out.toString(), c.text) << int(c.to);
            // A null converts successfully but stays null, so the target type is not demanded of
            // it.
            if (!c.from.isNull()) {
                EXPECT_EQ(out.type(), c.to);
            }
        }
    }
}

// A Decimal is an integer with a scale, so the digits in the text are the digits kept. As a binary
// double 1.005 lies slightly below its written value and could round to 1.00.
TEST(AdoVariant, DecimalsAreExact)
{
    Decimal d;
    ASSERT_TRUE(Decimal::parse(QStringLiteral("1.005"), &d));
    // Halves round away from zero, the same on both sides: 1.005 becomes 1.01 and -1.005 becomes
    // -1.01.
    EXPECT_EQ(d.rescaled(2).toString(), QStringLiteral("1.01"));
    ASSERT_TRUE(Decimal::parse(QStringLiteral("-1.005"), &d));
    EXPECT_EQ(d.rescaled(2).toString(), QStringLiteral("-1.01"));
    EXPECT_EQ(Decimal({5, 1}).toString(), QStringLiteral("0.5"));
    // The sign has to come from the whole number, because the integer part of -0.05 is 0 and
    // carries no sign of its own.
    EXPECT_EQ(Decimal({-5, 2}).toString(), QStringLiteral("-0.05"));
    // Comparison goes by value across scales: {350, 2} and {35, 1} are both 3.5, and -1 is below
    // {1, 3}, which is 0.001, although the raw digits alone would not settle that.
    EXPECT_EQ(Decimal::compare({350, 2}, {35, 1}), 0);
    EXPECT_LT(Decimal::compare({-1, 0}, {1, 3}), 0);
    EXPECT_FALSE(Decimal::parse(QStringLiteral("1e3"), &d));
    EXPECT_FALSE(Decimal::parse(QStringLiteral("1.2.3"), &d));
    // Thirty-eight digits is the widest decimal SQL Server declares. A text of that length must
    // come back unchanged, and the one with a thirty-ninth digit is refused, not rounded or cut.
    ASSERT_TRUE(Decimal::parse(QStringLiteral("12345678901234567890123456789012345678"), &d));
    EXPECT_EQ(d.toString(), QStringLiteral("12345678901234567890123456789012345678"));
    EXPECT_FALSE(Decimal::parse(QStringLiteral("123456789012345678901234567890123456789"), &d));
    // The automation text of a decimal has no trailing zeros; the Decimal keeps its scale.
    EXPECT_EQ(Variant(Decimal{350, 2}).toString(), QStringLiteral("3.5"));
}

// compare() orders by value across types, so 200 with scale 2 equals the integer 2, and it ignores
// the case of texts. sameAs() is the strict test: 3 as an integer and 3 as a smallint are equal in
// value but not the same. Use compare() for sorting and sameAs() to prove that a value came back
// unchanged.
TEST(AdoVariant, OrdersNullFirstAndNumbersByValue)
{
    EXPECT_LT(Variant::compare(Variant::null(), Variant(-5)), 0);
    EXPECT_EQ(Variant::compare(Variant(Decimal{200, 2}), Variant(2)), 0);
    EXPECT_LT(Variant::compare(Variant(9), Variant(10.5)), 0);
    EXPECT_EQ(Variant::compare(Variant("abc"), Variant("ABC")), 0);
    EXPECT_FALSE(Variant(3).sameAs(Variant(3, adSmallInt)));
    EXPECT_TRUE(Variant(Decimal{350, 2}).sameAs(Variant(Decimal{350, 2})));
}

// ---------------------------------------------------------------------------------------------
// Error

TEST(AdoError, GivesTheComMessageTextOfItsCode)
{
    // COM builds this text from the HRESULT less 0x80040200. DB_E_NOTABLE is 0x80040E37, which
    // leaves 0xC37, or 3127; DB_E_ERRORSINCOMMAND is 0x80040E14, which leaves 0xC14, or 3092.
    EXPECT_EQ(Error(DB_E_NOTABLE, "x").errorMessage(), QStringLiteral("IDispatch error #3127"));
    EXPECT_EQ(Error(DB_E_ERRORSINCOMMAND, "x").errorMessage(), QStringLiteral("IDispatch error #3092"));
    EXPECT_EQ(Error(E_FAIL_HR, "x").errorMessage(), QStringLiteral("Unspecified error"));
    // An ADO error code becomes the low part of a number starting at 0x800A0000: adErrObjectClosed
    // is 3704, or 0xE78, which gives 0x800A0E78. No server took part, so the native error is 0.
    const Error closed = Error::fromAdo(adErrObjectClosed);
    EXPECT_EQ(closed.number(), 0x800A0E78u);
    EXPECT_EQ(closed.errorMessage(), QStringLiteral("Unknown error 0x800A0E78"));
    EXPECT_EQ(closed.nativeError(), 0);
}

// ---------------------------------------------------------------------------------------------
// Connection strings

TEST(AdoConnectionString, ReadsBothFormsWithKeysInAnyCase)
{
    // The OLE DB and ODBC spellings feed the same accessors: User ID and UID give user(), Initial
    // Catalog and database give database(), Data Source and SERVER give server(). Callers need not
    // know which form they were handed.
    ConnectionString a;
    ASSERT_TRUE(ConnectionString::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=admin;PassWord=pw;"
                       "Initial Catalog=velmora;Data Source=HOST"),
        &a));
    EXPECT_TRUE(a.namesSqlServer());
    EXPECT_EQ(a.user(), QStringLiteral("admin"));
    EXPECT_EQ(a.password(), QStringLiteral("pw"));
    EXPECT_EQ(a.database(), QStringLiteral("velmora"));
    EXPECT_EQ(a.server(), QStringLiteral("HOST"));

    ConnectionString b;
    ASSERT_TRUE(ConnectionString::parse(
        QStringLiteral("driver={SQL Server};SERVER=host2;database=master;UID=;PWD= x "), &b));
    EXPECT_TRUE(b.namesSqlServer());
    EXPECT_EQ(b.server(), QStringLiteral("host2"));
    EXPECT_EQ(b.database(), QStringLiteral("master"));
    EXPECT_EQ(b.user(), QString());
    EXPECT_EQ(b.password(), QStringLiteral("x")); // blanks around a plain value are not part of it

    // A string for another provider still parses. Whether it names SQL Server is a separate
    // question that the caller has to ask.
    ConnectionString c;
    ASSERT_TRUE(ConnectionString::parse(QStringLiteral("Provider=MSDASQL;DSN=x"), &c));
    EXPECT_FALSE(c.namesSqlServer());
}

TEST(AdoConnectionString, QuotedValuesCannotAddAttributes)
{
    // Each password holds something the syntax gives a meaning to: separators, either quote or
    // both, outer blanks, braces, an equals sign, or nothing at all. quoteConnectionValue must
    // choose a quoting that parse undoes exactly; unquoted, " padded " would lose its blanks.
    const QString passwords[] = {
        QStringLiteral("a;Database=other"), QStringLiteral("it's"), QStringLiteral("say \"hi\""),
        QStringLiteral("both ' and \";"),   QStringLiteral(" padded "), QStringLiteral("{x}}"),
        QStringLiteral("密码=1"),           QString(),
    };
    for (const QString &pw : passwords) {
        const QString text = QStringLiteral("Provider=SQLOLEDB.1;User ID=u;PassWord=")
            + quoteConnectionValue(pw) + QStringLiteral(";Initial Catalog=db;Data Source=H");
        ConnectionString cs;
        ASSERT_TRUE(ConnectionString::parse(text, &cs)) << text.toStdString();
        EXPECT_EQ(cs.password(), pw) << text.toStdString();
        EXPECT_EQ(cs.database(), QStringLiteral("db")) << text.toStdString();
        // The count catches a leak that the other checks could miss: if "a;Database=other" broke
        // out of its quotes, its tail would be read as another attribute besides the five written
        // here.
        EXPECT_EQ(cs.keys().size(), 5) << text.toStdString();
    }
    // Written out again, with and without the password.
    ConnectionString round;
    ASSERT_TRUE(ConnectionString::parse(QStringLiteral("Provider=SQLOLEDB.1;User ID=u;PassWord=\"a;b\";Data Source=H"), &round));
    ConnectionString again;
    // toString() has to quote again whatever needs it. Written bare, the password a;b would end at
    // the semicolon and the second parse would not give it back.
    ASSERT_TRUE(ConnectionString::parse(round.toString(), &again));
    EXPECT_EQ(again.password(), QStringLiteral("a;b"));
    EXPECT_EQ(round.toString(false), QStringLiteral("Provider=SQLOLEDB.1;User ID=u;Data Source=H"));

    // Braces as ODBC writes them, with "}}" inside.
    ConnectionString odbc;
    ASSERT_TRUE(ConnectionString::parse(QStringLiteral("Driver={SQL Server};pwd={a;b}}c};Uid=u"), &odbc));
    EXPECT_EQ(odbc.password(), QStringLiteral("a;b}c"));
    EXPECT_EQ(odbc.user(), QStringLiteral("u"));
}

TEST(AdoConnectionString, RefusesBrokenText)
{
    // In order: a quote that is not closed, a word without an equals sign, text after a closing
    // quote, and a value without a key. Parsing returns false for each and fills the reason, so
    // the caller has something to show.
    const char *broken[] = {
        "Provider=SQLOLEDB;PassWord=\"open;Data Source=H",
        "Provider=SQLOLEDB;JustAWord;Data Source=H",
        "Provider=SQLOLEDB;PassWord='a'b;Data Source=H",
        "=value",
    };
    for (const char *text : broken) {
        ConnectionString cs;
        QString why;
        EXPECT_FALSE(ConnectionString::parse(QString::fromUtf8(text), &cs, &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Filter and Sort texts

namespace {

// A small table in memory for the parser, which knows fields only by index. The same index
// addresses names, types and the cells of each row, so a column added to one must be added to all
// three.
struct Table
{
    QStringList names{"id", "name", "qty", "price", "day"};
    QVector<DataType> types{adInteger, adVarWChar, adInteger, adNumeric, adDBTimeStamp};
    QVector<QVector<Variant>> rows;

    // The rows hold the awkward cases on purpose of the criteria below: trailing blanks in row 2,
    // a null qty in row 3, a quote in the name and a null price in row 4. Changing a value shifts
    // the expected ids of several criteria.
    Table()
    {
        auto day = [](int d) { return Variant(QDateTime(QDate(2014, 8, d), QTime(0, 0))); };
        rows = {
            {Variant(1), Variant("Apple"), Variant(5), Variant(Decimal{350, 2}), day(1)},
            {Variant(2), Variant("apricot  "), Variant(12), Variant(Decimal{1000, 2}), day(5)},
            {Variant(3), Variant("Banana"), Variant::null(), Variant(Decimal{99, 2}), day(9)},
            {Variant(4), Variant("O'Neil"), Variant(-1), Variant::null(), day(12)},
            {Variant(5), Variant("张三"), Variant(7), Variant(Decimal{700, 2}), day(20)},
        };
    }
    // Returns -1 for an unknown name, which is how the parsers learn that a field does not exist.
    // The function returned holds this table's address, so the table must outlive it.
    FieldLookup lookup() const
    {
        return [this](const QString &n) {
            for (int i = 0; i < names.size(); ++i)
                if (names[i].compare(n, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
    }
    // The index is not checked here, so it must be one that lookup() gave, not its -1.
    FieldTypeOf typeOf() const
    {
        return [this](int f) { return types[f]; };
    }
    // Parses once, then tests each row in stored order, so the ids come out ascending. An invalid
    // text throws from parse before any row is looked at. The accessor names a reference as its
    // return type because a plain return would copy the cell.
    QList<int> matching(const QString &criteria) const
    {
        const Criteria c = Criteria::parse(criteria, lookup(), typeOf());
        QList<int> ids;
        for (const auto &row : rows)
            if (c.matches([&row](int f) -> const Variant & { return row[f]; }))
                ids << row[0].toInt();
        return ids;
    }
};

} // namespace

// Worked cases: "id=1 or id=2 and qty=5" reads as id=1 or (id=2 and qty=5), and row 2 has qty 12,
// so only row 1 is left. The day range includes its lower bound, the 5th, and excludes the 20th,
// which leaves rows 2, 3 and 4. Blank criteria select all rows.
TEST(AdoCriteria, SelectsTheRowsOfTheCriteria)
{
    const Table t;
    const struct
    {
        const char *criteria;
        QList<int> ids;
    } cases[] = {
        {"qty>=5", {1, 2, 5}},
        {"qty>='5'", {1, 2, 5}}, // a quoted number on a numeric field
        {"QTY <> 5", {2, 4, 5}}, // null is neither equal nor unequal
        {"name='apple'", {1}},
        {"name='APRICOT'", {2}}, // trailing blanks and case do not count
        {"name LIKE 'ap*'", {1, 2}},
        {"name like '%an%'", {3}},
        {"name='O''Neil'", {4}},
        {"[name]='张三'", {5}},
        {"price=3.5", {1}},
        {"price=NULL", {4}},
        {"qty <> NULL", {1, 2, 4, 5}},
        {"qty>=1 and qty<=9", {1, 5}},
        {"qty=5 or qty=12 or qty=7", {1, 2, 5}},
        {"id=1 or id=2 and qty=5", {1}},   // AND binds closer
        {"(id=1 or id=2) and qty=12", {2}},
        {"(qty>0 and (price>5 or name like 'A*')) or id=4", {1, 2, 4, 5}},
        {"day>=#2014-08-05# and day<'2014-08-20'", {2, 3, 4}},
        {"  ", {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.matching(QString::fromUtf8(c.criteria)), c.ids) << c.criteria;
}

TEST(AdoCriteria, InvalidCriteriaRaise)
{
    const Table t;
    // Broken syntax, an unknown field and a value that does not suit its field's type all raise
    // the same code, adErrInvalidArgument. A Sort text differs here: there an unknown field raises
    // adErrItemNotFound.
    const char *bad[] = {
        "qty>",          "nosuchfield=1", "qty=5 and",   "(qty=5",      "qty=5)",
        "name='open",    "qty='abc'",     "qty = = 5",   "qty 5",       "name LIKE 5",
        "day=#notadate#", "qty=5 xor id=1",
    };
    for (const char *criteria : bad) {
        try {
            t.matching(QString::fromUtf8(criteria));
            ADD_FAILURE() << "accepted: " << criteria;
        } catch (const Error &e) {
            EXPECT_EQ(e.number(), 0x800A0000u + adErrInvalidArgument) << criteria;
        }
    }
}

TEST(AdoCriteria, ParsesSortTexts)
{
    const Table t;
    // A key holds the field's index and its direction. Names may stand in brackets, blanks around
    // commas do not matter, and a missing direction means ascending.
    const QVector<SortKey> keys = parseSort(QStringLiteral("qty desc, [name],price ASC"), t.lookup());
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].field, 2);
    EXPECT_TRUE(keys[0].descending);
    EXPECT_EQ(keys[1].field, 1);
    EXPECT_FALSE(keys[1].descending);
    EXPECT_FALSE(keys[2].descending);
    EXPECT_TRUE(parseSort(QString(), t.lookup()).isEmpty());
    try {
        parseSort(QStringLiteral("missing asc"), t.lookup());
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), 0x800A0000u + adErrItemNotFound);
    }
    // A word that is neither asc nor desc, or a comma with nothing after it, makes the whole text
    // invalid; the good key before it is not returned alone.
    EXPECT_THROW(parseSort(QStringLiteral("qty sideways"), t.lookup()), Error);
    EXPECT_THROW(parseSort(QStringLiteral("qty,"), t.lookup()), Error);
}

// ---------------------------------------------------------------------------------------------
// RowStore

TEST(AdoRowStore, GivesBackEveryCellAsItWasStored)
{
    QString surrogates = QStringLiteral("𠀀 ");
    surrogates += QChar(0xd800); // a lone surrogate comes back as a replacement, not a crash
    // One cell for each kind of storage, with values at the edges: 2 to the power of 62, the last
    // millisecond of a day (86399999), and empty text and bytes, which must not come back as null.
    const QVector<Variant> cells = {
        Variant(),
        Variant::null(),
        Variant(-7, adSmallInt),
        Variant(qint64(1) << 62),
        Variant(true),
        Variant(Decimal{-123456789012345, 6}),
        Variant(Decimal{35000, 4}, adCurrency),
        Variant(0.1, adSingle),
        Variant(Timestamp{QDate(1900, 1, 1), 86399999}),
        Variant(QStringLiteral("物料 O'Brien  "), adWChar),
        Variant(QString(), adVarChar),
        Variant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), adGUID),
        Variant(QByteArray(40000, '\x7f')), // larger than a chunk's share: a block of its own
        Variant(QByteArray(), adVarBinary),
    };
    RowStore store(int(cells.size()) + 1);
    store.append(cells); // one cell short: it reads as null
    // A blank row's cells read as empty, while cells left out of an appended row read as null. The
    // checks on rows 1 and 5 below hold that difference.
    store.appendBlank();
    for (int i = 0; i < 3000; ++i) // rows over many chunks
        store.append({Variant(i), Variant(QStringLiteral("行%1").arg(i))});
    // Both stores go through the same checks, so a copy has to answer as fully as the store it was
    // made from.
    const RowStore copy = store;
    const RowStore *both[] = {&store, &copy};
    for (const RowStore *s : both) {
        ASSERT_EQ(s->rowCount(), 3002);
        for (int c = 0; c < cells.size(); ++c) {
            EXPECT_TRUE(s->value(0, c).sameAs(cells[c])) << c;
            EXPECT_TRUE(s->row(0)[c].sameAs(cells[c])) << c;
        }
        EXPECT_TRUE(s->value(0, int(cells.size())).isNull());
        EXPECT_TRUE(s->value(1, 3).isEmpty());
        EXPECT_TRUE(s->value(5, 9).isNull());
        // Two rows come before the loop's, so row r holds the number r - 2: row 2999 holds 2997.
        EXPECT_EQ(s->value(2999, 0).toInt(), 2997);
        EXPECT_EQ(s->value(2999, 1).toString(), QStringLiteral("行2997"));
        // A row or column outside the store gives an empty value, not an error, and this includes
        // the index just past the last row.
        EXPECT_TRUE(s->value(3002, 0).isEmpty());
        EXPECT_TRUE(s->value(0, -1).isEmpty());
    }
    // The text with the lone surrogate has a store of its own because it does not come back
    // identical, so sameAs() cannot be used and only its intact beginning is compared.
    RowStore texts(1);
    texts.append({Variant(surrogates)});
    EXPECT_TRUE(texts.value(0, 0).toString().startsWith(QStringLiteral("𠀀 ")));
}

// ---------------------------------------------------------------------------------------------
// Stream

TEST(AdoStream, CopiesFilesWholeInBinaryMode)
{
    QTemporaryDir dir;
    QByteArray bytes;
    // The pattern repeats every 251 bytes, which divides no power-of-two block size, so a block
    // lost, doubled or shifted changes the result. It also contains zero bytes and line ends,
    // which a text mode could alter.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 251));
    const QString in = dir.filePath("in.jpg");
    ASSERT_TRUE(testsupport::writeFile(in, bytes));

    Stream s;
    s.setType(adTypeBinary);
    s.Open();
    s.LoadFromFile(in);
    EXPECT_EQ(s.Size(), bytes.size());
    EXPECT_EQ(s.Position(), 0);
    // Read takes everything from the position to the end and leaves the position there, which is
    // why the second Read gives null and not empty bytes.
    const Variant all = s.Read();
    EXPECT_EQ(all.type(), adLongVarBinary);
    EXPECT_EQ(all.toBytes(), bytes);
    EXPECT_TRUE(s.Read().isNull()); // at the end

    Stream out;
    out.setType(adTypeBinary);
    out.Open();
    out.Write(all);
    out.setPosition(0);
    const QString target = dir.filePath("out.jpg");
    out.SaveToFile(target, adSaveCreateOverWrite);
    EXPECT_EQ(testsupport::readFile(target), bytes);
    out.Close();
    EXPECT_EQ(out.State(), adStateClosed);
}

TEST(AdoStream, FailuresLeaveFilesAsTheyWere)
{
    QTemporaryDir dir;
    Stream s;
    s.setType(adTypeBinary);
    EXPECT_THROW(s.LoadFromFile(dir.filePath("x")), Error); // closed
    s.Open();
    try {
        s.LoadFromFile(dir.filePath("missing.jpg"));
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), 0x800A0000u + adErrOpeningFile);
    }
    // A binary stream takes bytes only. These refused writes must leave nothing behind either: the
    // file saved at the end of the test holds just "new".
    EXPECT_THROW(s.Write(Variant("text")), Error);
    EXPECT_THROW(s.Write(Variant::null()), Error);

    const QString existing = dir.filePath("keep.jpg");
    ASSERT_TRUE(testsupport::writeFile(existing, "old"));
    s.Write(QByteArray("new"));
    try {
        // Without an option an existing file is not replaced. The failed save leaves the stream
        // open with its content, so the same stream can be saved again below.
        s.SaveToFile(existing); // adSaveCreateNotExist
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), 0x800A0000u + adErrWriteFile);
    }
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("old"));
    // The overwrite option covers an existing file, not a missing folder: the folder is not
    // created and the save throws.
    EXPECT_THROW(s.SaveToFile(dir.filePath("no/such/folder/x.jpg"), adSaveCreateOverWrite), Error);
    s.SaveToFile(existing, adSaveCreateOverWrite);
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("new"));
}
