// VariantToText by the value's ADO type.

#include "DbHelpers.h"

#include "ado/Variant.h"

#include <QDateTime>

#include <gtest/gtest.h>

using ado::Decimal;
using ado::Variant;

// Runs a table of ADO values through VariantToText and compares the texts, naming the failing row.
// The type tag decides, not the stored value: 1.5 tagged as currency gives an empty text, while
// decimals tagged numeric come out with two places. The overload here lets gtest print a QString
// as quoted text in a failure message.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Parses the number from text to keep it exact. As a double, 2.675 lies slightly below its written
// value and would round to 2.67 instead of the expected 2.68.
Decimal dec(const char *text)
{
    Decimal d;
    Decimal::parse(QString::fromLatin1(text), &d);
    return d;
}

} // namespace

TEST(VariantToTextTest, GoesByTheAdoType)
{
    // One second before midnight: rounding to the nearest day would give 2014-08-06.
    const QDateTime afternoon(QDate(2014, 8, 5), QTime(23, 59, 59));
    // Halves round away from zero, so -0.125 becomes -0.13. Text loses blanks, tabs and line ends
    // on the right only.
    const struct
    {
        const char *name;
        Variant value;
        QString text;
    } cases[] = {
        {"int", Variant(42), QStringLiteral("42")},
        {"negative int", Variant(-7), QStringLiteral("-7")},
        {"int zero", Variant(0), QStringLiteral("0")},
        {"decimal two places", Variant(dec("3.5"), ado::adNumeric), QStringLiteral("3.50")},
        {"decimal rounded", Variant(dec("2.675"), ado::adDecimal), QStringLiteral("2.68")},
        {"decimal negative", Variant(dec("-0.125"), ado::adNumeric), QStringLiteral("-0.13")},
        {"decimal large, no separators", Variant(dec("1234567.891")), QStringLiteral("1234567.89")},
        {"datetime keeps the date", Variant(afternoon), QStringLiteral("2014-08-05")},
        {"date", Variant(QDateTime(QDate(2024, 3, 1), QTime()), ado::adDate), QStringLiteral("2024-03-01")},
        {"early year four digits", Variant(QDateTime(QDate(1753, 1, 1), QTime())), QStringLiteral("1753-01-01")},
        {"text right-trimmed", Variant(QStringLiteral("  公司 名 \t\r\n")), QStringLiteral("  公司 名")},
        {"fixed char", Variant(QStringLiteral("ab  "), ado::adWChar), QStringLiteral("ab")},
        {"varchar", Variant(QStringLiteral("x"), ado::adVarChar), QStringLiteral("x")},
        {"smallint", Variant(5, ado::adSmallInt), QString()},
        {"tinyint", Variant(5, ado::adUnsignedTinyInt), QString()},
        {"bigint", Variant(qint64(5)), QString()},
        {"float", Variant(1.5), QString()},
        {"real", Variant(1.5, ado::adSingle), QString()},
        {"money", Variant(dec("1.5"), ado::adCurrency), QString()},
        {"bit", Variant(true), QString()},
        {"binary", Variant(QByteArray("\x01\x02", 2)), QString()},
        {"null", Variant::null(), QString()},
        {"empty", Variant(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VariantToText(c.value), c.text) << c.name;
}
