// Check all (command 32870) over the rows of a grid pane: the walk over every row setting the
// check-mark columns, and the one UpdateBatch of all rows in a transaction of the data
// control's connection, for the check and for the clear press.

#include "Globals.h"
#include "grid/GridFormPane.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "datagrid/AdoDataControl.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *kSettings = "[order]\r\nfil=select * from marks order by k\r\n"
                        "[format]\r\nhassele=1\r\ndotclik=owner\r\nrh2=1\r\nrh3=1\r\n";

// Creates and fills the marks table through g_connection, which must be open. The flag and mark
// columns start as null in every row, so no row is checked at first.
void fillTable(int rows)
{
    g_connection->Execute(QStringLiteral(
        "create table marks(k int not null primary key, owner nvarchar(10) null, "
        "flag nvarchar(2) null, mark nvarchar(2) null, name nvarchar(30) null)"));
    // One transaction around all the batches saves a commit for each of them.
    g_connection->BeginTrans();
    QString batch;
    for (int r = 1; r <= rows; ++r) {
        // every tenth row has no owner: dotclik leaves it alone
        batch += QStringLiteral("insert marks values(%1, %2, null, null, N'名称%1') ")
                     .arg(r)
                     .arg(r % 10 == 0 ? QStringLiteral("null") : QStringLiteral("N'o'"));
        // Sends 500 inserts at a time, and the last row sends what remains: 1,200 rows go as 500,
        // 500 and 200. The text must be emptied after each send, or the same keys would be
        // inserted again and break the primary key.
        if (r % 500 == 0 || r == rows) {
            g_connection->Execute(batch);
            batch.clear();
        }
    }
    g_connection->CommitTrans();
}

// Works on a copy, so the caller's vector stays unsorted for min_element. It needs at least one
// value and takes the upper middle of an even count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    QTemporaryDir dir;
    // Set before the connection opens, so that the embedded server keeps its data in the temporary
    // folder.
    qputenv("CORVANE_SQL_DATA", dir.path().toLocal8Bit());
    g_appDir = dir.path();
    QDir(dir.path()).mkpath(QStringLiteral("inifo"));
    QFile settings(dir.path() + QStringLiteral("/inifo/mf01.ini"));
    settings.open(QIODevice::WriteOnly);
    settings.write(kSettings);
    // The settings must be on disk before the pane opens its record source.
    settings.close();

    g_connection = ado::Connection::create();
    g_connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;"
                                      "PassWord=;Initial Catalog=master;Data Source=")
                       + shell::computerName());
    g_command = ado::Command::create();
    g_command->setActiveConnection(g_connection);
    g_recordset = ado::Recordset::create();
    // The table has to exist before the pane runs its select from marks.
    fillTable(rows);

    GridFormPane pane;
    pane.m_name = QStringLiteral("mf");
    // The pane's data control gets a connection string of its own, in another form than the one
    // above but naming the same server and master database, so it sees the rows just filled.
    pane.m_dataControl->setConnectionString(QStringLiteral("Driver={SQL Server};Server=")
                                            + shell::computerName()
                                            + QStringLiteral(";Database=master;Uid=;pwd="));
    pane.resize(1000, 600);
    pane.show();
    // Either sign of failure ends the run with exit code 1, since without a recordset there would
    // be no rows to time.
    if (!pane.OpenRecordSource() || !pane.m_recordset) {
        std::printf("the show step failed\n");
        return 1;
    }
    std::vector<double> checks, clears;
    // Each run is a pair of presses, and the clear undoes the check, so the next run begins with a
    // check again.
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        pane.OnSelectAll(); // selallimg missing or "10": check
        checks.push_back(t.nsecsElapsed() / 1e6);
        // Read between the presses, before the clear can change it; the restart that follows keeps
        // this out of the clear's time.
        const int counted = pane.m_dirtyCount;
        t.restart();
        pane.OnSelectAll(); // "37": clear
        clears.push_back(t.nsecsElapsed() / 1e6);
        if (k == 0)
            std::printf("%d rows, %d marks set per check press\n", rows, counted);
    }
    // Asks the database instead of the pane's recordset, which shows that the clear was really
    // written. A cleared flag is a blank, not null, and null never equals N' ', so rows that were
    // never marked aren't counted.
    auto rs = g_connection->Execute(QStringLiteral("select count(*) from marks where flag = N' '"));
    std::printf("rows cleared in the database after the last press: %s\n",
                qPrintable(rs->Fields().Item(0).Value().toString()));
    std::printf("check all: median %.1f ms, best %.1f ms of %d\n", median(checks),
                *std::min_element(checks.begin(), checks.end()), runs);
    std::printf("clear all: median %.1f ms, best %.1f ms of %d\n", median(clears),
                *std::min_element(clears.begin(), clears.end()), runs);
    // The globals are released here, while QApplication still exists, and the connection goes last
    // because the command was set to use it.
    g_recordset.reset();
    g_command.reset();
    g_connection.reset();
    return 0;
}
