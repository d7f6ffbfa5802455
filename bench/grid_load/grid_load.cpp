// grid_load: a 100,000-row, 15-column table read into memory through the embedded server,
// against the same SELECT run by SQLite directly on the same file; and the share of a
// statement's time that its translation takes; and the same rows opened as an ADO Recordset,
// with its Sort and Filter, and the Recordset's memory against the raw data (MemoryCase.cpp);
// and those rows bound to a DataGrid (DataGridCase.cpp); and a grid pane's show step over
// them (PaneCase.cpp); and with CORVANE_TEST_SQLSERVER the rows from a real SQL Server
// through the remote provider against FreeTDS's bsqldb (RemoteCase.cpp).
//
// Usage: grid_load [rows]

#include "sqlserver/SqlServer.h"

#include "DataGridCase.h"
#include "PaneCase.h"
#include "RemoteCase.h"
#include "MemoryCase.h"

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "shell/Shell.h"

// the server's inside, for filling the table fast and timing the translation alone
#include "Compiler.h"
#include "Engine.h"
#include "Functions.h"
#include "Parser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace sqlserver;

static const char *kSelect = "select d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15 from grid";

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the DataGrid case runs offscreen
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    qputenv("CORVANE_SQL_DATA", dir.path().toLocal8Bit()); // the ADO provider's data folder
    auto server = Server::open(dir.path());
    auto session = server->connect(QString(), QString());
    session->execute(QStringLiteral(
        "create table grid (d1 nvarchar(30), d2 nvarchar(30), d3 nvarchar(30), d4 nvarchar(30), d5 nvarchar(30),"
        " d6 nvarchar(30), d7 nvarchar(30), d8 nvarchar(30), d9 nvarchar(30), d10 nvarchar(30), d11 int,"
        " d12 decimal(18,2), d13 decimal(18,2), d14 decimal(18,2), d15 decimal(18,2),"
        " id int identity(1,1) primary key)"));
    const QString file = dir.path() + QStringLiteral("/master.sqlite");

    // fill the table in its storage form on a connection of its own
    sqlite3 *raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);
    registerFunctions(raw, nullptr);
    sqlite3_busy_timeout(raw, 10000);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO grid (d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15,id)"
                            " VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)", -1, &ins, nullptr);
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c <= 10; ++c) {
            const QByteArray t = QStringLiteral("文本%1-%2").arg(r).arg(c).toUtf8();
            sqlite3_bind_text(ins, c, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(ins, 11, r);
        for (int c = 12; c <= 15; ++c)
            sqlite3_bind_int64(ins, c, qint64(r) * 100 + c);
        sqlite3_bind_int64(ins, 16, r + 1);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);

    // memory first, before the other cases leave their heap behind
    runMemoryCase(file, kSelect);

    const int runs = 5;
    // SQLite directly: the same rows into memory, best of the runs
    qint64 cells = 0;
    auto readDirectly = [&](sqlite3 *db) {
        qint64 best = -1;
        for (int k = 0; k < runs; ++k) {
            QElapsedTimer t;
            t.start();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
            QVector<QVector<Value>> data;
            while (sqlite3_step(st) == SQLITE_ROW) {
                QVector<Value> row(15);
                for (int c = 0; c < 10; ++c)
                    row[c].data = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                    sqlite3_column_bytes(st, c));
                for (int c = 10; c < 15; ++c)
                    row[c].data = qint64(sqlite3_column_int64(st, c));
                data.push_back(std::move(row));
            }
            sqlite3_finalize(st);
            const qint64 ns = t.nsecsElapsed();
            cells = qint64(data.size()) * 15;
            if (best < 0 || ns < best)
                best = ns;
        }
        return best;
    };
    const qint64 bestDirect = readDirectly(raw);
    sqlite3_close(raw);
    // the same on a connection without SQLite's mutex, as the engine's sessions open theirs
    sqlite3 *single = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &single, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    registerFunctions(single, nullptr);
    const qint64 bestSingle = readDirectly(single);
    sqlite3_close(single);

    // through the engine
    qint64 bestEngine = -1;
    qint64 engineRows = 0;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        const BatchResult r = session->execute(QString::fromLatin1(kSelect));
        const qint64 ns = t.nsecsElapsed();
        engineRows = r.resultSets[0].rows.size();
        if (bestEngine < 0 || ns < bestEngine)
            bestEngine = ns;
    }

    // as an ADO Recordset (client-side, materialised), then its Sort and Filter
    auto connection = ado::Connection::create();
    connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;PassWord=;"
                                    "Initial Catalog=master;Data Source=") + shell::computerName());
    qint64 bestRecordset = -1;
    std::shared_ptr<ado::Recordset> rs;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        rs = ado::Recordset::create();
        rs->Open(QString::fromLatin1(kSelect), connection, ado::adOpenStatic, ado::adLockBatchOptimistic);
        const qint64 ns = t.nsecsElapsed();
        if (bestRecordset < 0 || ns < bestRecordset)
            bestRecordset = ns;
    }
    auto timed = [](auto &&f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed() / 1e6;
    };
    const double sortText = timed([&] { rs->setSort(QStringLiteral("d1 desc")); });
    const double sortNumbers = timed([&] { rs->setSort(QStringLiteral("d11 desc, d12")); });
    const double filter = timed([&] { rs->setFilter(QStringLiteral("d11 >= 50000 and d1 like '文本5*'")); });
    const qint64 filtered = rs->RecordCount();
    const double unfilter = timed([&] { rs->setFilter(ado::adFilterNone); });
    const double unsort = timed([&] { rs->setSort(QString()); });

    // translation alone: parse and compile, no execution
    // translation alone: parsing (done once per text, then cached) and compiling
    const int loops = 2000;
    QElapsedTimer tp;
    tp.start();
    for (int k = 0; k < loops; ++k) {
        Batch b = parseBatch(QString::fromLatin1(kSelect));
        Q_UNUSED(b);
    }
    const double parseUs = double(tp.nsecsElapsed()) / loops / 1000.0;
    const Batch parsedSelect = parseBatch(QString::fromLatin1(kSelect));
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < loops; ++k) {
        Compiler c(session->impl());
        CompiledQuery q = c.query(*parsedSelect.statements[0]->query);
        Q_UNUSED(q);
    }
    const double translateUs = double(t.nsecsElapsed()) / loops / 1000.0;
    // a one-row statement, where translation weighs the most: the same text again (compiled
    // once, then reused) and new texts each time (parsed and compiled every time)
    QElapsedTimer t1;
    t1.start();
    for (int k = 0; k < loops; ++k)
        session->execute(QStringLiteral("select d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15 from grid where id = 5"));
    const double smallUs = double(t1.nsecsElapsed()) / loops / 1000.0;
    QElapsedTimer t2;
    t2.start();
    for (int k = 0; k < loops; ++k)
        session->execute(QStringLiteral("select d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15 from grid where id = %1").arg(k + 1));
    const double freshUs = double(t2.nsecsElapsed()) / loops / 1000.0;

    std::printf("rows: %lld x 15 columns (%lld cells)\n", (long long)engineRows, (long long)cells);
    std::printf("SQLite directly:   %8.1f ms\n", bestDirect / 1e6);
    std::printf("through the engine: %8.1f ms\n", bestEngine / 1e6);
    std::printf("ratio:              %8.2f (target: within 1.1)\n", double(bestEngine) / double(bestDirect));
    std::printf("SQLite directly, its connection without a mutex: %.1f ms; the engine against it %.2f\n",
                bestSingle / 1e6, double(bestEngine) / double(bestSingle));
    std::printf("as a Recordset:     %8.1f ms (%.2f x the engine, %.2f x SQLite; target: within 3 x the engine)\n",
                bestRecordset / 1e6, double(bestRecordset) / double(bestEngine), double(bestRecordset) / double(bestDirect));
    std::printf("Recordset Sort text (d1 desc): %.1f ms; numbers (d11 desc, d12): %.1f ms; back to source order: %.1f ms\n",
                sortText, sortNumbers, unsort);
    std::printf("Recordset Filter (%lld rows left): %.1f ms; filter removed: %.1f ms\n", (long long)filtered, filter, unfilter);
    std::printf("parsing the select: %.1f us (once per text: parsed batches are cached)\n", parseUs);
    std::printf("translation of the select: %.1f us = %.3f%% of the full read\n", translateUs,
                100.0 * translateUs * 1000.0 / double(bestEngine));
    std::printf("one-row select by key, same text again: %.1f us a batch (compiled once)\n", smallUs);
    std::printf("one-row select by key, a new text each time: %.1f us a batch, of it parsing and"
                " translation %.1f us (%.0f%%)\n", freshUs, parseUs + translateUs,
                100.0 * (parseUs + translateUs) / freshUs);
    runDataGridCase(rs);
    runPaneCase(kSelect);
    runRemoteCase(rows, kSelect);
    return 0;
}
