// Peak memory of BACKUP DATABASE and RESTORE DATABASE of a large database (default 276 MB).
// Each step runs in a child process of its own, so its peak resident size (ru_maxrss) is its
// own; the figure given is that peak less the child's size just before the statement.
//
//   build/bench/backup_memory [megabytes]

#include "sqlserver/SqlServer.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sqlserver;

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long currentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs batch on a fresh server of folder in a child process and prints its memory and time.
void measure(const char *what, const QString &folder, const QString &batch)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::shared_ptr<Server> server = Server::open(folder);
        std::unique_ptr<Session> s = server->connect(QString(), QString());
        const long before = currentKb();
        QElapsedTimer t;
        t.start();
        try {
            s->execute(batch);
        } catch (const SqlError &e) {
            std::printf("%s failed: %s\n", what, e.what());
            std::_Exit(1);
        }
        std::printf("%-8s peak %7.1f MB above the %5.1f MB before it, %6.2f s\n", what,
                    (peakKb() - before) / 1024.0, before / 1024.0, t.elapsed() / 1000.0);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 276;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    {
        std::shared_ptr<Server> server = Server::open(folder);
        server->connect(QString(), QString())->execute(QStringLiteral("create database big"));
    }
    // the bulk straight into the SQLite file: a table of the file outside the server's catalog,
    // copied by BACKUP and checked by RESTORE like any other page
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("big.sqlite"))).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE filler(id INTEGER PRIMARY KEY, b BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO filler(b) VALUES (randomblob(8000))", -1, &ins, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < megabytes * 1024 / 8; ++i) {
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    std::printf("database of %.1f MB\n",
                QFileInfo(QDir(folder).filePath(QStringLiteral("big.sqlite"))).size() / 1048576.0);

    measure("BACKUP", folder, QStringLiteral("BACKUP DATABASE big TO DISK = 'big.dbk' WITH INIT"));
    measure("RESTORE", folder, QStringLiteral("RESTORE DATABASE big FROM DISK = 'big.dbk' WITH REPLACE"));
    return 0;
}
