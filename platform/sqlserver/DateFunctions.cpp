// The date functions: DATEADD, DATEDIFF, DATEPART, DATENAME over the stored datetime (see
// Values.h), and GETDATE.

#include "FunctionsSupport.h"

#include "Values.h"

#include <cmath>

namespace sqlserver {

// Implements the date functions as SQLite functions over a datetime stored as one integer: the day
// number times kTicksPerDay plus the ticks of the day, at 300 ticks a second. The part name goes
// through partOf, and the switch statements choose the arithmetic from its result. Years, quarters
// and months need the calendar, so they are split into year, month and day; shorter units work on
// days or ticks directly. registerDateFunctions makes the functions known to a connection.
enum Part { PYear, PQuarter, PMonth, PDayOfYear, PDay, PWeek, PWeekday, PHour, PMinute, PSecond, PMs, PBad };

// Case does not matter. Some short forms mislead: y is the day of the year, w the weekday, m the
// month and n the minute. An unknown name gives PBad, which callers must turn into an error.
static Part partOf(const QString &s)
{
    const QString p = s.toLower();
    if (p == "year" || p == "yy" || p == "yyyy") return PYear;
    if (p == "quarter" || p == "qq" || p == "q") return PQuarter;
    if (p == "month" || p == "mm" || p == "m") return PMonth;
    if (p == "dayofyear" || p == "dy" || p == "y") return PDayOfYear;
    if (p == "day" || p == "dd" || p == "d") return PDay;
    if (p == "week" || p == "wk" || p == "ww") return PWeek;
    if (p == "weekday" || p == "dw" || p == "w") return PWeekday;
    if (p == "hour" || p == "hh") return PHour;
    if (p == "minute" || p == "mi" || p == "n") return PMinute;
    if (p == "second" || p == "ss" || p == "s") return PSecond;
    if (p == "millisecond" || p == "ms") return PMs;
    return PBad;
}

static void badPart(sqlite3_context *ctx, const QString &fn, const QString &part)
{
    resultError(ctx, 155, QStringLiteral("'%1' 不是可以识别的 %2 选项。").arg(part, fn));
}

// Counts in months since year 0 and keeps the time of day. The smallest qint64 signals a year
// outside 1753 to 9999, and fnDtAdd reports it as an overflow.
static qint64 addMonths(qint64 stored, qint64 months)
{
    const DateTime dt = dateTimeFromStored(stored);
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    // January 2023 plus 1 month: 2023 * 12 + 0 + 1 = 24277, which gives year 2023, remainder 1 and
    // so month 2.
    qint64 total = qint64(y) * 12 + (m - 1) + months;
    y = int(total / 12);
    m = int(total % 12) + 1;
    if (y < 1753 || y > 9999)
        return std::numeric_limits<qint64>::min();
    // A day the new month lacks becomes its last day: January 31 plus one month is February 28, or
    // 29 in a leap year.
    d = qMin(d, QDate(y, m, 1).daysInMonth());
    return daysFromCivil(y, m, d) * kTicksPerDay + dt.ticks;
}

// __dtadd(part, n, x)
static void fnDtAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A null argument gives null before the part name is looked at, so an unknown part raises no
    // error then.
    ANY_NULL_RETURNS_NULL(3)
    const QString ps = argText(argv[0]);
    const Part p = partOf(ps);
    // A fractional count is cut toward zero: 1.9 adds 1 and -1.9 adds -1.
    const qint64 n = qint64(sqlite3_value_type(argv[1]) == SQLITE_FLOAT ? std::trunc(sqlite3_value_double(argv[1]))
                                                                           : sqlite3_value_int64(argv[1]));
    const qint64 x = sqlite3_value_int64(argv[2]);
    qint64 r;
    switch (p) {
    case PYear: r = addMonths(x, n * 12); break;
    case PQuarter: r = addMonths(x, n * 3); break;
    case PMonth: r = addMonths(x, n); break;
    case PDayOfYear:
    case PDay:
    case PWeekday: r = x + n * kTicksPerDay; break;
    case PWeek: r = x + n * 7 * kTicksPerDay; break;
    // 3600 seconds of 300 ticks are 1080000; a minute is 60 * 300 = 18000.
    case PHour: r = x + n * 1080000; break;
    case PMinute: r = x + n * 18000; break;
    case PSecond: r = x + n * 300; break;
    // A millisecond is 0.3 ticks, rounded to the nearest tick: adding 1 changes nothing, adding 2
    // gives 0.6 and so one tick.
    case PMs: r = x + qint64(std::llround(n * 0.3)); break;
    default: badPart(ctx, QStringLiteral("dateadd"), ps); return;
    }
    // addMonths checks only its own cases; days, weeks and times are checked by validStoredDate.
    if (r == std::numeric_limits<qint64>::min() || !validStoredDate(r)) {
        resultError(ctx, 517, QStringLiteral("将值添加到 'datetime' 列导致溢出。"));
        return;
    }
    sqlite3_result_int64(ctx, r);
}

// C++ division cuts toward zero, which would merge the periods on both sides of zero for dates
// before day 0. floorDiv(-1, 7) starts with 0, finds a remainder and unlike signs, and returns -1.
// b must not be zero.
static qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// __dtdiff(part, a, b): boundaries crossed from a to b
static void fnDtDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3)
    const QString ps = argText(argv[0]);
    const Part p = partOf(ps);
    const qint64 a = sqlite3_value_int64(argv[1]), b = sqlite3_value_int64(argv[2]);
    const DateTime da = dateTimeFromStored(a), db = dateTimeFromStored(b);
    int ya, ma, dA, yb, mb, dB;
    civilFromDays(da.days, &ya, &ma, &dA);
    civilFromDays(db.days, &yb, &mb, &dB);
    qint64 r;
    switch (p) {
    // Only the years count: December 31 to January 1 is one year, although a day has passed.
    case PYear: r = yb - ya; break;
    case PQuarter: r = (yb * 4 + (mb - 1) / 3) - (ya * 4 + (ma - 1) / 3); break;
    case PMonth: r = (qint64(yb) * 12 + mb) - (qint64(ya) * 12 + ma); break;
    case PDayOfYear:
    case PDay:
    case PWeekday: r = qint64(db.days) - da.days; break;
    // Day 0 is a Monday, so adding 1 makes weeks start on Sunday, whatever DATEFIRST says.
    // Saturday, day 5, gives 6 / 7 = 0 and Sunday, day 6, gives 7 / 7 = 1: one boundary.
    case PWeek: r = floorDiv(qint64(db.days) + 1, 7) - floorDiv(qint64(da.days) + 1, 7); break;
    case PHour: r = floorDiv(b, 1080000) - floorDiv(a, 1080000); break;
    case PMinute: r = floorDiv(b, 18000) - floorDiv(a, 18000); break;
    case PSecond: r = floorDiv(b, 300) - floorDiv(a, 300); break;
    // Ticks become rounded milliseconds before subtracting: 1, 2 and 3 ticks are 3, 7 and 10 ms.
    case PMs: r = ((b * 10 + 1) / 3) - ((a * 10 + 1) / 3); break;
    default: badPart(ctx, QStringLiteral("datediff"), ps); return;
    }
    // The result must fit a 32-bit int; in milliseconds that is reached after about 24 days.
    if (r > 2147483647LL || r < -2147483648LL) {
        resultError(ctx, 535, QStringLiteral("datediff 函数导致了溢出。"));
        return;
    }
    sqlite3_result_int64(ctx, r);
}

static qint64 datePart(Part p, qint64 x)
{
    const DateTime dt = dateTimeFromStored(x);
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    // The last tick of a day gives 86399997 ms, so rounding does not reach hour 24.
    const qint64 ms = (qint64(dt.ticks) * 10 + 1) / 3;
    switch (p) {
    case PYear: return y;
    case PQuarter: return (m - 1) / 3 + 1;
    case PMonth: return m;
    case PDayOfYear: return dt.days - daysFromCivil(y, 1, 1) + 1;
    case PDay: return d;
    case PWeek: { // weeks begin on the DATEFIRST day
        const qint64 jan1 = daysFromCivil(y, 1, 1);
        const int first = sessionDateFirst() % 7;
        // The week holding January 1 is week 1, however short. With weeks starting on Sunday and
        // January 1 a Saturday, January 2 is already in week 2.
        return floorDiv(dt.days + 1 - first, 7) - floorDiv(jan1 + 1 - first, 7) + 1;
    }
    case PWeekday: // 1 is the DATEFIRST day (Sunday by default)
        // Adding 7 before the second % keeps days before day 0 from giving a negative result.
        // Monday, day 0, with DATEFIRST 7 gives 1 + 1 = 2.
        return ((qint64(dt.days) + 1 - sessionDateFirst() % 7) % 7 + 7) % 7 + 1;
    case PHour: return ms / 3600000;
    case PMinute: return ms / 60000 % 60;
    case PSecond: return ms / 1000 % 60;
    case PMs: return ms % 1000;
    default: return 0;
    }
}

static void fnDtPart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const QString ps = argText(argv[0]);
    const Part p = partOf(ps);
    // Tested here because datePart answers 0 for an unknown part, which would look like a result.
    if (p == PBad) {
        badPart(ctx, QStringLiteral("datepart"), ps);
        return;
    }
    sqlite3_result_int64(ctx, datePart(p, sqlite3_value_int64(argv[1])));
}

static void fnDtName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const QString ps = argText(argv[0]);
    const Part p = partOf(ps);
    if (p == PBad) {
        badPart(ctx, QStringLiteral("datename"), ps);
        return;
    }
    const qint64 v = datePart(p, sqlite3_value_int64(argv[1]));
    if (p == PMonth) {
        // Months are two digits, so March is 03.
        resultText(ctx, QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')));
        return;
    }
    if (p == PWeekday) {
        static const char16_t *names[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                          u"星期四", u"星期五", u"星期六"};
        // Undoes the DATEFIRST shift of datePart, as the table starts with Sunday. Monday is 2
        // under DATEFIRST 7, and (2 - 1 + 7) % 7 = 1 picks the second name.
        resultText(ctx, QString::fromUtf16(names[(v - 1 + sessionDateFirst()) % 7]));
        return;
    }
    resultText(ctx, QString::number(v));
}

static void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, nowStored());
}

void registerDateFunctions(sqlite3 *db, FunctionHost *host)
{
    // The argument counts must match what the functions read, since they index argv without
    // checking its length.
    static const RuntimeFunction fns[] = {
        {"__dtadd", 3, fnDtAdd, true},     {"__dtdiff", 3, fnDtDiff, true},
        {"__dtpart", 2, fnDtPart, true},   {"__dtname", 2, fnDtName, true},
        {"__getdate", 0, fnGetDate, false},
    };
    registerRuntimeFunctions(db, host, fns);
}

} // namespace sqlserver
