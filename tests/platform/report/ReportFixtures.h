/*
 * Builds the rows and the grouped report that several tests start from. Each call returns fresh
 * objects, so a test may change what it gets without touching another. The report is bound to its
 * rows, then gets formulas, groups and a sort field, and last its sections, which refer to the
 * groups by number. Measures are in twips, and expected positions, object names and page counts in
 * the tests depend on them and on the order in which objects are added.
 */
#pragma once
// Small data sets and reports shared by the report tests.

#include "report/Report.h"

#include <QDate>

#include <memory>

namespace reporttest {

// dept, name, qty (number), price (number), d (date), note (text, may be null)
inline report::RowSource salesRows()
{
    using report::FieldType;
    report::RowSource rows;
    rows.addColumn("dept", FieldType::Text);
    rows.addColumn("name", FieldType::Text);
    rows.addColumn("qty", FieldType::Number);
    rows.addColumn("price", FieldType::Number);
    rows.addColumn("d", FieldType::DateTime);
    rows.addColumn("note", FieldType::Text);
    rows.addColumn("n", FieldType::Integer);
    const QDateTime t(QDate(2024, 3, 5), QTime(8, 30, 0));
    // Values go in column order. The departments come unsorted, so grouping has to bring the rows
    // of A and of B together.
    rows.addRow({"B", "螺丝", 12.25, 1.5, t, QVariant(), 1});
    rows.addRow({"A", "垫片", 3, 1234.5, t.addDays(1), "  x  ", 2});
    rows.addRow({"A", "O'Brien", 7.5, 10, t.addDays(2), "y", 3});
    // A null date, so the details also have to lay out a row without a value.
    rows.addRow({"B", "弹簧", 1, 2, QVariant(), "z", 4});
    rows.addRow({"C", "轴承", 20, 0.005, t, "w", 5});
    return rows;
}

// A small grouped report in the shape of the grid report: title and page numbers in the page
// header, a page group (group 1) and a group (group 2) with captions in the group-2 header,
// details, subtotals, totals and a page footer.
inline std::unique_ptr<report::Report> groupedReport()
{
    using namespace report;
    auto r = std::make_unique<Report>();
    r->page.paperWidth = 6000;
    r->page.paperHeight = 8000;
    // This leaves 5600 by 7400 twips inside the margins, and the lines drawn in the sections span
    // exactly that width.
    r->page.leftMargin = r->page.rightMargin = 200;
    r->page.topMargin = r->page.bottomMargin = 300;
    r->setDataSource(reporttest::salesRows());
    // A doubled quote inside a formula's text literal stands for one quote, so the title reads 库存
    // '月报'.
    r->addFormula("fp2", "'库存 ''月报'''");
    r->addFormula("fu1", "{Command.dept}");
    r->addFormula("fu3", "");
    r->addFormula("capi", "'部门：' + {Command.dept}");
    // The order matters: the first entry is group 1 and the second is group 2 for the sections
    // added below.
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
    // Shows only as many decimals as the quantity needs, up to two. 3 becomes 3.000000, whose last
    // six characters are zeros, so 0 decimals; 7.5 becomes 7.500000, where only the last five are
    // zeros, so 1; 12.25 ends in 250000 and gets 2.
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
    // Starts anew for each department: 3 + 7.5 = 10.5 for A, 12.25 + 1 = 13.25 for B and 20 for C.
    ReportObject &sub = gf1.addSummaryField("{Command.qty}", SummaryKind::Sum, 1500, 20);
    sub.width = 1000;
    sub.alignment = Alignment::Right;
    ReportObject &cnt = gf1.addSummaryField("{Command.name}", SummaryKind::Count, 2600, 20);
    cnt.width = 1200;
    cnt.alignment = Alignment::Right;

    Section &rf = r->addSection("ReportFooterSection1", SectionKind::ReportFooter);
    rf.height = 300;
    rf.addTextObject("总  计", 500, 20).width = 900;
    // The same field in the report footer sums all rows: 10.5 + 13.25 + 20 = 43.75.
    ReportObject &total = rf.addSummaryField("{Command.qty}", SummaryKind::Sum, 1500, 20);
    total.width = 1000;
    total.alignment = Alignment::Right;
    total.number.thousands = true;
    // The constant keeps two places whatever the sum is, so a total of zero prints as 0.00.
    total.setConditionFormula("DecimalPlaces", "2");

    Section &pf = r->addSection("PageFooterSection1", SectionKind::PageFooter);
    pf.height = 250;
    pf.addTextObject("制表：O'Brien", 0, 0).width = 3000;
    return r;
}

} // namespace reporttest
