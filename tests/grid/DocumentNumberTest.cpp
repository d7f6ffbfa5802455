// The numbering of stock documents and purchase orders: the serial rule over the month's
// highest stored number, and the numbers taken on the embedded server with the month-end
// lock and the docnumber table, also by two connections at once.

#include "DocumentFormFixture.h"

#include "grid/DocumentNumber.h"

#include "ado/ConnectionString.h"

#include <QSet>

#include <thread>

namespace {

// The year and month go into a number and the day does not: prefix, then 201305, then the serial,
// as in RK2013050001.
const QDate kMay2013(2013, 5, 20);

// Works on values alone, without a server. NextStoredSerial turns the highest stored number into
// the next serial or refuses, and ComposeDocumentNumber puts prefix, month and serial together.
// With RKA2013050009 the serial starts behind three prefix and six month characters; 0009 becomes
// 10 and is written as 0010.
TEST(DocumentNumbering, TheNextNumberFollowsTheHighestStoredOneOrIsRefused)
{
    const struct
    {
        const char *name;
        NumberedTable table;
        const char *prefix;
        // Gives the first serial and, by its length, the number of digits: 001 starts a month at
        // 201305001.
        const char *numlist;
        // Three states: no value when the query gave no row, a null string when max() ran over no
        // matching rows and gave a null, and otherwise the stored number. The first two both start
        // the month at numlist.
        std::optional<QString> storedMax;
        const char *number; // empty: refused
    } cases[] = {
        {"no prefix, nothing stored", NumberedTable::Stock, "", "0001", QString(), "2013050001"},
        {"no prefix, serials 1 to 12", NumberedTable::Stock, "", "0001",
         QStringLiteral("2013050012"), "2013050013"},
        {"RK, serials 1 to 12", NumberedTable::Stock, "RK", "0001",
         QStringLiteral("RK2013050012"), "RK2013050013"},
        {"RK, nothing stored", NumberedTable::Stock, "RK", "0001", QString(), "RK2013050001"},
        {"order B, serials 1 to 4", NumberedTable::Order, "B", "0001",
         QStringLiteral("B2013050004"), "B2013050005"},
        {"order B, nothing stored", NumberedTable::Order, "B", "0001", QString(), "B2013050001"},
        {"three-character prefix", NumberedTable::Stock, "RKA", "0001",
         QStringLiteral("RKA2013050009"), "RKA2013050010"},
        {"numlist of 3", NumberedTable::Stock, "", "001", QString(), "201305001"},
        {"numlist of 3, serial 41", NumberedTable::Stock, "", "001", QStringLiteral("201305041"),
         "201305042"},
        {"numlist of 5", NumberedTable::Stock, "RK", "00001", QStringLiteral("RK20130500099"),
         "RK20130500100"},
        {"no row at all: numlist itself", NumberedTable::Stock, "", "0001", std::nullopt,
         "2013050001"},
        {"last serial used up", NumberedTable::Stock, "", "0001", QStringLiteral("2013059999"),
         ""},
        {"last serial of 3 used up", NumberedTable::Order, "B", "001",
         QStringLiteral("B201305999"), ""},
        {"numlist of 5 used up", NumberedTable::Stock, "RK", "00001",
         QStringLiteral("RK20130599999"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NumberingRule rule;
        rule.table = c.table;
        rule.prefix = QString::fromUtf8(c.prefix);
        rule.numlist = QString::fromUtf8(c.numlist);
        const auto serial = NextStoredSerial(rule, c.storedMax);
        // After 9999 a four-digit serial has no successor. 10000 would need a fifth digit, and
        // since max() compares text, 20130510000 would sort below 2013059999 and the highest
        // number would stop moving. Hence the refusal.
        if (*c.number == 0) {
            EXPECT_FALSE(serial);
            continue;
        }
        ASSERT_TRUE(serial);
        EXPECT_EQ(ComposeDocumentNumber(rule, kMay2013, *serial), QString::fromUtf8(c.number));
    }
}

// The compared length is the prefix plus six characters for year and month: 2 + 6 = 8 for RK, 1 +
// 6 = 7 for B. The value itself, such as RK201305, is bound to the question mark. A rule whose
// table is not set means stock.
TEST(DocumentNumbering, TheHighestNumberQueryComparesPrefixAndMonth)
{
    NumberingRule stock;
    stock.prefix = QStringLiteral("RK");
    EXPECT_EQ(HighestNumberQuery(stock),
              QStringLiteral("select max(documno) as documno from inventory where "
                             "left(documno,8)=?"));
    NumberingRule order;
    order.table = NumberedTable::Order;
    order.prefix = QStringLiteral("B");
    EXPECT_EQ(HighestNumberQuery(order),
              QStringLiteral("select max(morderno) as morderno from morder where "
                             "left(morderno,7)=?"));
}

class NumberingOnTheServer : public DocumentFormTest
{
protected:
    // Opens a further connection to the same database as g_connection, needed where two users
    // number at once. The values are quoted so that a semicolon in a password, for instance, does
    // not end its entry in the connection string.
    static std::shared_ptr<ado::Connection> connect()
    {
        using ado::quoteConnectionValue;
        auto c = ado::Connection::create();
        c->Open(QStringLiteral("Driver={SQL Server};Server=") + quoteConnectionValue(g_serverName)
                + QStringLiteral(";Database=") + quoteConnectionValue(g_databaseName)
                + QStringLiteral(";Uid=") + quoteConnectionValue(g_userName)
                + QStringLiteral(";pwd=") + quoteConnectionValue(g_password));
        return c;
    }
};

TEST_F(NumberingOnTheServer, AClosedMonthRefusesStockNumbersOnly)
{
    NumberingRule rule;
    rule.prefix = QStringLiteral("RK");
    const struct
    {
        const char *name;
        const char *update;
        NumberingResult::Status status;
        const char *number;
    } cases[] = {
        {"matintext9 set, matindata5 2", "update inventory set matintext9='x', matindata5=2",
         NumberingResult::MonthClosed, ""},
        {"matindata5 0", "update inventory set matintext9='x', matindata5=0",
         NumberingResult::Taken, "RK2013050003"},
        {"matintext9 empty", "update inventory set matintext9='', matindata5=2",
         NumberingResult::Taken, "RK2013050004"},
    };
    // The order of the cases matters, as they share one numbering. The refused first case takes no
    // serial, so the second gets 3 and the third 4. A month is closed only when both marks are
    // there: a matindata5 of 0 or an empty matintext9 leaves it open.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QString::fromUtf8(c.update));
        const NumberingResult taken = TakeDocumentNumber(g_connection, rule, kMay2013);
        EXPECT_EQ(taken.status, c.status);
        EXPECT_EQ(taken.number, QString::fromUtf8(c.number));
    }
    // Orders have no month-end lock.
    exec(QStringLiteral("update inventory set matintext9='x', matindata5=2"));
    NumberingRule order;
    order.table = NumberedTable::Order;
    order.prefix = QStringLiteral("B");
    // The stock rows are marked closed again just before, so an order number in the same month
    // shows that the lock is not consulted for orders.
    EXPECT_EQ(TakeDocumentNumber(g_connection, order, kMay2013).number,
              QStringLiteral("B2013050002"));
}

TEST_F(NumberingOnTheServer, ANumberHandedOutIsNeverGivenAgainAndAStoredOneCounts)
{
    NumberingRule rule;
    rule.prefix = QStringLiteral("RK");
    EXPECT_EQ(TakeDocumentNumber(g_connection, rule, kMay2013).number,
              QStringLiteral("RK2013050003"));
    // Not saved: the next user gets the next number, the first one stays a gap.
    EXPECT_EQ(TakeDocumentNumber(g_connection, rule, kMay2013).number,
              QStringLiteral("RK2013050004"));
    // A document stored under a higher number (typed, or imported) moves the numbering on.
    exec(QStringLiteral("insert inventory(documno,mcoding,busday) "
                        "values('RK2013050010','M09','2013-05-21')"));
    // The stored 10 is above the last serial handed out, 4, so the next one is 10 + 1. The larger
    // of the two decides.
    EXPECT_EQ(TakeDocumentNumber(g_connection, rule, kMay2013).number,
              QStringLiteral("RK2013050011"));
    // Another month starts at 1.
    EXPECT_EQ(TakeDocumentNumber(g_connection, rule, QDate(2013, 6, 1)).number,
              QStringLiteral("RK2013060001"));
    // The last serial handed out used up: refused, nothing taken.
    exec(QStringLiteral("update docnumber set lastserial=9999 where numkey='RK201306'"));
    // The key is prefix and month, so June 2 meets the same docnumber row as June 1. No June
    // document is stored in inventory; the refusal comes from the 9999 in docnumber alone.
    EXPECT_EQ(TakeDocumentNumber(g_connection, rule, QDate(2013, 6, 2)).status,
              NumberingResult::Failed);
}

TEST_F(NumberingOnTheServer, TwoConnectionsAtOnceGetDistinctNumbers)
{
    NumberingRule rule;
    rule.prefix = QStringLiteral("RK");
    // Both connections are opened before the threads start, and each thread gets its own
    // connection and its own list. They share just the rule, which is read and not changed, so the
    // database is the one place where they compete.
    const auto first = connect();
    const auto second = connect();
    QStringList taken[2];
    const auto take = [&rule](const std::shared_ptr<ado::Connection> &c, QStringList *out) {
        for (int i = 0; i < 50; ++i)
            *out << TakeDocumentNumber(c, rule, kMay2013).number;
    };
    std::thread a(take, first, &taken[0]);
    std::thread b(take, second, &taken[1]);
    // Both joins come before the lists are read, and before the rule captured by reference goes
    // out of scope.
    a.join();
    b.join();
    const QStringList all = taken[0] + taken[1];
    // A call that got no number would leave an empty string here.
    EXPECT_FALSE(all.contains(QString()));
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 100);
    // Serials 1 and 2 are in use at the start, so 100 numbers run from 3 to 102. The last one
    // being present shows, with the 100 distinct values above, that the two connections left no
    // gap.
    EXPECT_TRUE(all.contains(QStringLiteral("RK2013050102")));
}

} // namespace
