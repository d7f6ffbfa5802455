/*
 * Times how long a GridFormPane takes to open its record source for a given query, then FormatGrid
 * alone, and measures the memory of one opened pane in a child process. The settings file, the
 * global connection, command and recordset, and the field tables are all set up before the first
 * pane is made. Each timing is the best of three runs, each with a pane of its own, and the
 * globals are released at the end.
 */
#include "PaneCase.h"

#include "MemoryCase.h"

#include "Globals.h"
#include "grid/GridFormPane.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "datagrid/AdoDataControl.h"
#include "datagrid/DataGrid.h"
#include "shell/Shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The form settings file of the pane: the query, computed number formats with thousands
// separators and alignments, so that FormatGrid does all it can per column.
void writeFormSettings(const QString &appDir, const char *select)
{
    // Opening a file for writing does not create its folder, so this comes first.
    QDir(appDir).mkpath(QStringLiteral("inifo"));
    QFile f(appDir + QStringLiteral("/inifo/mf01.ini"));
    f.open(QIODevice::WriteOnly);
    // Starting from a QByteArray makes each + join text, as two plain char pointers cannot be
    // added. The query has to fit on one line, since a line break would end its entry.
    f.write(QByteArray("[order]\r\nfil=") + select
            + "\r\n[format]\r\nisformat=yes\r\nthou=yes\r\nali=yes\r\nwith0=120\r\n");
}

// A grid pane without a frame, its data control on the embedded server's master database.
std::unique_ptr<GridFormPane> makePane()
{
    auto pane = std::make_unique<GridFormPane>();
    pane->m_name = QStringLiteral("mf");
    pane->m_dataControl->setConnectionString(
        QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
        + QStringLiteral(";Database=master;Uid=;pwd="));
    pane->resize(1000, 600);
    pane->show();
    return pane;
}

} // namespace

void runPaneCase(const char *select)
{
    QTemporaryDir app;
    writeFormSettings(app.path(), select);
    g_appDir = app.path();
    g_connection = ado::Connection::create();
    g_connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;"
                                      "PassWord=;Initial Catalog=master;Data Source=")
                       + shell::computerName());
    g_command = ado::Command::create();
    // The command runs on the connection opened just above.
    g_command->setActiveConnection(g_connection);
    g_recordset = ado::Recordset::create();
    // Captions and decimal counts for the columns, as the field dictionary gives them.
    for (int i = 0; i < 15; ++i) {
        g_fieldNames[i] = QStringLiteral("d%1").arg(i + 1);
        g_fieldCaptions[i] = QStringLiteral("列%1").arg(i + 1);
        // Indexes 10 to 14, the fields d11 to d15, get two decimals and the first ten none.
        g_fieldDecimals[i] = i >= 10 ? 2 : 0;
    }

    const int runs = 3;
    double best = -1;
    double formatting = -1;
    qint64 rows = 0;
    for (int k = 0; k < runs; ++k) {
        // Made before the timer starts and destroyed at the end of the pass, so building the pane
        // is not counted and no run finds rows left by another.
        std::unique_ptr<GridFormPane> pane = makePane();
        QElapsedTimer t;
        t.start();
        const bool ok = pane->OpenRecordSource();
        const double ms = t.nsecsElapsed() / 1e6;
        // The recordset is checked as well, because RecordCount below needs one.
        if (!ok || !pane->m_recordset) {
            std::printf("pane show step: failed\n");
            return;
        }
        rows = pane->m_recordset->RecordCount();
        if (best < 0 || ms < best)
            best = ms;
        QElapsedTimer f;
        f.start();
        // Runs on the pane that is already bound, so only the formatting is timed.
        pane->FormatGrid();
        const double fms = f.nsecsElapsed() / 1e6;
        if (formatting < 0 || fms < formatting)
            formatting = fms;
    }
    // Declared outside the lambda so that the pane is still alive when inChild reads the held
    // memory; in the parent it stays null.
    std::unique_ptr<GridFormPane> kept;
    const Measure memory = inChild([&] {
        kept = makePane();
        kept->OpenRecordSource();
    });
    std::printf("pane show step (query through the data control, bound, FormatGrid), %lld rows:"
                " best %.1f ms of %d; FormatGrid alone %.2f ms\n",
                (long long)rows, best, runs, formatting);
    std::printf("pane show step memory: peak %.1f MiB, held %.1f MiB\n", memory.peakMiB,
                memory.heldMiB);
    // The recordset and command go before the connection they may still refer to.
    g_recordset.reset();
    g_command.reset();
    g_connection.reset();
}
