// The user functions of arithmetic: division, and exact arithmetic. Operands come in either storage form (int64 units or
// the 16-byte blob of a wide decimal); the translator passes the result's precision, checked
// here (error 8115), and its form. Products and quotients are formed in 256 bits, so that
// decimal(38,18) * decimal(38,18) loses nothing before the result's scale is applied.

#include "Functions.h"

#include "Values.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace sqlserver {

namespace {

using u128 = unsigned __int128;

// An unsigned 256-bit integer as two 128-bit halves, worth hi * 2^128 + lo. The helpers below
// multiply, subtract, shift and divide it; signs are kept outside, so mulScaled and fnDdiv work on
// magnitudes and put the sign back on the quotient.
struct U256
{
    u128 hi = 0, lo = 0;
};

bool operator<(const U256 &a, const U256 &b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

// Schoolbook product of two 128-bit numbers from 64-bit halves. Each partial product fits 128 bits
// exactly, so nothing is lost and the result needs no overflow flag.
U256 mul(u128 a, u128 b)
{
    const u128 mask = ~u128(0) >> 64;
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Sums the three parts that land in bits 64 to 127. Each is below 2^64, so mid cannot wrap,
    // and its upper half is the carry added to r.hi.
    const u128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U256 r;
    r.lo = (p00 & mask) | (mid << 64);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return r;
}

// a * b when it fits 256 bits
bool mul(const U256 &a, u128 b, U256 *out)
{
    // a is split into halves, so the product is a.lo * b plus a.hi * b moved up by 128 bits. Both
    // partial products are complete before out is written, which lets callers pass the same number
    // as a and out.
    const U256 lo = mul(a.lo, b), hi = mul(a.hi, b);
    // Any bit in hi.hi lies beyond 256 bits. A sum smaller than one of its terms means the
    // addition of the middle parts wrapped.
    if (hi.hi != 0 || (hi.lo + lo.hi) < lo.hi)
        return false;
    out->lo = lo.lo;
    out->hi = lo.hi + hi.lo;
    return true;
}

// Subtraction modulo 2^256, with the borrow from the low half taken off the high half. divRound
// counts on the wrapping when its remainder has shifted out a 257th bit.
U256 sub(const U256 &a, const U256 &b)
{
    U256 r;
    r.lo = a.lo - b.lo;
    r.hi = a.hi - b.hi - (a.lo < b.lo ? 1 : 0);
    return r;
}

// Shifts left by one and puts bit in at the bottom. The top bit of a falls out, so a caller that
// needs it must read it first, as divRound does.
U256 shl1(const U256 &a, bool bit)
{
    U256 r;
    r.hi = (a.hi << 1) | (a.lo >> 127);
    r.lo = (a.lo << 1) | u128(bit);
    return r;
}

// num / den rounded half away from zero; false when the quotient passes 128 bits
bool divRound(const U256 &num, const U256 &den, u128 *out)
{
    // Long division in binary: the bits of num enter r from the top, and wherever den fits into r
    // it is taken off and the quotient gets a 1. den must not be zero; fnDdiv rejects a zero
    // divisor before it gets here.
    U256 q, r;
    for (int i = 255; i >= 0; --i) {
        const bool bit = i >= 128 ? (num.hi >> (i - 128)) & 1 : (num.lo >> i) & 1;
        // The bit that shl1 is about to push out of r. When it is set, the true remainder is at
        // least 2^256 and so larger than den, although the stored r may look smaller.
        const bool carry = (r.hi >> 127) & 1;
        r = shl1(r, bit);
        q = shl1(q, false);
        if (carry || !(r < den)) {
            r = sub(r, den);
            q.lo |= 1;
        }
    }
    // Checked before rounding, since only the low half is returned.
    if (q.hi != 0)
        return false;
    // round: 2r >= den
    const bool carry = (r.hi >> 127) & 1;
    // The remainder is doubled instead of halving den, which would lose a bit for an odd den. 5 /
    // 2 leaves q 2 and r 1; twice is 2, not below 2, so the result is 3. 4 / 3 leaves r 1, twice 2
    // is below 3, and the result stays 1.
    const U256 twice = shl1(r, false);
    if (carry || !(twice < den)) {
        // Rounding up the largest 128-bit value would wrap to 0.
        if (q.lo == ~u128(0))
            return false;
        ++q.lo;
    }
    *out = q.lo;
    return true;
}

U256 pow10Wide(int n)
{
    // pow10i is asked for at most kMaxDigits; a larger exponent is split into two factors whose
    // product needs the 256 bits. n may therefore reach twice kMaxDigits.
    if (n <= numeric::kMaxDigits)
        return U256{0, u128(pow10i(n))};
    return mul(u128(pow10i(numeric::kMaxDigits)), u128(pow10i(n - numeric::kMaxDigits)));
}

// Negating the smallest __int128 directly would overflow, so v + 1 is negated and the 1 is added
// back after the change to unsigned.
u128 magnitude(__int128 v) { return v < 0 ? u128(-(v + 1)) + 1 : u128(v); }

const QString kOverflow = QStringLiteral("将 expression 转换为数据类型 numeric 时出现算术溢出错误。");

// sqlite3_result_error carries a text and not this server's error number, so the number goes in
// front of the message, as in #8115#. SQLite copies the text, and the local byte array may go
// away.
void resultError(sqlite3_context *ctx, int number, const QString &msg)
{
    const QByteArray u = (QStringLiteral("#%1#").arg(number) + msg).toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

void overflow(sqlite3_context *ctx) { resultError(ctx, ErrOverflow, kOverflow); }

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// The result: checked against its precision, written in its form.
void resultUnits(sqlite3_context *ctx, __int128 v, int precision, bool wide)
{
    // A precision of 0 switches this check off. With precision 5 the largest accepted magnitude is
    // 99999; 100000 equals 10^5 and overflows, whatever the scale is.
    if (precision > 0 && precision <= numeric::kMaxDigits && magnitude(v) >= u128(pow10i(precision))) {
        overflow(ctx);
        return;
    }
    if (wide) {
        const QByteArray b = wideBlob(v);
        // SQLITE_TRANSIENT makes SQLite copy the 16 bytes before b is destroyed.
        sqlite3_result_blob(ctx, b.constData(), 16, SQLITE_TRANSIENT);
        return;
    }
    // The narrow form has 64 bits only, so a value may pass its precision check, or skip it, and
    // still overflow here.
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min()) {
        overflow(ctx);
        return;
    }
    sqlite3_result_int64(ctx, qint64(v));
}

// the precision and form arguments at argv[i], argv[i + 1]
void resultUnits(sqlite3_context *ctx, __int128 v, sqlite3_value **argv, int i)
{
    resultUnits(ctx, v, sqlite3_value_int(argv[i]), sqlite3_value_int(argv[i + 1]) != 0);
}

// Returns from the function that uses it, and expects ctx and argv under those names. It must come
// before UNITS: valueUnits fails on a NULL, which would turn a NULL result into an overflow error.
#define NULL_ARGS_GIVE_NULL(n)                                                                \
    for (int i_ = 0; i_ < (n); ++i_)                                                          \
        if (isNull(argv[i_])) {                                                               \
            sqlite3_result_null(ctx);                                                         \
            return;                                                                           \
        }

// Declares var in the scope of the caller and returns from the caller with error 8115 when the
// argument cannot be read as units.
#define UNITS(var, k)                                                                         \
    __int128 var;                                                                             \
    if (!valueUnits(argv[k], &var)) {                                                         \
        overflow(ctx);                                                                        \
        return;                                                                               \
    }

// a * b / 10^drop, rounded (drop < 0 multiplies)
bool mulScaled(__int128 a, __int128 b, int drop, __int128 *out)
{
    // Magnitudes are multiplied and rounded, and the sign is set last, so that halves go away from
    // zero on both sides. With a = -125, b = 3 and drop = 1, 375 / 10 is 37.5, which becomes 38
    // and then -38.
    U256 num = mul(magnitude(a), magnitude(b));
    if (drop < 0 && !mul(num, u128(pow10i(-drop)), &num))
        return false;
    // The limit of 10^kMaxDigits keeps q in the positive range of __int128 before the cast. The
    // narrower precision of the result is left to resultUnits.
    u128 q;
    if (!divRound(num, pow10Wide(qMax(drop, 0)), &q) || q > u128(pow10i(numeric::kMaxDigits)))
        return false;
    *out = ((a < 0) != (b < 0)) ? -__int128(q) : __int128(q);
    return true;
}

// __dmul(a, b, drop, p, wide): a * b with `drop` scale digits removed (rounded)
void fnDmul(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(2)
    UNITS(a, 0)
    UNITS(b, 1)
    __int128 r;
    // 1.25 * 0.3 arrives as units 125 and 3. For a result of scale 2 one of the three decimal
    // digits is dropped, and 375 becomes 38, which is 0.38.
    if (!mulScaled(a, b, sqlite3_value_int(argv[2]), &r)) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, r, argv, 3);
}

// __ddiv(a, b, shift, p, wide): a * 10^shift / b, rounded half away from zero
void fnDdiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Tested before the divisor, so NULL / 0 is NULL and not error 8134.
    NULL_ARGS_GIVE_NULL(2)
    UNITS(a, 0)
    UNITS(b, 1)
    if (b == 0) {
        resultError(ctx, ErrDivideByZero, QStringLiteral("遇到以零作除数错误。"));
        return;
    }
    const int shift = sqlite3_value_int(argv[2]);
    // The scaling happens before the division so that the wanted digits are in the integer
    // quotient: 2 / 3 with shift 6 is 2000000 / 3, rounded to 666667. A negative shift enlarges
    // the divisor instead.
    U256 num{0, magnitude(a)}, den{0, magnitude(b)};
    if (shift > 0) {
        // A shift above kMaxDigits is applied as two powers of ten, because pow10i covers only one
        // at a time.
        if (!mul(num, u128(pow10i(qMin(shift, numeric::kMaxDigits))), &num) ||
            (shift > numeric::kMaxDigits && !mul(num, u128(pow10i(shift - numeric::kMaxDigits)), &num))) {
            overflow(ctx);
            return;
        }
    } else if (shift < 0 && !mul(den, u128(pow10i(qMin(-shift, numeric::kMaxDigits))), &den)) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    u128 q;
    if (!divRound(num, den, &q) || q > u128(pow10i(numeric::kMaxDigits))) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, ((a < 0) != (b < 0)) ? -__int128(q) : __int128(q), argv, 3);
}

// __drs(a, from, to, p, wide): rescale rounding half away from zero, in the target's form
void fnDrs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(a, 0)
    __int128 r;
    if (!rescale(a, sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]), &r)) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, r, argv, 3);
}

// __dtr(a, from, to): rescale truncating (to < from), as an integer
void fnDtr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(v, 0)
    const int from = sqlite3_value_int(argv[1]), to = sqlite3_value_int(argv[2]);
    // Integer division in C++ cuts toward zero: -1999 units from scale 3 to scale 0 give -1, not
    // -2.
    __int128 r = v / pow10i(from - to);
    if (to > from && !rescale(v, from, to, &r)) {
        overflow(ctx);
        return;
    }
    // Precision 0 leaves the 64-bit range as the only limit of this integer result.
    resultUnits(ctx, r, 0, false);
}

// __dadd(a, b, p, wide), __dsub(...): both at the result's scale
void fnDadd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(2)
    UNITS(a, 0)
    UNITS(b, 1)
    resultUnits(ctx, a + b, argv, 2);
}

void fnDsub(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(2)
    UNITS(a, 0)
    UNITS(b, 1)
    resultUnits(ctx, a - b, argv, 2);
}

// __dmod(a, b, p, wide): both at the result's scale
void fnDmod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(2)
    UNITS(a, 0)
    UNITS(b, 1)
    if (b == 0) {
        resultError(ctx, ErrDivideByZero, QStringLiteral("遇到以零作除数错误。"));
        return;
    }
    // The remainder takes the sign of the dividend: -7 % 3 is -1.
    resultUnits(ctx, a % b, argv, 2);
}

// __dneg(a, wide), __dabs(a, wide)
void fnDneg(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // There is no precision argument, so 0 is passed and only the form limits the result. The
    // smallest int64 negated no longer fits the narrow form and gives error 8115.
    NULL_ARGS_GIVE_NULL(1)
    UNITS(a, 0)
    resultUnits(ctx, -a, 0, sqlite3_value_int(argv[1]) != 0);
}

void fnDabs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(a, 0)
    resultUnits(ctx, a < 0 ? -a : a, 0, sqlite3_value_int(argv[1]) != 0);
}

// __dsign(a): -1, 0 or 1
void fnDsign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(a, 0)
    sqlite3_result_int(ctx, a > 0 ? 1 : a < 0 ? -1 : 0);
}

// __d2f(a, scale): to a double
void fnD2f(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(a, 0)
    sqlite3_result_double(ctx, Decimal{a, sqlite3_value_int(argv[1])}.toDouble());
}

// __f2d(x, scale, p, wide): float to units, rounded
void fnF2d(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    __int128 r;
    // False for NaN, for infinity and for magnitudes of 1e38 and above; these become error 8115
    // like a result that exceeds its precision.
    if (!doubleToUnits(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1]), &r)) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, r, argv, 2);
}

// __s2d(x, scale, p, wide): text to units, error 8114 (8115 when it does not fit)
void fnS2d(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    Decimal d;
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // The text is fetched before its byte count, since sqlite3_value_text may convert the value to
    // UTF-8 and change the length.
    const QString s = p ? QString::fromUtf8(p, sqlite3_value_bytes(argv[0])) : QString();
    // Text that is no number at all stops here with its own error; a number too large for the
    // target gets 8115 from rescale or resultUnits below.
    if (!Decimal::parse(s, &d)) {
        resultError(ctx, ErrConvertNumeric, QStringLiteral("从数据类型 varchar 转换为 numeric 时出错。"));
        return;
    }
    __int128 r;
    if (!rescale(d.units, d.scale, sqlite3_value_int(argv[1]), &r)) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, r, argv, 2);
}

// __s2m(x): text to money units, a currency sign and grouping commas allowed
void fnS2m(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    __int128 r;
    if (!textToMoney(p ? QString::fromUtf8(p, sqlite3_value_bytes(argv[0])) : QString(), &r)) {
        resultError(ctx, 235, QStringLiteral("无法将 char 值转换为 money。该 char 值的语法有误。"));
        return;
    }
    resultUnits(ctx, r, 0, false);
}

// __dround(units, scale, n, trunc, wide): decimal rounding, keeping the scale
void fnDround(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL in the fourth argument does not make the result NULL; it counts as rounding, not
    // truncating.
    NULL_ARGS_GIVE_NULL(3)
    UNITS(x, 0)
    const int scale = sqlite3_value_int(argv[1]);
    const int n = sqlite3_value_int(argv[2]);
    const bool trunc = !isNull(argv[3]) && sqlite3_value_int(argv[3]) != 0;
    const bool wide = sqlite3_value_int(argv[4]) != 0;
    // The value has no digits beyond position n, so there is nothing to round.
    if (n >= scale) {
        resultUnits(ctx, x, 0, wide);
        return;
    }
    // The number of low digits that become zero; it exceeds the scale when n is negative. 123.45
    // is 12345 at scale 2: with n = -1, drop is 3, q is 12 and r is 345, giving 12000, which is
    // 120.00.
    const int drop = scale - n;
    if (drop > numeric::kMaxDigits) {
        resultUnits(ctx, 0, 0, wide);
        return;
    }
    const __int128 p = pow10i(drop);
    __int128 q = x / p;
    const __int128 r = x % p;
    // Half away from zero, judged on the size of the remainder. 12345 with n = 1 has r = 5, and 10
    // >= 10 moves q from 1234 to 1235, giving 12350.
    if (!trunc && (r < 0 ? -r : r) * 2 >= p)
        q += x < 0 ? -1 : 1;
    // Tested on digit counts before q * p is formed, because the product itself might not fit
    // __int128.
    if (digitCount(q) + drop > numeric::kMaxDigits) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, q * p, 0, wide);
}

// __dceil(units, scale, up, wide): to whole units at scale 0
void fnDceil(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    NULL_ARGS_GIVE_NULL(1)
    UNITS(x, 0)
    const int scale = sqlite3_value_int(argv[1]);
    const bool up = sqlite3_value_int(argv[2]) != 0;
    // The division cuts toward zero, which is already the ceiling of a negative value and the
    // floor of a positive one. Only the other two cases move by one: 1.5 upward is 2, -1.5
    // downward is -2, while -1.5 upward stays -1.
    const __int128 p = pow10i(scale);
    __int128 q = x / p;
    const __int128 r = x % p;
    if (r != 0) {
        if (up && x > 0)
            ++q;
        if (!up && x < 0)
            --q;
    }
    resultUnits(ctx, q, 0, sqlite3_value_int(argv[3]) != 0);
}

// __div(a, b), __mod(a, b): integer or float division; NULL over anything is NULL, a zero
// divisor error 8134
void divide(sqlite3_context *ctx, sqlite3_value **argv, bool mod)
{
    NULL_ARGS_GIVE_NULL(2)
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        // Integer division needs both operands to be SQLite integers; any other pairing is
        // computed in doubles below.
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        if (b == 0) {
            resultError(ctx, ErrDivideByZero, QStringLiteral("遇到以零作除数错误。"));
            return;
        }
        // The smallest int64 divided by -1 does not fit 64 bits, and in C++ both / and % are
        // undefined for it. The divisor -1 therefore never reaches the operators.
        if (b == -1) {
            if (!mod && a == std::numeric_limits<qint64>::min()) {
                resultError(ctx, ErrOverflow, QStringLiteral("将 expression 转换为数据类型 bigint 时出现算术溢出错误。"));
                return;
            }
            sqlite3_result_int64(ctx, mod ? 0 : -a);
            return;
        }
        sqlite3_result_int64(ctx, mod ? a % b : a / b);
        return;
    }
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    if (b == 0.0) {
        resultError(ctx, ErrDivideByZero, QStringLiteral("遇到以零作除数错误。"));
        return;
    }
    sqlite3_result_double(ctx, mod ? std::fmod(a, b) : a / b);
}

void fnDiv(sqlite3_context *ctx, int, sqlite3_value **argv) { divide(ctx, argv, false); }
void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv) { divide(ctx, argv, true); }

// __dsum(x): the exact sum, as decimal(38, s) (wide); NULL over no rows
struct SumState
{
    // The state has no initialisers because sqlite3_aggregate_context hands out zeroed memory at
    // the first call of a group.
    __int128 sum;
    // Separates a sum of 0 from a group with no usable rows, which gives NULL.
    bool any;
    // Never cleared once set: later negative rows do not bring an overflowed sum back.
    bool overflow;
};

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<SumState *>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s || isNull(argv[0]))
        return;
    __int128 v;
    if (!valueUnits(argv[0], &v)) {
        s->overflow = true;
        return;
    }
    s->any = true;
    s->sum += v;
    if (magnitude(s->sum) >= u128(pow10i(numeric::kMaxDigits)))
        s->overflow = true;
}

void sumFinal(sqlite3_context *ctx)
{
    // Size 0 asks for the existing state without creating one, so s is null when no step ran for
    // the group.
    auto *s = static_cast<SumState *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->any) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->overflow) {
        overflow(ctx);
        return;
    }
    resultUnits(ctx, s->sum, numeric::kMaxDigits, true);
}

} // namespace

bool doubleToUnits(double x, int scale, __int128 *out)
{
    // At 1e38 the whole part has more digits than a decimal can hold, even at scale 0.
    if (!std::isfinite(x) || std::fabs(x) >= 1e38)
        return false;
    if (std::fabs(x) < 1e-38) {
        *out = 0;
        return true;
    }
    // the shortest text that reads back as x: 0.1 is 0.1, not 0.1000000000000000055
    char buf[400];
    // Fixed notation, so the parser gets plain digits and no exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    Decimal d;
    // When the shortest text does not parse, the digits of the whole part are taken from the
    // allowance: with 38 digits in all, 123.x is written with 35 places.
    if (res.ec != std::errc() || !Decimal::parse(QString::fromLatin1(buf, int(res.ptr - buf)), &d)) {
        // more than 38 places: the value at 38 places
        res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, numeric::kMaxDigits - digitCount(__int128(std::fabs(x))));
        if (res.ec != std::errc() || !Decimal::parse(QString::fromLatin1(buf, int(res.ptr - buf)), &d))
            return false;
    }
    return rescale(d.units, d.scale, scale, out);
}

bool valueUnits(sqlite3_value *v, __int128 *out)
{
    // Units carry no scale, so the caller must know the scale of the operand. Integers and blobs
    // are the two storage forms of a decimal; the remaining cases accept other SQLite values.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = sqlite3_value_int64(v);
        return true;
    case SQLITE_BLOB:
        return unitsFromWide(sqlite3_value_blob(v), sqlite3_value_bytes(v), out);
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) >= 1.7e38)
            return false;
        *out = __int128(std::llround(d));
        return true;
    }
    default: {
        // Text is read as a decimal and brought to scale 0, so it counts as whole units. A NULL
        // value also ends here and fails on the null pointer.
        Decimal d;
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (!p || !Decimal::parse(QString::fromUtf8(p), &d))
            return false;
        return rescale(d.units, d.scale, 0, out);
    }
    }
}

void registerDecimalFunctions(sqlite3 *db)
{
    struct F
    {
        const char *name;
        // SQLite refuses a call with another number of arguments, which is why the functions index
        // argv without looking at their count.
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const F fns[] = {
        {"__dmul", 5, fnDmul},   {"__ddiv", 5, fnDdiv},   {"__drs", 5, fnDrs},
        {"__dtr", 3, fnDtr},     {"__dadd", 4, fnDadd},   {"__dsub", 4, fnDsub},
        {"__dmod", 4, fnDmod},   {"__dneg", 2, fnDneg},   {"__dabs", 2, fnDabs},
        {"__dsign", 1, fnDsign}, {"__d2f", 2, fnD2f},     {"__f2d", 4, fnF2d},
        {"__s2d", 4, fnS2d},     {"__dround", 5, fnDround}, {"__dceil", 4, fnDceil},
        {"__div", 2, fnDiv},     {"__mod", 2, fnMod},     {"__s2m", 1, fnS2m},
    };
    // DETERMINISTIC lets SQLite compute calls with constant arguments once; INNOCUOUS allows the
    // functions inside views, triggers and other schema expressions.
    for (const F &f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, f.fn, nullptr, nullptr, nullptr);
    // An aggregate has no plain function pointer; it passes its step and final functions instead.
    sqlite3_create_function_v2(db, "__dsum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               sumStep, sumFinal, nullptr);
}

} // namespace sqlserver
