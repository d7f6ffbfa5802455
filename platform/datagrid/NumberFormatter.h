#pragma once
// The format strings of a grid column's NumberFormat, in the manner of the Basic Format
// function: user-defined number formats ("0", "0.00", "#,##0.00", "0%", "0.0#%",
// "0.00E+00", sections "pos;neg;zero"), user-defined date and time formats ("yyyy-mm-dd",
// "yyyy-mm-dd hh:nn:ss", "hh:mm AM/PM", ...) and the named formats ("General Number",
// "Fixed", "Standard", "Percent", "Short Date", ...).
//
// Numbers are formatted from their decimal digits, so a decimal value is rounded exactly
// (half away from zero) and a double is taken with its 15 significant digits.

#include <QDateTime>
#include <QString>

namespace datagrid {

class NumberFormatter
{
public:
    // A number given as plain decimal text ("-1234.5", "0.005"). A text that is no such
    // number is returned unchanged.
    static QString formatDecimal(const QString &number, const QString &format);
    static QString formatDouble(double value, const QString &format);
    static QString formatDateTime(const QDateTime &value, const QString &format);

    // True when the format shows a date or a time (a named date format, or date and time
    // letters without digit placeholders).
    static bool isDateFormat(const QString &format);

    // The date and time shown without a format: "yyyy-MM-dd", with " hh:mm:ss" when the
    // time is not midnight (the program's regional format).
    static QString generalDate(const QDateTime &value);
};

} // namespace datagrid
