// The month choice: the month list as a pure function and from contrast row 77, the value
// choice over a list query, what the buttons return, and failing queries.

#include "Database.h"
#include "DbHelpers.h"
#include "IniFiles.h"
#include "grid/comsele.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The tests cover two static functions, StartDate and MonthList, on fixed dates, and then the
// comsele dialog against the embedded server. The dialog fills its box each time the list drops
// down: from m_listSql when one is set, otherwise with months running from the date in contrast
// row 77 to 90 days after the server's date. This helper reads the entries back in the order
// shown. The failure tests compare the messages, the error text kept in the ini file and the
// emptied box.
QStringList items(const comsele &dialog)
{
    QStringList texts;
    for (int i = 0; i < dialog.valueBox()->count(); ++i)
        texts << dialog.valueBox()->itemText(i);
    return texts;
}

TEST(ComseleMonthList, FromTheStartMonthTo90DaysAfterTheServerDateNewestFirst)
{
    // Gives 2024-06-13.
    const QDate end = QDate(2024, 3, 15).addDays(90);
    // The steps are 28 days long and the first one past the end still counts. From 2024-01-01 the
    // step after May 20 is June 17, beyond June 13, so June is listed. A start on the end date
    // takes one more step, to July 11; a start after it yields its own month alone.
    const struct
    {
        const char *name;
        QDate start;
        QDate end;
        QStringList months;
    } cases[] = {
        {"the 2024 example", QDate(2024, 1, 1), end,
         {"2024-06", "2024-05", "2024-04", "2024-03", "2024-02", "2024-01"}},
        {"start after end", QDate(2025, 2, 1), end, {"2025-02"}},
        {"start on end", QDate(2024, 6, 13), end, {"2024-07", "2024-06"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(comsele::MonthList(c.start, c.end), c.months) << c.name;
    // June 13 lies 4181 days after 2013-01-01. Step 149 falls on June 4 and step 150 on July 2,
    // which makes July the newest month.
    QStringList fromZero = comsele::MonthList(comsele::StartDate("0"), end);
    EXPECT_EQ(fromZero.last(), QStringLiteral("2013-01"));
    // The month of the end date or the one after, by where the 28-day steps fall.
    EXPECT_EQ(fromZero.first(), QStringLiteral("2024-07"));
    // The steps can land in one month twice, as on January 1 and 29, so the list has to drop
    // repeats. removeDuplicates returns how many it took out.
    EXPECT_EQ(fromZero.removeDuplicates(), 0);
}

TEST(ComseleMonthList, StartTextsAsDatesAndWhatIsNoDateAsTheFirstMonth)
{
    // Dashes or slashes, one-digit parts, a time behind the date and blanks around it are
    // accepted. Month 13 has the right form but is no date, so it falls back like plain words.
    const struct
    {
        const char *text;
        QDate start;
    } cases[] = {
        {"2024-03-01", QDate(2024, 3, 1)},
        {"2024/3/1", QDate(2024, 3, 1)},
        {"2024/03/01 10:20:30", QDate(2024, 3, 1)},
        {" 2024-3-01 ", QDate(2024, 3, 1)},
        {"0", QDate(2013, 1, 1)},
        {"", QDate(2013, 1, 1)},
        {"kein Datum", QDate(2013, 1, 1)},
        {"2024-13-01", QDate(2013, 1, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(comsele::StartDate(QString::fromUtf8(c.text)), c.start) << c.text;
}

class ComseleTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A quote in the account name, which would upset SQL that took it in unescaped. It is also
        // an account other than the designer's.
        g_userName = QStringLiteral("o'neil");
        // Set before OnInitDialog, and read back from label 1027 in the first test.
        dialog.m_caption = QStringLiteral("请选择：");
        dialog.OnInitDialog();
        dialog.show();
    }

    // The list opens as the user opens it.
    void dropDown()
    {
        dialog.valueBox()->showPopup();
        dialog.valueBox()->hidePopup();
    }

    // The buttons are found by object name: "1" accepts, "2" cancels.
    void click(const char *button)
    {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }

    // The text of the last failing statement, as the error handling left it in the ini file.
    QString errorText()
    {
        return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                               QStringLiteral("errortext"), QString());
    }

    comsele dialog;
};

TEST_F(ComseleTest, MonthsFromRow77OrFrom2013WhenRow77IsMissingOrNoDate)
{
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("1027"))->text(),
              QStringLiteral("请选择："));
    // Built from the server's date like the dialog's own end, not from the local clock.
    const QDate end = QDate::fromString(GetServerDate(), Qt::ISODate).addDays(90);
    // The order matters: the insert makes row 77, the update spoils its date and the delete
    // removes it.
    const struct
    {
        const char *name;
        const char *sql;
        QDate start;
    } cases[] = {
        {"a date", "insert contrast (chna, engl, nober) values ('2024/1/1', 'start', 77)",
         QDate(2024, 1, 1)},
        {"no date", "update contrast set chna = 'nie' where nober = 77", QDate(2013, 1, 1)},
        {"missing", "delete from contrast where nober = 77", QDate(2013, 1, 1)},
    };
    for (const auto &c : cases) {
        exec(QString::fromUtf8(c.sql));
        dropDown();
        EXPECT_EQ(items(dialog), comsele::MonthList(c.start, end)) << c.name;
        // Filled anew at every drop-down, not added to.
        dropDown();
        EXPECT_EQ(items(dialog), comsele::MonthList(c.start, end)) << c.name;
    }
    // A missing or unreadable start date is an ordinary case and brings up no message.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ComseleTest, AListQueryIsShownLastRowFirstAndAChosenValueReturnedUnchanged)
{
    dropTable(QStringLiteral("letters"));
    exec(QStringLiteral("create table letters (id int, v nvarchar(20))"));
    // The last name is stored with two trailing blanks, which neither the entry nor the result
    // shows.
    exec(QStringLiteral("insert letters values (1, N'A'), (2, N'B'), (3, N'C'), (4, N'O''Neil  ')"));
    dialog.m_listSql = QStringLiteral("select v from letters order by id");
    dropDown();
    EXPECT_EQ(items(dialog), QStringList({"O'Neil", "C", "B", "A"}));
    // Entry 0 is the last row of the query, id 4.
    dialog.valueBox()->setCurrentIndex(0);
    click("1");
    EXPECT_EQ(dialog.m_result, QStringLiteral("O'Neil"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The Recordset is shared by the whole program, so the dialog has to leave it closed.
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);
}

TEST_F(ComseleTest, ATypedValueIsTrimmedAndCancelLeavesTheResultEmpty)
{
    // The box takes free text, so the value need not be in the list. Blanks at both ends go; the
    // inner blank and the quote stay.
    QTest::keyClicks(dialog.valueBox()->lineEdit(), QStringLiteral("  2013-05 x'y "));
    click("1");
    EXPECT_EQ(dialog.m_result, QStringLiteral("2013-05 x'y"));

    comsele other;
    other.show();
    other.valueBox()->showPopup();
    other.valueBox()->hidePopup();
    ASSERT_GT(other.valueBox()->count(), 0);
    // An entry is chosen before cancelling, so an empty result shows that the choice was dropped.
    other.valueBox()->setCurrentIndex(1);
    QTest::mouseClick(other.findChild<QPushButton *>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_TRUE(other.m_result.isEmpty());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(ComseleTest, AFailingListQueryShowsTheDesignerItsTextAndOthersAMessage)
{
    // The same word stands in the failing query, so its replacement by asterisks can be seen.
    g_password = QStringLiteral("geheim");
    const QString failing = QStringLiteral("select nosuch from contrast where chna <> 'geheim'");
    const struct
    {
        QString user;
        QString message;
    } cases[] = {
        {DESIGNER_ACCOUNT, "select nosuch from contrast where chna <> '******'"},
        {"o'neil", "数据库异常，请检查后重试"},
    };
    for (const auto &c : cases) {
        g_userName = c.user;
        // Drops the first account's message, as the comparison below is with the whole list.
        messages.clear();
        dialog.m_listSql = failing;
        dropDown();
        EXPECT_EQ(messages, QStringList{c.message});
        // The ini file gets the masked statement whichever account is logged in; the account
        // changes just what the message says.
        EXPECT_EQ(errorText(), QStringLiteral("select nosuch from contrast where chna <> '******'"));
        EXPECT_EQ(dialog.valueBox()->count(), 0);
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(ComseleTest, AFailingServerDateIsReportedAndListsNoMonth)
{
    // Broken after SetUp, so the dialog is already open and the failure falls into the drop-down.
    breakConnection();
    dropDown();
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请检查后重试")});
    EXPECT_EQ(errorText(), QStringLiteral("select getdate() as maxdate"));
    // There is no fallback to the local date: without the server's date the list stays empty.
    EXPECT_EQ(dialog.valueBox()->count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
