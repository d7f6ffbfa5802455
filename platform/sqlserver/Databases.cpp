// Databases: CREATE/DROP DATABASE, USE's access check, the system views of every database,
// three-part names; sessions: sp_who and KILL.

#include "Engine.h"
#include "Lexer.h"
#include "Values.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace sqlserver {

namespace {

// Gives a session access to databases that are separate SQLite files. The session's own database
// is the schema "db"; another one is attached under the alias from aliasFor, after an access
// check, and endBatch detaches it. databasesNamed collects the names in a parsed batch, beginBatch
// attaches the names it is given, and findInDatabase and storageSchema then work through the
// alias. CREATE and DROP DATABASE act on the files themselves, and DROP is refused while another
// session uses the file. What sessions read of each other, such as sharedDatabase and
// attachedDatabases, is guarded by the server mutex.
bool isSystemDatabase(const QString &name)
{
    for (const char *n : {"master", "tempdb", "model", "msdb"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ColumnMeta column(const char *name, const TypeInfo &type)
{
    ColumnMeta m;
    m.name = QLatin1String(name);
    m.type = type;
    return m;
}

// The fixed database roles with their ids.
struct FixedRole
{
    const char *name;
    int uid;
};
// These become literal rows of the sysusers view, such as SELECT 16384, 'db_owner', 1, 0. The view
// text is stored in the database file, and ensureDatabaseObjects leaves a file alone that already
// has its tables, so a change here does not reach existing databases.
const FixedRole kRoles[] = {{"public", 0},
                            {"db_owner", 16384},
                            {"db_accessadmin", 16385},
                            {"db_securityadmin", 16386},
                            {"db_ddladmin", 16387},
                            {"db_backupoperator", 16389},
                            {"db_datareader", 16390},
                            {"db_datawriter", 16391},
                            {"db_denydatareader", 16392},
                            {"db_denydatawriter", 16393}};

// Lower case, so that Sales and SALES both give db_sales and the case-sensitive searches of
// attachedDatabases find it. The prefix keeps the alias apart from SQLite's main and temp and from
// the session's own schema db. noteWrite cuts it off with mid(3), so its length must stay three.
QString aliasFor(const QString &database) { return QStringLiteral("db_") + database.toLower(); }

} // namespace

// Users, role members and the sysusers view of one database (schema of the connection).
static void ensureDatabaseObjects(sqlite3 *db, const QString &schema)
{
    // An alias is built from a database name, which may contain blanks, so it is quoted before it
    // goes into the SQL.
    const QString p = quoteId(schema) + u'.';
    {
        // A schema that already has __srv_members counts as set up, which makes repeated calls
        // cheap: attaching a database calls this each time.
        SqlStmt q(db, QStringLiteral("SELECT 1 FROM %1sqlite_master WHERE name = '__srv_members'").arg(p));
        if (q.step())
            return;
    }
    QStringList roles;
    for (const FixedRole &r : kRoles)
        roles << QStringLiteral("SELECT %1, '%2', 1, 0").arg(r.uid).arg(QLatin1String(r.name));
    // The view names __srv_users without a schema. SQLite then looks in the view's own file, which
    // matters because the same file is main while makeDatabase builds it and has another schema
    // name once it is attached.
    execSql(db, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1__srv_users(name TEXT COLLATE NOCASE PRIMARY KEY,"
        " login TEXT COLLATE NOCASE, uid INTEGER);"
        "CREATE TABLE IF NOT EXISTS %1__srv_members(role TEXT COLLATE NOCASE, member TEXT COLLATE NOCASE,"
        " PRIMARY KEY(role, member));"
        "CREATE VIEW IF NOT EXISTS %1sysusers(uid, name, issqlrole, islogin) AS"
        " SELECT 1, 'dbo', 0, 1 UNION ALL SELECT 2, 'guest', 0, 0 UNION ALL %2"
        " UNION ALL SELECT uid, name, 0, 1 FROM __srv_users;")
                    .arg(p, roles.join(QStringLiteral(" UNION ALL "))));
}

// The catalog is invalidated because the call may just have added tables and a view to the schema.
void Session::Impl::ensureSystemViews(const QString &schema)
{
    ensureDatabaseObjects(db, schema);
    catalog->invalidate();
}

// Membership is asked of the server's logins at each call; the session keeps no copy that could go
// stale.
bool Session::Impl::isSysadmin()
{
    return server->impl()->logins->isMember(login, QStringLiteral("sysadmin"));
}

void Session::Impl::requireSysadmin()
{
    if (!isSysadmin())
        raise(15247, QStringLiteral("用户没有执行此操作的权限。"));
}

// Returns if the login may use the database and raises otherwise. The restoring test comes first,
// so it stops sysadmins too. After that sysadmins and the system databases pass, and any other
// login must be listed in the __srv_users table of the database itself.
void Session::Impl::checkDatabaseAccess(const QString &name)
{
    Logins &logins = *server->impl()->logins;
    if (logins.isRestoring(name))
        raise(927, QStringLiteral("无法打开数据库“%1”。该数据库正在还原。").arg(name), 14);
    if (isSysadmin() || isSystemDatabase(name))
        return;
    // a login that is a user of the database
    bool user = false;
    sqlite3 *other = nullptr;
    const QString file = server->impl()->databaseFile(name);
    // A separate read-only connection is used, because the database need not be attached to this
    // session yet. A query that fails, for instance because the table does not exist, leaves user
    // false, so errors deny access.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        try {
            SqlStmt q(other, QStringLiteral("SELECT 1 FROM __srv_users WHERE login = ?1"));
            q.bind(1, login);
            user = q.step();
        } catch (const SqlError &) {
        }
    }
    // Called after a failed open as well: SQLite may hand back a handle even then, and closing a
    // null one does nothing.
    sqlite3_close_v2(other);
    if (user)
        return;
    // Without a current database the session is still logging in, so the error is the one for a
    // failed login; later the same refusal is error 916.
    if (database.isEmpty())
        raise(4060, QStringLiteral("无法打开登录所请求的数据库 \"%1\"。登录失败。").arg(name), 11);
    raise(916, QStringLiteral("服务器主体“%1”无法在当前安全上下文下访问数据库“%2”。").arg(login, name), 14);
}

// ---------------------------------------------------------------------------------------------
// Three-part names: the other databases a batch names are attached for the batch.

namespace {

// Walks the syntax tree of a batch and gathers the database parts of its names. The methods call
// each other recursively, since queries sit inside expressions and table references. Null pointers
// end a branch, so callers pass optional parts without testing them. A new field of the tree that
// can hold a name has to be visited here too, or its database is not found.
struct DatabaseNames
{
    QStringList found;

    void add(const QString &name)
    {
        // Names differing only in case count as one, and the first spelling is kept.
        if (!name.isEmpty() && !found.contains(name, Qt::CaseInsensitive))
            found << name;
    }
    void object(const ObjectName &n)
    {
        // An object needs three parts to name a database: sales.dbo.orders gives sales, dbo.orders
        // gives nothing.
        if (n.parts.size() >= 3)
            add(n.database());
    }
    void expr(const ExprP &e)
    {
        if (!e)
            return;
        // A column has one part more than its table, so the limit is four: in sales.dbo.orders.id
        // the index is 4 - 4 = 0, which is sales. The three parts of dbo.orders.id are schema,
        // table and column.
        if (e->kind == Expr::Column && e->parts.size() >= 4)
            add(e->parts[e->parts.size() - 4]);
        for (const ExprP &a : e->args)
            expr(a);
        expr(e->elseExpr);
        for (const ExprP &a : e->partition)
            expr(a);
        for (const ExprP &a : e->overOrder)
            expr(a);
        if (e->query)
            query(*e->query);
    }
    void ref(const TableRefP &r)
    {
        if (!r)
            return;
        object(r->name);
        ref(r->left);
        ref(r->right);
        expr(r->on);
        if (r->query)
            query(*r->query);
    }
    void query(const Query &q)
    {
        for (const SelectCore &c : q.cores) {
            for (const TableRefP &r : c.from)
                ref(r);
            for (const SelectItem &it : c.items)
                expr(it.expr);
            expr(c.where);
            expr(c.having);
            expr(c.top);
            for (const ExprP &g : c.groupBy)
                expr(g);
            // The target of SELECT INTO; without one the name has fewer than three parts and
            // object ignores it.
            object(c.into);
        }
        for (const OrderItem &o : q.orderBy)
            expr(o.expr);
    }
    void stmt(const StmtP &s)
    {
        if (!s)
            return;
        object(s->target);
        object(s->table);
        for (const ObjectName &n : s->names)
            object(n);
        if (s->query)
            query(*s->query);
        for (const TableRefP &r : s->from)
            ref(r);
        for (const ExprP &e : {s->where, s->top, s->expr, s->cond})
            expr(e);
        for (const auto &set : s->sets)
            expr(set.second);
        for (const auto &row : s->values)
            for (const ExprP &v : row)
                expr(v);
        for (const ExprP &a : s->args)
            expr(a);
        for (const Stmt::VarDecl &v : s->vars)
            expr(v.init);
        for (const Stmt::ExecArg &a : s->execArgs)
            expr(a.value);
        // Both branches of a condition are walked, because which one will run is not known before
        // execution. A database named only in the branch not taken is therefore listed as well.
        stmt(s->thenStmt);
        stmt(s->elseStmt);
        stmt(s->execSource);
        for (const StmtP &b : s->body)
            stmt(b);
    }
};

} // namespace

// The result may include the current database, tempdb or a name that no database has; beginBatch
// skips all three.
QStringList databasesNamed(const Batch &b)
{
    DatabaseNames names;
    for (const StmtP &s : b.statements)
        names.stmt(s);
    return names.found;
}

// Attaches the databases up front, while attach refuses to do so once a transaction is open. Each
// name has its own try block, so a database the login may not use does not keep the others from
// being attached.
void Session::Impl::beginBatch(const QStringList &wanted)
{
    for (const QString &name : wanted) {
        if (name.compare(database, Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
            continue;
        const QString file = server->impl()->databaseFile(name);
        if (file.isEmpty() || attachedDatabases.contains(aliasFor(name)))
            continue;
        try {
            checkDatabaseAccess(name);
            execSql(db, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoteText(file), quoteId(aliasFor(name))));
            {
                QMutexLocker lock(&server->impl()->mutex); // sessionsIn reads the list
                attachedDatabases << aliasFor(name);
            }
            // Runs after the alias is listed: if it raises, endBatch still knows the alias and
            // detaches it.
            ensureDatabaseObjects(db, aliasFor(name));
        } catch (const SqlError &) {
            // findInDatabase reports the name when the batch uses it
        }
    }
}

// Undoes what the batch set up and publishes the session's current database. The SQL goes through
// sqlite3_exec with its result checked or ignored, so a failing DROP or DETACH raises nothing
// here.
void Session::Impl::endBatch()
{
    // kill may have closed the connection of this session and set it to null.
    if (!db)
        return;
    if (rowsetTables.isEmpty() && attachedDatabases.isEmpty() && sharedDatabase == database)
        return; // the common case costs nothing
    for (const QString &t : std::as_const(rowsetTables))
        sqlite3_exec(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteId(t)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
    rowsetTables.clear();
    QStringList kept;
    // SQLite cannot detach a database that a transaction is using. Such an alias stays in the
    // list, so the next endBatch tries again and sessionsIn goes on reporting the database as in
    // use.
    for (const QString &a : std::as_const(attachedDatabases))
        if (sqlite3_exec(db, QStringLiteral("DETACH DATABASE %1").arg(quoteId(a)).toUtf8().constData(), nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            kept << a; // inside a transaction: later
    if (kept != attachedDatabases)
        catalog->invalidate();
    // Taken after the SQL has run, so other sessions do not wait for it. sharedDatabase is the
    // copy they read under this lock; database itself belongs to this session and is used without
    // it.
    QMutexLocker lock(&server->impl()->mutex);
    attachedDatabases = kept;
    sharedDatabase = database;
}

// True means the alias is ready for use, whether it was attached before or just now. False means
// there is no such database or a transaction is open. Unlike in beginBatch, an access error is
// passed on to the caller.
bool Session::Impl::attach(const QString &dbName)
{
    const QString alias = aliasFor(dbName);
    if (attachedDatabases.contains(alias))
        return true;
    const QString file = server->impl()->databaseFile(dbName);
    if (file.isEmpty() || !sqlite3_get_autocommit(db))
        return false;
    checkDatabaseAccess(dbName);
    execSql(db, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoteText(file), quoteId(alias)));
    {
        QMutexLocker lock(&server->impl()->mutex);
        attachedDatabases << alias;
    }
    ensureDatabaseObjects(db, alias);
    return true;
}

// Gives the SQLite schema for a name's database. No database part, the current database and tempdb
// all map to db.
QString Session::Impl::storageSchema(const ObjectName &name)
{
    const QString dbName = name.database();
    if (dbName.isEmpty() || dbName.compare(database, Qt::CaseInsensitive) == 0 ||
        dbName.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("db");
    if (!attach(dbName)) {
        if (!server->impl()->databaseFile(dbName).isEmpty())
            checkDatabaseAccess(dbName); // the reason the batch could not attach it
        raise(2702, QStringLiteral("数据库“%1”不存在。").arg(dbName));
    }
    // The catalog may hold lookups from before the database was attached, so it is emptied before
    // the alias is used.
    catalog->invalidate();
    return aliasFor(dbName);
}

// WAL commits each attached database on its own, so a transaction that changed two databases
// and was killed between their commits would leave one changed and the other not. One
// transaction changes one database (the temporary ones aside): the statement that would
// change a second one is refused before it writes, and the transaction goes on without it.
void Session::Impl::noteWrite(const TableMeta &t)
{
    // A repeated write to the same database stops here, so past this line a map that is not empty
    // means a second database.
    if (t.db == QLatin1String("temp") || t.db == QLatin1String("tempdb") || writtenDatabases.contains(t.db))
        return;
    // The alias db_sales gives sales; the schema db carries no name, so the session's current
    // database is used.
    const QString name = t.db == QLatin1String("db") ? database : t.db.mid(3);
    if (!writtenDatabases.isEmpty())
        raise(8501, QStringLiteral("当前事务已修改数据库“%1”，不能再修改数据库“%2”：一个事务只能修改一个数据库。"
                                   "请在各自的事务中分别修改这两个数据库。")
                        .arg(writtenDatabases.cbegin().value(), name));
    writtenDatabases.insert(t.db, name);
}

TableMetaP Session::Impl::findInDatabase(const ObjectName &name)
{
    const QString dbName = name.database();
    const QString alias = aliasFor(dbName);
    readSystemTable = true; // another database's catalog: the statement is not kept compiled
    if (!attach(dbName))
        return nullptr;
    // Asked before the catalog, so the built-in system views win over a table of the same name.
    if (TableMetaP v = serverView(name, alias, dbName))
        return v;
    const QString schema = name.schema().isEmpty() ? QStringLiteral("dbo") : name.schema();
    return catalog->find(schema, name.name(), alias);
}

// Describes the columns of a system view, or returns null if the name is not one; it reads no
// rows. sysusers exists in each database, syslogins and sysdatabases only in master.
TableMetaP Session::Impl::serverView(const ObjectName &name, const QString &schema, const QString &dbName)
{
    if (!name.schema().isEmpty() && name.schema().compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (!name.name().startsWith(QLatin1String("sys"), Qt::CaseInsensitive)) // most names: no allocation
        return nullptr;
    const QString n = name.name().toLower();
    const bool master = dbName.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
    auto t = std::make_shared<TableMeta>();
    t->schema = QStringLiteral("dbo");
    t->db = schema;
    const TypeInfo sysname = nvarcharType(128);
    if (n == QLatin1String("sysusers")) {
        // Same columns in the same order as the sysusers view made by ensureDatabaseObjects;
        // change both together.
        t->columns = {column("uid", makeType(SqlType::SmallInt)), column("name", sysname),
                      column("issqlrole", intType()), column("islogin", intType())};
    } else if (master && n == QLatin1String("syslogins")) {
        // no password column: the hashes stay inside the server
        t->columns = {column("name", sysname), column("loginname", sysname), column("dbname", sysname),
                      column("language", sysname), column("createdate", makeType(SqlType::DateTime)),
                      column("isntname", intType()), column("sysadmin", intType())};
    } else if (master && n == QLatin1String("sysdatabases")) {
        t->columns = {column("name", sysname), column("dbid", makeType(SqlType::SmallInt)),
                      column("crdate", makeType(SqlType::DateTime)), column("status", intType())};
    } else {
        return nullptr;
    }
    // The lower-case form, so SysUsers and sysusers lead to the same object.
    t->name = n;
    t->sqlName = n;
    return t;
}

// ---------------------------------------------------------------------------------------------
// CREATE and DROP DATABASE

void Session::Impl::makeDatabase(const QString &name)
{
    if (!isSysadmin())
        raise(262, QStringLiteral("在数据库“master”中拒绝了 CREATE DATABASE 权限。"), 14);
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    // The name becomes part of a file name, hence the ban on path separators, wildcards, control
    // characters and a leading dot. Blank names are refused too.
    bool valid = !name.trimmed().isEmpty() && name.size() <= 123 && !name.startsWith(u'.');
    for (QChar c : name)
        if (bad.contains(c) || c.unicode() < 32)
            valid = false;
    if (!valid)
        raise(15006, QStringLiteral("'%1' 不是有效的名称，因为它包含无效字符。").arg(name));
    Server::Impl *si = server->impl();
    // tempdb is tested by name, so it is refused whether or not it has a file.
    if (!si->databaseFile(name).isEmpty() || name.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
        raise(1801, QStringLiteral("数据库 '%1' 已存在。请选择其他数据库名称。").arg(name));
    // made under a temporary name, then renamed into place
    const QString file = si->newDatabaseFile(name);
    const QString work = file + QStringLiteral(".creating");
    // An earlier attempt that was cut short may have left this file behind.
    QFile::remove(work);
    createPrivateFile(work);
    sqlite3 *nd = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(work).constData(), &nd,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        try {
            Catalog::ensure(nd, QStringLiteral("main"));
            ensureDatabaseObjects(nd, QStringLiteral("main"));
            // WAL mode is recorded in the file, so later connections use it without asking.
            execSql(nd, QStringLiteral("PRAGMA journal_mode=WAL"));
        } catch (const SqlError &) {
            ok = false;
        }
    }
    // Must come before the rename: closing the last connection moves the WAL content into the
    // database file, so one complete file is renamed.
    sqlite3_close_v2(nd);
    // QFile::rename does not overwrite, so if the final name has been taken meanwhile, this fails
    // and the other file stays as it is.
    if (!ok || !QFile::rename(work, file)) {
        QFile::remove(work);
        raise(1802, QStringLiteral("CREATE DATABASE 失败。无法创建所列出的某些文件名。"));
    }
    // Registered once the file is in place, so a failed creation leaves no entry. completeBaseName
    // cuts only the last suffix and keeps dots inside the name.
    si->logins->registerDatabase(QFileInfo(file).completeBaseName());
}

// Lists other sessions that have the database as their current one or attached. This session is
// left out, so a caller has to test its own database itself, as removeDatabase does.
QList<Session::Impl *> Session::Impl::sessionsIn(const QString &dbName)
{
    QList<Session::Impl *> out;
    QMutexLocker lock(&server->impl()->mutex);
    for (Session::Impl *s : std::as_const(server->impl()->sessions)) {
        if (s == this || !s->db)
            continue;
        if (s->sharedDatabase.compare(dbName, Qt::CaseInsensitive) == 0 ||
            s->attachedDatabases.contains(aliasFor(dbName)))
            out << s;
    }
    return out;
}

void Session::Impl::removeDatabase(const QString &name)
{
    if (!isSysadmin())
        raise(262, QStringLiteral("在数据库“master”中拒绝了 DROP DATABASE 权限。"), 14);
    if (isSystemDatabase(name))
        raise(3708, QStringLiteral("无法对 数据库 '%1' 执行 删除，因为它是系统数据库。").arg(name));
    Server::Impl *si = server->impl();
    const QString file = si->databaseFile(name);
    if (file.isEmpty())
        raise(3701, QStringLiteral("无法对 数据库 '%1' 执行 删除，因为它不存在，或者您没有所需的权限。").arg(name));
    if (database.compare(name, Qt::CaseInsensitive) == 0 || !sessionsIn(name).isEmpty())
        raise(3702, QStringLiteral("无法删除数据库“%1”，因为该数据库当前正在使用。").arg(name));
    // Renaming comes before any deletion, so a failure here leaves the database whole. An old
    // .dropped file is removed first because QFile::rename refuses an existing target.
    const QString gone = file + QStringLiteral(".dropped");
    QFile::remove(gone);
    if (!QFile::rename(file, gone))
        raise(3702, QStringLiteral("无法删除数据库“%1”，因为该数据库当前正在使用。").arg(name));
    // A -wal file left behind could be taken by SQLite as belonging to a new database of the same
    // name.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    QFile::remove(gone);
    si->logins->unregisterDatabase(QFileInfo(file).completeBaseName());
}

// ---------------------------------------------------------------------------------------------
// Sessions

ResultSet Session::Impl::who()
{
    ResultSet rs;
    auto col = [&](const char *name, const TypeInfo &t) {
        ColumnInfo c;
        c.name = QLatin1String(name);
        c.type = t;
        rs.columns << c;
    };
    // the column set of the "sql2000" setting
    col("spid", makeType(SqlType::SmallInt));
    col("ecid", makeType(SqlType::SmallInt));
    col("status", makeType(SqlType::NChar, 30));
    col("loginame", makeType(SqlType::NVarChar, 128));
    col("hostname", makeType(SqlType::NChar, 128));
    col("blk", makeType(SqlType::Char, 5));
    col("dbname", makeType(SqlType::NVarChar, 128));
    col("cmd", makeType(SqlType::NChar, 16));
    auto text = [](const QString &s) {
        Value v;
        v.data = s;
        return v;
    };
    auto number = [](qint64 n) {
        Value v;
        v.data = n;
        return v;
    };
    const QString host = server->name();
    QMutexLocker lock(&server->impl()->mutex);
    QList<int> ids = server->impl()->sessions.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        Session::Impl *s = server->impl()->sessions.value(id);
        // Sessions whose connection has been closed, for instance by kill, are not shown.
        if (!s->db && s != this)
            continue;
        bool busy = s == this;
        if (!busy) {
            // A held lock means a statement is running. tryLock is used because waiting here, with
            // the server mutex held, would stall the sessions that need that mutex in endBatch.
            if (s->running.tryLock())
                s->running.unlock();
            else
                busy = true;
        }
        // blk is Char(5), so its 0 is padded with four blanks. Other sessions' databases come from
        // sharedDatabase, the copy meant for reading under the lock.
        rs.rows.push_back({number(id), number(0), text(busy ? QStringLiteral("runnable") : QStringLiteral("sleeping")),
                           text(s->login), text(host), text(QStringLiteral("0    ")),
                           text(s == this ? database : s->sharedDatabase),
                           text(busy ? QStringLiteral("SELECT") : QStringLiteral("AWAITING COMMAND"))});
    }
    return rs;
}

// The server mutex is held from the lookup to the end, so the session list cannot change under the
// pointer. A target that was already killed is reported as not active.
void Session::Impl::kill(int target)
{
    if (!isSysadmin())
        raise(6102, QStringLiteral("用户没有使用 KILL 语句的权限。"), 14);
    if (target == spid)
        raise(6104, QStringLiteral("不能用 KILL 来终止您自己的进程。"));
    QMutexLocker lock(&server->impl()->mutex);
    Session::Impl *s = server->impl()->sessions.value(target);
    if (!s || !s->db || s->killed)
        raise(6106, QStringLiteral("进程 ID %1 不是活动的进程 ID。").arg(target));
    // Set before the lock is tried, so a session that is busy now finds the flag later.
    s->killed = true;
    if (s->running.tryLock()) {
        // idle: its connection ends now, so that its database is free at once
        sqlite3_close_v2(s->db);
        // The null pointer marks the session as closed for endBatch, sessionsIn, who and a second
        // kill.
        s->db = nullptr;
        s->open = false;
        s->running.unlock();
    } else {
        sqlite3_interrupt(s->db); // running: its statement stops, the connection ends at its next call
    }
}

} // namespace sqlserver
