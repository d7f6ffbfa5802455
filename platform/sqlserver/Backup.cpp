// BACKUP and RESTORE. A backup file holds one or more backup sets, each a header naming the
// database, followed by a consistent copy of its SQLite file taken with SQLite's online backup
// API:
//
//   CORVANE-SQL-BACKUP 1
//   type: database | log
//   database: <name>
//   date: <yyyy-MM-ddThh:mm:ss>
//   size: <bytes of the copy>
//   sha256: <hex of the copy>
//   (blank line, then the copy)
//
// RESTORE reads and checks the whole set (header, checksum, SQLite's integrity check) before
// it touches the database, and then replaces the database file in one rename. Both stream the
// files through a small buffer: a database of any size costs a few hundred kilobytes of memory
// (bench/backup measures the peak). The work files (<name>-<spid>.copy and <name>.sqlite.restoring
// in the data folder) of a BACKUP or RESTORE that was killed are removed at the next start
// (Server.cpp).

#include "Engine.h"
#include "Functions.h"
#include "ServerStatements.h"
#include "Values.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cstdio>

namespace sqlserver {

namespace {

const QByteArray kMagic = QByteArrayLiteral("CORVANE-SQL-BACKUP 1\n");
constexpr qint64 kChunk = 256 * 1024;

// Where a set's copy lies in its backup file.
struct BackupSet
{
    QString type;
    QString database;
    qint64 offset = 0;
    qint64 size = 0;
};

class Sha256
{
public:
    Sha256() { crypto_hash_sha256_init(&m_state); }
    void add(const char *data, qint64 size)
    {
        crypto_hash_sha256_update(&m_state, reinterpret_cast<const unsigned char *>(data), quint64(size));
    }
    QByteArray hex()
    {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&m_state, digest);
        return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
    }

private:
    crypto_hash_sha256_state m_state;
};

// Copies size bytes from in's position to out (when given), adding them to sum (when given);
// false when in ends early or out cannot be written.
bool copyBytes(QFile &in, qint64 size, QFile *out, Sha256 *sum)
{
    QByteArray buffer(kChunk, Qt::Uninitialized);
    while (size > 0) {
        const qint64 got = in.read(buffer.data(), qMin(size, kChunk));
        if (got <= 0)
            return false;
        if (sum)
            sum->add(buffer.constData(), got);
        if (out && out->write(buffer.constData(), got) != got)
            return false;
        size -= got;
    }
    return true;
}

// The sets of a backup file, each checksum checked; false when the file is not a well-formed
// backup file.
bool scanSets(QFile &file, QVector<BackupSet> *out)
{
    const qint64 total = file.size();
    if (!file.seek(0))
        return false;
    while (file.pos() < total) {
        if (file.read(kMagic.size()) != kMagic)
            return false;
        BackupSet set;
        qint64 size = -1;
        QByteArray sum;
        while (true) {
            QByteArray line = file.readLine(4097);
            if (!line.endsWith('\n'))
                return false;
            line.chop(1);
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(": ");
            if (colon < 0)
                return false;
            const QByteArray key = line.left(colon);
            const QByteArray value = line.mid(colon + 2);
            if (key == "type")
                set.type = QString::fromUtf8(value);
            else if (key == "database")
                set.database = QString::fromUtf8(value);
            else if (key == "size")
                size = value.toLongLong();
            else if (key == "sha256")
                sum = value;
        }
        set.offset = file.pos();
        if (size < 0 || size > total - set.offset || set.database.isEmpty())
            return false;
        set.size = size;
        Sha256 hash;
        if (!copyBytes(file, size, nullptr, &hash) || hash.hex() != sum)
            return false;
        out->append(set);
    }
    return !out->isEmpty();
}

// The copy of a set as an SQLite database that passes the integrity check and holds the
// server's catalog.
bool verifyCopy(const QString &file)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        registerFunctions(db, nullptr); // the collation and the checks the tables use
        try {
            SqlStmt check(db, QStringLiteral("PRAGMA integrity_check"));
            ok = check.step() && check.text(0) == QLatin1String("ok");
            SqlStmt catalog(db, QStringLiteral("SELECT count(*) FROM __tsql_tables"));
            ok = ok && catalog.step();
        } catch (const SqlError &) {
            ok = false;
        }
    }
    sqlite3_close_v2(db);
    return ok;
}

void removeWithJournals(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

static QString diskPath(Session::Impl *s, const ServerStmt &st)
{
    const TypeInfo text = nvarcharType(4000);
    const Value v = s->evalScalar(*st.value, &text);
    QString path = v.isNull() ? QString() : std::get<QString>(v.data);
    path.replace(u'\\', u'/');
    if (path.trimmed().isEmpty())
        raise(3201, QStringLiteral("无法打开备份设备“”。出现操作系统错误 2(系统找不到指定的文件。)。"));
    if (QDir::isRelativePath(path)) {
        // the server's default backup folder
        const QString folder = QDir(s->server->dataFolder()).filePath(QStringLiteral("backup"));
        QDir().mkpath(folder);
        path = QDir(folder).filePath(path);
    }
    return path;
}

void Session::Impl::backup(const ServerStmt &s)
{
    const QString verb = s.log ? QStringLiteral("BACKUP LOG") : QStringLiteral("BACKUP DATABASE");
    const QString name = s.names[0];
    if (!isSysadmin())
        raise(262, QStringLiteral("在数据库“%1”中拒绝了 %2 权限。").arg(name, verb), 14);
    const QString file = server->impl()->databaseFile(name);
    if (file.isEmpty())
        raise(911, QStringLiteral("数据库“%1”不存在。请确保正确地输入了该名称。").arg(name));
    Logins &logins = *server->impl()->logins;
    if (logins.isRestoring(name))
        raise(927, QStringLiteral("无法打开数据库“%1”。该数据库正在还原。").arg(name), 14);
    const bool noRecovery = s.log && s.options.contains(QStringLiteral("norecovery"));
    if (noRecovery && (database.compare(name, Qt::CaseInsensitive) == 0 || !sessionsIn(name).isEmpty()))
        raise(3101, QStringLiteral("因为数据库正在使用，所以无法获得对数据库的独占访问权。"));
    const QString path = diskPath(this, s);
    const QString dbName = QFileInfo(file).completeBaseName();
    auto deviceError = [&](const QString &why) {
        raise(3201, QStringLiteral("无法打开备份设备“%1”。出现操作系统错误: %2。").arg(path, why));
    };

    // a consistent copy of the live database, in the data folder, where the next start finds
    // it if this backup is killed
    const QString copy = QDir(server->impl()->folder).filePath(QStringLiteral("%1-%2.copy").arg(dbName).arg(spid));
    removeWithJournals(copy);
    createPrivateFile(copy);
    sqlite3 *src = nullptr, *dst = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(QFile::encodeName(copy).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    int pages = 0;
    if (ok) {
        sqlite3_busy_timeout(src, 10000);
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        if (b) {
            pages = sqlite3_backup_pagecount(b);
            sqlite3_backup_finish(b);
        }
        ok = ok && sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
    struct RemoveCopy
    {
        QString path;
        ~RemoveCopy() { removeWithJournals(path); }
    } removeCopy{copy};
    QFile c(copy);
    const qint64 size = c.size();
    Sha256 sum;
    ok = ok && size > 0 && c.open(QIODevice::ReadOnly) && copyBytes(c, size, nullptr, &sum);
    if (!ok)
        deviceError(QStringLiteral("无法写入数据库的副本"));

    QByteArray head = kMagic;
    head += "type: " + QByteArray(s.log ? "log" : "database") + '\n';
    head += "database: " + dbName.toUtf8() + '\n';
    head += "date: " + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n';
    head += "size: " + QByteArray::number(size) + '\n';
    head += "sha256: " + sum.hex() + "\n\n";
    // WITH INIT overwrites the file's sets; without it the set is appended, as on the server. A
    // file that holds no backup sets is overwritten only WITH FORMAT.
    QFile old(path);
    bool keepOld = false;
    if (!s.options.contains(QStringLiteral("format")) && QFileInfo::exists(path)) {
        if (!old.open(QIODevice::ReadOnly))
            deviceError(old.errorString());
        QVector<BackupSet> sets;
        if (old.size() > 0 && !scanSets(old, &sets))
            raise(3241, QStringLiteral("设备“%1”上的介质簇的格式不正确。SQL Server 无法处理此介质簇。").arg(path));
        keepOld = !s.options.contains(QStringLiteral("init")) && old.size() > 0;
    }
    const QString work = path + QStringLiteral(".writing");
    QFile::remove(work);
    createPrivateFile(work);
    QFile out(work);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        deviceError(out.errorString());
    ok = (!keepOld || (old.seek(0) && copyBytes(old, old.size(), &out, nullptr)))
         && out.write(head) == head.size() && c.seek(0) && copyBytes(c, size, &out, nullptr)
         && out.flush();
    const QString writeError = out.errorString();
    out.close();
    old.close();
    if (!ok) {
        QFile::remove(work);
        deviceError(writeError);
    }
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(work);
        deviceError(QStringLiteral("无法替换文件"));
    }
    if (noRecovery)
        logins.setRestoring(dbName, true);
    result->messages << QStringLiteral("%1 成功处理了 %2 页。").arg(verb).arg(pages);
}

void Session::Impl::restore(const ServerStmt &s)
{
    if (!isSysadmin())
        raise(262, QStringLiteral("在数据库“master”中拒绝了 RESTORE 权限。"), 14);
    const QString path = diskPath(this, s);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        raise(3201, QStringLiteral("无法打开备份设备“%1”。出现操作系统错误 2(系统找不到指定的文件。)。").arg(path));
    QVector<BackupSet> sets;
    if (!scanSets(in, &sets))
        raise(3241, QStringLiteral("设备“%1”上的介质簇的格式不正确。SQL Server 无法处理此介质簇。").arg(path));
    int fileNo = 1;
    if (s.fileNumber) {
        const TypeInfo it = intType();
        const Value v = evalScalar(*s.fileNumber, &it);
        fileNo = v.isNull() ? 1 : int(std::get<qint64>(v.data));
    }
    if (fileNo < 1 || fileNo > sets.size())
        raise(3206, QStringLiteral("备份设备“%1”中没有文件 %2 的备份集。").arg(path).arg(fileNo));
    const BackupSet &set = sets[fileNo - 1];

    // the copy, checked before anything changes
    Server::Impl *si = server->impl();
    const QString name = s.verifyOnly ? set.database : s.names[0];
    const QString existing = si->databaseFile(name);
    const QString file = existing.isEmpty() ? si->newDatabaseFile(name) : existing;
    const QString work = s.verifyOnly ? QDir(si->folder).filePath(QStringLiteral("verify.restoring"))
                                      : file + QStringLiteral(".restoring");
    removeWithJournals(work);
    createPrivateFile(work);
    QFile w(work);
    bool ok = w.open(QIODevice::WriteOnly) && in.seek(set.offset) && copyBytes(in, set.size, &w, nullptr)
              && w.flush();
    w.close();
    in.close();
    ok = ok && verifyCopy(work);
    auto cleanUp = [&] { removeWithJournals(work); };
    if (!ok) {
        cleanUp();
        raise(3241, QStringLiteral("设备“%1”上的介质簇的格式不正确。备份集已损坏，SQL Server 无法处理此介质簇。").arg(path));
    }
    if (s.verifyOnly) {
        cleanUp();
        result->messages << QStringLiteral("文件 %1 上的备份集有效。").arg(fileNo);
        return;
    }
    auto refuse = [&](int number, const QString &message) {
        cleanUp();
        raise(number, message);
    };
    if (set.type != QLatin1String("database"))
        refuse(3135, QStringLiteral("文件 %1 上的备份集是日志备份，RESTORE DATABASE 需要数据库备份。").arg(fileNo));
    if (name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
        refuse(3108, QStringLiteral("若要还原 master 数据库，服务器必须以单用户模式运行。"));
    Logins &logins = *si->logins;
    if (!existing.isEmpty() && set.database.compare(name, Qt::CaseInsensitive) != 0 &&
        !s.options.contains(QStringLiteral("replace")) && !logins.isRestoring(name))
        refuse(3154, QStringLiteral("备份集中的数据库备份与现有的“%1”数据库不同。").arg(name));
    if (database.compare(name, Qt::CaseInsensitive) == 0 || !sessionsIn(name).isEmpty())
        refuse(3101, QStringLiteral("因为数据库正在使用，所以无法获得对数据库的独占访问权。"));

    // one step: the old file's log is folded in and the copy renamed over it
    if (!existing.isEmpty()) {
        sqlite3 *old = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(existing).constData(), &old, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(old, 10000);
            sqlite3_exec(old, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(old);
    }
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(file).constData()) != 0)
        refuse(3201, QStringLiteral("无法替换数据库“%1”的文件。").arg(name));
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    const QString restored = QFileInfo(file).completeBaseName();
    logins.registerDatabase(restored);
    logins.setRestoring(restored, false);
    result->messages << QStringLiteral("RESTORE DATABASE 成功处理了 %1 字节。").arg(set.size);
}

} // namespace sqlserver
