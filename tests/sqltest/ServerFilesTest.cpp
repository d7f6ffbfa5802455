// The server's data folder against lost and damaged files: a master without its logins is
// refused (only a new data folder gets a new master), a damaged database file is an error in
// the server's words naming the file, the folder and its files are private to their owner,
// and the work files of a killed BACKUP or RESTORE are gone at the next start.

#include "sqlserver/SqlServer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace sqlserver;

namespace {

// The nine permission bits of path, or -1 when stat fails, so a missing file can never pass for
// one with the expected mode.
int mode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Turns the error of a connection into a value the tests can inspect. A connection that succeeds
// gives number 0 and the text "connected", which fails the callers' check of the number. Only
// connect is inside the try: an SqlError from opening the server would reach the test itself.
SqlError connectError(const QString &folder, const QString &database = QString())
{
    std::shared_ptr<Server> server = Server::open(folder);
    try {
        server->connect(QString(), QString(), database);
    } catch (const SqlError &e) {
        return e;
    }
    return SqlError(0, 0, QStringLiteral("connected"));
}

// A data folder whose master held a login, then lost its logins in the given way.
struct LostMaster
{
    const char *name;
    // Gets the full path of the master file and changes it in place, at a time when no server has
    // the folder open.
    void (*damage)(const QString &master);
};

class LostMasterTest : public ::testing::TestWithParam<LostMaster>
{
};

TEST_P(LostMasterTest, IsRefusedNamingTheFileAndNotMadeAgain)
{
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("master.sqlite"));
    {
        // the first start of a new folder makes master without a word
        std::shared_ptr<Server> server = Server::open(dir.path());
        // The session is a temporary and ends with this statement, and the server ends with the
        // block, so the file is closed before it is damaged.
        server->connect(QString(), QString())->execute(QStringLiteral("exec sp_addlogin 'clerk', 'pw-1'"));
    }
    // SQLite could bring back pages from a left-over write-ahead log and so hide the damage.
    // Removing a file that is not there does nothing.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(master + QLatin1String(suffix));
    GetParam().damage(master);
    // Read after the damage, as the reference for the last check: the refused connection must
    // leave these very bytes alone.
    const QByteArray damaged = testsupport::readFile(master);

    const SqlError e = connectError(dir.path());
    EXPECT_EQ(e.number(), 4060);
    EXPECT_TRUE(e.message().contains(master)) << e.message().toStdString();
    // "no such table" is SQLite's own wording; it must not reach the client in place of the
    // server's message.
    EXPECT_FALSE(e.message().contains(QStringLiteral("no such"))) << e.message().toStdString();
    EXPECT_EQ(testsupport::readFile(master), damaged) << "master was made again";
}

INSTANTIATE_TEST_SUITE_P(
    Master, LostMasterTest,
    ::testing::Values(
        LostMaster{"empty_file", [](const QString &m) { testsupport::writeFile(m, QByteArray()); }},
        LostMaster{"logins_table_gone",
                   [](const QString &m) {
                       sqlite3 *db = nullptr;
                       sqlite3_open(QFile::encodeName(m).constData(), &db);
                       // Leaving WAL mode first makes the DROP land in the main file and not in a
                       // side log. The result is still a sound SQLite database that merely lacks
                       // the table, unlike the other two cases.
                       sqlite3_exec(db, "PRAGMA journal_mode=DELETE; DROP TABLE __srv_logins", nullptr,
                                    nullptr, nullptr);
                       sqlite3_close(db);
                   }},
        LostMaster{"damaged_header",
                   [](const QString &m) {
                       QByteArray b = testsupport::readFile(m);
                       // An SQLite file starts with a 16-byte signature; overwriting just that, at
                       // the same length, makes SQLite reject the file although its pages are
                       // unchanged.
                       b.replace(0, 16, QByteArray(16, 'x'));
                       testsupport::writeFile(m, b);
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

// Here master is intact and only stock is damaged, so the error is 5172 about that database and
// not the 4060 of a lost master.
TEST(ServerFiles, ADamagedDatabaseIsTheServersErrorNamingTheFile)
{
    QTemporaryDir dir;
    {
        std::shared_ptr<Server> server = Server::open(dir.path());
        server->connect(QString(), QString())->execute(QStringLiteral("create database stock"));
    }
    const QString file = dir.filePath(QStringLiteral("stock.sqlite"));
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    QByteArray b = testsupport::readFile(file);
    b.replace(0, 16, QByteArray(16, '\0'));
    ASSERT_TRUE(testsupport::writeFile(file, b));

    const SqlError e = connectError(dir.path(), QStringLiteral("stock"));
    EXPECT_EQ(e.number(), 5172);
    EXPECT_TRUE(e.message().contains(QStringLiteral("stock.sqlite"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("已损坏"))) << e.message().toStdString();

    // USE of it from another database leaves the session where it was
    std::shared_ptr<Server> server = Server::open(dir.path());
    // Connecting without naming a database still works, since the damage to stock concerns only
    // those who use it.
    std::unique_ptr<Session> s = server->connect(QString(), QString());
    try {
        s->execute(QStringLiteral("use stock"));
        FAIL() << "used a damaged database";
    } catch (const SqlError &u) {
        EXPECT_EQ(u.number(), 5172);
    }
    EXPECT_EQ(s->currentDatabase(), QStringLiteral("master"));
    // The failed USE must leave a working session, and the damaged database must not get in the
    // way of listing the databases.
    s->execute(QStringLiteral("select count(*) from sysdatabases"));
}

TEST(ServerFiles, TheDataFolderAndItsFilesArePrivate)
{
    QTemporaryDir parent;
    // The folder does not exist yet, so the server has to make it. The temporary folder itself
    // would prove nothing, as Qt already creates it for its owner only.
    const QString folder = parent.filePath(QStringLiteral("data"));
    std::shared_ptr<Server> server = Server::open(folder);
    std::unique_ptr<Session> s = server->connect(QString(), QString());
    s->execute(QStringLiteral("create database stock use stock create table t (a int) insert t values (1)"
                              " backup database stock to disk = 'stock.dbk' with init"));
    EXPECT_EQ(mode(folder), 0700);
    // Checked while the session is still open, because SQLite removes the -wal files when the last
    // connection closes; a missing file would give -1.
    for (const char *file : {"master.sqlite", "master.sqlite-wal", "tempdb.sqlite", "stock.sqlite",
                             "stock.sqlite-wal", "backup/stock.dbk"})
        EXPECT_EQ(mode(QDir(folder).filePath(QLatin1String(file))), 0600) << file;
    // The session leaves stock first, as a database in use cannot be restored. The mode is checked
    // again because a restore writes the database file anew.
    s->execute(QStringLiteral("use master restore database stock from disk = 'stock.dbk'"));
    EXPECT_EQ(mode(QDir(folder).filePath(QStringLiteral("stock.sqlite"))), 0600);
}

TEST(ServerFiles, WorkFilesOfAKilledBackupOrRestoreAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QStringList leftovers{QStringLiteral("stock-51.copy"), QStringLiteral("stock.sqlite.restoring"),
                                QStringLiteral("verify.restoring"), QStringLiteral("backup/stock.dbk.writing")};
    for (const QString &f : leftovers)
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(f), QByteArrayLiteral("half")));
    // A finished backup in the same folder as a half-written one: the clean-up must go by the
    // names of work files and not empty the folder.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("backup/kept.dbk")), QByteArrayLiteral("x")));
    // Opening the server is enough for the clean-up; the checks below run before any connection is
    // made.
    std::shared_ptr<Server> server = Server::open(dir.path());
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(f))) << f.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("backup/kept.dbk"))));
    server->connect(QString(), QString())->execute(QStringLiteral("select 1"));
}

} // namespace
