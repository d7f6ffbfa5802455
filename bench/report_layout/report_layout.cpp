// report_layout: a grouped grid report of 10,000 rows laid out into pages, as the grid pane
// prints it: the delivered template sump.rpt with a page group per department, captions, one
// value row per record with the DecimalPlaces formulas the builder writes, subtotals and the
// grand total; best and median of several runs, and the figure against the one this layout
// took before its text cache and single pass.
//
// Usage: report_layout [rows] [runs]   (defaults 10000 and 7)

#include "report/Layout.h"
#include "report/TemplateFile.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace report;

namespace {

// The median of this report before the wrapped-line cache and the single pass, on the shared
// build machine beside the figure below (see README.md).
constexpr double kPreviousMs = 1423.0;

// Builds the rows from their number alone, with a fixed start date, so equal counts lay out the
// same report. Row 45 is department 05, code M00045, qty 8 * 1.5 + 1 = 13, price 11.75, amount
// 152.75 and 15 March.
RowSource rowsOf(int count)
{
    RowSource rows;
    rows.addColumn("dept", FieldType::Text);
    rows.addColumn("code", FieldType::Text);
    rows.addColumn("name", FieldType::Text);
    rows.addColumn("unit", FieldType::Text);
    rows.addColumn("qty", FieldType::Number);
    rows.addColumn("price", FieldType::Number);
    rows.addColumn("amount", FieldType::Number);
    rows.addColumn("d", FieldType::DateTime);
    static const char *units[] = {"个", "件", "套", "公斤", "米"};
    static const char *names[] = {"螺丝", "垫片", "弹簧", "轴承", "齿轮", "法兰", "阀门", "密封圈"};
    const QDateTime t(QDate(2024, 3, 1), QTime(8, 30));
    // The cycles differ in length to vary the texts. As 20 divides 2000, a code stays within one
    // department, and 10,000 rows give 500 rows a department with each code five times.
    // Departments alternate from row to row, so the data isn't grouped beforehand.
    for (int i = 0; i < count; ++i) {
        const double qty = (i % 37) * 1.5 + 1;
        const double price = (i % 101) * 0.25 + 0.5;
        rows.addRow({QStringLiteral("部门%1").arg(i % 20, 2, 10, QLatin1Char('0')),
                     QStringLiteral("M%1").arg(i % 2000, 5, 10, QLatin1Char('0')),
                     QStringLiteral("%1%2号").arg(QString::fromUtf8(names[i % 8])).arg(i % 250),
                     QString::fromUtf8(units[i % 5]), qty, price, qty * price, t.addDays(i % 31)});
    }
    return rows;
}

// Adds the data, formulas and grid objects to an opened template. It changes the report in place
// and adds objects to its sections, so it is meant to run once per report.
void build(Report &r, int count)
{
    // The data goes in first, because the sort field below is looked up by name in the report's
    // table.
    r.setDataSource(rowsOf(count));
    r.setFormulaText("fp1", "'Velmora 制造有限公司'");
    r.setFormulaText("fp2", "'库存''月报'");
    r.setFormulaText("fp3", "'2024-03-01'");
    r.setFormulaText("fp4", "'2024-03-31'");
    r.setFormulaText("fu1", "{Command.dept}");
    r.setFormulaText("caip9", "'部门：' + {Command.dept}");
    // The subtotals go into GroupFooterSection1, so the second footer isn't printed.
    r.section("GroupFooterSection2").suppress = true;
    r.addSortField(r.table().fieldReference("code"), 0);
    struct Col
    {
        const char *caption;
        const char *field;
        int width;
        bool number;
    };
    const Col cols[] = {{"编码", "code", 1200, false}, {"物料名称", "name", 2600, false},
                        {"单位", "unit", 800, false},  {"数量", "qty", 1500, true},
                        {"单价", "price", 1500, true}, {"金额", "amount", 1800, true},
                        {"日期", "d", 2000, false}};
    Section &caps = r.section("GroupHeaderSection2");
    Section &d = r.section("D");
    // The column widths below add up to exactly this: 1200 + 2600 + 800 + 1500 + 1500 + 1800 +
    // 2000 = 11400. Changing a width means changing W too, or the horizontal lines and the closing
    // right edge no longer meet the last column.
    const int W = 11400;
    caps.addLineObject(0, 0, W, 0);
    caps.addLineObject(0, 300, W, 300);
    caps.height = 300;
    // A value row draws just its lower line, as the captions or the row above already supply the
    // upper one.
    d.addLineObject(0, 300, W, 300);
    // Date drops the 8:30 that the rows carry, so the column shows the day alone; the loop uses
    // {@d} in place of the raw field.
    r.addFormula("d", "Date({Command.d})");
    int left = 0;
    // left is the running sum of the widths, so columns start at 0, 1200, 3800, 4600, 6100, 7600
    // and 9400. Each pass draws the line on its column's left side, and the right edge at W
    // follows after the loop.
    for (const Col &c : cols) {
        ReportObject &caption = caps.addTextObject(c.caption, left, 30);
        caption.width = c.width;
        caption.alignment = c.number ? Alignment::Right : Alignment::Left;
        caps.addLineObject(left, 0, left, 300);
        d.addLineObject(left, 0, left, 300);
        const QString ref = QStringLiteral("{Command.%1}").arg(c.field);
        ReportObject &value = d.addFieldObject(QString(c.field) == "d" ? QStringLiteral("{@d}") : ref, left, 30);
        value.width = c.width;
        value.alignment = caption.alignment;
        if (c.number) {
            // Chooses the decimals per row from the value rounded to two places and written with
            // six: 13.000000 ends in six zeros and shows 0 decimals, 14.500000 ends in five and
            // shows 1, 11.750000 shows 2. It is evaluated for each of the three number columns in
            // a row, so it weighs on the layout time.
            value.setConditionFormula("DecimalPlaces", QStringLiteral(
                "if Right (ToText (round (%1,2),6),   6)   = '000000'   then  0 else "
                "if Right (ToText (round (%1,2),6),   5)   = '00000'   then  1 else 2").arg(ref));
            ReportObject &sub = r.section("GroupFooterSection1").addSummaryField(ref, SummaryKind::Sum, left, 30);
            sub.width = c.width;
            // Subtotals always show two decimals, unlike the values above them.
            sub.setConditionFormula("DecimalPlaces", "2");
            r.section("ReportFooterSection1").addSummaryField(ref, SummaryKind::Sum, left, 30).width = c.width;
        }
        left += c.width;
    }
    caps.addLineObject(W, 0, W, 300);
    d.addLineObject(W, 0, W, 300);
    // The labels span 500 to 1500, left of the first sum at 4600.
    r.section("GroupFooterSection1").addTextObject("合  计", 500, 30).width = 1000;
    r.section("ReportFooterSection1").addTextObject("总  计", 500, 30).width = 1000;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts need the GUI application
    const int count = argc > 1 ? atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? atoi(argv[2]) : 7;
    const auto r = openReport(QStringLiteral(CORVANE_SOURCE_DIR "/appdir/report/sump.rpt"));
    // Built once before the loop, so the runs time layoutReport alone on the same report.
    build(*r, count);
    // A fixed date and time keeps the layout's input the same on whatever day it runs.
    const LayoutOptions options{QDateTime(QDate(2024, 6, 30), QTime(9, 0))};
    std::vector<double> ms;
    int pages = 0;
    qint64 texts = 0;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        const QList<Page> laid = layoutReport(*r, options);
        ms.push_back(t.nsecsElapsed() / 1e6);
        pages = int(laid.size());
        // Reset for each run, so the printed count belongs to one layout instead of the sum of
        // them all. The counting comes after the time is taken.
        texts = 0;
        for (const Page &p : laid)
            for (const Primitive &item : p.items)
                texts += item.kind == Primitive::Kind::Text;
    }
    std::sort(ms.begin(), ms.end());
    // The sorted times give the best at the front and the upper middle one here for an even count;
    // at least one run is needed.
    const double median = ms[ms.size() / 2];
    std::printf("report layout: %d rows, %d pages, %lld texts placed\n", count, pages, (long long)texts);
    // The ratio is below 1 when this layout is faster: a median of 284.6 ms against 1423 prints
    // 0.20.
    std::printf("report layout: best %.1f ms, median %.1f ms (%.2f x the previous %.0f ms; target: under 350 ms)\n",
                ms.front(), median, median / kPreviousMs, kPreviousMs);
    return 0;
}
