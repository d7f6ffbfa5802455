#pragma once
// An exact decimal: units / 10^scale with 128-bit units, which covers decimal(38, s) and
// currency. The embedded server computes with it and the ADO layer hands it to the program,
// so a decimal(38,18) price keeps every digit from the table to the grid.

#include <QString>

namespace numeric {

constexpr int kMaxDigits = 38;

__int128 pow10i(int n); // 10^n for 0 <= n <= 38
QString int128ToString(__int128 v);
int digitCount(__int128 v); // digits of |v| (0 has none)

// Rescales units from one scale to another, rounding half away from zero when shortening.
// False when the result passes 38 digits.
bool rescale(__int128 units, int from, int to, __int128 *out);

struct Decimal
{
    __int128 units = 0;
    int scale = 0;

    QString toString() const; // always `scale` digits after the point: "3.50", "-0.50"
    double toDouble() const;  // the double nearest to the value
    Decimal rescaled(int newScale) const; // rounds half away from zero when shortening
    // "12.345", "-1", " 7 ", ".5": at most 38 digits; an exponent ("1e3") is no decimal.
    static bool parse(const QString &text, Decimal *out);
    static Decimal fromDouble(double d, int scale);
    static int compare(const Decimal &a, const Decimal &b);
    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
};

} // namespace numeric
