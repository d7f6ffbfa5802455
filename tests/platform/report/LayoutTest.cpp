#include "Golden.h"
#include "ReportFixtures.h"
#include "report/Layout.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

const LayoutOptions kOptions{QDateTime(QDate(2024, 6, 30), QTime(9, 0))};

// A small grouped report in the shape of the grid report: title and page numbers in the page
// header, a page group (group 1) and a group (group 2) with captions in the group-2 header,
// details, subtotals, totals and a page footer.
std::unique_ptr<Report> groupedReport()
{
    auto r = std::make_unique<Report>();
    r->page.paperWidth = 6000;
    r->page.paperHeight = 8000;
    r->page.leftMargin = r->page.rightMargin = 200;
    r->page.topMargin = r->page.bottomMargin = 300;
    r->setDataSource(reporttest::salesRows());
    r->addFormula("fp2", "'库存 ''月报'''");
    r->addFormula("fu1", "{Command.dept}");
    r->addFormula("fu3", "");
    r->addFormula("capi", "'部门：' + {Command.dept}");
    r->groups.append({"{@fu1}", 0});
    r->groups.append({"{@fu3}", 0});
    r->addSortField("{Command.name}", 0);

    Section &ph = r->addSection("PageHeaderSection1", SectionKind::PageHeader);
    ph.height = 500;
    ReportObject &title = ph.addFieldObject("{@fp2}", 0, 0);
    title.width = 3000;
    title.alignment = Alignment::Center;
    ReportObject &page = ph.addFieldObject("PageNofM", 3200, 0);
    page.width = 2400;
    page.alignment = Alignment::Right;
    ph.addFieldObject("DataDate", 3200, 250).width = 2400;

    Section &gh1 = r->addSection("GroupHeaderSection1", SectionKind::GroupHeader, 1);
    gh1.height = 250;
    gh1.addFieldObject("{@capi}", 0, 0).width = 3000;
    Section &gh2 = r->addSection("GroupHeaderSection2", SectionKind::GroupHeader, 2);
    gh2.height = 300;
    // A caption narrower than its text wraps and makes the section grow.
    ReportObject &c1 = gh2.addTextObject("物料名称（中文全称）", 0, 20);
    c1.width = 900;
    c1.height = 240;
    c1.canGrow = true;
    ReportObject &c2 = gh2.addTextObject("数量", 1500, 20);
    c2.width = 1000;
    c2.alignment = Alignment::Right;
    gh2.addLineObject(0, 0, 5600, 0);

    Section &d = r->addSection("D", SectionKind::Details);
    d.height = 260;
    d.addFieldObject("{Command.name}", 0, 10).width = 1400;
    ReportObject &qty = d.addFieldObject("{Command.qty}", 1500, 10);
    qty.width = 1000;
    qty.alignment = Alignment::Right;
    qty.setConditionFormula(
        "DecimalPlaces",
        "if Right (ToText (round ({Command.qty},2),6),   6)   = '000000'   then  0 else "
        "if Right (ToText (round ({Command.qty},2),6),   5)   = '00000'   then  1 else 2");
    ReportObject &price = d.addFieldObject("{Command.price}", 2600, 10);
    price.width = 1200;
    price.alignment = Alignment::Right;
    ReportObject &day = d.addFieldObject("{Command.d}", 3900, 10);
    day.width = 1700;
    d.addLineObject(0, 250, 5600, 250);

    Section &gf2 = r->addSection("GroupFooterSection2", SectionKind::GroupFooter, 2);
    gf2.suppress = true; // no group field: the group-2 footer is suppressed
    gf2.addTextObject("小  计", 500, 0);
    Section &gf1 = r->addSection("GroupFooterSection1", SectionKind::GroupFooter, 1);
    gf1.height = 280;
    gf1.addTextObject("合  计", 500, 20).width = 900;
    ReportObject &sub = gf1.addSummaryField("{Command.qty}", SummaryKind::Sum, 1500, 20);
    sub.width = 1000;
    sub.alignment = Alignment::Right;
    ReportObject &cnt = gf1.addSummaryField("{Command.name}", SummaryKind::Count, 2600, 20);
    cnt.width = 1200;
    cnt.alignment = Alignment::Right;

    Section &rf = r->addSection("ReportFooterSection1", SectionKind::ReportFooter);
    rf.height = 300;
    rf.addTextObject("总  计", 500, 20).width = 900;
    ReportObject &total = rf.addSummaryField("{Command.qty}", SummaryKind::Sum, 1500, 20);
    total.width = 1000;
    total.alignment = Alignment::Right;
    total.number.thousands = true;
    total.setConditionFormula("DecimalPlaces", "2");

    Section &pf = r->addSection("PageFooterSection1", SectionKind::PageFooter);
    pf.height = 250;
    pf.addTextObject("制表：O'Brien", 0, 0).width = 3000;
    return r;
}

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
    for (int i = 0; i < 26; ++i)
        rows.addRow({"A", QStringLiteral("物料%1").arg(i, 2, 10, QLatin1Char('0')), i * 1000.5,
                     -i, QVariant(), QVariant(), i});
    r->setDataSource(rows);
    r->section("GroupHeaderSection2").repeatOnEachPage = true;
    r->section("D").height = 600;
    r->section("ReportFooterSection1").suppress = true;
    const QList<Page> pages = layoutReport(*r, kOptions);
    ASSERT_EQ(pages.size(), 3);
    expectGolden("longreport", dumpPages(pages));
}

TEST(Layout, NoRecordsPrintsHeadersAndFooters)
{
    auto r = groupedReport();
    RowSource empty = reporttest::salesRows();
    empty.rows.clear();
    r->setDataSource(empty);
    const QList<Page> pages = layoutReport(*r, kOptions);
    ASSERT_EQ(pages.size(), 1);
    const QString dump = dumpPages(pages);
    EXPECT_TRUE(dump.contains("第 1 页，共 1 页"));
    EXPECT_TRUE(dump.contains("\"0.00\"")); // the grand total of nothing
    EXPECT_FALSE(dump.contains("部门"));
}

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
