/*
 * Supplies the SQL functions that translated T-SQL calls from inside SQLite: text conversions,
 * range checks, rounding, LIKE, and session values. The conversion helpers at the top report
 * failure by returning false, and the fn callbacks below them turn that into a numbered server
 * error on the SQLite context, which ends the statement. registerFunctions binds the callbacks to
 * one connection by name and argument count. Those that need the session reach it through the
 * FunctionHost pointer given as user data, and C++ errors from the host are caught before they can
 * unwind into SQLite. Money travels as an integer count of ten-thousandths, and datetimes as
 * integers.
 */
#include "FunctionsSupport.h"

#include "Collation.h"
#include "Compiler.h"

#include "Values.h"
#include "text/Cp936.h"

#include <sqlite3.h>

#include <QDate>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <mutex>

namespace sqlserver {

// ---------------------------------------------------------------------------------------------
// Conversions

bool textToInteger(const QString &text, qint64 *out)
{
    const QString t = text.trimmed();
    // Blank text is a successful 0, so '' and '   ' convert instead of failing.
    if (t.isEmpty()) {
        *out = 0;
        return true;
    }
    // toLongLong fails both for text that is no number and for one beyond 64 bits; fnS2i tells the
    // two apart afterwards with integerOverflowText.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return false;
    *out = v;
    return true;
}

// Looks only at the shape of the text, not its size: '12' matches as well. The answer means
// overflow only after textToInteger has refused the same text.
bool integerOverflowText(const QString &text, const QString &)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*[-+]?[0-9]+\\s*$"));
    return digits.match(text).hasMatch();
}

QString integerOverflowMessage(const QString &text, const QString &type)
{
    return QStringLiteral("varchar 值 '%1' 的转换溢出了 %2 列。请使用更大的整数列。").arg(text.trimmed(), type);
}

// Both ends are inclusive. A name other than the three tested, compared with case, keeps the full
// 64-bit range.
void integerBounds(const QString &type, qint64 *lo, qint64 *hi)
{
    *lo = std::numeric_limits<qint64>::min();
    *hi = std::numeric_limits<qint64>::max();
    if (type == QLatin1String("int")) {
        *lo = -2147483648LL;
        *hi = 2147483647LL;
    } else if (type == QLatin1String("smallint")) {
        *lo = -32768;
        *hi = 32767;
    } else if (type == QLatin1String("tinyint")) {
        *lo = 0;
        *hi = 255;
    }
}

// Strips sign, currency and commas in that order, then leaves the digits to textToUnits with four
// decimals: '-$1,234.5' becomes '-1234.5' and gives -12345000 units.
bool textToMoney(const QString &text, __int128 *units)
{
    QString t = text.trimmed();
    QString sign;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        sign = t.left(1);
        t = t.mid(1).trimmed();
    }
    static const QString currency = QStringLiteral("$¥￥€£");
    if (!t.isEmpty() && currency.contains(t[0]))
        t = t.mid(1).trimmed();
    // A sign may also follow the currency mark, as in '$-5', but only when none came before it;
    // otherwise the second sign stays in the text handed to the parser.
    if (sign.isEmpty() && (t.startsWith(u'-') || t.startsWith(u'+'))) {
        sign = t.left(1);
        t = t.mid(1);
    }
    // grouping commas only before the point
    const qsizetype point = t.indexOf(u'.');
    // With a point present, a comma anywhere after it refuses the text: '1.234,5' fails. Without a
    // point this test lets the commas through.
    if (t.indexOf(u',', point < 0 ? 0 : point) >= 0 && point >= 0)
        return false;
    if (t.startsWith(u','))
        return false;
    // The size of the groups is not checked: '1,2,3' reads as 123.
    t.remove(u',');
    return textToUnits(sign + t, 4, units);
}

// The result counts units of 10^-scale, so '1.25' at scale 4 gives 12500. False comes back when
// either the parse or the change of scale fails.
bool textToUnits(const QString &text, int scale, __int128 *out)
{
    Decimal d;
    return Decimal::parse(text, &d) && rescale(d.units, d.scale, scale, out);
}

bool textToFloat(const QString &text, double *out)
{
    if (text.trimmed().isEmpty()) { // '' is 0 as a float, as it is as an int
        *out = 0;
        return true;
    }
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    *out = v;
    return true;
}

// The inverse of textToUnits: 12345 units at scale 2 are written as 123.45.
QString unitsToText(__int128 units, int scale)
{
    return Decimal{units, scale}.toString();
}

QString convertErrorText(const QString &value, const QString &fromType, const QString &toType)
{
    // The three-argument form of arg fills all places in one pass, so a value that itself holds
    // '%3' is shown as it is and not replaced again.
    return QStringLiteral("在将 %1 值 '%2' 转换成数据类型 %3 时失败。").arg(fromType, value, toType);
}

// ---------------------------------------------------------------------------------------------
// Checks and conversions of the translated SQL (the SQLite glue is in FunctionsSupport.h)

static const QString kOverflow = QStringLiteral("将 expression 转换为数据类型 numeric 时出现算术溢出错误。");

static bool fits64(__int128 v)
{
    return v <= std::numeric_limits<qint64>::max() && v >= std::numeric_limits<qint64>::min();
}

// SQLite integers hold 64 bits. The check comes before the cast, which would otherwise drop the
// high bits and return a wrong number without an error.
static void resultUnits(sqlite3_context *ctx, __int128 v)
{
    if (!fits64(v)) {
        resultError(ctx, ErrOverflow, kOverflow);
        return;
    }
    sqlite3_result_int64(ctx, qint64(v));
}

// __like(value, pattern [, escape])
static void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Covers the value and the pattern only; a NULL escape is looked at separately and means that
    // there is none.
    ANY_NULL_RETURNS_NULL(2)
    QChar esc;
    if (argc > 2 && !argNull(argv[2])) {
        const auto *e = sqlite3_value_text(argv[2]);
        const int bytes = sqlite3_value_bytes(argv[2]);
        // An ASCII escape is taken straight from its byte, and only others are decoded from UTF-8.
        // Just the first character counts, and an empty text leaves esc as the null character.
        if (bytes > 0)
            esc = e[0] < 0x80 ? QChar(e[0]) : argText(argv[2]).front();
    }
    const bool unicode = argc > 3 && sqlite3_value_int(argv[3]) != 0;
    // the pattern is read once for the rows of a statement when it is a constant
    const auto *patternText = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    // The length is asked after sqlite3_value_text, so that it counts the UTF-8 form. The view
    // points into SQLite's own buffer and copies nothing.
    const QByteArrayView pattern(patternText, sqlite3_value_bytes(argv[1]));
    std::unique_ptr<LikePattern> made;
    auto *p = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 1));
    // SQLite ties the cached object to argument 1 alone, while the escape is another argument that
    // may vary by row; so pattern and escape are both compared before the object is used again.
    if (!p || !p->is(pattern, esc)) {
        made = std::make_unique<LikePattern>(QString::fromUtf8(pattern), esc);
        p = made.get();
    }
    const auto *valueText = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArrayView value(valueText, sqlite3_value_bytes(argv[0]));
    const LikeResult r = p->matchUtf8(value, unicode, stopWhenKilled(ctx));
    // Ownership passes to SQLite, which frees the pattern through the callback. One that came from
    // the cache leaves made empty and is not stored again, since SQLite deletes the old entry when
    // a new one is set.
    if (made) // SQLite may discard it at once: nothing uses it after this
        sqlite3_set_auxdata(ctx, 1, made.release(), [](void *x) { delete static_cast<LikePattern *>(x); });
    if (r == LikeResult::Stopped)
        resultError(ctx, 10054, kKilledText);
    else
        sqlite3_result_int(ctx, r == LikeResult::Match ? 1 : 0);
}

// __err(number, message): raises
static void fnErr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultError(ctx, sqlite3_value_int(argv[0]), argText(argv[1]));
}

// __nz(x): x, or error 8134 when x is zero
static void fnNz(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL divisor passes through, so the division yields NULL and not an error.
    if (argNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Integers are compared as integers; other types are read as a double, so the text '0.0'
    // counts as zero too.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) == 0
                                                      : sqlite3_value_double(argv[0]) == 0.0) {
        resultError(ctx, ErrDivideByZero, QStringLiteral("遇到以零作除数错误。"));
        return;
    }
    // The value goes back with its storage class unchanged, so an integer divisor still gives an
    // integer division.
    sqlite3_result_value(ctx, argv[0]);
}

// __fits(x, n, bytes): 1 when text x fits n characters (bytes: n CP936 bytes)
static void fnFits(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL fits every length.
    if (argNull(argv[0])) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const int n = sqlite3_value_int(argv[1]);
    // For a blob the limit is a number of bytes, whatever the third argument says.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]) <= n);
        return;
    }
    QString s = argText(argv[0]);
    // '中a' has length 3 in CP936 bytes but 2 in characters; size() counts UTF-16 units, so a
    // character outside the basic plane counts as two.
    const int len = sqlite3_value_int(argv[2]) ? text::cp936Length(s) : int(s.size());
    sqlite3_result_int(ctx, len <= n);
}

// The source type named in conversion errors is fixed and does not depend on the value.
static QString valueTypeName(sqlite3_value *) { return QStringLiteral("nvarchar"); }

// __s2i(x): text to integer, error 245
static void fnS2i(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The optional second argument names the target type, for the bounds and the messages; without
    // it the target is int.
    ANY_NULL_RETURNS_NULL(1)
    const QString type = argc > 1 ? argText(argv[1]) : QStringLiteral("int");
    // A value that is already an integer is returned without the bounds check below; __irange is
    // the function that checks those.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QString s = argText(argv[0]);
    qint64 v;
    if (!textToInteger(s, &v)) {
        // '99999999999999999999' is all digits and so reports an overflow, while 'abc' reports a
        // failed conversion.
        if (integerOverflowText(s, type))
            resultError(ctx, 248, integerOverflowMessage(s, type));
        else
            resultError(ctx, ErrConvert, convertErrorText(s, valueTypeName(argv[0]), type));
        return;
    }
    qint64 lo, hi;
    integerBounds(type, &lo, &hi);
    // Catches text that fits 64 bits but not the target: '3000000000' for int, or '300' and '-1'
    // for tinyint.
    if (v < lo || v > hi) {
        resultError(ctx, 248, integerOverflowMessage(s, type));
        return;
    }
    sqlite3_result_int64(ctx, v);
}

// __s2f(x): text to float, error 8114
static void fnS2f(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    double v;
    if (!textToFloat(argText(argv[0]), &v)) {
        resultError(ctx, ErrConvertNumeric, QStringLiteral("从数据类型 nvarchar 转换为 float 时出错。"));
        return;
    }
    sqlite3_result_double(ctx, v);
}

// __s2dt(x [, order]): text to stored datetime, error 241 (242 for a well-formed date out of
// the range); order: a DateOrder of a CONVERT style, -1 for the session's
static void fnS2dt(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // An integer argument is taken as a datetime already in stored form and handed back untouched;
    // only other values go to the parser.
    ANY_NULL_RETURNS_NULL(1)
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    qint64 v;
    bool outOfRange = false;
    if (!parseDateTimeText(argText(argv[0]), &v, argc > 1 ? sqlite3_value_int(argv[1]) : -1, &outOfRange)) {
        if (outOfRange)
            resultError(ctx, 242, QStringLiteral("从 varchar 数据类型到 datetime 数据类型的转换产生一个超出范围的值。"));
        else
            resultError(ctx, ErrConvertDate, QStringLiteral("从字符串转换日期和/或时间时，转换失败。"));
        return;
    }
    sqlite3_result_int64(ctx, v);
}

// Money as style 1 writes it: thousands grouped, two places.
static QString groupedMoney(__int128 units4)
{
    __int128 r;
    rescale(units4, 4, 2, &r);
    // Grouping works on the magnitude, so that the minus sign is not counted as a digit; it is put
    // back at the end.
    QString t = unitsToText(r < 0 ? -r : r, 2);
    // Commas go in from the right, so earlier positions stay valid: 1234567.89 has its point at 7,
    // gets a comma at 4, then at 1. Stopping at i > 0 keeps 123.45 free of a leading comma.
    for (int i = int(t.indexOf(u'.')) - 3; i > 0; i -= 3)
        t.insert(i, u',');
    return r < 0 ? u'-' + t : t;
}

// __ntos(x, kind, scale [, length, unicode]): number to text: kind 0 integer, 1 decimal,
// 2 money, 3 float, 4 money with grouped thousands. With a length, a text that does not fit
// is "*" for an integer or float going to char/varchar, and error 8115 otherwise.
static void fnNtos(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const int kind = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    QString text;
    switch (kind) {
    case 0: text = QString::number(sqlite3_value_int64(argv[0])); break;
    case 1: {
        __int128 u = 0;
        // The storage class of a decimal is left to valueUnits; scale then says where the point
        // goes, 12345 at scale 2 being 123.45.
        valueUnits(argv[0], &u);
        text = unitsToText(u, scale);
        break;
    }
    case 2: {
        __int128 r;
        // Stored money has four decimals but its text shows two: 12345600 becomes 1234.56.
        rescale(sqlite3_value_int64(argv[0]), 4, 2, &r);
        text = unitsToText(r, 2);
        break;
    }
    case 4: text = groupedMoney(sqlite3_value_int64(argv[0])); break;
    default: text = floatToText(sqlite3_value_double(argv[0])); break;
    }
    // The form with three arguments has no length and skips this test.
    if (argc > 3 && text.size() > sqlite3_value_int(argv[3])) {
        const bool unicode = argc > 4 && sqlite3_value_int(argv[4]) != 0;
        // 12345 going to varchar(3) gives '*', the same value going to nvarchar(3) an error. A
        // decimal or money gives an error for both, so a cut amount is not mistaken for a real
        // one.
        if ((kind == 0 || kind == 3) && !unicode) {
            resultText(ctx, QStringLiteral("*"));
            return;
        }
        resultError(ctx, ErrOverflow, QStringLiteral("将 %1 转换为数据类型 %2 时出现算术溢出错误。")
                                          .arg(kind == 0 ? QStringLiteral("expression") : QStringLiteral("numeric"),
                                               unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar")));
        return;
    }
    resultText(ctx, text);
}

// __dt2s(x, style)
static void fnDt2s(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    bool ok;
    const QString s = dateStyleText(sqlite3_value_int64(argv[0]), sqlite3_value_int(argv[1]), &ok);
    if (!ok) {
        resultError(ctx, 281, QStringLiteral("%1 不是有效的样式号。").arg(sqlite3_value_int(argv[1])));
        return;
    }
    resultText(ctx, s);
}

// __dtcheck(x): x when a valid datetime, else error 242
static void fnDtCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    if (!validStoredDate(sqlite3_value_int64(argv[0]))) {
        // Raises 517, the overflow of date arithmetic; fnS2dt reports text out of range as 242.
        resultError(ctx, 517, QStringLiteral("将日期添加到 datetime 列导致溢出。"));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// __udf(key, args...): a scalar user function, run by the session
static void fnUdf(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Argument 0 is the function's key and the rest are its parameters, so the loop below starts
    // at 1. Each is passed on by its SQLite storage class, with NULL as an empty Stored.
    auto *host = static_cast<FunctionHost *>(sqlite3_user_data(ctx));
    QVector<Stored> args;
    for (int i = 1; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_INTEGER: args << Stored{qint64(sqlite3_value_int64(argv[i]))}; break;
        case SQLITE_FLOAT: args << Stored{sqlite3_value_double(argv[i])}; break;
        case SQLITE_TEXT: args << Stored{argText(argv[i])}; break;
        case SQLITE_BLOB:
            args << Stored{QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[i])), sqlite3_value_bytes(argv[i]))};
            break;
        default: args << Stored{}; break;
        }
    }
    // SqlError has to be caught here, because an exception must not travel through SQLite's C
    // frames.
    try {
        TypeInfo type;
        const Value v = host->callFunction(argText(argv[0]), args, &type);
        // callFunction fills in the declared return type, which toStored needs to choose the
        // stored form; the branches below hand that form to SQLite by the type it holds.
        const Stored r = toStored(v, type);
        if (auto *i = std::get_if<qint64>(&r))
            sqlite3_result_int64(ctx, *i);
        else if (auto *f = std::get_if<double>(&r))
            sqlite3_result_double(ctx, *f);
        else if (auto *t = std::get_if<QString>(&r))
            resultText(ctx, *t);
        else if (auto *b = std::get_if<QByteArray>(&r))
            sqlite3_result_blob(ctx, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        else
            sqlite3_result_null(ctx);
    } catch (const SqlError &e) {
        // An error numbered -1 is passed on as 8180; other numbers go through unchanged.
        resultError(ctx, e.number() == -1 ? 8180 : e.number(), e.message());
    }
}

// __fround(x, n, trunc): float rounding half away from zero
static void fnFround(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Only x and n make the result NULL; a NULL third argument means round, as 0 does.
    ANY_NULL_RETURNS_NULL(2)
    const double x = sqlite3_value_double(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const bool trunc = !argNull(argv[2]) && sqlite3_value_int(argv[2]) != 0;
    // A negative n gives a factor below 1 and so rounds left of the point: 1234 with n = -2 is
    // scaled to 12.34, rounded to 12 and scaled back to 1200.
    const double f = std::pow(10.0, n);
    const double r = trunc ? std::trunc(x * f) / f : std::round(x * f) / f;
    sqlite3_result_double(ctx, r);
}

// __iround(x, n, trunc): integer rounding (negative n)
static void fnIround(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const qint64 x = sqlite3_value_int64(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const bool trunc = !argNull(argv[2]) && sqlite3_value_int(argv[2]) != 0;
    // An integer has no decimals to round, so zero or a positive n returns it as it is.
    if (n >= 0) {
        sqlite3_result_int64(ctx, x);
        return;
    }
    const __int128 p = pow10i(-n);
    __int128 q = x / p;
    const __int128 r = x % p;
    // Division truncates toward zero, and r has the sign of x. For x = -1250 and n = -2, p is 100,
    // q is -12 and r is -50; twice 50 reaches 100, so q moves away from zero to -13 and the result
    // is -1300. With trunc it stays -1200.
    if (!trunc && (r < 0 ? -r : r) * 2 >= p)
        q += x < 0 ? -1 : 1;
    // Rounding up can leave 64 bits: 9223372036854775807 with n = -1 becomes 9223372036854775810,
    // which resultUnits reports as an overflow.
    resultUnits(ctx, q * p);
}

// The result is a float even for an integer argument; -1.5 gives -1.
static void fnCeil(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(argv[0])));
}

// Rounds toward minus infinity, so -1.5 gives -2; the result is a float here too.
static void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    sqlite3_result_double(ctx, std::floor(sqlite3_value_double(argv[0])));
}

static void fnPower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    sqlite3_result_double(ctx, std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

static void fnSqrt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const double x = sqlite3_value_double(argv[0]);
    // Tested before the call because std::sqrt would give NaN, which SQLite turns into NULL, and
    // the query would go on without an error.
    if (x < 0) {
        resultError(ctx, 3623, QStringLiteral("发生了无效的浮点操作。"));
        return;
    }
    sqlite3_result_double(ctx, std::sqrt(x));
}

static void fnSign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The result keeps the kind of the argument: an integer gives an integer, anything else a
    // float.
    ANY_NULL_RETURNS_NULL(1)
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(argv[0]);
        sqlite3_result_int64(ctx, x > 0 ? 1 : x < 0 ? -1 : 0);
    } else {
        const double x = sqlite3_value_double(argv[0]);
        sqlite3_result_double(ctx, x > 0 ? 1 : x < 0 ? -1 : 0);
    }
}

static void fnRand(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // One generator serves every connection in the process, so the lock covers both seeding and
    // drawing. A seed given by one session therefore also determines the numbers that others draw
    // next.
    static std::mutex mutex;
    static QRandomGenerator gen(QRandomGenerator::global()->generate());
    std::lock_guard<std::mutex> lock(mutex);
    // RAND(NULL) draws without seeding. Only the low 32 bits of a seed count, so -1 seeds with
    // 4294967295.
    if (argc > 0 && !argNull(argv[0]))
        gen.seed(quint32(sqlite3_value_int64(argv[0])));
    sqlite3_result_double(ctx, gen.generateDouble());
}

static void fnNewId(sqlite3_context *ctx, int, sqlite3_value **)
{
    // 36 characters in upper case, hyphens included.
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

static void fnIsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL answers 0 and not NULL, unlike most functions here.
    if (argNull(argv[0])) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    qint64 v;
    const QString s = argText(argv[0]);
    // Blank text is answered with 0 before the parser is asked.
    sqlite3_result_int(ctx, !s.trimmed().isEmpty() && parseDateTimeText(s, &v) ? 1 : 0);
}

static void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (argNull(argv[0])) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // Only text needs a look at its characters; a value stored in any other class counts as
    // numeric.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    // a text money or float accepts: a currency sign and grouping commas, or an exponent (e or
    // d); a sign, a point or a currency sign alone counts too, as on the server
    static const QRegularExpression money(QStringLiteral(
        "^[$¥￥€£]?[+-]?[$¥￥€£]?[0-9,]*\\.?[0-9]*$"));
    // Digits are required on both sides of the exponent letter: '1.5D-3' and '.5e1' match, '1e'
    // does not.
    static const QRegularExpression real(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eEdD][+-]?[0-9]+$"));
    const QString s = argText(argv[0]).trimmed();
    // Every part of the money pattern is optional, so it also matches empty text; the isEmpty test
    // is what makes '' answer 0.
    const bool ok = !s.isEmpty() && (money.match(s).hasMatch() || real.match(s).hasMatch());
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

// __pad(x, n): char(n) values are padded with blanks
static void fnPad(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    // 'ab' with n = 5 gets three blanks. Longer text comes back whole, as cutting or refusing it
    // is not done here.
    resultText(ctx, s.size() >= n ? s : s.leftJustified(n, u' '));
}

// __bit(x): any non-zero number is 1
static void fnBit(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const QString s = argText(argv[0]).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            sqlite3_result_int(ctx, 1);
            return;
        }
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        // Text other than the two words must be a whole number: '2' gives 1, '' gives 0, and '1.5'
        // is an error although the number 1.5 is accepted below.
        qint64 v;
        if (!textToInteger(s, &v)) {
            resultError(ctx, ErrConvert, convertErrorText(s, QStringLiteral("nvarchar"), QStringLiteral("bit")));
            return;
        }
        sqlite3_result_int(ctx, v != 0);
        return;
    }
    // Compared as a double, because a cast to integer would turn 0.5 into 0.
    sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0.0 ? 1 : 0);
}

// __irange(x, lo, hi, type): integer range check for tinyint/smallint/int (error 220/8115)
static void fnIrange(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const qint64 x = sqlite3_value_int64(argv[0]);
    // SQLite turns an integer sum or product that overflows 64 bits into a float, so a float
    // counts as outside whatever its size.
    const bool outside = sqlite3_value_type(argv[0]) == SQLITE_FLOAT || x < sqlite3_value_int64(argv[1]) ||
                         x > sqlite3_value_int64(argv[2]);
    // A fifth argument chooses the error number, with a message that leaves out the value; without
    // it the error is 220 and names the value, such as 300 for a tinyint.
    if (outside && argc > 4) {
        resultError(ctx, sqlite3_value_int(argv[4]),
                    QStringLiteral("将 expression 转换为数据类型 %1 时出现算术溢出错误。").arg(argText(argv[3])));
        return;
    }
    if (outside) {
        resultError(ctx, 220, QStringLiteral("数据类型 %1 的算术溢出错误，值 = %2。")
                                  .arg(argText(argv[3])).arg(x));
        return;
    }
    sqlite3_result_int64(ctx, x);
}

// __hex(x): binary to 0x text
static void fnBinText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QByteArray b(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    resultText(ctx, QString::fromUtf8(b));
}

static void fnToBlob(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // An integer becomes four bytes, the highest first: 258 gives 00 00 01 02. Only its low 32
    // bits are written.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[3 - i] = char((v >> (8 * i)) & 0xFF);
        sqlite3_result_blob(ctx, b.constData(), 4, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray u = argText(argv[0]).toUtf8();
    sqlite3_result_blob(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// __single(x): the value of a one-row subquery; error 512 for more rows
struct SingleState
{
    // Rows seen so far; SQLite hands out the aggregate's memory zeroed, so it starts at 0 without
    // a constructor.
    int rows;
    // A copy of the first row's value, owned by this state and released in singleFinal.
    sqlite3_value *value;
};

static void singleStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SingleState *>(sqlite3_aggregate_context(ctx, sizeof(SingleState)));
    if (!st)
        return;
    // An argument is valid only during the call, so the first one is duplicated; later rows are
    // just counted, which is enough to raise the error at the end.
    if (++st->rows == 1)
        st->value = sqlite3_value_dup(argv[0]);
}

static void singleFinal(sqlite3_context *ctx)
{
    // Size 0 asks for existing memory without allocating any. A subquery with no rows never ran
    // singleStep, so the pointer is null and the result is NULL.
    auto *st = static_cast<SingleState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || st->rows == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (st->rows > 1) {
        // SQLite releases the state itself but knows nothing of the copy inside it, so both the
        // error path and the normal one free it.
        sqlite3_value_free(st->value);
        resultError(ctx, 512, QStringLiteral("子查询返回的值不止一个。当子查询跟随在 =、!=、<、<=、>、>= 之后，或子查询用作表达式时，这种情况是不允许的。"));
        return;
    }
    // sqlite3_result_value takes its own copy, so the value may be freed after this call but not
    // before.
    sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
}

// Session functions
static void fnIdent(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *host = static_cast<FunctionHost *>(sqlite3_user_data(ctx));
    try {
        sqlite3_result_int64(ctx, host->nextIdentity(argText(argv[0])));
    } catch (const SqlError &e) {
        resultError(ctx, e.number(), e.message());
    }
}

static void fnObjectId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    auto *host = static_cast<FunctionHost *>(sqlite3_user_data(ctx));
    // With one argument the type filter is an empty QString. A null QVariant from the host becomes
    // SQL NULL.
    const QVariant v = host->objectId(argText(argv[0]), argc > 1 ? argText(argv[1]) : QString());
    if (v.isNull())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, v.toLongLong());
}

static void fnDbName(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The host is asked at every call, not once at registration, so the answer follows the
    // session's present state; the next two functions work the same way.
    resultText(ctx, static_cast<FunctionHost *>(sqlite3_user_data(ctx))->databaseName());
}

static void fnUserName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, static_cast<FunctionHost *>(sqlite3_user_data(ctx))->userName());
}

static void fnLoginName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, static_cast<FunctionHost *>(sqlite3_user_data(ctx))->loginName());
}

// Call it for each connection before preparing translated statements, since SQLite resolves
// function and collation names at prepare time. The host is kept as a bare pointer with no
// destructor, so it must outlive every use of the functions on db.
void registerFunctions(sqlite3 *db, FunctionHost *host)
{
    sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, sqliteCollate);
    // SQLite picks an entry by name and argument count, so a function with optional arguments
    // needs one row per count. __ntos exists with 3 and 5, which means a length always comes with
    // its unicode flag.
    static const RuntimeFunction fns[] = {
        {"__like", 2, fnLike, true},       {"__like", 3, fnLike, true},
        {"__like", 4, fnLike, true},
        {"__err", 2, fnErr, false},        {"__nz", 1, fnNz, true},
        {"__fits", 3, fnFits, true},       {"__s2i", 1, fnS2i, true},
        {"__s2i", 2, fnS2i, true},
        {"__s2f", 1, fnS2f, true},         {"__s2dt", 1, fnS2dt, true},
        {"__s2dt", 2, fnS2dt, true},
        {"__ntos", 3, fnNtos, true},       {"__ntos", 5, fnNtos, true},       {"__dt2s", 2, fnDt2s, true},
        {"__dtcheck", 1, fnDtCheck, true}, {"__fround", 3, fnFround, true},
        {"__iround", 3, fnIround, true},   {"__ceil", 1, fnCeil, true},
        {"__floor", 1, fnFloor, true},     {"__power", 2, fnPower, true},
        {"__sqrt", 1, fnSqrt, true},       {"__sign", 1, fnSign, true},
        {"__rand", 0, fnRand, false},      {"__rand", 1, fnRand, false},
        {"__newid", 0, fnNewId, false},    {"__isdate", 1, fnIsDate, true},
        {"__isnumeric", 1, fnIsNumeric, true}, {"__pad", 2, fnPad, true},
        {"__bit", 1, fnBit, true},         {"__irange", 4, fnIrange, true},
        {"__irange", 5, fnIrange, true},
        {"__bintext", 1, fnBinText, true}, {"__toblob", 1, fnToBlob, true},
    };
    registerRuntimeFunctions(db, host, fns); // host: LIKE asks it for a KILL
    registerDateFunctions(db, host);
    registerTextFunctions(db, host);
    registerDecimalFunctions(db);
    // An aggregate, so it passes step and final callbacks in place of a plain function; it needs
    // no host.
    sqlite3_create_function_v2(db, "__single", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               singleStep, singleFinal, nullptr);
    // Registered without SQLITE_DETERMINISTIC, as each call takes a new identity value: SQLite may
    // evaluate a deterministic call with constant arguments just once and reuse the result for all
    // rows.
    sqlite3_create_function_v2(db, "__ident", 1, SQLITE_UTF8, host, fnIdent, nullptr, nullptr, nullptr);
    // The count -1 accepts any number of arguments, so one registration serves user functions with
    // any parameter list.
    sqlite3_create_function_v2(db, "__udf", -1, SQLITE_UTF8, host, fnUdf, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "__object_id", 1, SQLITE_UTF8, host, fnObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "__object_id", 2, SQLITE_UTF8, host, fnObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "__db_name", 0, SQLITE_UTF8, host, fnDbName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "__user_name", 0, SQLITE_UTF8, host, fnUserName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "__suser_sname", 0, SQLITE_UTF8, host, fnLoginName, nullptr, nullptr, nullptr);
}

} // namespace sqlserver
