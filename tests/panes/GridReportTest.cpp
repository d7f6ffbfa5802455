// The grid report's building steps over the delivered templates and a small data set,
// checked by the laid-out pages (text and lines at their places), not by pixels.

#include "AppFolder.h"
#include "Globals.h"

#include "panes/ReportBuilder.h"

#include "report/Layout.h"
#include "report/TemplateFile.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using report::FieldType;
using report::Primitive;

// Global like QString itself, so that gtest finds it and a failed comparison prints the text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Field type numbers as in ADO's DataTypeEnum.
constexpr int adInteger = 3;
constexpr int adDouble = 5;
constexpr int adNumeric = 131;
constexpr int adDBTimeStamp = 135;
constexpr int adVarWChar = 202;

GridColumnRecord column(const char *caption, const char *field, int width, int type,
                        int printMode = 2, int sumLevel = 0, int decimals = 2)
{
    GridColumnRecord c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.visible = 1;
    c.type = type;
    c.printMode = printMode;
    c.sumLevel = sumLevel;
    c.decimals = decimals;
    // Text and dates get alignment 0, numbers 1.
    c.alignment = (type == adVarWChar || type == adDBTimeStamp) ? 0 : 1;
    return c;
}

// The rows already stand in group order, department before team. Team y occurs under both A and B,
// and the quantities add up to 37.75.
report::RowSource salesRows()
{
    report::RowSource rows;
    rows.addColumn("dept", FieldType::Text);
    rows.addColumn("team", FieldType::Text);
    rows.addColumn("name", FieldType::Text);
    rows.addColumn("qty", FieldType::Number);
    rows.addColumn("d", FieldType::DateTime);
    rows.addColumn("changtim", FieldType::DateTime);
    // A fixed moment with a time of day, so that a column with the time can be told from one with
    // the date alone.
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 30, 0));
    rows.addRow({"A", "x", "垫片", 12.25, t, t});
    rows.addRow({"A", "x", "弹簧", 12.5, t, t});
    rows.addRow({"A", "y", "螺母", 12.0, t, t});
    rows.addRow({"B", "y", "O'Brien", 1.0, t, t});
    return rows;
}

class GridReportTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        QDir(dir.path()).mkpath("report");
        const QString from = qEnvironmentVariable("CORVANE_TEST_SOURCE_DIR") + "/appdir/report/";
        for (const char *name : {"sump.rpt", "sumpd.rpt", "suml.rpt", "sumld.rpt"})
            ASSERT_TRUE(QFile::copy(from + name, dir.path() + "/report/" + name));
        g_reportColors = {0, 0, 0};
        for (auto &f : g_reportFonts)
            f.reset();
        for (auto &f : g_reportDataFonts)
            f.reset();
        settings("[report]\nhight=20\nleft=100\nright=100\nhi=200\n");
        b.m_columns = &columns;
        b.m_data = salesRows();
        b.m_params[20] = "GroupHeaderSection2";
        b.m_params[1] = FormulaLiteral("月报");
        // Parameter 10 is the sort direction; it also has a say in the choice of template.
        b.m_params[10] = "asc";
        b.m_captionRows = 1;
        b.m_fontNumber = 5;
    }

    // Builds and lays out in one go. The print date is fixed so that the pages do not depend on
    // the day of the run.
    QList<report::Page> build()
    {
        b.BuildGridLayout();
        report::LayoutOptions options;
        options.printDate = QDateTime(QDate(2024, 6, 30), QTime(8, 0));
        return report::layoutReport(*b.m_report, options);
    }

    // The texts of the pages in printing order, "x,y text" each.
    static QStringList texts(const QList<report::Page> &pages, int minY = 0)
    {
        QStringList out;
        for (const report::Page &p : pages) {
            for (const Primitive &item : p.items) {
                // minY skips the page header, whose texts most tests do not care about.
                if (item.kind == Primitive::Kind::Text && item.y >= minY)
                    out << QStringLiteral("%1,%2 %3").arg(item.x).arg(item.y).arg(item.text);
            }
        }
        return out;
    }
    // Matches whole texts only; a caption that is part of a longer text is not found.
    static QStringList textsOf(const QList<report::Page> &pages, const QStringList &wanted)
    {
        QStringList out;
        for (const report::Page &p : pages) {
            for (const Primitive &item : p.items) {
                if (item.kind == Primitive::Kind::Text && wanted.contains(item.text))
                    out << QStringLiteral("%1,%2 %3").arg(item.x).arg(item.y).arg(item.text);
            }
        }
        return out;
    }

    // Declared before b, which points to it, and so destroyed after it.
    GridColumnTable columns;
    ReportBuilder b;
};

QString templateName(const ReportBuilder &, const QString &path)
{
    // The builder's path uses backslashes, so the file name is what follows the last one.
    return path.section(u'\\', -1);
}

TEST_F(GridReportTest, TemplateByWidthLimitAndDirection)
{
    // The key's number is the font number: fontw5 sets the width limit for font 5, which SetUp has
    // chosen.
    settings("[report]\nleft=100\nright=100\nfontw5=1000\n");
    // GridTemplatePath works from the settings read here, so this has to come first.
    b.ReadReportLayout();
    struct Case
    {
        // A sum equal to the limit still fits the narrow page; 1001 goes over it and takes the
        // wide one, which has 16600 to print on. The template for descending order is taken for
        // desc and DESC, not for mixed case.
        int sum;
        const char *direction;
        const char *name;
        int printable;
    } cases[] = {
        {1000, "asc", "sump.rpt", 11600},  {1001, "asc", "suml.rpt", 16600},
        {1000, "desc", "sumpd.rpt", 11600}, {1001, "DESC", "sumld.rpt", 16600},
        {1000, "Desc", "sump.rpt", 11600},  {1000, "", "sump.rpt", 11600},
    };
    for (const Case &c : cases) {
        b.m_params[10] = c.direction;
        EXPECT_EQ(templateName(b, b.GridTemplatePath(c.sum)), c.name) << c.sum << c.direction;
        EXPECT_EQ(b.m_printableWidth, c.printable);
    }
    // The limit is per font number; without a key it is 1050.
    b.m_fontNumber = 3;
    b.m_params[10] = "asc";
    // No fontw3 is set, so the built-in limit applies: 1050 still fits and 1051 does not.
    EXPECT_EQ(templateName(b, b.GridTemplatePath(1050)), "sump.rpt");
    EXPECT_EQ(templateName(b, b.GridTemplatePath(1051)), "suml.rpt");
}

TEST_F(GridReportTest, SortDirectionAndListWithAnEmptyName)
{
    columns[0] = column("名称", "name", 100, adVarWChar);
    // The empty name between the commas is passed over, which leaves two sort fields.
    b.m_params[8] = "name,,qty";
    for (const char *dir : {"asc", "ASC", "desc", "Desc", ""}) {
        b.m_params[10] = dir;
        build();
        const auto &sorts = b.m_report->recordSortFields();
        ASSERT_EQ(sorts.size(), 2) << dir;
        EXPECT_EQ(sorts[0].field, "{Command.name}");
        EXPECT_EQ(sorts[1].field, "{Command.qty}");
        // 0 is ascending, and it takes asc in one case throughout; anything else sorts descending,
        // an empty direction too.
        const int expected = (QString(dir) == "asc" || QString(dir) == "ASC") ? 0 : 1;
        EXPECT_EQ(sorts[0].direction, expected) << dir;
    }
    // Six rounds at most: the seventh name and later are not added.
    b.m_params[8] = "name,qty,d,dept,team,changtim,name";
    build();
    EXPECT_EQ(b.m_report->recordSortFields().size(), 6);
    // A name the data lacks fails the build.
    b.m_params[8] = "nosuch";
    EXPECT_THROW(build(), report::Error);
}

TEST_F(GridReportTest, NarrowColumnIsLeftOutAndPrintModeOneHasNoValue)
{
    // 11800 - 200 = 11600 printable over a width sum of 1000: scale 11.6; 5 units are 58
    // twips, too narrow to print.
    columns[0] = column("名称", "name", 400, adVarWChar);
    columns[1] = column("窄", "team", 5, adVarWChar);
    columns[2] = column("数量", "qty", 300, adDouble, 1);
    columns[3] = column("部门", "dept", 295, adVarWChar);
    const auto pages = build();
    // Column one starts at 100 and is 400 x 11.6 = 4640 wide, so the next starts at 4740. The
    // narrow column takes up no room in between. Adding 3480 gives 8220, and the template's own 53
    // make that 8273.
    EXPECT_EQ(textsOf(pages, {"名称", "窄", "数量", "部门"}),
              (QStringList{"153,1930 名称", "4793,1930 数量", "8273,1930 部门"}));
    // Print mode 1: the caption and rules, no value; the next column's values stand at 8220.
    EXPECT_EQ(texts(pages, 2100).mid(0, 4),
              (QStringList{"153,2170 垫片", "8273,2170 A", "153,2410 弹簧", "8273,2410 A"}));
}

TEST_F(GridReportTest, NoPrintedWidthPlacesNoColumn)
{
    columns[0] = column("名称", "name", 0, adVarWChar);
    const auto pages = build();
    // A width sum of 0 must give the scale 0 and not a division by zero.
    EXPECT_EQ(b.m_scale, 0.0f);
    EXPECT_TRUE(textsOf(pages, {"名称"}).isEmpty());
}

TEST_F(GridReportTest, DecimalsAsTheValueNeedsAndDates)
{
    columns[0] = column("名称", "name", 300, adVarWChar);
    columns[1] = column("数量", "qty", 200, adNumeric);
    columns[2] = column("日期", "d", 250, adDBTimeStamp);
    columns[3] = column("改时", "changtim", 250, adDBTimeStamp);
    // The same field as the second column, now without decimals: 12.25 prints as 12 and 12.5 as
    // 13.
    columns[4] = column("件", "qty", 200, adInteger, 2, 0, 0);
    const QStringList rows = texts(build(), 2100);
    QStringList values;
    for (const QString &r : rows)
        values << r.section(u' ', 1);
    // Three rows of five values. The two dates hold the same moment, but changtim is printed with
    // its time.
    EXPECT_EQ(values.mid(0, 15),
              (QStringList{"垫片", "12.25", "2024-03-07", "2024-03-07 09:30:00", "12",
                           "弹簧", "12.5", "2024-03-07", "2024-03-07 09:30:00", "13",
                           "螺母", "12", "2024-03-07", "2024-03-07 09:30:00", "12"}))
        << rows.join('\n').toStdString();
}

TEST_F(GridReportTest, PercentageColumnUsesItsFormulaAndShowsTwoDecimals)
{
    // A template with the column's formula, as the grid templates of such a screen hold it.
    auto r = report::openReport(dir.path() + "/report/sump.rpt");
    // The data has no column named rate, so the builder has to find this formula and refer to it
    // as {@rate}.
    r->addFormula("rate", "{Command.qty} / 100");
    report::saveReport(*r, dir.path() + "/report/sump.rpt");
    columns[0] = column("比例", "rate", 300, adDouble, 2, 3);
    columns[0].numberFormat = "0.00%";
    const auto pages = build();
    const QStringList rows = texts(pages, 2100);
    ASSERT_GE(rows.size(), 1);
    // 12.25 / 100 is 0.1225, shown as 0.12 with the sign added; the value is not multiplied by
    // 100.
    EXPECT_EQ(rows[0].section(u' ', 1), "0.12%");
    // The total is the last object put into the footer, and it too must refer to the formula.
    EXPECT_EQ(b.m_report->section("ReportFooterSection1").objects().back()->field, "{@rate}");
    // Without the formula in the template the build fails.
    columns[0].fieldName = "norate";
    EXPECT_THROW(build(), report::Error);
}

TEST_F(GridReportTest, CaptionSectionRules)
{
    // One column suffices, since the rules are drawn per section and the same builder is used for
    // both cases.
    columns[0] = column("名称", "name", 500, adVarWChar);
    struct Case
    {
        const char *section;
        QList<int> detailRules;  // y of the horizontal rules in D
        QList<int> captionRules; // y of the horizontal rules in GroupHeaderSection2
    } cases[] = {
        // D: a rule above the captions, one below them (200 + 1.5 x 20), the value rule
        // (value base 230 + 40 + 200).
        {"D", {0, 230, 470}, {}},
        {"GroupHeaderSection2", {240}, {0, 240}},
    };
    for (const Case &c : cases) {
        b.m_params[20] = c.section;
        // The rules are read from the built report, so no layout is needed.
        b.BuildGridLayout();
        const auto horizontal = [&](const char *name) {
            QList<int> ys;
            for (const auto &o : b.m_report->section(name).objects()) {
                if (o->kind() == report::ObjectKind::Line && o->height == 0)
                    ys << o->top;
            }
            return ys;
        };
        EXPECT_EQ(horizontal("D"), c.detailRules) << c.section;
        EXPECT_EQ(horizontal("GroupHeaderSection2"), c.captionRules) << c.section;
        // With the captions in D the header section would print empty, so it is suppressed.
        EXPECT_EQ(b.m_report->section("GroupHeaderSection2").suppress, QString(c.section) == "D");
    }
}

TEST_F(GridReportTest, CaptionFieldIsExcludedByItsBracedName)
{
    columns[0] = column("部门", "dept", 300, adVarWChar);
    columns[1] = column("旧数", "oldqty", 300, adDouble);
    columns[2] = column("数量", "qty", 300, adDouble);
    // The text oldqty contains qty, so a search for the bare name would wrongly take out the
    // column 数量 as well; with the braces only 旧数 matches.
    b.m_params[12] = "'组：' + {Command.oldqty}";
    // Of 900 the 300 of the column named in the caption drop out. The call also sets the marks
    // checked next.
    EXPECT_EQ(b.SumPrintedWidths(), 600);
    EXPECT_EQ(columns[1].inGroupCaption, 1);
    EXPECT_EQ(columns[2].inGroupCaption, 0);
    b.m_params[11] = "{Command.dept}";
    // The page group's caption now takes out dept too, with a mark of its own, and 300 are left.
    EXPECT_EQ(b.SumPrintedWidths(), 300);
    EXPECT_EQ(columns[0].inPageGroupCaption, 1);
}

TEST_F(GridReportTest, ApostrophesInTitleFooterAndCompany)
{
    g_companyName = "O'Neil 公司";
    b.m_params[1] = FormulaLiteral("Tom's 月报");
    // Given as plain text, unlike the title, which the line above has already turned into a
    // literal.
    b.m_footers[0] = "Ann's";
    columns[0] = column("名称", "name", 500, adVarWChar);
    const QStringList found = textsOf(build(), {"O'Neil 公司", "Tom's 月报", "Ann's"});
    // Each text is there exactly once, with its apostrophe single.
    EXPECT_EQ(found.size(), 3) << found.join('\n').toStdString();
}

TEST_F(GridReportTest, ColourAndFontNumbersOutOfRangeFallBack)
{
    // The second colour alone differs from black, so the check below can tell that number 7 fell
    // back to index 1.
    g_reportColors = {qRgb(0, 0, 0), qRgb(200, 0, 0), qRgb(0, 0, 0)};
    settings("[report]\ncolor=7\n");
    // Past the last font number; the build has to go through with it.
    b.m_fontNumber = 11;
    columns[0] = column("名称", "name", 500, adVarWChar);
    build();
    // The object added last to the caption section is the column's caption.
    const auto &caption = *b.m_report->section("GroupHeaderSection2").objects().back();
    EXPECT_EQ(b.m_report->section("GroupHeaderSection2").findObject(caption.name())->color,
              qRgb(200, 0, 0));
}

// Two group levels: page groups on dept, groups on team, subtotals, page-group totals and
// the grand total with their captions; a text column's counts stay without a caption.
TEST_F(GridReportTest, TwoGroupLevelsWithTotals)
{
    // Both columns are totalled: the text column by counting its rows, the number column by
    // adding.
    columns[0] = column("名称", "name", 400, adVarWChar, 2, 3);
    columns[1] = column("数量", "qty", 300, adDouble, 2, 3);
    // Parameters 6 and 7 are the group fields of the page and the inner level, 11 and 12 the
    // caption formulas that go with them.
    b.m_params[6] = "{Command.dept}";
    b.m_params[11] = "'部门：' + {Command.dept}";
    b.m_params[7] = "{Command.team}";
    b.m_params[12] = "'班组：' + {Command.team}";
    b.m_params[5] = "物料\r\n明细";
    b.m_footers[0] = "复核";
    b.m_footers[2] = "制表";
    g_companyName = "Velmora";
    const auto pages = build();
    ASSERT_EQ(pages.size(), 2); // a page per page group
    // The template's margin puts everything 53 twips to the right of the settings' left.
    const QString expected = QStringLiteral(
        "153,1920 部门：A|153,2220 班组：x|153,2450 名称|6781,2450 数量|"
        "153,2690 垫片|6781,2690 12.25|153,2930 弹簧|6781,2930 12.5|"
        "653,3180 小  计|153,3180 2|6781,3180 24.75|"
        "153,3460 班组：y|153,3690 名称|6781,3690 数量|153,3930 螺母|6781,3930 12|"
        "653,4180 小  计|153,4180 1|6781,4180 12|"
        "653,4480 合  计|153,4480 3|6781,4480 36.75|53,15798 复核|7919,15798 制表");
    // The second column stands at 100 + 400 x 11600 / 700 + 53, cut to 6781. Subtotals are 12.25 +
    // 12.5 = 24.75 and 12, together 36.75 for department A. Starting at 1900 leaves out the title
    // lines.
    QStringList first = texts({pages[0]}, 1900);
    EXPECT_EQ(first.join(u'|'), expected) << first.join('\n').toStdString();
    // The grand total's caption stands at the group offset, its values at the footer offset.
    const QStringList last = texts({pages[1]}, 3500);
    EXPECT_EQ(last, (QStringList{"653,3540 总  计", "153,3520 4", "6781,3520 37.75",
                                 "53,15798 复核", "7919,15798 制表"}));
}

} // namespace
