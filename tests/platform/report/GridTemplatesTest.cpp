/*
 * Lays out the delivered .rpt templates and checks both what they contain and what comes out. The
 * grid tests open a template, fill it with buildGridReport and look at the laid-out pages or their
 * text dump. Sections, objects and formulas are looked up by name, so a separate test holds the
 * templates to the names, kinds and group conditions used. Templates are found through
 * CORVANE_TEST_SOURCE_DIR; with CORVANE_REPORT_OUTPUT set, two tests also write PDFs and one a
 * picture of the preview.
 */
#include "ReportFixtures.h"
#include "report/PageRenderer.h"
#include "report/PreviewFrame.h"
#include "report/TemplateFile.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace report;

namespace {

QString delivered(const QString &name)
{
    return qEnvironmentVariable("CORVANE_TEST_SOURCE_DIR") + "/appdir/report/" + name;
}

class GridTemplate : public ::testing::TestWithParam<const char *>
{
};

// What a report builder fills in a grid template: titles, a page group on dept, captions in
// GroupHeaderSection2, one value row per record, page-group subtotals and the grand total.
void buildGridReport(Report &r)
{
    r.setDataSource(reporttest::salesRows());
    // setFormulaText replaces the text of formulas the template already has. The text is itself a
    // formula, so a constant needs quotes inside the string and a doubled quote stands for one:
    // fp2 prints as 库存'月报.
    r.setFormulaText("fp1", "'Velmora 制造有限公司'");
    r.setFormulaText("fp2", "'库存''月报'");
    r.setFormulaText("fp3", "'2024-03-01'");
    r.setFormulaText("fp4", "'2024-03-31'");
    r.setFormulaText("p1", "'复核'");
    r.setFormulaText("p3", "'制表'");
    r.setFormulaText("fu1", "{Command.dept}");
    r.setFormulaText("caip9", "'部门：' + {Command.dept}");
    r.section("PageHeaderSection1").object("Text1").text = "物料\r\n月末结存";
    r.section("GroupFooterSection2").suppress = true;
    r.addSortField(r.table().fieldReference("name"), 0);

    struct Col
    {
        const char *caption;
        const char *field;
        int width;
        bool number;
    };
    // The widths add up to 3000 + 2000 + 2000 + 2400 = 9400, the value of W; after a change here W
    // must follow, or the frame no longer ends at the last column.
    const Col cols[] = {{"名称", "name", 3000, false},
                        {"数量", "qty", 2000, true},
                        {"单价", "price", 2000, true},
                        {"日期", "d", 2400, false}};
    Section &caps = r.section("GroupHeaderSection2");
    Section &d = r.section("D");
    const int W = 9400;
    caps.addLineObject(0, 0, W, 0);
    caps.addLineObject(0, 300, W, 300);
    caps.height = 300;
    // A row draws only its lower line; its upper edge is the lower line of the captions or of the
    // row above.
    d.addLineObject(0, 300, W, 300);
    int left = 0;
    for (const Col &c : cols) {
        ReportObject &caption = caps.addTextObject(c.caption, left, 30);
        caption.width = c.width;
        caption.alignment = c.number ? Alignment::Right : Alignment::Left;
        // Draws the column's left edge only; the right edge of the grid is added after the loop.
        caps.addLineObject(left, 0, left, 300);
        d.addLineObject(left, 0, left, 300);
        const QString ref = QStringLiteral("{Command.%1}").arg(c.field);
        ReportObject &value = d.addFieldObject(
            QString(c.field) == "d" ? QStringLiteral("{@d}") : ref, left, 30);
        // The field object above refers to {@d} before this formula exists; it has to be added
        // before the layout evaluates it.
        if (QString(c.field) == "d")
            r.addFormula("d", "Date({Command.d})");
        value.width = c.width;
        value.alignment = caption.alignment;
        if (c.number) {
            // arg() puts the field into both places of %1. The result is the number of decimals
            // shown: for a price of 1234.5 the text is '1,234.500000', its last 6 characters
            // '500000' do not match, the last 5 are '00000', so one decimal prints, 1,234.5.
            value.setConditionFormula("DecimalPlaces", QStringLiteral(
                "if Right (ToText (round (%1,2),6),   6)   = '000000'   then  0 else "
                "if Right (ToText (round (%1,2),6),   5)   = '00000'   then  1 else 2").arg(ref));
            ReportObject &sub = r.section("GroupFooterSection1")
                                    .addSummaryField(ref, SummaryKind::Sum, left, 30);
            sub.width = c.width;
            sub.setConditionFormula("DecimalPlaces", "2");
            ReportObject &total = r.section("ReportFooterSection1")
                                      .addSummaryField(ref, SummaryKind::Sum, left, 30);
            total.width = c.width;
        }
        left += c.width;
    }
    caps.addLineObject(W, 0, W, 300);
    d.addLineObject(W, 0, W, 300);
    // The caption spans 500 to 1500, inside the first column, which is 3000 wide and has no sum.
    r.section("GroupFooterSection1").addTextObject("合  计", 500, 30).width = 1000;
    r.section("ReportFooterSection1").addTextObject("总  计", 500, 30).width = 1000;
}

} // namespace

TEST_P(GridTemplate, HoldsTheNamesTheBuildersUse)
{
    const auto r = openReport(delivered(QString(GetParam()) + ".rpt"));
    EXPECT_EQ(r->table().name, QStringLiteral("Command"));
    for (const char *s : {"PageHeaderSection1", "GroupHeaderSection1", "GroupHeaderSection2", "D",
                          "GroupFooterSection2", "GroupFooterSection1", "ReportFooterSection1"})
        EXPECT_NE(r->findSection(s), nullptr) << s;
    const Section &ph = r->section("PageHeaderSection1");
    for (const char *o : {"fp11", "fp21", "fp31", "fp41", "fp51", "DataDate1", "PageNofM1"})
        EXPECT_EQ(ph.object(o).kind(), ObjectKind::Field) << o;
    EXPECT_EQ(ph.object("Text1").kind(), ObjectKind::Text);
    EXPECT_EQ(ph.object("Text11").kind(), ObjectKind::Text);
    EXPECT_EQ(r->section("GroupHeaderSection1").object("caip91").kind(), ObjectKind::Field);
    EXPECT_EQ(r->section("GroupHeaderSection2").object("capi1").kind(), ObjectKind::Field);
    for (const char *f : {"fp1", "fp2", "fp3", "fp4", "fp5", "p1", "p2", "p3", "caip9", "fu1",
                          "fu3", "capi"})
        EXPECT_NE(r->findFormula(f), nullptr) << f;
    ASSERT_EQ(r->groups.size(), 2);
    EXPECT_EQ(r->groups[0].condition, QStringLiteral("{@fu1}"));
    EXPECT_EQ(r->groups[1].condition, QStringLiteral("{@fu3}"));
    // Of the four template names only suml and sumld begin this way.
    const bool landscape = QString(GetParam()).startsWith("suml");
    EXPECT_EQ(r->page.pageWidth() > r->page.pageHeight(), landscape);
    // The printable width the builder computes fits the paper.
    EXPECT_LE((landscape ? 16800 : 11800) + r->page.leftMargin + r->page.rightMargin,
              r->page.pageWidth());
}

INSTANTIATE_TEST_SUITE_P(Templates, GridTemplate,
                         ::testing::Values("sump", "sumpd", "suml", "sumld"));

TEST(GridTemplates, DescendingTemplatesSortGroupsDescending)
{
    EXPECT_EQ(openReport(delivered("sump.rpt"))->groups[0].direction, 0);
    EXPECT_EQ(openReport(delivered("sumpd.rpt"))->groups[0].direction, 1);
    EXPECT_EQ(openReport(delivered("sumld.rpt"))->groups[1].direction, 1);
}

TEST(GridTemplates, BuiltGridReportLaysOutPerPageGroup)
{
    auto r = openReport(delivered("sump.rpt"));
    buildGridReport(*r);
    const QList<Page> pages = layoutReport(*r, {QDateTime(QDate(2024, 6, 30), QTime(9, 0))});
    ASSERT_EQ(pages.size(), 3); // one page per department
    const QString dump = dumpPages(pages);
    EXPECT_TRUE(dump.contains("\"库存'月报\""));
    EXPECT_TRUE(dump.contains("\"第 2 页，共 3 页\""));
    EXPECT_TRUE(dump.contains("\"部门：B\""));
    EXPECT_TRUE(dump.contains("\"1,234.5\""));
    EXPECT_TRUE(dump.contains("\"43.75\"")); // grand total on the last page
    EXPECT_TRUE(dump.contains("\"2024-03-06\""));

    const QString out = qEnvironmentVariable("CORVANE_REPORT_OUTPUT");
    if (!out.isEmpty()) {
        writePdf(pages, out + "/sump.pdf");
        PreviewFrame frame(QRect(0, 0, 1000, 760));
        frame.viewer()->setPages(pages);
        frame.viewer()->setZoom(75);
        frame.show();
        // The window has to be on screen and its pending events handled before grab() takes the
        // picture.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QApplication::processEvents();
        frame.grab().save(out + "/report-preview.png");
    }
}

TEST(GridTemplates, LandscapeTemplateLaysOutLandscapePages)
{
    auto r = openReport(delivered("suml.rpt"));
    buildGridReport(*r);
    const QList<Page> pages = layoutReport(*r);
    ASSERT_EQ(pages.size(), 3);
    // A4 in twips with the long side as the width.
    EXPECT_EQ(pages.first().width, 16838);
    EXPECT_EQ(pages.first().height, 11906);
    const QString out = qEnvironmentVariable("CORVANE_REPORT_OUTPUT");
    if (!out.isEmpty())
        writePdf(pages, out + "/suml.pdf");
}

TEST(GridTemplates, CardReportPrintsOneCardPerRow)
{
    auto r = openReport(delivered("cordreportnor.rpt"));
    RowSource rows;
    rows.addColumn("cord", FieldType::Text);
    rows.addColumn("nu", FieldType::Integer);
    // Gives C0001 to C0015, so each card's text begins with C00 and the cards can be counted by
    // that prefix in the dump.
    for (int i = 1; i <= 15; ++i)
        rows.addRow({QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), i});
    r->setDataSource(rows);
    r->table().setLogOnInfo("HOST", "corvane", "u1", "pw");
    // Logon data and a query are set too, but the cards still come from the rows given above: 15
    // of them, 12 on the first page and 3 on the second.
    r->sqlQueryString = "select tex.cord from u1.printcord order by nu";
    const QList<Page> pages = layoutReport(*r);
    ASSERT_EQ(pages.size(), 2); // 12 cards of 1300 twips fit a page
    EXPECT_EQ(dumpPages(pages).count("\"C00"), 15);

    // The copy keeps the column definitions, so the template's fields still have their columns;
    // only the records are gone.
    RowSource none = rows;
    none.rows.clear();
    r->setDataSource(none);
    EXPECT_EQ(layoutReport(*r).size(), 1); // the template with no detail records
}
