/*
 * Does decimal arithmetic on 128-bit integers with a separate scale, so fractions such as 0.1 stay
 * exact. The powers of ten from pow10i serve as factors, divisors and digit limits for the rest.
 * Doubles enter and leave through text, by way of parse and toString, and not by binary
 * multiplication.
 */
#include "numeric/Decimal.h"

#include <cmath>

namespace numeric {

__int128 pow10i(int n)
{
    // Built once, at the first call. 10^38 still fits a signed 128-bit integer, whose maximum is
    // about 1.7 * 10^38.
    static const auto table = [] {
        struct T { __int128 p[kMaxDigits + 1]; } t{};
        t.p[0] = 1;
        for (int i = 1; i <= kMaxDigits; ++i)
            t.p[i] = t.p[i - 1] * 10;
        return t;
    }();
    if (n <= 0)
        return 1;
    if (n <= kMaxDigits)
        return table.p[n];
    __int128 r = table.p[kMaxDigits];
    for (int i = kMaxDigits; i < n; ++i)
        r *= 10;
    return r;
}

QString int128ToString(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool neg = v < 0;
    // The lowest value has no positive counterpart, so one is added before negating and again
    // after the cast: -5 becomes 4, then 5.
    unsigned __int128 u = neg ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
    char buf[64];
    int i = 63;
    buf[i] = 0;
    while (u > 0) {
        buf[--i] = char('0' + int(u % 10));
        u /= 10;
    }
    if (neg)
        buf[--i] = '-';
    return QString::fromLatin1(buf + i);
}

int digitCount(__int128 v)
{
    if (v < 0)
        v = -v;
    int n = 0;
    // Counts the powers of ten not above v: 1000 reaches 10^0 to 10^3, giving 4. Values from 10^38
    // upward give 39, which callers read as too long.
    while (n <= kMaxDigits && v >= pow10i(n))
        ++n;
    return n;
}

bool rescale(__int128 units, int from, int to, __int128 *out)
{
    if (to == from) {
        *out = units;
        return true;
    }
    if (to > from) {
        const int d = to - from;
        if (d > kMaxDigits)
            return units == 0 ? (*out = 0, true) : false;
        const __int128 p = pow10i(d);
        const __int128 limit = pow10i(kMaxDigits);
        // Tested before multiplying, so that the product cannot overflow. With d = 37 the bound is
        // 10: 9 passes, while 10 would need 39 digits.
        if (units >= limit / p || units <= -limit / p) {
            if (units != 0)
                return false;
        }
        *out = units * p;
        return true;
    }
    const int d = from - to;
    // At most 38 digits divided by 10^39 or more stay below a tenth, which rounds to zero.
    if (d > kMaxDigits) {
        *out = 0;
        return true;
    }
    const __int128 p = pow10i(d);
    __int128 q = units / p;
    __int128 r = units % p;
    if (r < 0)
        r = -r;
    // Division truncates toward zero, so a remainder of half or more moves the quotient one step
    // away from it. From scale 3 to 2, 12345 gives 1234 remainder 5, hence 1235; -12345 gives
    // -1235.
    if (r * 2 >= p)
        q += units < 0 ? -1 : 1;
    *out = q;
    return true;
}

QString Decimal::toString() const
{
    const bool negative = units < 0;
    QString digits = int128ToString(negative ? -units : units);
    if (scale > 0) {
        // Pads until one digit stands before the point: 5 at scale 3 becomes "0005", then "0.005".
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return negative ? u'-' + digits : digits;
}

double Decimal::toDouble() const
{
    // Through the text, so that 0.1 gives the double nearest to 0.1.
    return toString().toDouble();
}

Decimal Decimal::rescaled(int newScale) const
{
    Decimal r;
    r.scale = newScale;
    if (newScale >= scale)
        r.units = units * pow10i(newScale - scale);
    else
        rescale(units, scale, newScale, &r.units);
    return r;
}

bool Decimal::parse(const QString &text, Decimal *out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        ++i;
    }
    __int128 units = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    bool any = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        any = true;
        // Leading zeros are not counted, so "000.5" has one digit.
        if (units != 0 || c != u'0')
            ++digits;
        if (digits > kMaxDigits)
            return false;
        if (point) {
            // zeros past 38 places carry nothing; other digits there do not fit
            if (scale == kMaxDigits) {
                if (c != u'0')
                    return false;
                continue;
            }
            ++scale;
        }
        units = units * 10 + (c.unicode() - '0');
        if (digitCount(units) > kMaxDigits)
            return false;
    }
    if (!any)
        return false;
    // Written on success alone; a rejected text leaves *out untouched.
    out->units = negative ? -units : units;
    out->scale = scale;
    return true;
}

Decimal Decimal::fromDouble(double d, int scale)
{
    Decimal r;
    // NaN, infinities and numbers of more than 38 digits come back as zero at the requested scale.
    if (!std::isfinite(d) || !parse(QString::number(d, 'f', scale), &r))
        return Decimal{0, scale};
    return r;
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    if (a.scale == b.scale)
        return a.units < b.units ? -1 : (a.units > b.units ? 1 : 0);
    // the finer scale may not fit 128 bits at the other's: compare whole parts first
    const __int128 wa = a.units / pow10i(a.scale), wb = b.units / pow10i(b.scale);
    if (wa != wb)
        return wa < wb ? -1 : 1;
    // The whole parts are equal, so the fractions decide at the finer scale: 1.5 and 1.50 both
    // give 50. Remainders keep their sign, so -1.5 (-50) sorts below -1.25 (-25).
    const int s = std::max(a.scale, b.scale);
    const __int128 fa = (a.units % pow10i(a.scale)) * pow10i(s - a.scale);
    const __int128 fb = (b.units % pow10i(b.scale)) * pow10i(s - b.scale);
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

} // namespace numeric
