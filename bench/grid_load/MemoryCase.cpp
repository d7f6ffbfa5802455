/*
 * Measures what a query's result costs in memory as a Recordset, as the engine's own result and as
 * rows of Variants, each against the size of its raw cells. inChild forks, runs the work and sends
 * peak and held memory back through a pipe. The work must store its result in a variable outside
 * the lambda, or it would be freed before the held figure is read. The parent's copies of those
 * variables stay empty, as the child fills its own.
 */
#include "MemoryCase.h"

#include "sqlserver/SqlServer.h"

#include "ado/Connection.h"
#include "ado/EmbeddedProvider.h"
#include "ado/Recordset.h"
#include "shell/Shell.h"

#include <QFile>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // Resident pages taken as 4 KiB each; 0 when the line cannot be split.
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

Measure inChild(const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // Gives free heap back to the system before the fork. Otherwise the child would start with
    // resident free pages, and work reusing them would not show in its figures.
    malloc_trim(0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        const long base = residentKiB();
        work(); // keeps what it built until the child ends
        const long peak = peakKiB();
        malloc_trim(0); // what the work freed on its way is not held
        // Both figures are taken less the starting size: a base of 40960 KiB and a peak of 92160
        // KiB give 50 MiB.
        Measure m{(peak - base) / 1024.0, (residentKiB() - base) / 1024.0};
        if (write(fds[1], &m, sizeof m) != sizeof m)
            _exit(1);
        // Leaves without destructors or flushing stdio, so text still buffered from the parent is
        // not printed a second time.
        _exit(0);
    }
    // The parent must close its write end, or read would wait forever when a child dies without
    // writing.
    close(fds[1]);
    Measure m;
    // A short read means that the child failed; the result is then the default of -1 in both
    // fields.
    if (read(fds[0], &m, sizeof m) != sizeof m)
        m = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return m;
}

namespace {

std::shared_ptr<ado::Connection> openConnection()
{
    auto connection = ado::Connection::create();
    connection->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;PassWord=;"
                                    "Initial Catalog=master;Data Source=") + shell::computerName());
    return connection;
}

} // namespace

void runMemoryCase(const QString &databaseFile, const char *select)
{
    // The raw data, read by SQLite directly.
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(databaseFile.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, select, -1, &st, nullptr);
    qint64 rawBytes = 0;
    qint64 rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        // A text counts its bytes and anything else 8, NULL included: a 12-byte text with two
        // numbers makes 28.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            rawBytes += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : 8;
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    const double rawMiB = rawBytes / 1048576.0;

    std::shared_ptr<ado::Recordset> keep;
    // The connection is opened inside the child too, so its memory is part of the figure.
    const Measure recordset = inChild([&] {
        keep = ado::Recordset::create();
        keep->Open(QString::fromLatin1(select), openConnection(), ado::adOpenStatic, ado::adLockBatchOptimistic);
    });
    // The engine's result built whole, as Session::execute without a sink returns it: what
    // the Recordset's peak stood on before the provider took the rows as they were read.
    sqlserver::BatchResult engineResult;
    const Measure engine = inChild([&] {
        auto server = sqlserver::Server::open(sqlserver::Server::defaultDataFolder());
        engineResult = server->connect(QString(), QString())->execute(QString::fromLatin1(select));
    });
    // The form the provider gave before: every cell a Variant, made while the engine's rows
    // were all still held.
    QVector<QVector<ado::Variant>> before;
    const Measure previous = inChild([&] {
        auto server = sqlserver::Server::open(sqlserver::Server::defaultDataFolder());
        sqlserver::BatchResult r = server->connect(QString(), QString())->execute(QString::fromLatin1(select));
        const sqlserver::ResultSet &rs = r.resultSets[0];
        // Reserving avoids regrowing the outer vector, which would briefly hold two blocks and
        // raise the peak.
        before.reserve(rs.rows.size());
        for (const QVector<sqlserver::Value> &row : rs.rows) {
            QVector<ado::Variant> values;
            values.reserve(row.size());
            for (qsizetype i = 0; i < row.size(); ++i)
                values.append(ado::variantOf(row[i], rs.columns[i].type));
            // r lives until the work returns, so the peak covers both forms of the rows, while the
            // held figure counts only the Variants.
            before.append(std::move(values));
        }
    });

    std::printf("memory: %lld rows, raw data %.1f MiB (%.0f bytes a row)\n", (long long)rows, rawMiB,
                rows ? double(rawBytes) / rows : 0.0);
    // Ratios are over rawMiB: a peak of 30 MiB on 12 MiB of raw data prints 2.50 x.
    std::printf("memory: Recordset open, peak %.1f MiB = %.2f x the raw data (target: within 3); held once"
                " open %.1f MiB = %.2f x\n",
                recordset.peakMiB, recordset.peakMiB / rawMiB, recordset.heldMiB, recordset.heldMiB / rawMiB);
    std::printf("memory: the engine's result alone, peak %.1f MiB = %.2f x; the previous Variant rows, peak"
                " %.1f MiB = %.2f x (%.2f x the Recordset's peak now)\n",
                engine.peakMiB, engine.peakMiB / rawMiB, previous.peakMiB, previous.peakMiB / rawMiB,
                previous.peakMiB / recordset.peakMiB);
}
