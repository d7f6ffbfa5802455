/*
 * Checks the text NumberFormatter gives for decimal strings, doubles and date-times under a range
 * of format strings. Two constant tables drive parameterised suites: a row becomes one gtest case,
 * its name column becomes the test's name, and the test body formats the input and compares the
 * result with the expected column. Plain tests cover doubles, telling date formats from number
 * formats, and the midnight rule of generalDate. The tests share no changing state, so a new rule
 * can usually be covered by adding a row.
 */
#include "datagrid/NumberFormatter.h"

#include <gtest/gtest.h>

using datagrid::NumberFormatter;

namespace {

struct NumberCase
{
    // Becomes part of the gtest name, so it must be unique within its table and use just ASCII
    // letters, digits and underscores.
    const char *name;
    const char *number; // plain decimal text
    const char *format;
    const char *expected;
};

// The formats of the settings files and of the column formatting, and the rules behind them.
const NumberCase kNumberCases[] = {
    {"integer", "12.5", "0", "13"},
    {"integer_negative_half", "-2.5", "0", "-3"},
    {"two_places", "3.14159", "0.00", "3.14"},
    {"two_places_pad", "7", "0.00", "7.00"},
    {"exact_decimal_half", "1.005", "0.00", "1.01"},
    {"carry_into_integer", "9.995", "0.00", "10.00"},
    {"thousands", "1234567.891", "#,##0.00", "1,234,567.89"},
    {"thousands_small", "5", "#,##0.00", "5.00"},
    {"thousands_negative", "-1234.5", "#,##0.00", "-1,234.50"},
    {"thousands_zero_padded", "5", "0,000", "0,005"},
    {"percent", "0.256", "0%", "26%"},
    {"percent_optional_places", "0.1234", "0.0#%", "12.34%"},
    {"percent_optional_dropped", "0.12", "0.0#%", "12.0%"},
    {"optional_places", "2.5", "0.0##########", "2.5"},
    {"computed_two_decimals", "2", "0.0#", "2.0"},
    {"computed_zero_decimals", "2.6", "0.", "3."},
    {"computed_thousands_three", "1234.5678", "#,##0.0##", "1,234.568"},
    {"hash_only_zero", "0.5", "#.##", ".5"},
    {"hash_integer_zero", "0", "#,##0", "0"},
    {"negative_rounds_to_zero", "-0.001", "0.00", "0.00"},
    {"negative_section", "-5", "0.00;(0.00)", "(5.00)"},
    {"zero_section", "0", "0.00;-0.00;\"无\"", "无"},
    {"empty_negative_section", "-5", "0;;\"零\"", "-5"},
    {"literal_text", "42", "\"共\"0\"件\"", "共42件"},
    {"escaped_literal", "3", "0\\k\\g", "3kg"},
    {"interleaved_literals", "1234567", "000-0000", "123-4567"},
    {"scale_thousands", "1234567", "#,##0,", "1,235"},
    {"scientific", "12345", "0.00E+00", "1.23E+04"},
    {"scientific_small", "0.000123", "0.0E-0", "1.2E-4"},
    {"named_fixed", "1234.567", "Fixed", "1234.57"},
    {"named_standard", "1234.567", "Standard", "1,234.57"},
    {"named_percent", "0.5", "Percent", "50.00%"},
    {"general_number", "0012.500", "General Number", "12.5"},
    {"empty_format", "-3.10", "", "-3.1"},
    {"not_a_number", "abc", "0.00", "abc"},
    {"blanks_around", " 12 ", "0.0", "12.0"},
    {"unclosed_quote", "5", "0\"kg", "5kg"},
    {"trailing_backslash", "5", "0\\", "5"},
    {"thirty_digits", "123456789012345678901234567890", "#,##0",
     "123,456,789,012,345,678,901,234,567,890"},
    {"more_places_than_digits", "0.1", "0.000000000000000000000000000000", "0.100000000000000000000000000000"},
};

class NumberFormatCase : public ::testing::TestWithParam<NumberCase> {};

// The value goes in as text, so no binary double can blur it: the thirty_digits row must come back
// with all its digits, more than a double can hold. Both sides are compared as UTF-8 bytes, which
// also covers the Chinese literals.
TEST_P(NumberFormatCase, FormatsDecimalText)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(NumberFormatter::formatDecimal(QString::fromUtf8(c.number),
                                             QString::fromUtf8(c.format)).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Formats, NumberFormatCase, ::testing::ValuesIn(kNumberCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberFormatter, DoublesUseFifteenSignificantDigits)
{
    // 1.005 as a double is 1.00499999999999989...; with 15 digits it rounds as written.
    EXPECT_EQ(NumberFormatter::formatDouble(1.005, "0.00"), "1.01");
    // The sum is 0.30000000000000004 at seventeen digits; at fifteen it is 0.300000000000000, and
    // the empty format drops the trailing zeros.
    EXPECT_EQ(NumberFormatter::formatDouble(0.1 + 0.2, ""), "0.3");
    EXPECT_EQ(NumberFormatter::formatDouble(-1234.5, "#,##0.00"), "-1,234.50");
    // Twenty-one digits are wanted with no exponent, so places beyond the fifteen significant ones
    // must be filled with zeros.
    EXPECT_EQ(NumberFormatter::formatDouble(1e20, "0"), "100000000000000000000");
    // Percent multiplies by 100 first: 0.125 becomes 12.5, which fills the required place and
    // leaves the optional one out.
    EXPECT_EQ(NumberFormatter::formatDouble(0.125, "0.0#%"), "12.5%");
}

struct DateCase
{
    const char *name;
    const char *format;
    const char *expected;
};

// The meaning of mm depends on its neighbours: in date_and_time the first mm follows yyyy and
// gives month 03, the second follows hh and gives minute 05. The nn form is always minutes in
// these rows.
const DateCase kDateCases[] = {
    {"iso_date", "yyyy-mm-dd", "2026-03-07"},
    {"upper_case_letters", "YYYY-MM-DD", "2026-03-07"},
    {"date_and_time", "yyyy-mm-dd hh:mm:ss", "2026-03-07 14:05:09"},
    {"minutes_n", "hh:nn", "14:05"},
    {"short_parts", "yy/m/d", "26/3/7"},
    {"twelve_hour", "h:nn AM/PM", "2:05 PM"},
    {"twelve_hour_lower", "h:nn am/pm", "2:05 pm"},
    {"chinese_literals", "yyyy\"年\"m\"月\"d\"日\"", "2026年3月7日"},
    {"quarter", "yyyy\"Q\"q", "2026Q1"},
    {"named_short_date", "Short Date", "2026-03-07"},
    {"named_long_date", "Long Date", "2026年3月7日"},
    {"named_short_time", "Short Time", "14:05"},
    {"general_date", "General Date", "2026-03-07 14:05:09"},
};

class DateFormatCase : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormatCase, FormatsDateTime)
{
    const DateCase &c = GetParam();
    // Month, day, minute and second have one digit, so padded and unpadded parts differ; hour 14
    // tells the 24-hour clock from the 12-hour one.
    const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(NumberFormatter::formatDateTime(dt, QString::fromUtf8(c.format)).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Formats, DateFormatCase, ::testing::ValuesIn(kDateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberFormatter, TellsDateFormatsFromNumberFormats)
{
    EXPECT_TRUE(NumberFormatter::isDateFormat("yyyy-mm-dd"));
    EXPECT_TRUE(NumberFormatter::isDateFormat("Short Date"));
    EXPECT_TRUE(NumberFormatter::isDateFormat("hh:mm"));
    EXPECT_FALSE(NumberFormatter::isDateFormat("0.00"));
    EXPECT_FALSE(NumberFormatter::isDateFormat("#,##0.0##"));
    EXPECT_FALSE(NumberFormatter::isDateFormat("0%"));
    // The letters d and y stand inside quotes, so they are literal text and must not make this a
    // date format.
    EXPECT_FALSE(NumberFormatter::isDateFormat("\"day\"0"));
    // A named number format, although it contains d and n, which are date letters elsewhere.
    EXPECT_FALSE(NumberFormatter::isDateFormat("Standard"));
}

// An invalid date-time gives empty text. The last check goes through formatDecimal, where the
// format alone turns the number into a date; the fraction .5 is half a day, hence 12:00.
TEST(NumberFormatter, GeneralDateLeavesOutMidnight)
{
    EXPECT_EQ(NumberFormatter::generalDate(QDateTime(QDate(2026, 1, 2), QTime(0, 0))), "2026-01-02");
    EXPECT_EQ(NumberFormatter::generalDate(QDateTime()), "");
    // A date serial under a date format: 46000 is 2025-12-09.
    EXPECT_EQ(NumberFormatter::formatDecimal("46000.5", "yyyy-mm-dd hh:nn"), "2025-12-09 12:00");
}

} // namespace
