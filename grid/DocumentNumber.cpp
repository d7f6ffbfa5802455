/*
 * Reserves the next number of a month inside one database transaction. TakeDocumentNumber drives
 * it: it refuses a closed stock month, makes sure docnumber exists, locks the month's row,
 * compares the last serial handed out with the highest stored number, writes the new serial back
 * and commits. The text built by monthKey ties these steps together: it is the row's key, the
 * parameter of the highest-number query and the start of the finished number. A result starts as
 * Failed and becomes Taken only at the very end.
 */
#include "DocumentNumber.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Error.h"
#include "ado/Recordset.h"

namespace {

// The leading decimal digits as a number; 0 without any, nullopt when they overflow 64 bits.
std::optional<qint64> leadingNumber(const QString &text)
{
    qint64 n = 0;
    for (QChar c : text) {
        // Digits of other scripts end the number too, since the subtraction below is right only
        // for '0' to '9'.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined: 922337203685477580 can
        // still take a 7 but not an 8.
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

qint64 powerOfTen(int digits)
{
    qint64 p = 1;
    // Stops at 10^18, the largest power that fits, however many digits are asked for.
    for (int i = 0; i < digits && p <= std::numeric_limits<qint64>::max() / 10; ++i)
        p *= 10;
    return p;
}

// Prefix IN and May 2024 give IN202405. HighestNumberQuery compares the prefix length plus six
// characters, so the date format can't change here alone.
QString monthKey(const NumberingRule &rule, const QDate &date)
{
    return rule.prefix + date.toString(QStringLiteral("yyyyMM"));
}

// The values fill the '?' marks in order. Errors are not caught here, so the caller decides
// between rollback and giving up.
std::shared_ptr<ado::Recordset> run(const std::shared_ptr<ado::Connection> &connection,
                                    const QString &sql, const QVector<ado::Variant> &values,
                                    qint64 *affected = nullptr)
{
    auto command = ado::Command::create();
    command->setActiveConnection(connection);
    command->setCommandText(sql);
    return command->Execute(affected, values);
}

// Keeps two cases apart: no row gives nullopt, a null in the first field gives an empty text.
// NextStoredSerial treats them differently, and the month lock asks only whether a row exists.
std::optional<QString> firstValue(const std::shared_ptr<ado::Recordset> &rs)
{
    if (!rs || rs->State() != ado::adStateOpen || (rs->BOF() && rs->EndOfFile()))
        return std::nullopt;
    const ado::Variant v = rs->Fields().Item(0).Value();
    return v.isNull() ? QString() : v.toString();
}

// The program's own table, made by the first numbering. Two users numbering at once can both
// find it missing: the one whose creation fails goes on with the other's table.
bool ensureNumberTable(const std::shared_ptr<ado::Connection> &connection)
{
    try {
        run(connection, QStringLiteral("if object_id('docnumber') is null "
                                       "create table docnumber (numkey nvarchar(80) not null "
                                       "primary key, lastserial bigint not null)"),
            {});
        return true;
    } catch (const ado::Error &) {
    }
    try {
        // Fetches no rows; it only shows whether the table can be read, whatever made the creation
        // fail.
        run(connection, QStringLiteral("select numkey from docnumber where 1=0"), {});
        return true;
    } catch (const ado::Error &) {
        return false;
    }
}

} // namespace

std::optional<qint64> NextStoredSerial(const NumberingRule &rule,
                                       const std::optional<QString> &storedMax)
{
    const int width = int(rule.numlist.size());
    if (!storedMax) {
        // The query gave no row (max() always gives one): numlist as the serial.
        return leadingNumber(rule.numlist).value_or(0);
    }
    // With prefix IN and width 4, IN2024050012 leaves 2024050012; plus one, modulo 10000, that is
    // serial 13. A null max has no digits, reads as 0 and gives serial 1.
    const auto n = leadingNumber(storedMax->mid(rule.prefix.size()));
    if (!n || *n == std::numeric_limits<qint64>::max())
        return std::nullopt;
    const qint64 next = *n + 1;
    // The serial is the last L digits of the whole number plus one; when they turned to zeros
    // the month has no serial left (the first number of a month has serial 1, never 0).
    const qint64 serial = width >= 18 ? next : next % powerOfTen(width);
    if (serial == 0)
        return std::nullopt;
    return serial;
}

QString ComposeDocumentNumber(const NumberingRule &rule, const QDate &date, qint64 serial)
{
    const int width = int(rule.numlist.size());
    // Serial 13 with numlist 0001 becomes 0013. The width pads but never cuts, so the caller
    // checks the limit first. The prefix stays outside arg(), which would otherwise read a %1 in
    // it as a placeholder.
    return monthKey(rule, date) + QStringLiteral("%1").arg(serial, width, 10, QLatin1Char('0'));
}

QString HighestNumberQuery(const NumberingRule &rule)
{
    const QString column = rule.table == NumberedTable::Stock ? QStringLiteral("documno")
                                                              : QStringLiteral("morderno");
    const QString table = rule.table == NumberedTable::Stock ? QStringLiteral("inventory")
                                                             : QStringLiteral("morder");
    // The first arg() fills %1 and %2 together and leaves %3 for the length, 8 with prefix IN.
    return QStringLiteral("select max(%1) as %1 from %2 where left(%1,%3)=?")
        .arg(column, table)
        .arg(rule.prefix.size() + 6);
}

QString MonthLockQuery()
{
    return QStringLiteral("select mcoding from invenview where ( mmonth=? and "
                          "nullif(matintext9,'') is not null and isnull(matindata5,0) >0 )");
}

NumberingResult TakeDocumentNumber(const std::shared_ptr<ado::Connection> &connection,
                                   const NumberingRule &rule, const QDate &date)
{
    NumberingResult result;
    if (!connection || !date.isValid())
        return result;
    try {
        if (rule.table == NumberedTable::Stock
            && firstValue(run(connection, MonthLockQuery(),
                              {ado::Variant(date.toString(QStringLiteral("yyyy-MM")))}))) {
            result.status = NumberingResult::MonthClosed;
            return result;
        }
    } catch (const ado::Error &) {
        return result;
    }
    if (!ensureNumberTable(connection))
        return result;

    const ado::Variant key(monthKey(rule, date));
    try {
        // Has its own try because a transaction that never began must not be rolled back.
        connection->BeginTrans();
    } catch (const ado::Error &) {
        return result;
    }
    try {
        // The UPDATE takes the row's lock before anything is read.
        qint64 affected = 0;
        // Setting the column to itself changes nothing but reports whether the month has a row. If
        // two users insert a new month's row at once, the primary key refuses the second, who ends
        // with Failed.
        run(connection, QStringLiteral("update docnumber set lastserial=lastserial where numkey=?"),
            {key}, &affected);
        if (affected == 0)
            run(connection, QStringLiteral("insert docnumber(numkey,lastserial) values(?,0)"),
                {key});
        const qint64 handedOut =
            leadingNumber(firstValue(run(connection,
                                         QStringLiteral("select lastserial from docnumber "
                                                        "where numkey=?"),
                                         {key}))
                              .value_or(QString()))
                .value_or(0);
        const auto stored = NextStoredSerial(
            rule, firstValue(run(connection, HighestNumberQuery(rule), {key})));
        const int width = int(rule.numlist.size());
        const qint64 limit = width >= 18 ? std::numeric_limits<qint64>::max() : powerOfTen(width);
        // With width 4 the limit is 10000: after 9998 the serial 9999 is still given, after 9999
        // none is.
        if (!stored || handedOut + 1 >= limit) {
            connection->RollbackTrans();
            return result;
        }
        // If the documents suggest 13 but 15 was handed out, the serial is 16; if they suggest 21,
        // it is 21.
        const qint64 serial = std::max(*stored, handedOut + 1);
        run(connection, QStringLiteral("update docnumber set lastserial=? where numkey=?"),
            {ado::Variant(serial), key});
        connection->CommitTrans();
        // Set after the commit, so a commit that throws leaves Failed and an empty number.
        result.status = NumberingResult::Taken;
        result.number = ComposeDocumentNumber(rule, date, serial);
    } catch (const ado::Error &) {
        try {
            connection->RollbackTrans();
        } catch (const ado::Error &) {
        }
    }
    return result;
}
