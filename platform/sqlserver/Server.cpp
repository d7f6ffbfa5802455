// Server and Session: the data folder, connections and batches.

#include "Engine.h"
#include "Parser.h"
#include "Values.h"
#include "shell/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <map>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlserver {

namespace {
// Keeps one server per data folder and runs batches on its sessions, each with an in-memory SQLite
// connection of its own to which database files are attached. Server::open prepares the folder,
// tempdb, master and the logins; connect then checks the login and builds a session, which
// attaches tempdb under that name and the chosen database as `db`. Execute parses a batch or takes
// it from the cache, runs its statements, and hands over the results or throws the first error.
// Sessions share the server's session map and spid counter under its mutex; the table of open
// servers has a lock of its own.
std::mutex g_serversMutex;
// Keyed by absolute folder path. The pointers are weak, so a server lives only as long as a caller
// or session holds it; an expired entry stays until the folder is opened again and its entry
// overwritten.
std::map<QString, std::weak_ptr<Server>> g_servers;
}

// Creates the file for its owner alone before SQLite opens it, as SQLite would otherwise choose
// the mode itself. An empty file is a valid new database to SQLite.
void createPrivateFile(const QString &path)
{
    // Without O_TRUNC an existing file keeps its contents, and 0600 counts only when the file is
    // created here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

namespace {

// A BACKUP or RESTORE killed half-way leaves its work file; none is in use at start.
void removeLeftovers(const QString &folder)
{
    // A missing backup folder needs no test: it lists no files, so its inner loop does nothing.
    for (const QString &sub : {QString(), QStringLiteral("backup")}) {
        const QDir dir(QDir(folder).filePath(sub));
        for (const QString &f : dir.entryList({QStringLiteral("*.copy"), QStringLiteral("*.copy-journal"),
                                               QStringLiteral("*.restoring"), QStringLiteral("*.restoring-journal"),
                                               QStringLiteral("*.writing")},
                                              QDir::Files))
            QFile::remove(dir.filePath(f));
    }
}

} // namespace

// Scans the folder instead of testing one path, because the name matches in any case while the
// file system may tell cases apart. The path returned has the file's own spelling; an empty string
// means there is no such database, which callers test for.
QString Server::Impl::databaseFile(const QString &name) const
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    for (const QString &f : files) {
        // 7 is the length of ".sqlite": "Sales.sqlite" has 12 characters and leaves "Sales".
        const QString base = f.left(f.size() - 7);
        if (base.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return QString();
}

// Only builds the path: it neither creates the file nor looks for an existing one in another
// spelling, so databaseFile is asked first, as open() does for master.
QString Server::Impl::newDatabaseFile(const QString &name) const
{
    return QDir(folder).filePath(name + QStringLiteral(".sqlite"));
}

// Names come sorted and spelled as their files are. tempdb is left out; master is listed like the
// others.
QStringList Server::Impl::databases() const
{
    QStringList names;
    for (const QString &f : QDir(folder).entryList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name)) {
        const QString base = f.left(f.size() - 7);
        if (base != QLatin1String("tempdb"))
            names << base;
    }
    return names;
}

// Touches nothing on disk; open() does all the preparation once the object exists.
Server::Server(const QString &dataFolder) : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = QDir(dataFolder).absolutePath();
}

// Defined here because the unique_ptr member needs the complete Impl to destroy it, and the header
// only declares that type.
Server::~Server() = default;

// The lock is held for the whole opening, so two threads cannot prepare the same folder at once. A
// live server is returned before any cleaning, since its sessions may be using the tempdb and work
// files that are deleted further down.
std::shared_ptr<Server> Server::open(const QString &dataFolder)
{
    const QString folder = QDir(dataFolder).absolutePath();
    std::lock_guard<std::mutex> lock(g_serversMutex);
    auto it = g_servers.find(folder);
    if (it != g_servers.end())
        if (auto s = it->second.lock())
            return s;
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // std::make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<Server> server(new Server(folder));
    removeLeftovers(folder);
    // tempdb starts empty with every server start
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(QDir(folder).filePath(QStringLiteral("tempdb.sqlite") + QLatin1String(suffix)));
    // Made again at once, so that the sessions' ATTACH finds a file with owner-only access instead
    // of creating one.
    createPrivateFile(QDir(folder).filePath(QStringLiteral("tempdb.sqlite")));
    // master is made with a new data folder; later a master without its logins is refused
    // (Logins.h), as making a new one would lose every SQL login without a word
    const bool newMaster = server->m_impl->databaseFile(QStringLiteral("master")).isEmpty();
    // Decided before master is created, because Logins gets the same flag below to tell a new
    // folder from one whose master was already there.
    if (newMaster) {
        sqlite3 *db = nullptr;
        const QString master = server->m_impl->newDatabaseFile(QStringLiteral("master"));
        createPrivateFile(master);
        if (sqlite3_open(QFile::encodeName(master).constData(), &db) == SQLITE_OK) {
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            try {
                Catalog::ensure(db, QStringLiteral("main"));
            } catch (const SqlError &) {
            }
        }
        // Runs after a failed open too: SQLite usually hands back a handle even then, and closing
        // a null one does nothing.
        sqlite3_close(db);
    }
    // A failure here does not stop open(): logins stays null, and connect() raises the kept
    // message as error 4060.
    try {
        server->m_impl->logins = std::make_unique<Logins>(folder, newMaster);
    } catch (const SqlError &e) {
        server->m_impl->loginsError = e.message(); // every connection fails with it
    }
    // Entered last, when the server is fully prepared; this also replaces an expired entry for the
    // folder.
    g_servers[folder] = server;
    return server;
}

// Only works out the path; open() creates the folder. With neither variable set and a home of
// /home/user the result is /home/user/.local/share/corvane/sqlserver.
QString Server::defaultDataFolder()
{
    const QByteArray env = qgetenv("CORVANE_SQL_DATA");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/corvane/sqlserver");
}

QString Server::name() const { return shell::computerName(); }

QString Server::dataFolder() const { return m_impl->folder; }

std::unique_ptr<Session> Server::connect(const QString &login, const QString &password,
                                         const QString &database)
{
    // the login is checked (Logins.h); an empty one is the integrated login
    if (!m_impl->logins)
        raise(4060, m_impl->loginsError, 11);
    // The name authenticate returns, not the one passed in, is used from here on, since an empty
    // login stands for the integrated one.
    const QString user = m_impl->logins->authenticate(login, password);
    Logins::Login info;
    m_impl->logins->find(user, &info);
    // A missing default database is told apart here as 4064. A missing database that the caller
    // named gets 4060 from the session's constructor.
    if (database.isEmpty() && m_impl->databaseFile(info.defaultDatabase).isEmpty())
        raise(4064, QStringLiteral("无法打开用户默认数据库。登录失败。"), 11);
    const QString dbName = database.isEmpty() ? info.defaultDatabase : database;
    // The session holds a shared pointer to the server, so the server outlives its sessions even
    // when the caller lets go of it. shared_from_this needs an object already owned by a
    // shared_ptr, which open() provides.
    auto impl = std::make_unique<Session::Impl>(shared_from_this(), user, dbName);
    return std::unique_ptr<Session>(new Session(std::move(impl)));
}

Session::Session(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Session::~Session() = default;

BatchResult Session::execute(const QString &batch)
{
    // Null pointers mean a batch without parameters: parameter() then returns false for any index.
    return m_impl->execute(batch, nullptr, nullptr);
}

BatchResult Session::execute(const QString &batch, const QVector<Value> &parameters,
                             const QVector<TypeInfo> &parameterTypes)
{
    return m_impl->execute(batch, &parameters, &parameterTypes);
}

BatchResult Session::execute(const QString &batch, const QVector<Value> &parameters,
                             const QVector<TypeInfo> &parameterTypes, ResultSink *sink)
{
    // Two empty vectors count as no parameters and take the same path as a plain batch, but still
    // with the sink.
    if (parameters.isEmpty() && parameterTypes.isEmpty())
        return m_impl->execute(batch, nullptr, nullptr, sink);
    return m_impl->execute(batch, &parameters, &parameterTypes, sink);
}

int Session::spid() const { return m_impl->spid; }
QString Session::currentDatabase() const { return m_impl->database; }
QString Session::login() const { return m_impl->login; }
bool Session::isOpen() const { return m_impl->open; }

// May be called repeatedly. Statements go first and global temporary tables next, as dropping them
// needs the connection. db is then set to null so that the destructor does not close it again and
// a later execute raises 233. The session stays in the server's map until it is destroyed.
void Session::close()
{
    if (!m_impl->open)
        return;
    m_impl->open = false;
    m_impl->statements.clear();
    m_impl->dropGlobalTemps();
    if (m_impl->db) {
        sqlite3_close_v2(m_impl->db);
        m_impl->db = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Session state

Session::Impl::Impl(std::shared_ptr<Server> srv, const QString &loginName, const QString &dbName)
    : server(std::move(srv)), login(loginName)
{
    Server::Impl *si = server->impl();
    // Tested before anything is opened, so that a login to an unknown database gets 4060 and not
    // the 911 that useDatabase raises.
    if (si->databaseFile(dbName).isEmpty())
        raise(4060, QStringLiteral("无法打开登录所请求的数据库 \"%1\"。登录失败。").arg(dbName), 11);
    // One thread at a time uses a session (its caller serialises; KILL closes an idle one under
    // `running` and only interrupts a busy one), so its connection goes without SQLite's own
    // mutex, which every call of a row's read would otherwise take and release per cell.
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        raise(4060, QStringLiteral("无法打开登录所请求的数据库 \"%1\"。登录失败。").arg(dbName), 11);
    // Waits up to 10 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 10000);
    // Result codes stay the primary ones: a busy snapshot is reported as 5 (SQLITE_BUSY), not as
    // 517.
    sqlite3_extended_result_codes(db, 0);
    registerFunctions(db, this);
    catalog = std::make_unique<Catalog>(db);
    // `temp` is SQLite's schema private to this connection; `tempdb`, attached next, is a file
    // that all sessions of the server share. Each has its own catalog.
    Catalog::ensure(db, QStringLiteral("temp"));
    const QString tempdb = QDir(si->folder).filePath(QStringLiteral("tempdb.sqlite"));
    execSql(db, QStringLiteral("ATTACH DATABASE %1 AS tempdb").arg(quoteText(tempdb)));
    execSql(db, QStringLiteral("PRAGMA tempdb.journal_mode=WAL"));
    // Skipping the sync costs nothing lasting, as open() deletes tempdb whenever the server
    // starts.
    execSql(db, QStringLiteral("PRAGMA tempdb.synchronous=OFF"));
    Catalog::ensure(db, QStringLiteral("tempdb"));
    useDatabase(dbName);
    // Registered after the steps that can raise an error, so the map never keeps a pointer to a
    // session whose construction failed: the destructor, which removes the entry, does not run for
    // such an object.
    QMutexLocker lock(&si->mutex);
    spid = si->nextSpid++;
    si->sessions.insert(spid, this);
    sharedDatabase = database;
}

Session::Impl::~Impl()
{
    // Same order as close(): statements, then global temporary tables, then the connection. The
    // session leaves the server's map before the connection is closed, so whoever takes the mutex
    // afterwards no longer finds it.
    statements.clear();
    dropGlobalTemps();
    {
        QMutexLocker lock(&server->impl()->mutex);
        server->impl()->sessions.remove(spid);
    }
    if (db)
        sqlite3_close_v2(db);
}

void Session::Impl::dropGlobalTemps()
{
    // After close() there is no connection, which makes the destructor's second call harmless.
    if (!db)
        return;
    // Errors are caught per table, so one that is in use does not keep the others from being
    // dropped.
    for (const QString &name : std::as_const(globalTemps)) {
        try {
            if (TableMetaP t = catalog->find(QStringLiteral("dbo"), name)) {
                execSql(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(t->qualified()));
                catalog->remove(*t);
            }
        } catch (const SqlError &) {
            // another session is using it: it stays until the server starts again
        }
    }
    globalTemps.clear();
}

void Session::Impl::useDatabase(const QString &name)
{
    // The current database is always attached under the alias `db`, so generated SQL need not
    // change with it. The file and access checks come before the DETACH: a wrong name or refused
    // access leaves the session where it was.
    const QString file = server->impl()->databaseFile(name);
    if (file.isEmpty())
        raise(911, QStringLiteral("数据库“%1”不存在。请确保正确地输入了该名称。").arg(name));
    checkDatabaseAccess(name); // Databases.cpp
    // Empty on the first call, made by the constructor: then there is nothing to detach and
    // nothing to go back to.
    const QString previous = database.isEmpty() ? QString() : server->impl()->databaseFile(database);
    if (!database.isEmpty())
        execSql(db, QStringLiteral("DETACH DATABASE db"));
    auto attach = [&](const QString &path) {
        execSql(db, QStringLiteral("ATTACH DATABASE %1 AS db").arg(quoteText(path)));
        execSql(db, QStringLiteral("PRAGMA db.journal_mode=WAL"));
        // WAL with NORMAL sync: a commit is durable against crashes of the program; a power cut
        // may lose the last commits but never corrupts the file
        execSql(db, QStringLiteral("PRAGMA db.synchronous=NORMAL"));
        Catalog::ensure(db, QStringLiteral("db"));
        ensureSystemViews(QStringLiteral("db"));
    };
    try {
        attach(file);
    } catch (const SqlError &e) {
        // Run without a check because the ATTACH itself may have failed, leaving nothing to
        // detach. If a later step failed, the alias must be freed before the previous file can
        // take it.
        sqlite3_exec(db, "DETACH DATABASE db", nullptr, nullptr, nullptr);
        if (!previous.isEmpty()) { // the session stays in its database
            try {
                attach(previous);
            } catch (const SqlError &) {
            }
        }
        // These two numbers are raised again with a message naming the database and its file;
        // other errors pass on unchanged.
        if (e.number() == 5172 || e.number() == 824)
            raise(e.number(), QStringLiteral("无法打开数据库“%1”：文件“%2”已损坏或不是数据库文件。")
                                  .arg(name, QDir::toNativeSeparators(file)), e.severity());
        throw;
    }
    // The name is taken from the file, not from the caller: asking for SALES when the file is
    // Sales.sqlite sets "Sales".
    const QString base = QFileInfo(file).fileName();
    database = base.left(base.size() - 7);
    // The alias `db` now means another file, so what the catalog remembers under it no longer
    // holds.
    catalog->invalidate();
}

// The session's user in the current database: dbo for a sysadmin (the owner of every
// database), the user mapped to the login by sp_adduser, else guest.
QString Session::Impl::userName()
{
    if (isSysadmin())
        return QStringLiteral("dbo");
    // A failed query, for instance in a database without this table, counts like a login that has
    // no user there, and gives guest.
    try {
        SqlStmt q(db, QStringLiteral("SELECT name FROM db.__srv_users WHERE login = ?1"));
        q.bind(1, login);
        if (q.step())
            return q.text(0);
    } catch (const SqlError &) {
    }
    return QStringLiteral("guest");
}

// Issues the next identity value of a table. The counter is read from the catalog once, then
// advanced in memory until flushIdentities writes it back: with 10 stored and a step of 2 the
// calls return 12 and 14, and 14 is stored.
qint64 Session::Impl::nextIdentity(const QString &key)
{
    auto it = identities.find(key);
    if (it == identities.end()) {
        // Only the first dot separates, so a table name may contain dots: "db.a.b" gives "db" and
        // "a.b".
        const int dot = key.indexOf(u'.');
        IdentityState st;
        st.db = key.left(dot);
        st.sqlName = key.mid(dot + 1);
        if (!catalog->identityState(st.db, st.sqlName, &st.current, &st.step))
            raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(st.sqlName));
        it = identities.insert(key, st);
    }
    it->current += it->step;
    Decimal d;
    d.units = it->current;
    // lastIdentity is the session's and answers @@IDENTITY; scopeIdentity belongs to the current
    // frame and answers SCOPE_IDENTITY(), so values issued in another frame do not change it.
    lastIdentity.data = d;
    frame().scopeIdentity.data = d;
    return it->current;
}

void Session::Impl::flushIdentities()
{
    for (auto it = identities.begin(); it != identities.end(); ++it) {
        // identityIssued keeps the highest value seen: after 14, a flush at 9 leaves 14 there,
        // while the catalog is given 9. The default passed to value() makes the first flush of a
        // table record its own value, even a negative one.
        identityIssued[it.key()] = qMax(identityIssued.value(it.key(), it->current), it->current);
        catalog->storeIdentity(it->db, it->sqlName, it->current);
    }
    // Emptied so that the next nextIdentity reads the catalog again and sees any change made there
    // in between.
    identities.clear();
}

// Turns a written name into an object number, or NULL when nothing matches. The number is computed
// from the catalog's own number and is not stored.
QVariant Session::Impl::objectId(const QString &name, const QString &type)
{
    Q_UNUSED(type);
    ObjectName n;
    // 'tempdb..#t', 'dbo.t', '[t]'
    QString rest = name.trimmed();
    QStringList parts;
    QString cur;
    bool br = false;
    // Dots inside brackets do not separate: "[a.b].t" gives "a.b" and "t". Empty parts are kept,
    // so "tempdb..#t" gives three parts with an empty schema in the middle.
    for (QChar c : rest) {
        if (c == u'[' && !br) {
            br = true;
            continue;
        }
        if (c == u']' && br) {
            br = false;
            continue;
        }
        if (c == u'.' && !br) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    n.parts = parts;
    if (n.name().isEmpty())
        return QVariant();
    const QString want = type.trimmed().toUpper();
    // Tables are searched only for no type or U. Any other type goes straight to the catalog's
    // other objects, whose kind must then match.
    TableMetaP t = (want.isEmpty() || want == QLatin1String("U")) ? findTable(n) : nullptr;
    if (!t) {
        auto o = catalog->findObject(n.schema().isEmpty() ? QStringLiteral("dbo") : n.schema(), n.name());
        if (!o || (!want.isEmpty() && o->kind != want))
            return QVariant();
        // Object 5 becomes 3000000 + 80 + 7 = 3000087. The bases here and below are multiples of
        // 16, so objects leave remainder 7 and tables 5, and the two can never share a number.
        return QVariant(qint64(3000000 + o->id * 16 + 7));
    }
    const qint64 number = catalog->tableNumber(t->db, t->sqlName);
    if (number == 0)
        return QVariant();
    // The base depends on where the table lives: number 3 gives 1000053 in `db`, -999999947 in
    // `temp` and 2000000053 elsewhere.
    const qint64 base = t->db == QLatin1String("db") ? 1000000 : t->db == QLatin1String("temp") ? -1000000000 : 2000000000;
    return QVariant(qint64(base + number * 16 + 5));
}

TableMetaP Session::Impl::findTable(const ObjectName &name)
{
    // A table variable is searched again under the name of the table that holds its rows, given by
    // tableVariable().
    if (name.parts.size() == 1 && name.name().startsWith(u'@'))
        return findTable(ObjectName{QStringList{tableVariable(name.name())}});
    // A negative trigger index means that the frame is not a trigger's. Only one-part names are
    // taken as inserted or deleted, so dbo.inserted is still an ordinary table.
    if (frame().trigger >= 0 && name.parts.size() == 1) {
        const TriggerFrame &f = triggerStack[size_t(frame().trigger)];
        const bool ins = name.name().compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0;
        const bool del = name.name().compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0;
        if (ins || del) {
            // Works on a copy, because the trigger's table metadata is shared and must keep its
            // name, keys and indexes. The copy has the table's columns but points to the rows in
            // `temp`.
            auto t = std::make_shared<TableMeta>(*f.table);
            t->name = ins ? QStringLiteral("inserted") : QStringLiteral("deleted");
            t->db = QStringLiteral("temp");
            t->sqlName = ins ? f.inserted : f.deleted;
            t->constraints.clear();
            t->indexes.clear();
            for (ColumnMeta &m : t->columns)
                m.isKey = false;
            return t;
        }
    }
    // Comes before the search for user tables, so a system table's name wins over a user table
    // with the same name.
    if (TableMetaP sys = systemTable(name))
        return sys;
    // Only a database other than the current one and tempdb is handed on; names in those two are
    // looked up in this session's catalog below.
    const QString db = name.database();
    if (!db.isEmpty() && db.compare(database, Qt::CaseInsensitive) != 0 &&
        db.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
        return findInDatabase(name); // Databases.cpp
    if (TableMetaP v = serverView(name, QStringLiteral("db"), database)) // Databases.cpp
        return v;
    QString schema = name.schema();
    if (schema.isEmpty()) {
        // an unqualified name is the user's own object first, then dbo's
        if (!login.isEmpty() && login.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 &&
            login.compare(QLatin1String("sa"), Qt::CaseInsensitive) != 0 && !name.name().startsWith(u'#'))
            if (TableMetaP own = catalog->find(login, name.name()))
                return own;
        schema = QStringLiteral("dbo");
    }
    TableMetaP t = catalog->find(schema, name.name());
    if (!t && schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 && name.schema().isEmpty())
        t = catalog->find(QStringLiteral("dbo"), name.name());
    return t;
}

bool Session::Impl::variable(const QString &name, TypeInfo *type, Value *value)
{
    // Variables are stored in lower case, so @Id and @ID are the same one.
    auto it = frame().vars.find(name.toLower());
    if (it == frame().vars.end()) {
        // While a batch is being checked its DECLAREs have not run, so an unknown variable reads
        // as an untyped NULL instead of failing.
        if (!prechecking)
            return false;
        *type = makeType(SqlType::Null);
        *value = Value();
        return true;
    }
    *type = it->type;
    *value = it->value;
    return true;
}

bool Session::Impl::parameter(int index, TypeInfo *type, Value *value)
{
    // index counts from 0. False tells the caller that no value was passed for that marker.
    if (!params || index < 0 || index >= params->size())
        return false;
    *value = (*params)[index];
    // A declared type wins unless it is Null. Otherwise the type follows the value held and is the
    // widest of its sort: an integer is bigint, 12.50 with scale 2 is decimal(38,2), a text is
    // nvarchar(max).
    if (paramTypes && index < paramTypes->size() && (*paramTypes)[index].type != SqlType::Null) {
        *type = storageType((*paramTypes)[index]);
    } else {
        // a type from the value
        const ValueData &d = value->data;
        if (std::holds_alternative<qint64>(d))
            *type = makeType(SqlType::BigInt);
        else if (auto *x = std::get_if<Decimal>(&d))
            *type = decimalType(38, x->scale);
        else if (std::holds_alternative<double>(d))
            *type = makeType(SqlType::Float);
        else if (std::holds_alternative<DateTime>(d))
            *type = makeType(SqlType::DateTime);
        else if (std::holds_alternative<QByteArray>(d))
            *type = makeType(SqlType::VarBinary, -1);
        else if (std::holds_alternative<QString>(d))
            *type = nvarcharType(-1);
        else
            *type = makeType(SqlType::Null);
    }
    return true;
}

// Also serves functions such as SCOPE_IDENTITY() and ERROR_NUMBER(), whose names arrive with their
// parentheses. The type is set before the value, so a NULL result still has one.
Value Session::Impl::systemVariable(const QString &name, TypeInfo *type)
{
    const QString n = name.toLower();
    Value v;
    if (n == QLatin1String("@@identity")) {
        *type = decimalType(38, 0);
        return lastIdentity;
    }
    if (n == QLatin1String("scope_identity()")) {
        *type = decimalType(38, 0);
        return frame().scopeIdentity;
    }
    if (n == QLatin1String("@@rowcount")) {
        *type = intType();
        v.data = rowCount;
        return v;
    }
    if (n == QLatin1String("@@error")) {
        *type = intType();
        v.data = qint64(lastError);
        return v;
    }
    if (n.startsWith(QLatin1String("error_"))) { // ERROR_NUMBER() ... : NULL outside a CATCH block
        const bool text = n == QLatin1String("error_message()") || n == QLatin1String("error_procedure()");
        *type = text ? nvarcharType(4000) : intType();
        if (!caught)
            return v;
        if (n == QLatin1String("error_number()"))
            v.data = qint64(caught->number());
        else if (n == QLatin1String("error_severity()"))
            v.data = qint64(caught->severity());
        else if (n == QLatin1String("error_state()"))
            v.data = qint64(caught->state());
        else if (n == QLatin1String("error_line()"))
            v.data = qint64(caught->line());
        else if (n == QLatin1String("error_message()"))
            v.data = caught->message();
        return v;
    }
    if (n == QLatin1String("@@datefirst")) {
        *type = makeType(SqlType::TinyInt);
        v.data = qint64(dateFirst);
        return v;
    }
    if (n == QLatin1String("@@spid")) {
        *type = makeType(SqlType::SmallInt);
        v.data = qint64(spid);
        return v;
    }
    if (n == QLatin1String("@@trancount")) {
        *type = intType();
        // a trigger runs inside its statement's transaction
        v.data = qint64(tranCount == 0 && !triggerStack.empty() ? 1 : tranCount);
        return v;
    }
    // Procedures and triggers both count: a trigger fired by a procedure at depth 1 reads 1 + 1 =
    // 2.
    if (n == QLatin1String("@@nestlevel")) {
        *type = intType();
        v.data = qint64(procDepth + int(triggerStack.size()));
        return v;
    }
    if (n == QLatin1String("@@version")) {
        *type = nvarcharType(300);
        v.data = QStringLiteral("Microsoft SQL Server  2000 - 8.00.2039 (corvane embedded server on SQLite %1)")
                     .arg(QString::fromLatin1(sqlite3_libversion()));
        return v;
    }
    if (n == QLatin1String("@@servername") || n == QLatin1String("@@host_name")) {
        *type = nvarcharType(128);
        v.data = server->name();
        return v;
    }
    if (n == QLatin1String("@@app_name")) {
        *type = nvarcharType(128);
        v.data = QStringLiteral("corvane");
        return v;
    }
    if (n == QLatin1String("@@datefirst")) {
        *type = makeType(SqlType::TinyInt);
        v.data = qint64(7);
        return v;
    }
    if (n == QLatin1String("@@language")) {
        *type = nvarcharType(128);
        v.data = QStringLiteral("简体中文");
        return v;
    }
    if (n == QLatin1String("@@fetch_status")) {
        *type = intType();
        v.data = qint64(fetchStatus);
        return v;
    }
    // Reached only by names that no branch above knows.
    raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(name));
}

BatchResult Session::Impl::execute(const QString &batch, const QVector<Value> *p, const QVector<TypeInfo> *pt,
                                   ResultSink *to)
{
    // Held until the batch ends, so whoever manages to take `running` knows that the session is
    // idle.
    QMutexLocker runningLock(&running); // KILL waits for no one: Sessions in Databases.cpp
    // A KILL that met a busy session leaves the closing to the next batch, on the session's own
    // thread. The pointer changes under the server's mutex; later batches find db null and go
    // straight to the error.
    if (killed && db) {
        QMutexLocker serverLock(&server->impl()->mutex);
        sqlite3_close_v2(db);
        db = nullptr;
        open = false;
    }
    if (killed)
        raise(10054, QStringLiteral("与服务器的连接已断开：该会话已被 KILL 终止。"), 20);
    if (!open || !db)
        raise(233, QStringLiteral("连接已关闭。"), 20);
    BatchResult out;
    result = &out;
    sink = to;
    sinkResult = &out;
    params = p;
    paramTypes = pt;
    firstError.reset();
    // the session's DATEFORMAT and DATEFIRST for the conversions and functions of this batch
    setSessionDateOrder(dateOrder);
    setSessionDateFirst(dateFirst);
    // These members point to the local result and the caller's arguments, so they must be cleared
    // on every way out, exceptions included.
    struct Reset
    {
        Impl *s;
        ~Reset()
        {
            s->result = nullptr;
            s->sink = nullptr;
            s->sinkResult = nullptr;
            s->params = nullptr;
            s->paramTypes = nullptr;
        }
    } reset{this};
    // Declared after Reset and so destroyed before it: endBatch still sees the result and the
    // sink. It also runs when parsing failed before beginBatch was reached.
    struct EndBatch
    {
        Impl *s;
        ~EndBatch() { s->endBatch(); }
    } endBatchGuard{this};
    // parsed batches are kept: programs run the same texts again and again
    std::shared_ptr<Batch> b;
    // The key is the exact text. A hit skips parsing and the column check, but beginBatch must
    // still run, with the database names kept in the batch.
    auto cached = parsedBatches.find(batch);
    if (cached != parsedBatches.end()) {
        b = cached.value();
        beginBatch(b->databases);
    } else {
        try {
            b = std::make_shared<Batch>(parseBatch(batch));
            b->databases = databasesNamed(*b);
            beginBatch(b->databases); // databases of three-part names (Databases.cpp)
            precheckColumns(batch, b->statements);
        } catch (const SqlError &e) {
            // Nothing has run yet, so @@ERROR is set here for the next batch. The failed text is
            // not cached and is parsed again if it is sent again.
            lastError = e.number();
            throw;
        }
        // Emptied whole at 256 entries to bound memory. Batches are held by shared_ptr, so one
        // still running survives this.
        if (parsedBatches.size() >= 256) {
            parsedBatches.clear();
            selectCache.clear();
        }
        parsedBatches.insert(batch, b);
    }
    currentBatch = b;
    try {
        runBlock(b->statements);
    } catch (const SqlError &e) {
        // An error recorded earlier in the batch is kept, as the caller gets the first one.
        if (!firstError)
            firstError = e;
        // a conversion error, and with XACT_ABORT ON any error, ends the batch and undoes its
        // transaction; later batches do not run inside it
        if ((xactAbort || abortsTransaction(e.number())) && tranCount > 0)
            rollbackAll();
    }
    currentBatch.reset();
    // a KILL during the batch ends it as a broken connection, whatever its statement reported
    if (killed)
        firstError = SqlError(10054, 20, QStringLiteral("与服务器的连接已断开：该会话已被 KILL 终止。"));
    // variables live for one batch
    frame().vars.clear();
    dropTableVariables();
    dropPendingWork();
    // Results are handed over only after this test; a failed batch throws, and what `out`
    // collected is lost.
    if (firstError)
        throw *firstError;
    handOverResults();
    return out;
}

} // namespace sqlserver
