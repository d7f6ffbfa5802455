/*
 * Keeps the logins, role memberships, options and database list of the server in master.sqlite,
 * over one SQLite connection opened by the constructor. The constructor calls prepare(), which
 * creates the tables and views and enters the integrated login and the databases found in the
 * folder. Most later calls are one statement under m_mutex; authenticate() also uses two in-memory
 * tables, the marks of passwords already verified and the recent failures for each login name.
 * m_mutex is not recursive, so a method that needs another locking method calls it before taking
 * the lock or after releasing it. Argon2id checks of a given password run outside the lock,
 * because they are slow by design.
 */
#include "Logins.h"

#include "Catalog.h"
#include "Sqlite.h"
#include "Values.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <thread>

#include <sodium.h>

#include <pwd.h>
#include <sys/stat.h>

namespace sqlserver {

namespace {

// The fixed part of an option. A row in __srv_config exists only after setOption() has stored a
// value; until then options() reports `initial` as both the config and the run value.
struct KnownOption
{
    const char *name;
    int minimum, maximum, initial;
    bool advanced;
};

// The options this server knows; their values are kept, only the second has an effect
// (OPENROWSET).
const KnownOption kOptions[] = {
    {"show advanced options", 0, 1, 0, false},
    {"Ad Hoc Distributed Queries", 0, 1, 0, true},
};

// Looks up the folder's owner through its uid. When the folder or the uid cannot be resolved it
// falls back to $USER and then to the word "owner", so the integrated login never has an empty
// name.
QString folderOwner(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        if (const passwd *pw = getpwuid(st.st_uid))
            return QString::fromLocal8Bit(pw->pw_name);
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    return user.isEmpty() ? QStringLiteral("owner") : user;
}

// One error for an unknown login, a wrong password and the integrated login asked for by name, so
// the caller cannot tell which it was.
SqlError loginFailed(const QString &login)
{
    return SqlError(18456, 14, QStringLiteral("用户 '%1' 登录失败。").arg(login));
}

// The pause before a check of a login after its failures: none after none, then 100 ms after
// the first, doubling up to 10 s; failures older than an hour are forgotten.
constexpr qint64 kFirstPauseMs = 100;
// Also the value returned directly for high counts, which keeps the shift in pauseBefore() small.
constexpr qint64 kLongestPauseMs = 10000;
constexpr qint64 kForgetFailuresMs = 3600 * 1000;
// Bounds m_failures, whose keys are names sent by clients and need not exist as logins.
constexpr int kMaxTrackedLogins = 10000;

// Declared early because unknownLoginHash() uses it; the definition is further down, in the same
// unnamed namespace.
QString hashOf(const QString &password);

// A system view of master (Session::Impl::serverView gives its columns to T-SQL).
void ensureView(sqlite3 *db, const QString &name, const QString &select)
{
    // IF NOT EXISTS keeps a view that is already in the file, so a changed `select` does not reach
    // a master made earlier unless the old view is dropped first.
    execSql(db, QStringLiteral("CREATE VIEW IF NOT EXISTS main.%1 AS %2").arg(quoteId(name), select));
}

} // namespace

// Any failure here leaves by exception, and C++ does not run the destructor of an object whose
// constructor threw. Each error path after the open therefore closes the connection itself.
Logins::Logins(const QString &dataFolder, bool newMaster) : m_folder(dataFolder)
{
    // Must come before the other libsodium calls. It returns 1 when the library was already
    // initialised, so only a negative result is an error.
    if (sodium_init() < 0)
        raise(4060, QStringLiteral("无法打开数据库 \"master\"：无法初始化密码库。"), 11);
    // A fresh random key for each object: marks made with it mean nothing after a restart.
    m_key.resize(crypto_generichash_KEYBYTES);
    randombytes_buf(m_key.data(), size_t(m_key.size()));
    m_integrated = folderOwner(dataFolder);
    const QString file = QDir(dataFolder).filePath(QStringLiteral("master.sqlite"));
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it has to be closed;
        // closing a null handle does nothing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        raise(4060, QStringLiteral("无法打开数据库 \"master\"（%1）。").arg(file), 11);
    }
    // Waits up to 10 seconds for a lock held by another connection to the same file before a
    // statement fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    try {
        prepare(dataFolder, newMaster);
    } catch (const SqlError &e) {
        // Errors from prepare() are wrapped in a 4060 that names the file and carries the inner
        // message.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        raise(4060, QStringLiteral("无法打开数据库 \"master\"（%1）：%2").arg(file, e.message()), 11);
    }
}

// Runs at every start, on new and existing files alike, so each step has to leave existing rows as
// they are. It holds no lock, since the methods it calls take m_mutex themselves.
void Logins::prepare(const QString &dataFolder, bool newMaster)
{
    if (!newMaster) {
        // Has to precede the CREATE TABLE IF NOT EXISTS below, which would give a damaged file an
        // empty login table and hide the loss.
        SqlStmt q(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '__srv_logins'"));
        if (!q.step())
            raise(4060, QStringLiteral("文件中没有登录表，该文件已损坏或不完整。服务器不会重建 master，"
                                       "否则所有 SQL 登录都将丢失：请从备份还原该文件，"
                                       "或将它移走后重新启动服务器以建立新的 master"), 11);
    }
    execSql(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
    Catalog::ensure(m_db, QStringLiteral("main"));
    // NOCASE on the name columns makes "Sa" and "sa" the same key, both in the uniqueness checks
    // and in the WHERE clauses of the other methods. It folds ASCII letters only.
    execSql(m_db, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS __srv_logins(name TEXT COLLATE NOCASE PRIMARY KEY, hash TEXT,"
        " dbname TEXT, language TEXT, createdate INTEGER, isntname INTEGER);"
        "CREATE TABLE IF NOT EXISTS __srv_roles(login TEXT COLLATE NOCASE, role TEXT COLLATE NOCASE,"
        " PRIMARY KEY(login, role));"
        "CREATE TABLE IF NOT EXISTS __srv_config(name TEXT COLLATE NOCASE PRIMARY KEY, config INTEGER,"
        " run INTEGER);"
        "CREATE TABLE IF NOT EXISTS __srv_databases(name TEXT COLLATE NOCASE PRIMARY KEY,"
        " dbid INTEGER, crdate INTEGER, restoring INTEGER NOT NULL DEFAULT 0);"));
    // The sysadmin column is 0 or 1, as (login, role) is the primary key of __srv_roles.
    ensureView(m_db, QStringLiteral("syslogins"),
               QStringLiteral("SELECT name, name AS loginname, dbname, language, createdate, isntname,"
                              " (SELECT count(*) FROM __srv_roles r WHERE r.login = l.name"
                              " AND r.role = 'sysadmin') AS sysadmin FROM __srv_logins l"));
    ensureView(m_db, QStringLiteral("sysdatabases"),
               QStringLiteral("SELECT name, dbid, crdate, restoring AS status FROM __srv_databases"));
    // the integrated login, and every database of the folder
    if (!find(m_integrated)) {
        // The NULL hash means no password can match this login; isntname = 1 makes authenticate()
        // accept it only through an empty user id.
        SqlStmt ins(m_db, QStringLiteral("INSERT INTO __srv_logins VALUES (?1, NULL, 'master', NULL, ?2, 1)"));
        ins.bind(1, m_integrated);
        ins.bind(2, nowStored());
        ins.step();
        addToRole(m_integrated, QStringLiteral("sysadmin"));
    }
    // Picks up files that were added while the server was down; databases already listed keep
    // their rows. The 7 is the length of ".sqlite", so "sales.sqlite" registers "sales".
    // master.sqlite is in the list too and so registers itself.
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name)) {
        const QString base = f.left(f.size() - 7);
        if (base != QLatin1String("tempdb"))
            registerDatabase(base);
    }
}

Logins::~Logins()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

// A keyed hash of the stored hash, a zero byte and the password. The zero byte fixes where the
// first part ends. Because the stored hash is part of the input, a mark stops matching as soon as
// the login gets a new password hash.
QByteArray Logins::verifiedMark(const QString &storedHash, const QString &password) const
{
    const QByteArray in = storedHash.toUtf8() + '\0' + password.toUtf8();
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()),
                       reinterpret_cast<const unsigned char *>(m_key.constData()), size_t(m_key.size()));
    return out;
}

// Only computes the pause; authenticate() does the sleeping. An empty name counts as the
// integrated login, and the key is lower-cased as in failed().
std::chrono::milliseconds Logins::pauseBefore(const QString &loginIn)
{
    const QString key = (loginIn.isEmpty() ? m_integrated : loginIn).toLower();
    QMutexLocker lock(&m_mutex);
    const auto it = m_failures.constFind(key);
    if (it == m_failures.constEnd() || it->count == 0
        || QDateTime::currentMSecsSinceEpoch() - it->lastMs > kForgetFailuresMs)
        return std::chrono::milliseconds(0);
    // Failures 1, 2 and 7 give 100, 200 and 6400 ms; the eighth gives 12800, which the qMin below
    // cuts to 10000. Beyond 8 there is no shift, so a large count cannot overflow it.
    const qint64 pause = it->count > 8 ? kLongestPauseMs : kFirstPauseMs << (it->count - 1);
    return std::chrono::milliseconds(qMin(pause, kLongestPauseMs));
}

// Does not return. The lock is confined to the inner block, and callers must not hold m_mutex.
void Logins::failed(const QString &login)
{
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // When the table is full, entries older than an hour are dropped first. If that frees
        // nothing, names already present are still counted but no new one is added, which keeps
        // the size at kMaxTrackedLogins.
        if (m_failures.size() >= kMaxTrackedLogins) {
            for (auto it = m_failures.begin(); it != m_failures.end();)
                it = now - it->lastMs > kForgetFailuresMs ? m_failures.erase(it) : std::next(it);
        }
        if (m_failures.size() < kMaxTrackedLogins || m_failures.contains(login.toLower())) {
            Failures &f = m_failures[login.toLower()];
            // A new entry has lastMs 0 and so also passes through this reset, ending with a count
            // of 1.
            if (now - f.lastMs > kForgetFailuresMs)
                f.count = 0;
            ++f.count;
            f.lastMs = now;
        }
    }
    throw loginFailed(login);
}

// Made once and then reused. It comes from hashOf(), like the hashes of real logins, so verifying
// against it takes the same cost settings.
QString Logins::unknownLoginHash()
{
    QMutexLocker lock(&m_mutex);
    if (m_unknownHash.isEmpty()) {
        QByteArray random(32, '\0');
        randombytes_buf(random.data(), size_t(random.size()));
        m_unknownHash = hashOf(QString::fromLatin1(random.toHex()));
    }
    return m_unknownHash;
}

QString Logins::authenticate(const QString &loginIn, const QString &password)
{
    const QString login = loginIn.isEmpty() ? m_integrated : loginIn;
    // Slept before the lock is taken, so a delayed login does not hold up the others.
    const std::chrono::milliseconds pause = pauseBefore(login);
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
    QString stored, name;
    bool known = false;
    {
        QMutexLocker lock(&m_mutex);
        SqlStmt q(m_db, QStringLiteral("SELECT name, hash, isntname FROM __srv_logins WHERE name = ?1"));
        q.bind(1, login);
        known = q.step();
        if (known) {
            name = q.text(0);
            stored = q.text(1);
            // The lock is released first because failed() takes it again.
            if (q.integer(2) != 0) {
                // only the integrated way in: an empty user id
                lock.unlock();
                if (!loginIn.isEmpty())
                    failed(login);
                return name;
            }
            // Quick path: if this password was already verified against the hash now in the table,
            // Argon2id is skipped. Both marks have the same fixed length, and sodium_memcmp takes
            // the same time wherever they differ.
            const QByteArray mark = verifiedMark(stored, password);
            auto it = m_verified.constFind(name.toLower());
            if (it != m_verified.constEnd()
                && sodium_memcmp(it->constData(), mark.constData(), size_t(mark.size())) == 0) {
                m_failures.remove(name.toLower());
                return name;
            }
        }
    }
    if (!known)
        stored = unknownLoginHash(); // the same work as for a wrong password
    const QByteArray pw = password.toUtf8();
    // The verification comes first and `!known` second, so the short circuit cannot skip the
    // costly part for an unknown login.
    if (crypto_pwhash_str_verify(stored.toUtf8().constData(), pw.constData(), quint64(pw.size())) != 0
        || !known)
        failed(login);
    QMutexLocker lock(&m_mutex);
    // The mark uses the hash read earlier. If setPassword() ran in the meantime, the table holds
    // another hash and this mark simply never matches.
    m_verified.insert(name.toLower(), verifiedMark(stored, password));
    m_failures.remove(name.toLower());
    return name;
}

// Without `out` this is an existence test. When the login is missing, `out` is left untouched;
// otherwise its name has the stored spelling, which may differ in case from the argument.
bool Logins::find(const QString &name, Login *out)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("SELECT name, dbname, language, isntname FROM __srv_logins WHERE name = ?1"));
    q.bind(1, name);
    if (!q.step())
        return false;
    if (out) {
        out->name = q.text(0);
        out->defaultDatabase = q.text(1);
        out->language = q.text(2);
        out->windows = q.integer(3) != 0;
    }
    return true;
}

// Compares only: it neither waits, counts failures nor uses the remembered marks. An unknown login
// and one with a NULL hash both give false.
bool Logins::checkPassword(const QString &name, const QString &password)
{
    QString stored;
    {
        QMutexLocker lock(&m_mutex);
        SqlStmt q(m_db, QStringLiteral("SELECT hash FROM __srv_logins WHERE name = ?1"));
        q.bind(1, name);
        if (!q.step() || q.isNull(0))
            return false;
        stored = q.text(0);
    }
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(stored.toUtf8().constData(), pw.constData(), quint64(pw.size())) == 0;
}

namespace {

// The resulting string contains the salt and cost settings, so verification needs nothing else,
// and hashing one password twice gives two different strings. The call fails when the memory it
// needs is not available, hence error 701.
QString hashOf(const QString &password)
{
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        raise(701, QStringLiteral("内存不足，无法运行此查询。"));
    return QString::fromLatin1(out);
}

} // namespace

// The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
static QString hashPassword(const QString &password)
{
    if (password.size() > Logins::kMaxPasswordLength)
        raise(15114, QStringLiteral("密码验证失败。密码太长：服务器最多保留 %1 个字符。")
                         .arg(Logins::kMaxPasswordLength));
    return hashOf(password);
}

void Logins::add(const QString &name, const QString &password, const QString &defaultDatabase,
                 const QString &language)
{
    // Hashed before the lock is taken, so other threads do not wait for it.
    const QString hash = hashPassword(password);
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("INSERT OR IGNORE INTO __srv_logins VALUES (?1, ?2, ?3, ?4, ?5, 0)"));
    q.bind(1, name);
    q.bind(2, hash);
    q.bind(3, defaultDatabase);
    q.bind(4, language.isEmpty() ? Stored() : Stored(language));
    q.bind(5, nowStored());
    q.step();
    // OR IGNORE turns a duplicate name into zero changed rows. The count belongs to the
    // connection, so it must be read under the same lock as the insert.
    if (sqlite3_changes(m_db) == 0)
        raise(15025, QStringLiteral("服务器主体 '%1' 已存在。").arg(name));
}

// Roles and login go in one transaction; otherwise a failure between the deletes could leave a
// login without its roles.
void Logins::drop(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Outside the try: if BEGIN fails there is nothing to roll back.
    execSql(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        SqlStmt r(m_db, QStringLiteral("DELETE FROM __srv_roles WHERE login = ?1"));
        r.bind(1, name);
        r.step();
        SqlStmt d(m_db, QStringLiteral("DELETE FROM __srv_logins WHERE name = ?1"));
        d.bind(1, name);
        d.step();
        execSql(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Called directly with its result ignored, so a failing rollback cannot replace the
        // original exception.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_verified.remove(name.toLower());
}

void Logins::setPassword(const QString &name, const QString &password)
{
    const QString hash = hashPassword(password);
    QMutexLocker lock(&m_mutex);
    // The isntname test keeps the integrated login without a password. A name that matches no row
    // changes nothing and raises no error.
    SqlStmt u(m_db, QStringLiteral("UPDATE __srv_logins SET hash = ?2 WHERE name = ?1 AND isntname = 0"));
    u.bind(1, name);
    u.bind(2, hash);
    u.step();
    m_verified.remove(name.toLower());
}

bool Logins::isServerRole(const QString &role)
{
    static const QStringList roles = {
        QStringLiteral("sysadmin"),     QStringLiteral("securityadmin"), QStringLiteral("serveradmin"),
        QStringLiteral("setupadmin"),   QStringLiteral("processadmin"),  QStringLiteral("diskadmin"),
        QStringLiteral("dbcreator"),    QStringLiteral("bulkadmin")};
    return roles.contains(role.toLower());
}

// Looks for exactly this role; being sysadmin does not count as membership of the others.
bool Logins::isMember(const QString &login, const QString &role)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("SELECT 1 FROM __srv_roles WHERE login = ?1 AND role = ?2"));
    q.bind(1, login);
    q.bind(2, role);
    return q.step();
}

// Adding a membership twice is a no-op. Neither the login nor the role is checked here, so callers
// do that, for instance with isServerRole().
void Logins::addToRole(const QString &login, const QString &role)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("INSERT OR IGNORE INTO __srv_roles VALUES (?1, ?2)"));
    q.bind(1, login);
    q.bind(2, role.toLower());
    q.step();
}

void Logins::dropFromRole(const QString &login, const QString &role)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("DELETE FROM __srv_roles WHERE login = ?1 AND role = ?2"));
    q.bind(1, login);
    q.bind(2, role);
    q.step();
}

QVector<Logins::Option> Logins::options()
{
    QVector<Option> out;
    // Held for the whole loop, so a reconfigure() cannot fall between two options of one result.
    QMutexLocker lock(&m_mutex);
    for (const KnownOption &k : kOptions) {
        Option o;
        o.name = QLatin1String(k.name);
        o.minimum = k.minimum;
        o.maximum = k.maximum;
        o.config = o.run = k.initial;
        o.advanced = k.advanced;
        SqlStmt q(m_db, QStringLiteral("SELECT config, run FROM __srv_config WHERE name = ?1"));
        q.bind(1, o.name);
        if (q.step()) {
            o.config = int(q.integer(0));
            o.run = int(q.integer(1));
        }
        out << o;
    }
    return out;
}

bool Logins::option(const QString &name, Option *out)
{
    for (const Option &o : options())
        if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
            *out = o;
            return true;
        }
    return false;
}

// Stores a pending value that takes effect with reconfigure(). Setting "Ad Hoc Distributed
// Queries" to 1 for the first time inserts config 1, run 0; on a later call only config changes.
// An unknown name is ignored, and the value is stored as given, so checking it against the minimum
// and maximum is up to the caller.
void Logins::setOption(const QString &name, int value)
{
    Option o;
    if (!option(name, &o))
        return;
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("INSERT INTO __srv_config VALUES (?1, ?2, ?3)"
                                   " ON CONFLICT(name) DO UPDATE SET config = ?2"));
    q.bind(1, o.name);
    q.bind(2, qint64(value));
    q.bind(3, qint64(o.run));
    q.step();
}

void Logins::reconfigure()
{
    QMutexLocker lock(&m_mutex);
    execSql(m_db, QStringLiteral("UPDATE __srv_config SET run = config"));
}

// An unknown option reads as 0, the same as one that is switched off.
int Logins::runValue(const QString &name)
{
    Option o;
    return option(name, &o) ? o.run : 0;
}

// Registering a listed name again changes neither its creation date nor its restoring state.
void Logins::registerDatabase(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("INSERT OR IGNORE INTO __srv_databases(name, dbid, crdate)"
                                   " VALUES (?1, (SELECT coalesce(max(dbid), 4) + 1 FROM __srv_databases), ?2)"));
    q.bind(1, name);
    q.bind(2, nowStored());
    q.step();
    // master has the fixed id 1, whatever number the insert gave it.
    if (name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        execSql(m_db, QStringLiteral("UPDATE __srv_databases SET dbid = 1 WHERE name = 'master'"));
}

// The restoring state goes with the row, so a database registered again under this name starts
// with it cleared.
void Logins::unregisterDatabase(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("DELETE FROM __srv_databases WHERE name = ?1"));
    q.bind(1, name);
    q.step();
}

// A database that is not listed counts as not restoring.
bool Logins::isRestoring(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("SELECT restoring FROM __srv_databases WHERE name = ?1"));
    q.bind(1, name);
    return q.step() && q.integer(0) != 0;
}

void Logins::setRestoring(const QString &name, bool restoring)
{
    QMutexLocker lock(&m_mutex);
    SqlStmt q(m_db, QStringLiteral("UPDATE __srv_databases SET restoring = ?2 WHERE name = ?1"));
    q.bind(1, name);
    q.bind(2, qint64(restoring));
    q.step();
}

} // namespace sqlserver
