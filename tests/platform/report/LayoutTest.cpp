/*
 * Lays out small reports in memory and checks the pages, either as a text dump against a golden
 * file or by page counts, texts and positions. The tests take the shared grouped report or build
 * their own, change its sections or data, and lay it out only once the changes are in place. The
 * parameterised cases further down call the number formatter directly, without any layout.
 */
#include "Golden.h"
#include "ReportFixtures.h"
#include "report/Layout.h"

#include <gtest/gtest.h>

using namespace report;

using reporttest::groupedReport;

namespace {

// A fixed moment instead of the clock, so that dumps stay equal from run to run.
const LayoutOptions kOptions{QDateTime(QDate(2024, 6, 30), QTime(9, 0))};

} // namespace

TEST(Layout, GroupsWithSubtotalsAndGrandTotal)
{
    const auto r = groupedReport();
    expectGolden("grouped", dumpPages(layoutReport(*r, kOptions)));
}

TEST(Layout, PageBreakPerPageGroupGivesPageNofM)
{
    const auto r = groupedReport();
    r->section("GroupHeaderSection1").newPageBefore = true;
    const QList<Page> pages = layoutReport(*r, kOptions);
    ASSERT_EQ(pages.size(), 3); // departments A, B and C
    expectGolden("pagegroups", dumpPages(pages));
}

TEST(Layout, LongReportRunsOverPagesWithRepeatedHeaders)
{
    auto r = groupedReport();
    RowSource rows = reporttest::salesRows();
    rows.rows.clear();
    // All rows share department A and so one group. The two-digit number keeps the report's sort
    // by name in number order: unpadded, 物料10 would come before 物料2.
    for (int i = 0; i < 26; ++i)
        rows.addRow({"A", QStringLiteral("物料%1").arg(i, 2, 10, QLatin1Char('0')), i * 1000.5,
                     -i, QVariant(), QVariant(), i});
    r->setDataSource(rows);
    r->section("GroupHeaderSection2").repeatOnEachPage = true;
    // Of 8000 twips of paper, 600 go to the margins, 500 to the page header and 250 to the page
    // footer. The 6650 left hold at most 11 rows of 600, so 26 rows need at least three pages.
    r->section("D").height = 600;
    r->section("ReportFooterSection1").suppress = true;
    const QList<Page> pages = layoutReport(*r, kOptions);
    ASSERT_EQ(pages.size(), 3);
    expectGolden("longreport", dumpPages(pages));
}

// The page count is known only at the end: every page shows the final count, also when the
// count takes more lines than the text laid out before it was known.
TEST(Layout, EveryPageShowsTheFinalPageCount)
{
    RowSource rows = reporttest::salesRows();
    rows.rows.clear();
    for (int i = 0; i < 12; ++i)
        rows.addRow({QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), "x", 1, 1, QVariant(), QVariant(), i});
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "a count that wraps" : "a count on one line");
        auto r = groupedReport();
        r->setDataSource(rows);
        r->section("GroupHeaderSection1").newPageBefore = true;
        ReportObject &count = r->section("PageFooterSection1").addFieldObject("TotalPageCount", 4000, 0);
        count.width = narrow ? 130 : 1000; // "12" does not fit beside itself, "0" does
        count.canGrow = true;
        const QList<Page> pages = layoutReport(*r, kOptions);
        ASSERT_EQ(pages.size(), 12);
        for (int p = 0; p < pages.size(); ++p) {
            QStringList shown;
            for (const Primitive &item : pages[p].items)
                if (item.object == count.name())
                    shown << item.text;
            // Each laid-out line is an item of its own, so a wrapped 12 arrives as the two texts 1
            // and 2.
            EXPECT_EQ(shown, narrow ? QStringList({"1", "2"}) : QStringList({"12"})) << p;
            EXPECT_TRUE(dumpPages({pages[p]}).contains(QStringLiteral("第 %1 页，共 12 页").arg(p + 1))) << p;
        }
    }
}

TEST(Layout, NoRecordsPrintsHeadersAndFooters)
{
    auto r = groupedReport();
    RowSource empty = reporttest::salesRows();
    // Only the rows go; the columns stay, so the field references still have a column to name.
    empty.rows.clear();
    r->setDataSource(empty);
    const QList<Page> pages = layoutReport(*r, kOptions);
    ASSERT_EQ(pages.size(), 1);
    const QString dump = dumpPages(pages);
    EXPECT_TRUE(dump.contains("第 1 页，共 1 页"));
    EXPECT_TRUE(dump.contains("\"0.00\"")); // the grand total of nothing
    // The caption comes from the group 1 header, so its absence shows that no group was started.
    EXPECT_FALSE(dump.contains("部门"));
}

// The places shown and the place rounded to are set apart: 2.5 rounded to units but shown with two
// decimals gives 3.00. The name becomes part of the test name, so it must be unique and free of
// blanks and punctuation.
struct FormatCase
{
    const char *name;
    double value;
    int decimals;
    int rounding;
    bool thousands;
    const char *symbol;
    NegativeFormat negative;
    const char *expected;
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(NumberFormatTest, Shows)
{
    const FormatCase &c = GetParam();
    ReportObject o(ObjectKind::Field, "f");
    o.number.roundingSetting = c.rounding;
    o.number.thousands = c.thousands;
    o.number.negative = c.negative;
    // An empty symbol leaves the symbol settings at their defaults. With the values set here the
    // sign follows the digits directly, as in 12.50%.
    if (*c.symbol) {
        o.number.symbol = c.symbol;
        o.number.symbolFormat = 2;
        o.number.symbolPosition = 3;
    }
    EXPECT_EQ(formatValue(Value::fromNumber(c.value), o, c.decimals), QString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatTest,
    ::testing::Values(
        FormatCase{"thousands", 1234567.891, 2, 9, true, "", NegativeFormat::LeadingMinus,
                   "1,234,567.89"},
        FormatCase{"noThousands", 1234567.891, 2, 9, false, "", NegativeFormat::LeadingMinus,
                   "1234567.89"},
        FormatCase{"roundedToUnits", 2.5, 2, 11, true, "", NegativeFormat::LeadingMinus, "3.00"},
        FormatCase{"roundedToTenths", 1.25, 3, 10, true, "", NegativeFormat::LeadingMinus,
                   "1.300"},
        FormatCase{"noDecimals", 999.5, 0, 11, true, "", NegativeFormat::LeadingMinus, "1,000"},
        FormatCase{"percent", 12.5, 2, 4, true, "%", NegativeFormat::LeadingMinus, "12.50%"},
        FormatCase{"negative", -1234.5, 1, 9, true, "", NegativeFormat::LeadingMinus, "-1,234.5"},
        FormatCase{"negativeBrackets", -3, 0, 11, true, "", NegativeFormat::Brackets, "(3)"},
        FormatCase{"negativeZero", -0.001, 2, 9, true, "", NegativeFormat::LeadingMinus, "0.00"},
        FormatCase{"halfCent", 1.005, 2, 9, true, "", NegativeFormat::LeadingMinus, "1.01"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Layout, DatesShowAsYearMonthDay)
{
    ReportObject o(ObjectKind::Field, "f");
    EXPECT_EQ(formatValue(Value::fromDate(QDate(2024, 1, 2)), o, 2), QString("2024-01-02"));
    EXPECT_EQ(formatValue(Value::fromText("O'Brien"), o, 2), QString("O'Brien"));
}

TEST(Layout, SuppressConditionAndRepeatedValues)
{
    auto r = groupedReport();
    Section &d = r->section("D");
    // The object stands at 5000 and the left margin adds 200, so its items appear at 5200 in the
    // dump.
    ReportObject &dept = d.addFieldObject("{Command.dept}", 5000, 10);
    dept.width = 500;
    dept.suppressIfDuplicated = true;
    // Field objects are numbered in the order they are added, and the price is the seventh in
    // groupedReport. Another field added before it there would aim this condition at the wrong
    // object.
    d.object("Field7").setConditionFormula("Suppress", "{Command.price} > 100"); // the price
    const QString dump = dumpPages(layoutReport(*r, kOptions));
    // Department letters print once per run of equal values: A, B, C.
    EXPECT_EQ(dump.count("5200,"), 3) << dump.toStdString();
    EXPECT_FALSE(dump.contains("1,234.50")); // the only price above 100 is suppressed
    EXPECT_TRUE(dump.contains("\"10.00\""));
}

TEST(Layout, FailingFormulaOfAnObjectIsAnError)
{
    auto r = groupedReport();
    // Adding the field succeeds; the unknown column is an error only once the report is laid out.
    r->section("D").addFieldObject("{Command.nope}", 0, 0);
    EXPECT_THROW(layoutReport(*r, kOptions), Error);
}

TEST(Layout, LeadingBlanksAndLineBreaksOfATextAreKept)
{
    Report r;
    r.page = PageSettings{};
    Section &ph = r.addSection("PH", SectionKind::PageHeader);
    ReportObject &t = ph.addTextObject("  复核\r\n\r\n制表", 0, 0);
    t.height = 1000;
    const QList<Page> pages = layoutReport(r, kOptions);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].items.size(), 3);
    EXPECT_EQ(pages[0].items[0].text, QStringLiteral("  复核"));
    EXPECT_EQ(pages[0].items[1].text, QString());
    EXPECT_EQ(pages[0].items[2].text, QStringLiteral("制表"));
    // The empty middle line takes a full line height, so the third line starts two heights below
    // the first.
    EXPECT_EQ(pages[0].items[2].y - pages[0].items[0].y, 2 * pages[0].items[0].h);
}
