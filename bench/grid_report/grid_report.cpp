// The grid report of a 10,000-row grid with two group levels (page groups and groups), built
// on the delivered template and laid out into pages: the building steps (template, page
// header, groups, sorts, column layout with subtotals and totals) and the layout pass timed
// apart. Target: build and layout together under 1 s.
//
//     build/bench/grid_report [rows] [runs]

#include "Globals.h"
#include "IniFiles.h"
#include "panes/ReportBuilder.h"

#include "report/Layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Fills one column record. Type 202 gets alignment 0 and other types get 1, so dept is 0 and qty,
// with type 5, is 1. The caption is read as UTF-8 because it holds Chinese text, while the field
// name must be plain Latin-1.
GridColumnRecord column(const char *caption, const char *field, int width, int type, int sum)
{
    GridColumnRecord c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.visible = 1;
    c.type = type;
    c.printMode = 2;
    c.sumLevel = sum;
    c.decimals = 2;
    c.alignment = type == 202 ? 0 : 1;
    return c;
}

// Builds the data from the row number alone, so equal counts give equal reports. The values in
// addRow must stand in the order of the addColumn calls.
report::RowSource rows(int count)
{
    report::RowSource r;
    r.addColumn("dept", report::FieldType::Text);
    r.addColumn("team", report::FieldType::Text);
    r.addColumn("name", report::FieldType::Text);
    r.addColumn("qty", report::FieldType::Number);
    r.addColumn("price", report::FieldType::Number);
    r.addColumn("amount", report::FieldType::Number);
    for (int i = 0; i < count; ++i) {
        // Row 5 has qty 5 + 0.25 = 5.25, price 1.5 + 5 = 6.5 and amount 34.125.
        const double qty = (i % 97) + 0.25 * (i % 4);
        const double price = 1.5 + (i % 13);
        // Since 8 divides 40, a team belongs to a single department: team 13 is found only in
        // department 5, and a department has five teams. Neighbouring rows differ in department,
        // so the input doesn't arrive already grouped.
        r.addRow({QStringLiteral("部门%1").arg(i % 8), QStringLiteral("班组%1").arg(i % 40),
                  QStringLiteral("物料%1").arg(i), qty, price, qty * price});
    }
    return r;
}

// Sorts its own copy, so the caller's times keep their order. An even count gives the upper of the
// two middle values, 3 for {1, 2, 3, 4}, and the vector must hold at least one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already chosen in the environment is kept. This has to precede QApplication,
    // which reads the variable when it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("report");
    QDir(dir.path()).mkpath("inifo");
    for (const char *name : {"sump.rpt", "sumpd.rpt", "suml.rpt", "sumld.rpt"})
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/appdir/report/") + name,
                    dir.path() + "/report/" + name);
    // The application folder becomes the temporary one, so the run works on copies of the
    // templates and leaves the source tree alone.
    g_appDir = dir.path();
    WriteIniString("cliuseinfo", "report", "hight", "20");
    WriteIniString("cliuseinfo", "report", "hi", "200");

    GridColumnTable columns;
    columns[0] = column("部门", "dept", 150, 202, 0);
    columns[1] = column("班组", "team", 150, 202, 0);
    columns[2] = column("名称", "name", 300, 202, 0);
    columns[3] = column("数量", "qty", 150, 5, 3);
    columns[4] = column("单价", "price", 150, 5, 0);
    columns[5] = column("金额", "amount", 150, 131, 3);
    // Made once, before the loop, so generating the rows isn't part of the figures.
    const report::RowSource data = rows(count);

    std::vector<double> build, layout, total;
    int pages = 0;
    for (int run = 0; run < runs; ++run) {
        // A new builder for each run keeps one run's report from carrying over into the next.
        ReportBuilder b;
        b.m_columns = &columns;
        b.m_data = data;
        b.m_params[1] = FormulaLiteral("月报");
        // Parameters 6 and 11 hold the department's key and heading, 7 and 12 the same for the
        // team. The values are formula texts, which is why the headings carry their own quotes and
        // the title goes through FormulaLiteral.
        b.m_params[6] = "{Command.dept}";
        b.m_params[11] = "'部门：' + {Command.dept}";
        b.m_params[7] = "{Command.team}";
        b.m_params[12] = "'班组：' + {Command.team}";
        b.m_params[8] = "name";
        b.m_params[10] = "asc";
        b.m_params[20] = "GroupHeaderSection2";
        b.m_captionRows = 1;
        b.m_fontNumber = 5;
        QElapsedTimer t;
        t.start();
        b.BuildGridLayout();
        const double built = t.nsecsElapsed() / 1e6;
        const QList<report::Page> laid = report::layoutReport(*b.m_report);
        // The timer isn't restarted after the build, so this is the total and the layout is the
        // difference: 200 ms built and 700 ms in all give 500 ms of layout.
        const double all = t.nsecsElapsed() / 1e6;
        pages = int(laid.size());
        build.push_back(built);
        layout.push_back(all - built);
        total.push_back(all);
    }
    // The group counts are fixed text that follows from i % 8 and i % 40 in rows(), so they hold
    // from 40 rows upwards.
    std::printf("grid report, %d rows, 8 page groups x 5 groups, %d pages, %d runs (ms)\n",
                count, pages, runs);
    // Best and median are taken for each series by itself, so the build and layout figures needn't
    // add up to the total line.
    std::printf("  build   best %8.1f  median %8.1f\n", *std::min_element(build.begin(), build.end()),
                median(build));
    std::printf("  layout  best %8.1f  median %8.1f\n",
                *std::min_element(layout.begin(), layout.end()), median(layout));
    std::printf("  total   best %8.1f  median %8.1f  (target < 1000)\n",
                *std::min_element(total.begin(), total.end()), median(total));
    return 0;
}
