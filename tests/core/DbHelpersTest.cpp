// SelectValue, UpdateValue and GetServerDate on the shared ADO objects, against the embedded
// server.

#include "Database.h"
#include "DbHelpers.h"
#include "IniFiles.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// An empty result does not say why: a row that is not there and a select that failed both come
// back as an empty string.
QString contrastText(int nober)
{
    return SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                       QStringLiteral("nober=") + QString::number(nober));
}

QString errorText()
{
    return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QStringLiteral("<none>"));
}

} // namespace

TEST_F(DatabaseTest, SelectValueReadsTheFirstRowExpandedAndNothingForNoRow)
{
    // Has to be set before row 2 is read, because its stored text refers to the current user and
    // is expanded at read time.
    g_userName = QStringLiteral("张三");
    EXPECT_EQ(contrastText(1), QStringLiteral("维尔莫拉有限公司"));
    EXPECT_EQ(contrastText(2), QStringLiteral("张三的公司")); // the macro in the value is expanded
    EXPECT_EQ(contrastText(3), QStringLiteral("税号 12345"));  // right-trimmed
    EXPECT_EQ(contrastText(999), QString());                 // no row: empty, not "0"
    // The condition is free to carry its own order by, which decides what the first row is. Here
    // the highest nober, 140, comes before 130 and 120.
    EXPECT_EQ(SelectValue(QStringLiteral("contrast"), QStringLiteral("nober"),
                          QStringLiteral("nober>100 order by nober desc")),
              QStringLiteral("140"));
    EXPECT_TRUE(messages.isEmpty());
    // The recordset is shared with the other query helpers, so leaving it open would get in the
    // way of the next one that opens it.
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);
}

TEST_F(DatabaseTest, SelectValueGivesTextOnlyForIntDecimalDateAndTextColumns)
{
    // The database outlives a single test in the process, and a ty left over would make the create
    // fail. dropTable swallows the error when there is none.
    dropTable(QStringLiteral("ty"));
    exec(QStringLiteral(
        "create table ty (id int primary key, i int, si smallint, ti tinyint, bi bigint, f float, "
        "m money, b bit, d decimal(10,2), n numeric(9,3), dt datetime, nv nvarchar(20), "
        "nc nchar(6), bin varbinary(10), nl int null)"));
    exec(QStringLiteral(
        "insert into ty values (1, -42, 7, 8, 9, 1.5, 12.3456, 1, 3.5, 2.675, "
        "'2014-08-05 23:59:59', N'名称  ', N'ab', 0x0102, null)"));
    // Expected text by column. A third decimal is rounded, not cut (2.675 gives 2.68), and missing
    // decimals are filled up (3.5 gives 3.50). The date drops its time without moving to the next
    // day, and the blanks that pad nchar(6) are trimmed. The types outside the four groups give an
    // empty text although the row holds a value.
    const struct
    {
        const char *column;
        QString text;
    } cases[] = {
        {"i", QStringLiteral("-42")},
        {"d", QStringLiteral("3.50")},
        {"n", QStringLiteral("2.68")},
        {"dt", QStringLiteral("2014-08-05")},
        {"nv", QStringLiteral("名称")},
        {"nc", QStringLiteral("ab")},
        {"si", QString()},
        {"ti", QString()},
        {"bi", QString()},
        {"f", QString()},
        {"m", QString()},
        {"b", QString()},
        {"bin", QString()},
        {"nl", QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SelectValue(QStringLiteral("ty"), QString::fromLatin1(c.column), QStringLiteral("id=1")),
                  c.text)
            << c.column;
    }
    // An unsupported column type counts as an empty value, not as a failure, so there is no box.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DatabaseTest, AFailingSelectShowsTheDesignerItsTextAndNobodyElseAnything)
{
    // Three characters long, so the condition expands to chna='pw1' and the box has to show
    // chna='***'. The macro is recognised in the spelling %pasword%.
    g_password = QStringLiteral("pw1");
    const QString condition = QStringLiteral("chna='%pasword%'");

    g_userName = DESIGNER_ACCOUNT;
    EXPECT_EQ(SelectValue(QStringLiteral("nosuchtable"), QStringLiteral("chna"),
                          ExpandGlobalMacros(condition)),
              QString());
    // the select text with nothing added, the password masked
    EXPECT_EQ(messages, QStringList{QStringLiteral("select chna from nosuchtable where chna='***'")});
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);

    messages.clear();
    g_userName = QStringLiteral("李四");
    EXPECT_EQ(SelectValue(QStringLiteral("nosuchtable"), QStringLiteral("chna"), QStringLiteral("1=1")),
              QString());
    // a column the result does not have counts as a failure too
    EXPECT_EQ(SelectValue(QStringLiteral("contrast"), QStringLiteral("nosuchcolumn"),
                          QStringLiteral("nober=1")),
              QString());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(errorText(), QStringLiteral("<none>")); // SelectValue writes no error file

    // Without a login every call fails the same way.
    breakConnection();
    // Row 1 is in the table, so the empty text comes from the closed connection and not from a
    // missing row.
    EXPECT_EQ(contrastText(1), QString());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DatabaseTest, UpdateValueQuotesTextsAndTakesOnlyNumbersAsNumbers)
{
    // A single quote and a pair of adjacent ones: inside the SQL literal they become O''Brien and
    // ''''x, and the server turns them back into the original.
    const QString name = QStringLiteral("O'Brien 公司 ''x");
    EXPECT_TRUE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("chna"), name,
                            QStringLiteral("nober=1"), false));
    EXPECT_EQ(contrastText(1), name); // stored unchanged: the quotes were doubled only in the SQL

    // The last argument selects the numeric form, which goes into the statement without quotes.
    // Blanks around the number are accepted.
    EXPECT_TRUE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("nub"), QStringLiteral(" 3 "),
                            QStringLiteral("engl='pay'"), true));
    EXPECT_EQ(SelectValue(QStringLiteral("contrast"), QStringLiteral("nub"), QStringLiteral("engl='pay'")),
              QStringLiteral("3"));

    // A numeric value that is no number is not sent.
    for (const QString &bad : {QStringLiteral("3 where 1=1 delete contrast"), QStringLiteral(""),
                               QStringLiteral("2,5"), QStringLiteral("nub+1")}) {
        // Without quotes the text would become part of the statement: the first one would set nub
        // in every row and then empty the table, and nub+1 would be calculated by the server.
        EXPECT_FALSE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("nub"), bad,
                                 QStringLiteral("engl='pay'"), true))
            << bad.toStdString();
    }
    EXPECT_EQ(SelectValue(QStringLiteral("contrast"), QStringLiteral("nub"), QStringLiteral("engl='pay'")),
              QStringLiteral("3"));
    EXPECT_EQ(contrastText(1), name); // nothing else ran

    // A failing update: false, silently, no error file, even for the designer.
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_FALSE(UpdateValue(QStringLiteral("nosuchtable"), QStringLiteral("chna"), QStringLiteral("x"),
                             QStringLiteral("nober=1"), false));
    EXPECT_FALSE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("nober"), QStringLiteral("1"),
                             QStringLiteral("nober=2"), true)); // duplicate key
    // Differs from SelectValue, which shows the designer the statement that failed; here the
    // return value is the sole sign.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(errorText(), QStringLiteral("<none>"));
}

TEST_F(DatabaseTest, GetServerDateGivesTodayAsYearMonthDay)
{
    // Read on both sides of the call: if midnight passes in between, the server's date still
    // equals one of the two.
    const QDate before = QDate::currentDate();
    const QString date = GetServerDate();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(date).hasMatch())
        << date.toStdString();
    EXPECT_TRUE(date == before.toString(Qt::ISODate) || date == after.toString(Qt::ISODate));
    // The date is also left in the shared g_workString, so a call replaces whatever text was held
    // there.
    EXPECT_EQ(g_workString, date);
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);
}

// The exit is checked twice. First the hook throws out of GetServerDate, which keeps the process
// alive so that the message can be read. Then the call runs in the child process of a death test
// with the end hook removed, where the exit is real; the message hook stays in place there, so no
// box waits for a click.
TEST_F(DatabaseTest, GetServerDateOnABrokenConnectionShowsItsMessageAndEndsWithCode1)
{
    breakConnection();
    try {
        GetServerDate();
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramEnded &e) {
        EXPECT_EQ(e.exitCode, 1);
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")});

    // The real end of the process.
    EXPECT_EXIT(
        {
            SetEndProgramHook(nullptr);
            GetServerDate();
        },
        ::testing::ExitedWithCode(1), "");
}
