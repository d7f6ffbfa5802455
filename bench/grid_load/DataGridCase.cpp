/*
 * Binds a Recordset to an offscreen-sized DataGrid and times the bind with its first screen, three
 * scrolls through all rows and a jump to the last row. The first two scrolls use the grid's own
 * delegate, the third a plain styled one for comparison. Resident memory is read before the grid
 * exists, after the bind and after the scrolling, so the printed differences are the grid's share.
 * The steps build on each other: the second scroll relies on the first having brought in the rows.
 */
#include "DataGridCase.h"

#include "datagrid/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Resident memory of the process now, in KiB.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages, taken as 4 KiB each: 25600 pages give 102400 KiB.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this in KiB. It is a high-water mark of the whole process, so it also covers
    // what ran before the grid.
    return u.ru_maxrss;
}

} // namespace

void runDataGridCase(const std::shared_ptr<ado::Recordset> &rs)
{
    rs->MoveFirst();
    const long before = residentKiB();
    datagrid::DataGrid grid;
    grid.resize(1024, 700);

    QElapsedTimer t;
    t.start();
    grid.setDataSource(rs);
    // The index starts at 0, so the money format begins at the twelfth column.
    for (int i = 0; i < grid.Columns().Count(); ++i)
        grid.Columns()[i].setNumberFormat(i >= 11 ? QStringLiteral("#,##0.00") : QString());
    grid.show();
    // repaint draws at once, where update would only queue the drawing and leave it out of the
    // time.
    grid.viewport()->repaint();
    const double bindMs = t.nsecsElapsed() / 1e6;
    const long afterBind = residentKiB();

    // Scroll from the first row to the last in 400 steps, painting each screen: first while
    // the view is offered more rows as it goes, then again over rows it has.
    const qint64 total = rs->RecordCount();
    const int steps = 400;
    struct Pass { double allMs, median, p95, worst; };
    auto pass = [&] {
        std::vector<double> frames;
        frames.reserve(steps + 1);
        QElapsedTimer all;
        all.start();
        for (int s = 0; s <= steps; ++s) {
            QElapsedTimer f;
            f.start();
            // The product is made in 64 bits before the division: with 100001 rows, step 200 goes
            // to row 50000 and step 400 to the last, 100000.
            grid.setFirstRow(int((total - 1) * s / steps));
            grid.viewport()->repaint();
            QCoreApplication::processEvents();
            frames.push_back(f.nsecsElapsed() / 1e6);
        }
        // Sorted so that positions give percentiles: of 401 frames, index 200 is the median, 380
        // the 95% mark and 400 the worst.
        std::sort(frames.begin(), frames.end());
        return Pass{all.nsecsElapsed() / 1e6, frames[frames.size() / 2], frames[frames.size() * 95 / 100],
                    frames.back()};
    };
    const Pass first = pass();
    const Pass again = pass();
    // The same screens painted the way the grid painted them before: every cell through the
    // style's item painting.
    QAbstractItemDelegate *own = grid.itemDelegate();
    QStyledItemDelegate styled;
    grid.setItemDelegate(&styled);
    const Pass previous = pass();
    // The view does not own its delegate, so the grid's own one is put back before styled goes out
    // of scope, and MoveLast is timed with it.
    grid.setItemDelegate(own);
    // The current row follows the Recordset to its end.
    QElapsedTimer m;
    m.start();
    rs->MoveLast();
    grid.Refresh();
    grid.viewport()->repaint();
    const double lastMs = m.nsecsElapsed() / 1e6;

    const long afterScroll = residentKiB();

    std::printf("DataGrid: bind and first screen %.1f ms (%lld rows in the Recordset)\n", bindMs,
                (long long)total);
    for (const auto &[name, p] : {std::pair("first pass", first), std::pair("second pass", again)})
        std::printf("DataGrid: %s, %d screens through all rows in %.1f ms; a screen: median %.2f ms, "
                    "95%% %.2f ms, worst %.2f ms\n",
                    name, steps + 1, p.allMs, p.median, p.p95, p.worst);
    std::printf("DataGrid: a screen through the style's item painting (as before): median %.2f ms, 95%% %.2f ms;"
                " now %.2f x that (target: a screen under 10 ms at the median)\n",
                previous.median, previous.p95, again.median / previous.median);
    std::printf("DataGrid: MoveLast shown in %.1f ms (current row %d)\n", lastMs, grid.currentIndex().row());
    std::printf("DataGrid: memory added by the grid %ld KiB at bind, %ld KiB after scrolling; peak of the "
                "process %ld KiB\n",
                afterBind - before, afterScroll - before, peakKiB());
}
