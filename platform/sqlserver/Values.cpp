/*
 * Gives the server its value rules: which errors end a batch or a transaction, how a type is
 * described, and how decimals and dates map to their stored form. Date text goes through
 * parseDateTimeText, which works out year, month, day and ticks and packs them into one integer
 * with daysFromCivil; the way back splits that integer with dateTimeFromStored, and civilFromDays
 * recovers the calendar date for printing. Parsing falls back to a date order kept per thread, so
 * the session's order must be set on the same thread before any text is read. Wide decimals take a
 * separate path, through wideBlob and unitsFromWide.
 */
#include "Values.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdio>

namespace sqlserver {

// ---------------------------------------------------------------------------------------------
// Errors

SqlError::SqlError(int number, int severity, QString message, int state, int line)
    : m_number(number), m_severity(severity), m_state(state), m_line(line),
      m_message(std::move(message))
{
    // Reads m_message, since the parameter has already been moved from. The message is substituted
    // last, so a percent sign followed by a digit inside it is not taken for a placeholder.
    m_utf8 = QStringLiteral("Msg %1: %2").arg(m_number).arg(m_message).toUtf8();
}

SqlError makeError(int number, const QString &message, int severity)
{
    return SqlError(number, severity, message);
}

void raise(int number, const QString &message, int severity)
{
    throw makeError(number, message, severity);
}

bool continuesBatch(int number)
{
    // No number here also appears in abortsTransaction. A number in neither list, such as 102,
    // ends the batch without asking for a rollback by that function.
    switch (number) {
    case ErrNotNull:
    case ErrConstraint:
    case ErrDuplicateKey:
    case 2601:
    case ErrTruncation:
    case ErrDivideByZero:
    case ErrUser:
    case ErrCannotDrop:
    case ErrObjectExists:
    case ErrOverflow:
    case ErrIdentityInsert:
    case 512:
    case ErrColumnCount:
    case ErrInsertCount:
    case 120:
    case 109:
    case 2812: // a missing procedure ends only its own statement
    case 266:
        return true;
    default:
        return number >= 15000 && number < 16000; // errors of the system procedures
    }
}

bool abortsTransaction(int number)
{
    switch (number) {
    case ErrConvert:        // 245
    case ErrConvertDate:    // 241
    case 242:
    case 248:
    case 235:
    case ErrConvertNumeric: // 8114
    case 1205:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Types

bool isIntegerType(SqlType t)
{
    // Bit counts as an integer, so isNumericType accepts it too.
    return t == SqlType::Bit || t == SqlType::TinyInt || t == SqlType::SmallInt ||
           t == SqlType::Int || t == SqlType::BigInt;
}
bool isExactType(SqlType t)
{
    return t == SqlType::Decimal || t == SqlType::Numeric || t == SqlType::Money ||
           t == SqlType::SmallMoney;
}
bool isFloatType(SqlType t) { return t == SqlType::Float || t == SqlType::Real; }
bool isNumericType(SqlType t) { return isIntegerType(t) || isExactType(t) || isFloatType(t); }
bool isDateType(SqlType t) { return t == SqlType::DateTime || t == SqlType::SmallDateTime; }
bool isTextType(SqlType t)
{
    // A uniqueidentifier is handled as text because it is stored as its 36 characters;
    // isUnicodeType nevertheless returns false for it.
    return t == SqlType::Char || t == SqlType::VarChar || t == SqlType::NChar ||
           t == SqlType::NVarChar || t == SqlType::Text || t == SqlType::NText ||
           t == SqlType::UniqueIdentifier;
}
bool isUnicodeType(SqlType t)
{
    return t == SqlType::NChar || t == SqlType::NVarChar || t == SqlType::NText;
}
bool isBinaryType(SqlType t)
{
    return t == SqlType::Binary || t == SqlType::VarBinary || t == SqlType::Image;
}

// Only the relative order of the ranks matters. Decimal and numeric tie at 26, so neither outranks
// the other, and Null at 0 loses to every real type.
int typePrecedence(SqlType t)
{
    switch (t) {
    case SqlType::DateTime: return 30;
    case SqlType::SmallDateTime: return 29;
    case SqlType::Float: return 28;
    case SqlType::Real: return 27;
    case SqlType::Decimal: return 26;
    case SqlType::Numeric: return 26;
    case SqlType::Money: return 25;
    case SqlType::SmallMoney: return 24;
    case SqlType::BigInt: return 23;
    case SqlType::Int: return 22;
    case SqlType::SmallInt: return 21;
    case SqlType::TinyInt: return 20;
    case SqlType::Bit: return 19;
    case SqlType::NText: return 18;
    case SqlType::Text: return 17;
    case SqlType::Image: return 16;
    case SqlType::UniqueIdentifier: return 15;
    case SqlType::NVarChar: return 14;
    case SqlType::NChar: return 13;
    case SqlType::VarChar: return 12;
    case SqlType::Char: return 11;
    case SqlType::VarBinary: return 10;
    case SqlType::Binary: return 9;
    case SqlType::Null: return 0;
    }
    return 0;
}

// Types of fixed size override the precision, scale or length passed in. Decimal, numeric,
// character and binary types keep the arguments as given, so a bare makeType(SqlType::Decimal) has
// precision 0 and scale 0 until the caller fills them in.
TypeInfo makeType(SqlType t, int length, int precision, int scale)
{
    TypeInfo ti;
    ti.type = t;
    ti.length = length;
    ti.precision = precision;
    ti.scale = scale;
    switch (t) {
    case SqlType::Bit: ti.precision = 1; break;
    case SqlType::TinyInt: ti.precision = 3; break;
    case SqlType::SmallInt: ti.precision = 5; break;
    case SqlType::Int: ti.precision = 10; break;
    case SqlType::BigInt: ti.precision = 19; break;
    case SqlType::Money: ti.precision = 19; ti.scale = 4; break;
    case SqlType::SmallMoney: ti.precision = 10; ti.scale = 4; break;
    // For float and real the precision counts bits of the mantissa, unlike the decimal digits
    // counted for integers and money.
    case SqlType::Float: ti.precision = 53; break;
    case SqlType::Real: ti.precision = 24; break;
    case SqlType::DateTime: ti.precision = 23; ti.scale = 3; break;
    case SqlType::SmallDateTime: ti.precision = 16; break;
    case SqlType::UniqueIdentifier: ti.length = 36; break;
    case SqlType::Text:
    case SqlType::NText:
    // A length of -1 means unbounded; TypeInfo::name prints a negative length as "max" for the
    // types that show one.
    case SqlType::Image: ti.length = -1; break;
    default: break;
    }
    return ti;
}

TypeInfo intType() { return makeType(SqlType::Int); }
TypeInfo decimalType(int precision, int scale)
{
    return makeType(SqlType::Decimal, 0, precision, scale);
}
TypeInfo nvarcharType(int length) { return makeType(SqlType::NVarChar, length); }

TypeInfo storageType(const TypeInfo &declared)
{
    return declared;
}

bool isWideDecimal(const TypeInfo &t)
{
    // Eighteen digits always fit in an int64, whose limit is about 9.22e18, while nineteen may
    // not. The type test matters as well: money has precision 19 but stays in an int64.
    return (t.type == SqlType::Decimal || t.type == SqlType::Numeric) && t.precision > kMaxNarrowPrecision;
}

QByteArray wideBlob(__int128 units)
{
    // Flipping the top bit moves the signed range onto the unsigned one in the same order: -1
    // becomes 7f ff .. ff, 0 becomes 80 00 .. 00 and 1 becomes 80 00 .. 01, so a plain byte
    // comparison sorts them as numbers.
    unsigned __int128 x = (unsigned __int128)units ^ ((unsigned __int128)1 << 127);
    QByteArray b(16, Qt::Uninitialized);
    // Filled from the last byte backwards, lowest bits first, which leaves the most significant
    // byte in front as the comparison needs.
    for (int i = 15; i >= 0; --i) {
        b[i] = char(uchar(x & 0xff));
        x >>= 8;
    }
    return b;
}

bool unitsFromWide(const void *bytes, int size, __int128 *units)
{
    // Checked before any byte is read; on failure *units is left untouched.
    if (size != 16)
        return false;
    // Read as unsigned bytes, since a signed char of 0x80 or more would be sign-extended and
    // overwrite the higher bits when or-ed in.
    const auto *p = static_cast<const uchar *>(bytes);
    unsigned __int128 x = 0;
    for (int i = 0; i < 16; ++i)
        x = (x << 8) | p[i];
    *units = (__int128)(x ^ ((unsigned __int128)1 << 127));
    return true;
}

// Lookup ignores case, and synonyms such as "dec" and "integer" yield the same type as the full
// name. For an unknown name it returns false and leaves *out alone.
bool typeFromName(const QString &name, TypeInfo *out)
{
    static const QHash<QString, SqlType> names = {
        {QStringLiteral("bit"), SqlType::Bit},
        {QStringLiteral("tinyint"), SqlType::TinyInt},
        {QStringLiteral("smallint"), SqlType::SmallInt},
        {QStringLiteral("int"), SqlType::Int},
        {QStringLiteral("integer"), SqlType::Int},
        {QStringLiteral("bigint"), SqlType::BigInt},
        {QStringLiteral("decimal"), SqlType::Decimal},
        {QStringLiteral("dec"), SqlType::Decimal},
        {QStringLiteral("numeric"), SqlType::Numeric},
        {QStringLiteral("money"), SqlType::Money},
        {QStringLiteral("smallmoney"), SqlType::SmallMoney},
        {QStringLiteral("float"), SqlType::Float},
        {QStringLiteral("real"), SqlType::Real},
        {QStringLiteral("datetime"), SqlType::DateTime},
        {QStringLiteral("smalldatetime"), SqlType::SmallDateTime},
        {QStringLiteral("char"), SqlType::Char},
        {QStringLiteral("varchar"), SqlType::VarChar},
        {QStringLiteral("nchar"), SqlType::NChar},
        {QStringLiteral("nvarchar"), SqlType::NVarChar},
        {QStringLiteral("text"), SqlType::Text},
        {QStringLiteral("ntext"), SqlType::NText},
        {QStringLiteral("image"), SqlType::Image},
        {QStringLiteral("binary"), SqlType::Binary},
        {QStringLiteral("varbinary"), SqlType::VarBinary},
        {QStringLiteral("uniqueidentifier"), SqlType::UniqueIdentifier},
        {QStringLiteral("sysname"), SqlType::NVarChar},
    };
    const QString lower = name.toLower();
    auto it = names.find(lower);
    if (it == names.end())
        return false;
    *out = makeType(it.value());
    // sysname is the one name here that carries its own length; it becomes nvarchar(128) and is
    // printed as such by TypeInfo::name. The other names of variable length come out with length
    // 0.
    if (lower == QLatin1String("sysname"))
        out->length = 128;
    return true;
}

QString TypeInfo::name() const
{
    // Evaluated only by the types that print a length, with any negative value shown as "max".
    auto len = [this]() {
        return length < 0 ? QStringLiteral("max") : QString::number(length);
    };
    switch (type) {
    case SqlType::Null: return QStringLiteral("null");
    case SqlType::Bit: return QStringLiteral("bit");
    case SqlType::TinyInt: return QStringLiteral("tinyint");
    case SqlType::SmallInt: return QStringLiteral("smallint");
    case SqlType::Int: return QStringLiteral("int");
    case SqlType::BigInt: return QStringLiteral("bigint");
    case SqlType::Decimal:
        return QStringLiteral("decimal(%1,%2)").arg(precision).arg(scale);
    case SqlType::Numeric:
        return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
    case SqlType::Money: return QStringLiteral("money");
    case SqlType::SmallMoney: return QStringLiteral("smallmoney");
    case SqlType::Float: return QStringLiteral("float");
    case SqlType::Real: return QStringLiteral("real");
    case SqlType::DateTime: return QStringLiteral("datetime");
    case SqlType::SmallDateTime: return QStringLiteral("smalldatetime");
    case SqlType::Char: return QStringLiteral("char(%1)").arg(len());
    case SqlType::VarChar: return QStringLiteral("varchar(%1)").arg(len());
    case SqlType::NChar: return QStringLiteral("nchar(%1)").arg(len());
    case SqlType::NVarChar: return QStringLiteral("nvarchar(%1)").arg(len());
    case SqlType::Text: return QStringLiteral("text");
    case SqlType::NText: return QStringLiteral("ntext");
    case SqlType::Binary: return QStringLiteral("binary(%1)").arg(len());
    case SqlType::VarBinary: return QStringLiteral("varbinary(%1)").arg(len());
    case SqlType::Image: return QStringLiteral("image");
    case SqlType::UniqueIdentifier: return QStringLiteral("uniqueidentifier");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Decimal

// ---------------------------------------------------------------------------------------------
// Dates

qint64 daysFromCivil(int y, int m, int d)
{
    // days from 1970-01-01 (H. Hinnant's algorithm), shifted to 1900-01-01
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
    // negative years, as C++ would otherwise round toward zero, and keeps yoe within 0 to 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // The month is renumbered from March as 0 to February as 11; (153 * month + 2) / 5 is the
    // number of days before it.
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 unixDays = era * 146097 + qint64(doe) - 719468;
    return unixDays + 25567; // 1900-01-01 is 25567 days before 1970-01-01
}

// Exact inverse of daysFromCivil, using the same March-based years. Day 0 gives era 4, doe 109513,
// yoe 299, doy 306 and mp 10, which is 1 January 1900.
void civilFromDays(qint64 days, int *y, int *m, int *d)
{
    qint64 z = days - 25567 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365; the last term keeps the
    // final day of the era in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 yy = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

static bool validDate(int y, int m, int d)
{
    // The month is checked before QDate is asked for the length of that month. 1753 is the first
    // year that T-SQL's datetime accepts.
    if (y < 1753 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    return d <= QDate(y, m, 1).daysInMonth();
}

bool validStoredDate(qint64 stored)
{
    static const qint64 lo = daysFromCivil(1753, 1, 1) * kTicksPerDay;
    // The upper bound is the first tick after 9999-12-31 and is excluded, so every time on that
    // last day is still valid.
    static const qint64 hi = (daysFromCivil(9999, 12, 31) + 1) * kTicksPerDay;
    return stored >= lo && stored < hi;
}

static int monthFromName(const QString &s)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, so "Sep", "Sept" and "September" all give 9. The result
    // 0 means no month, which parseDateTimeText rejects.
    const QString l = s.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (l == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// Time part "hh:mm[:ss[.fff|:fff]] [AM|PM]" into ticks.
static bool parseTimePart(QString t, qint64 *ticks)
{
    t = t.trimmed();
    // A date without a time ends up here and means midnight.
    if (t.isEmpty()) {
        *ticks = 0;
        return true;
    }
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?(?:[.:](\\d{1,9}))?\\s*([AaPp][Mm])?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // A lone number is an hour only when AM or PM follows: "7 PM" is accepted, "7" is not.
    if (m.captured(2).isEmpty() && m.captured(5).isEmpty())
        return false;
    // The fraction is rounded to the nearest 1/300 second. For 23:59:59.999 it comes to 299.7,
    // rounded to 300, so the ticks equal a whole day and the sum in parseDateTimeText lands on
    // midnight of the next day.
    double frac = 0;
    if (!m.captured(4).isEmpty())
        frac = (QStringLiteral("0.") + m.captured(4)).toDouble();
    const QString ap = m.captured(5).toLower();
    if (!ap.isEmpty()) {
        // With AM or PM the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12, and 1 PM
        // becomes 13.
        if (h < 1 || h > 12)
            return false;
        if (ap == QLatin1String("am") && h == 12)
            h = 0;
        else if (ap == QLatin1String("pm") && h != 12)
            h += 12;
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    *ticks = (qint64(h) * 3600 + mi * 60 + s) * 300 + qint64(std::llround(frac * 300));
    return true;
}

namespace {
// Kept per thread, so sessions on different threads do not disturb each other. A new thread starts
// with month, day, year and with 7 as its first day of the week.
thread_local DateOrder tlsDateOrder = DateOrder::Mdy;
thread_local int tlsDateFirst = 7;
}

int sessionDateFirst() { return tlsDateFirst; }
void setSessionDateFirst(int day) { tlsDateFirst = day; }

DateOrder sessionDateOrder() { return tlsDateOrder; }
void setSessionDateOrder(DateOrder order) { tlsDateOrder = order; }

bool dateOrderFromName(const QString &name, DateOrder *out)
{
    static const QHash<QString, DateOrder> names = {
        {QStringLiteral("mdy"), DateOrder::Mdy}, {QStringLiteral("dmy"), DateOrder::Dmy},
        {QStringLiteral("ymd"), DateOrder::Ymd}, {QStringLiteral("ydm"), DateOrder::Ydm},
        {QStringLiteral("myd"), DateOrder::Myd}, {QStringLiteral("dym"), DateOrder::Dym},
    };
    auto it = names.find(name.toLower());
    if (it == names.end())
        return false;
    *out = it.value();
    return true;
}

// The -1 for other styles, among them 0 and 100, can be passed straight to parseDateTimeText,
// where a negative order selects the session's own.
int styleDateOrder(int style)
{
    switch (style) {
    case 1: case 101: case 10: case 110: return int(DateOrder::Mdy);
    case 3: case 103: case 4: case 104: case 5: case 105: return int(DateOrder::Dmy);
    case 2: case 102: case 11: case 111: case 12: case 112: case 20: case 120: case 21: case 121:
    case 23: case 126: return int(DateOrder::Ymd);
    default: return -1;
    }
}

// Tries the date shapes in turn, hands what follows the date to parseTimePart, then checks the
// calendar. *stored is written only on success. A false result with *outOfRange unset means that
// the text itself could not be read.
bool parseDateTimeText(const QString &input, qint64 *stored, int orderArg, bool *outOfRange)
{
    const DateOrder order = orderArg < 0 ? tlsDateOrder : DateOrder(orderArg);
    if (outOfRange)
        *outOfRange = false;
    QString t = input.trimmed();
    if (t.isEmpty()) {
        *stored = 0; // the empty text is 1900-01-01
        return true;
    }
    // These defaults stay in force when the text holds only a time, which therefore falls on
    // 1900-01-01.
    int y = 1900, mo = 1, d = 1;
    QString rest;
    static const QRegularExpression ymd(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[T\\s]+(.*))?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(.*))?$"));
    static const QRegularExpression mdy(
        QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2,4})(?:\\s+(.*))?$"));
    static const QRegularExpression monthName(
        QStringLiteral("^([A-Za-z]{3,9})\\s+(\\d{1,2}),?\\s+(\\d{4})(?:\\s+(.*))?$"));
    static const QRegularExpression ym(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})$"));
    QRegularExpressionMatch m;
    // The patterns are anchored at both ends, and these two need four digits first, so they cannot
    // take text meant for mdy, which allows at most two digits before its separator.
    if ((m = ymd.match(t)).hasMatch() || (m = compact.match(t)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        // a year first is followed by day and month in the DATEFORMAT's order of the two;
        // only yyyymmdd and the ISO form with a T are read the same in every order
        const bool dayFirst = order == DateOrder::Dmy || order == DateOrder::Ydm || order == DateOrder::Dym;
        // Under dmy, "2024-05-03" becomes 5 March, while "2024-05-03T10:00" and "20240503" remain
        // 3 May.
        if (dayFirst && m.regularExpression() == ymd && !t.contains(u'T'))
            std::swap(mo, d);
        rest = m.captured(4);
    } else if ((m = mdy.match(t)).hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        // Each entry points at the variable that receives the part in that position, so one set of
        // assignments serves all orders. "05/03/2024" is 5 March under dmy and 3 May under mdy.
        int *parts[3];
        switch (order) {
        case DateOrder::Dmy: parts[0] = &d; parts[1] = &mo; parts[2] = &y; break;
        case DateOrder::Ymd: parts[0] = &y; parts[1] = &mo; parts[2] = &d; break;
        case DateOrder::Ydm: parts[0] = &y; parts[1] = &d; parts[2] = &mo; break;
        case DateOrder::Myd: parts[0] = &mo; parts[1] = &y; parts[2] = &d; break;
        case DateOrder::Dym: parts[0] = &d; parts[1] = &y; parts[2] = &mo; break;
        default: parts[0] = &mo; parts[1] = &d; parts[2] = &y; break;
        }
        *parts[0] = a;
        *parts[1] = b;
        *parts[2] = c;
        // Counts from 1 because it is used as a capture group number, where group 0 is the whole
        // match.
        const int yearIndex = parts[0] == &y ? 1 : parts[1] == &y ? 2 : 3;
        // Decided by the number of digits typed, not by the value. Two-digit years pivot at 50: 49
        // becomes 2049 and 50 becomes 1950.
        if (m.captured(yearIndex).size() <= 2)
            y += y < 50 ? 2000 : 1900;
        rest = m.captured(4);
    } else if ((m = monthName.match(t)).hasMatch()) {
        mo = monthFromName(m.captured(1));
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
        rest = m.captured(4);
        // An unknown month name counts as unreadable text, so *outOfRange stays false.
        if (mo == 0)
            return false;
    } else if ((m = ym.match(t)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        // A year and month alone mean the first of that month; rest stays empty, so the time is
        // midnight.
        d = 1;
    } else {
        // Text that fits no date shape also comes here and fails in parseTimePart unless it is a
        // time.
        rest = t; // a time alone
    }
    qint64 ticks = 0;
    // Comes before the calendar check, so text with both a bad time and an impossible date is
    // reported as unreadable, not as out of range.
    if (!parseTimePart(rest, &ticks))
        return false;
    // "2024-02-30" gets this far and sets the flag.
    if (!validDate(y, mo, d)) {
        // a month, day and year of the right shape that name no day of the range
        if (outOfRange)
            *outOfRange = true;
        return false;
    }
    *stored = daysFromCivil(y, mo, d) * kTicksPerDay + ticks;
    return true;
}

qint64 storedFromDateTime(const DateTime &dt) { return qint64(dt.days) * kTicksPerDay + dt.ticks; }

DateTime dateTimeFromStored(qint64 stored)
{
    DateTime dt;
    qint64 days = stored / kTicksPerDay;
    qint64 ticks = stored % kTicksPerDay;
    // C++ division rounds toward zero, so moments before 1900 leave a negative remainder. A stored
    // -1 divides into day 0 and tick -1, corrected here to day -1 and tick 25919999, the last tick
    // of 1899-12-31.
    if (ticks < 0) {
        ticks += kTicksPerDay;
        --days;
    }
    dt.days = qint32(days);
    dt.ticks = qint32(ticks);
    return dt;
}

DateTime DateTime::fromQDateTime(const QDateTime &q)
{
    const QDate date = q.date();
    const QTime time = q.time();
    DateTime dt;
    dt.days = qint32(daysFromCivil(date.year(), date.month(), date.day()));
    const qint64 ms = time.msecsSinceStartOfDay();
    // Rounds milliseconds to the nearest tick of 1/300 second: 997 gives 299 and 999 gives 300.
    dt.ticks = qint32((ms * 3 + 5) / 10);
    // The last millisecond of a day rounds up to 25920000 ticks, one more than a day can hold, so
    // it carries into the next day.
    if (dt.ticks >= kTicksPerDay) {
        dt.ticks -= kTicksPerDay;
        ++dt.days;
    }
    return dt;
}

QDateTime DateTime::toQDateTime() const
{
    int y, m, d;
    civilFromDays(days, &y, &m, &d);
    // Rounds a tick to the nearest millisecond: ticks 1, 2 and 3 give 3, 7 and 10, hence the
    // familiar endings .003 and .007. The result never reaches the next second, as tick 299 gives
    // 997, and fromQDateTime turns it back into the same tick.
    const qint64 ms = (qint64(ticks) * 10 + 1) / 3;
    return QDateTime(QDate(y, m, d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

static QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString DateTime::toString() const
{
    int y, m, d;
    civilFromDays(days, &y, &m, &d);
    const qint64 ms = (qint64(ticks) * 10 + 1) / 3;
    const qint64 secs = ms / 1000;
    // Each arg call fills the lowest placeholders still open, so the calls must stay in the order
    // year, then the five two-digit parts, then milliseconds.
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(two(m), two(d), two(int(secs / 3600)), two(int(secs / 60 % 60)), two(int(secs % 60)))
        .arg(int(ms % 1000), 3, 10, QLatin1Char('0'));
}

qint64 nowStored()
{
    return storedFromDateTime(DateTime::fromQDateTime(QDateTime::currentDateTime()));
}

// Splits the stored value once, prepares the pieces shared by the styles, then joins them in the
// order the style asks for. A style not listed sets *ok to false and returns an empty string.
QString dateStyleText(qint64 stored, int style, bool *ok)
{
    *ok = true;
    const DateTime dt = dateTimeFromStored(stored);
    int y, m, d;
    civilFromDays(dt.days, &y, &m, &d);
    const qint64 ms = (qint64(dt.ticks) * 10 + 1) / 3;
    const int hh = int(ms / 3600000), mi = int(ms / 60000 % 60), ss = int(ms / 1000 % 60),
              mss = int(ms % 1000);
    static const char *mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString monName = QString::fromLatin1(mon[m - 1]);
    // Styles from 100 up show four year digits where their counterparts below 100 show two. Styles
    // that show the full year regardless, such as 0, 9, 20 and 21, use y4 instead of yy.
    const bool century = style >= 100;
    const QString yy = century ? QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')) : two(y % 100);
    const QString y4 = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    const QString ms3 = QStringLiteral("%1").arg(mss, 3, 10, QLatin1Char('0'));
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int h12 = hh % 12 == 0 ? 12 : hh % 12;
    const QString ampm = hh < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    const QString hms = two(hh) + u':' + two(mi) + u':' + two(ss);
    switch (style) {
    case 0:
    case 100:
        // Day and hour are padded with spaces, not zeros, so 3 May 2024 at 14:05 reads "May  3
        // 2024  2:05PM".
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(monName)
            .arg(d, 2)
            .arg(y4)
            .arg(h12, 2)
            .arg(two(mi), ampm);
    case 1: case 101: return two(m) + u'/' + two(d) + u'/' + yy;
    case 2: case 102: return yy + u'.' + two(m) + u'.' + two(d);
    case 3: case 103: return two(d) + u'/' + two(m) + u'/' + yy;
    case 4: case 104: return two(d) + u'.' + two(m) + u'.' + yy;
    case 5: case 105: return two(d) + u'-' + two(m) + u'-' + yy;
    case 6: case 106: return two(d) + u' ' + monName + u' ' + yy;
    case 7: case 107: return monName + u' ' + two(d) + QStringLiteral(", ") + yy;
    case 8: case 108: return hms;
    case 9:
    case 109:
        return QStringLiteral("%1 %2 %3 %4:%5:%6:%7%8")
            .arg(monName).arg(d, 2).arg(y4).arg(h12, 2)
            .arg(two(mi), two(ss), ms3, ampm);
    case 10: case 110: return two(m) + u'-' + two(d) + u'-' + yy;
    case 11: case 111: return yy + u'/' + two(m) + u'/' + two(d);
    case 12: case 112: return yy + two(m) + two(d);
    case 13:
    case 113:
        return two(d) + u' ' + monName + u' ' + y4 + u' ' + hms + u':' + ms3;
    case 14: case 114: return hms + u':' + ms3;
    case 20: case 120: return y4 + u'-' + two(m) + u'-' + two(d) + u' ' + hms;
    case 21: case 121: return y4 + u'-' + two(m) + u'-' + two(d) + u' ' + hms + u'.' + ms3;
    case 22:
        return two(m) + u'/' + two(d) + u'/' + two(y % 100) + u' ' +
               QStringLiteral("%1").arg(h12, 2) + u':' + two(mi) + u':' + two(ss) + u' ' + ampm;
    case 23: return y4 + u'-' + two(m) + u'-' + two(d);
    // Milliseconds appear only when they are not zero, unlike style 121, which always writes three
    // digits.
    case 126:
        return y4 + u'-' + two(m) + u'-' + two(d) + u'T' + hms +
               (mss ? QString(u'.' + ms3) : QString());
    default: *ok = false; return QString();
    }
}

QString floatToText(double v)
{
    // Also catches negative zero, which compares equal to 0 and would otherwise print as "-0".
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // Keeps six significant digits and drops trailing zeros, switching to an exponent from a
    // million up and below 0.0001. 1234567 prints as 1.23457e+06, which the code below widens to
    // 1.23457e+006.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(u'e');
    if (e >= 0) {
        // the server writes three exponent digits: 1e+006
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        // printf always writes a sign after the e, so the first character is never a digit. An
        // exponent that already has three digits, as in 1e+300, is left as it is.
        const QChar sign = exp[0];
        exp = exp.mid(1);
        while (exp.size() < 3)
            exp.prepend(u'0');
        s = mant + u'e' + sign + exp;
    }
    return s;
}

QString floatShortest(double v)
{
    // NaN never equals itself, so the comparison in the loop could not succeed for it.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    // Tries growing precision until the text reads back as exactly the same double: 0.1 stops at
    // one digit. Seventeen significant digits are enough for any finite double.
    for (int p = 1; p <= 17; ++p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v)
            return QString::fromLatin1(buf);
    }
    return QString::number(v, 'g', 17);
}

} // namespace sqlserver
