// The server statements in the session, and the system procedures: logins, users and roles,
// sp_who, sp_rename, sp_configure.

#include "Engine.h"
#include "Parser.h"
#include "ServerStatements.h"
#include "Values.h"

#include <QDir>
#include <QFile>

namespace sqlserver {

namespace {

// Parameter names of each procedure, in order.
const QHash<QString, QStringList> &procedureParameters()
{
    // Keys and parameter names are in lower case because the lookups lower the caller's spelling
    // first. The order within a list decides which parameter an unnamed argument fills.
    static const QHash<QString, QStringList> p = {
        {QStringLiteral("sp_addlogin"), {QStringLiteral("@loginame"), QStringLiteral("@passwd"), QStringLiteral("@defdb"),
                                         QStringLiteral("@deflanguage"), QStringLiteral("@sid"), QStringLiteral("@encryptopt")}},
        {QStringLiteral("sp_droplogin"), {QStringLiteral("@loginame")}},
        {QStringLiteral("sp_password"), {QStringLiteral("@old"), QStringLiteral("@new"), QStringLiteral("@loginame")}},
        {QStringLiteral("sp_adduser"), {QStringLiteral("@loginame"), QStringLiteral("@name_in_db"), QStringLiteral("@grpname")}},
        {QStringLiteral("sp_dropuser"), {QStringLiteral("@name_in_db")}},
        {QStringLiteral("sp_addrolemember"), {QStringLiteral("@rolename"), QStringLiteral("@membername")}},
        {QStringLiteral("sp_droprolemember"), {QStringLiteral("@rolename"), QStringLiteral("@membername")}},
        {QStringLiteral("sp_addsrvrolemember"), {QStringLiteral("@loginame"), QStringLiteral("@rolename")}},
        {QStringLiteral("sp_dropsrvrolemember"), {QStringLiteral("@loginame"), QStringLiteral("@rolename")}},
        {QStringLiteral("sp_who"), {QStringLiteral("@loginame")}},
        {QStringLiteral("sp_rename"), {QStringLiteral("@objname"), QStringLiteral("@newname"), QStringLiteral("@objtype")}},
        {QStringLiteral("sp_configure"), {QStringLiteral("@configname"), QStringLiteral("@configvalue")}},
    };
    return p;
}

// This list includes public, so a caller that must not accept public has to test for it
// separately, as the role member procedures do.
const QStringList kDatabaseRoles = {
    QStringLiteral("public"),          QStringLiteral("db_owner"),          QStringLiteral("db_accessadmin"),
    QStringLiteral("db_securityadmin"), QStringLiteral("db_ddladmin"),      QStringLiteral("db_backupoperator"),
    QStringLiteral("db_datareader"),   QStringLiteral("db_datawriter"),     QStringLiteral("db_denydatareader"),
    QStringLiteral("db_denydatawriter")};

bool isDatabaseRole(const QString &name)
{
    for (const QString &r : kDatabaseRoles)
        if (r.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The parts of a name as sp_rename reads it: a.b.c with [delimited] parts.
QStringList nameParts(const QString &text)
{
    // "dbo.[a.b]" gives "dbo" and "a.b", and "[a]]b]" gives "a]b", since a doubled closing bracket
    // inside delimiters stands for one. Empty parts are kept: "a..b" gives three parts, and an
    // empty text gives one empty part. Spaces are not trimmed.
    QStringList parts;
    QString cur;
    bool bracket = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (bracket) {
            if (c == u']') {
                if (i + 1 < text.size() && text[i + 1] == u']') {
                    cur += c;
                    ++i;
                } else {
                    bracket = false;
                }
            } else {
                cur += c;
            }
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'.') {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

// A procedure's arguments by name.
struct Arguments
{
    // Filled together with given, under lower-case names that include the @ sign. An explicit NULL
    // is stored in both, while a DEFAULT argument leaves no entry in either.
    QHash<QString, Value> values;
    QSet<QString> given;
    bool has(const QString &name) const { return given.contains(name); }
    // True for a missing argument as well as for an explicit NULL, so branches that supply a
    // default test this rather than has().
    bool isNull(const QString &name) const { return !values.contains(name) || values[name].isNull(); }
    QString text(const QString &name) const
    {
        // A missing, NULL or non-string value comes back as an empty string. Callers that need to
        // tell these cases apart ask has() or isNull() first.
        const Value v = values.value(name);
        if (auto *s = std::get_if<QString>(&v.data))
            return *s;
        return QString();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Dispatch

void Session::Impl::runServerStatement(const Stmt &stmt)
{
    const ServerStmt &s = *stmt.server;
    switch (s.kind) {
    case ServerStmt::Kill: {
        const TypeInfo it = intType();
        // The int type is passed along because the result is read as a qint64 below; std::get
        // would throw on another alternative. NULL has to be turned away before that.
        const Value v = evalScalar(*s.value, &it);
        if (v.isNull())
            raise(6106, QStringLiteral("进程 ID NULL 不是活动的进程 ID。"));
        kill(int(std::get<qint64>(v.data)));
        return;
    }
    case ServerStmt::Reconfigure:
        if (!isSysadmin())
            raise(5812, QStringLiteral("您没有运行 RECONFIGURE 语句的权限。"), 14);
        // sp_configure records a new value through the same Logins object, and its message tells
        // the user to run this statement to install it.
        server->impl()->logins->reconfigure();
        return;
    case ServerStmt::Backup:
        backup(s);
        return;
    case ServerStmt::Restore:
        restore(s);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// The procedures

bool Session::Impl::systemProcedure(const Stmt &s)
{
    const QString procedure = s.target.name().toLower();
    const auto found = procedureParameters().constFind(procedure);
    // False means that the name is not in the table and nothing has been run, so the caller can
    // look for the procedure elsewhere.
    if (found == procedureParameters().constEnd())
        return false;
    ResultSet rs;
    runProcedure(procedure, s.execArgs, &rs);
    // Columns, not rows, decide whether there is a result set. A filtered sp_who without a match
    // still returns an empty table, while procedures that just report a message leave the columns
    // empty and add nothing.
    if (!rs.columns.isEmpty()) {
        // The count has to be taken before rs is moved into the result.
        rowCount = rs.rows.size();
        result->resultSets.push_back(std::move(rs));
    }
    return true;
}

void Session::Impl::runProcedure(const QString &procedure, const std::vector<Stmt::ExecArg> &args, ResultSet *out)
{
    const QStringList &names = procedureParameters()[procedure];
    Arguments a;
    // Counts the unnamed arguments alone. In "sp_rename 'a', 'b'" they fill @objname and then
    // @newname.
    int position = 0;
    for (const Stmt::ExecArg &arg : args) {
        QString name = arg.param.toLower();
        if (name.isEmpty()) {
            if (position >= names.size())
                raise(8144, QStringLiteral("为过程或函数 %1 指定了过多的参数。").arg(procedure));
            name = names[position++];
        } else if (!names.contains(name)) {
            raise(8145, QStringLiteral("%1 不是过程 %2 的参数。").arg(arg.param, procedure));
        }
        // The position has already moved on by now, so in "sp_password DEFAULT, 'x'" the second
        // argument still fills @new, and @old counts as not given.
        if (!arg.value)
            continue; // DEFAULT
        // Each argument is evaluated as nvarchar, whatever the parameter is for. Branches that
        // need a number, such as the session id of sp_who or the value of sp_configure, parse the
        // text themselves.
        const TypeInfo text = nvarcharType(4000);
        a.values.insert(name, evalScalar(*arg.value, &text));
        a.given.insert(name);
    }
    // Checks presence only: an explicit NULL passes and comes back as an empty string, which the
    // branches have to reject in their own checks.
    auto required = [&](const QString &name) {
        if (!a.has(name))
            raise(201, QStringLiteral("过程或函数 '%1' 需要参数 '%2'，但未提供该参数。").arg(procedure, name));
        return a.text(name);
    };
    Logins &logins = *server->impl()->logins;
    QStringList &messages = result->messages;
    const QString &p = procedure;

    // Returns the login's record, and the branches go on with l.name instead of the text the
    // caller typed. The empty name is refused here, which also covers an explicit NULL let through
    // by required.
    auto requireLogin = [&](const QString &name) {
        Logins::Login l;
        if (name.isEmpty() || !logins.find(name, &l))
            raise(15007, QStringLiteral("'%1' 不是有效的登录名或您没有权限。").arg(name));
        return l;
    };
    // Looks in the session's current database, reached under the schema name db. The result is the
    // name as stored in the table, or an empty string when there is no such user, so callers use
    // isEmpty() as the test for existence.
    auto userOf = [&](const QString &name, QString *login = nullptr) {
        SqlStmt q(db, QStringLiteral("SELECT name, login FROM db.__srv_users WHERE name = ?1"));
        q.bind(1, name);
        if (!q.step())
            return QString();
        if (login)
            *login = q.text(1);
        return q.text(0);
    };
    // A sysadmin passes at once. Anyone else needs a user in the current database that is mapped
    // to the session's login and is a member of db_owner. The comparison with 'db_owner' works
    // because role names are lowered before they are written to __srv_members.
    auto requireDbOwner = [&] {
        if (isSysadmin())
            return;
        SqlStmt q(db, QStringLiteral("SELECT 1 FROM db.__srv_users u JOIN db.__srv_members m ON m.member = u.name"
                                     " WHERE u.login = ?1 AND m.role = 'db_owner'"));
        q.bind(1, login);
        if (!q.step())
            raise(15247, QStringLiteral("用户没有执行此操作的权限。"));
    };

    if (p == QLatin1String("sp_addlogin")) {
        requireSysadmin();
        const QString name = required(QStringLiteral("@loginame"));
        // A backslash separates domain and user in a Windows account name, so it is refused in a
        // login created with a password. The length limit is 128 UTF-16 units.
        if (name.trimmed().isEmpty() || name.size() > 128 || name.contains(u'\\'))
            raise(15006, QStringLiteral("'%1' 不是有效的名称，因为它包含无效字符。").arg(name));
        // An omitted or NULL database means master. The name is then checked through its file: an
        // empty path stands for an unknown database.
        QString defdb = a.isNull(QStringLiteral("@defdb")) ? QStringLiteral("master") : a.text(QStringLiteral("@defdb"));
        if (server->impl()->databaseFile(defdb).isEmpty())
            raise(15010, QStringLiteral("数据库 '%1' 不存在。").arg(defdb));
        if (logins.find(name))
            raise(15025, QStringLiteral("服务器主体 '%1' 已存在。").arg(name));
        logins.add(name, a.text(QStringLiteral("@passwd")), defdb, a.text(QStringLiteral("@deflanguage")));
        messages << QStringLiteral("已创建新登录。");
    } else if (p == QLatin1String("sp_droplogin")) {
        requireSysadmin();
        const Logins::Login l = requireLogin(required(QStringLiteral("@loginame")));
        // Neither the integrated login nor the login of the calling session can be dropped, even
        // by a sysadmin.
        if (l.name.compare(logins.integratedLogin(), Qt::CaseInsensitive) == 0 ||
            l.name.compare(login, Qt::CaseInsensitive) == 0)
            raise(15190, QStringLiteral("登录 '%1' 仍在使用，无法删除。").arg(l.name));
        // a login that is a user of a database stays
        for (const QString &dbName : server->impl()->databases()) {
            bool mapped = false;
            // The current database is asked through the session's own connection, which also sees
            // changes this session has not committed yet. The others are opened from their files,
            // read-only, for the length of one query.
            if (dbName.compare(database, Qt::CaseInsensitive) == 0) {
                SqlStmt q(db, QStringLiteral("SELECT 1 FROM db.__srv_users WHERE login = ?1"));
                q.bind(1, l.name);
                mapped = q.step();
            } else {
                sqlite3 *other = nullptr;
                const QString file = server->impl()->databaseFile(dbName);
                if (sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                    try {
                        SqlStmt q(other, QStringLiteral("SELECT 1 FROM __srv_users WHERE login = ?1"));
                        q.bind(1, l.name);
                        mapped = q.step();
                    } catch (const SqlError &) {
                    }
                }
                // SQLite usually hands out a handle even when opening fails, so the close stands
                // outside the success branch; closing a null handle does nothing. The error for a
                // mapped login is raised after this, so that the handle does not leak.
                sqlite3_close_v2(other);
            }
            if (mapped)
                raise(15175, QStringLiteral("登录 '%1' 已设置别名或映射到一个或多个数据库中的用户。删除该登录之前，请删除该用户或别名。").arg(l.name));
        }
        logins.drop(l.name);
        messages << QStringLiteral("已删除登录。");
    } else if (p == QLatin1String("sp_password")) {
        // Without @loginame the procedure acts on the caller's own login. Naming a different login
        // takes a sysadmin.
        const QString name = a.isNull(QStringLiteral("@loginame")) ? login : a.text(QStringLiteral("@loginame"));
        const bool admin = isSysadmin();
        if (!admin && name.compare(login, Qt::CaseInsensitive) != 0)
            raise(15247, QStringLiteral("用户没有执行此操作的权限。"));
        const Logins::Login l = requireLogin(name);
        if (l.windows)
            raise(15007, QStringLiteral("'%1' 不是有效的登录名或您没有权限。").arg(name));
        const bool oldGiven = !a.isNull(QStringLiteral("@old"));
        // A sysadmin may leave out the old password, but one that is given is checked for
        // everybody. Anyone else has to supply it: a missing or NULL @old fails the first half of
        // the condition.
        if ((!oldGiven && !admin) || (oldGiven && !logins.checkPassword(l.name, a.text(QStringLiteral("@old")))))
            raise(15211, QStringLiteral("旧密码不正确。未更改密码。"));
        logins.setPassword(l.name, a.text(QStringLiteral("@new")));
        messages << QStringLiteral("已更改密码。");
    } else if (p == QLatin1String("sp_adduser")) {
        requireDbOwner();
        const Logins::Login l = requireLogin(required(QStringLiteral("@loginame")));
        const QString name = a.isNull(QStringLiteral("@name_in_db")) ? l.name : a.text(QStringLiteral("@name_in_db"));
        // Users, roles and the built-in names dbo and guest share one set of names, so a new user
        // may not take any of them. Without @name_in_db the user is named after its login.
        if (!userOf(name).isEmpty() || isDatabaseRole(name) || name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("guest"), Qt::CaseInsensitive) == 0)
            raise(15023, QStringLiteral("用户、组或角色 '%1' 在当前数据库中已存在。").arg(name));
        {
            // A login has at most one user in a database. The block ends the life of q, so the
            // SELECT is finalized before the transaction below starts.
            SqlStmt q(db, QStringLiteral("SELECT 1 FROM db.__srv_users WHERE login = ?1"));
            q.bind(1, l.name);
            if (q.step())
                raise(15063, QStringLiteral("登录 '%1' 已经有一个使用其他用户名的帐户。").arg(l.name));
        }
        const QString role = a.isNull(QStringLiteral("@grpname")) ? QString() : a.text(QStringLiteral("@grpname"));
        if (!role.isEmpty() && !isDatabaseRole(role))
            raise(15014, QStringLiteral("角色 '%1' 不存在于当前数据库中。").arg(role));
        // the user; its schema of the same name needs no record here: owner-qualified names
        // (<user>.table) are resolved by name
        inTransaction([&] {
            // The values go in by column position: name, login, uid. With an empty table coalesce
            // gives 4 and the first user gets uid 5; if the highest uid is 7, the next is 8.
            SqlStmt ins(db, QStringLiteral("INSERT INTO db.__srv_users VALUES (?1, ?2,"
                                           " (SELECT coalesce(max(uid), 4) + 1 FROM db.__srv_users))"));
            ins.bind(1, name);
            ins.bind(2, l.name);
            ins.step();
            if (!role.isEmpty()) {
                SqlStmt m(db, QStringLiteral("INSERT OR IGNORE INTO db.__srv_members VALUES (?1, ?2)"));
                // Stored in lower case, which the exact comparison in requireDbOwner and the
                // DELETE of sp_droprolemember depend on.
                m.bind(1, role.toLower());
                m.bind(2, name);
                m.step();
            }
        }, true);
        messages << QStringLiteral("已向 '%1' 授予数据库访问权。").arg(name);
    } else if (p == QLatin1String("sp_dropuser")) {
        requireDbOwner();
        // From here on the name is the stored one. The error below quotes the argument instead,
        // because name is empty in that case.
        const QString name = userOf(required(QStringLiteral("@name_in_db")));
        if (name.isEmpty())
            raise(15008, QStringLiteral("用户 '%1' 不存在于当前数据库中。").arg(a.text(QStringLiteral("@name_in_db"))));
        // Memberships are keyed by user name. Both deletes share a transaction so that no
        // membership outlives its user and passes to a later user of the same name.
        inTransaction([&] {
            SqlStmt m(db, QStringLiteral("DELETE FROM db.__srv_members WHERE member = ?1"));
            m.bind(1, name);
            m.step();
            SqlStmt d(db, QStringLiteral("DELETE FROM db.__srv_users WHERE name = ?1"));
            d.bind(1, name);
            d.step();
        }, true);
        messages << QStringLiteral("已删除用户。");
    } else if (p == QLatin1String("sp_addrolemember") || p == QLatin1String("sp_droprolemember")) {
        requireDbOwner();
        const QString role = required(QStringLiteral("@rolename"));
        const QString member = required(QStringLiteral("@membername"));
        // Membership of public is implicit in SQL Server, so it can be neither added nor removed
        // and is reported like an unknown role.
        if (!isDatabaseRole(role) || role.compare(QLatin1String("public"), Qt::CaseInsensitive) == 0)
            raise(15014, QStringLiteral("角色 '%1' 不存在于当前数据库中。").arg(role));
        const QString user = userOf(member);
        if (user.isEmpty())
            raise(15410, QStringLiteral("用户或角色 '%1' 在此数据库中不存在。").arg(member));
        inTransaction([&] {
            // Both statements take the role as ?1 and the member as ?2, so the bindings below
            // serve either one.
            SqlStmt m(db, p == QLatin1String("sp_addrolemember")
                              ? QStringLiteral("INSERT OR IGNORE INTO db.__srv_members VALUES (?1, ?2)")
                              : QStringLiteral("DELETE FROM db.__srv_members WHERE role = ?1 AND member = ?2"));
            m.bind(1, role.toLower());
            m.bind(2, user);
            m.step();
        }, true);
        // The two-argument form of arg fills both places in one pass, so a name that contains "%2"
        // is not expanded again.
        messages << (p == QLatin1String("sp_addrolemember") ? QStringLiteral("已将 '%1' 添加到角色 '%2' 中。")
                                                            : QStringLiteral("已将 '%1' 从角色 '%2' 中删除。"))
                        .arg(user, role);
    } else if (p == QLatin1String("sp_addsrvrolemember") || p == QLatin1String("sp_dropsrvrolemember")) {
        requireSysadmin();
        const Logins::Login l = requireLogin(required(QStringLiteral("@loginame")));
        const QString role = required(QStringLiteral("@rolename"));
        if (!Logins::isServerRole(role))
            raise(15402, QStringLiteral("'%1' 不是固定服务器角色。").arg(role));
        if (p == QLatin1String("sp_addsrvrolemember")) {
            logins.addToRole(l.name, role);
            messages << QStringLiteral("已将 '%1' 添加到角色 '%2' 中。").arg(l.name, role);
        } else {
            // A Windows login keeps sysadmin even when another sysadmin asks for the removal; its
            // other server roles can be dropped.
            if (l.windows && role.compare(QLatin1String("sysadmin"), Qt::CaseInsensitive) == 0)
                raise(15247, QStringLiteral("用户没有执行此操作的权限。"));
            logins.dropFromRole(l.name, role);
            messages << QStringLiteral("已将 '%1' 从角色 '%2' 中删除。").arg(l.name, role);
        }
    } else if (p == QLatin1String("sp_who")) {
        *out = who();
        if (a.has(QStringLiteral("@loginame")) && !a.isNull(QStringLiteral("@loginame"))) {
            const QString filter = a.text(QStringLiteral("@loginame")).trimmed();
            // A filter such as "52" is compared with the first column as a session id, and other
            // text with the fourth column as a login name.
            bool number = false;
            const int id = filter.toInt(&number);
            QVector<QVector<Value>> kept;
            // as_const keeps the loop from detaching the shared row container.
            for (const QVector<Value> &row : std::as_const(out->rows)) {
                // The reads rely on the column types that who() fills in: a qint64 in column 0 and
                // a QString in column 3. std::get throws on a different type.
                const bool match = number ? std::get<qint64>(row[0].data) == id
                                          : std::get<QString>(row[3].data).compare(filter, Qt::CaseInsensitive) == 0;
                if (match)
                    kept << row;
            }
            // A name has to be an existing login, though it may have no session, which gives an
            // empty result. A number is not checked, so an unknown id also gives no rows.
            if (!number && !logins.find(filter) && filter.compare(QLatin1String("active"), Qt::CaseInsensitive) != 0)
                raise(15007, QStringLiteral("'%1' 不是有效的登录名或您没有权限。").arg(filter));
            // The keyword active passes the check above and leaves the list unfiltered.
            if (filter.compare(QLatin1String("active"), Qt::CaseInsensitive) != 0)
                out->rows = kept;
        }
    } else if (p == QLatin1String("sp_rename")) {
        const QString objname = required(QStringLiteral("@objname"));
        const QString newname = required(QStringLiteral("@newname"));
        const QString type = a.text(QStringLiteral("@objtype")).trimmed().toLower();
        const QStringList parts = nameParts(objname);
        // The branches below rely on raise throwing: they use t directly after calling this for a
        // table that was not found.
        auto ambiguous = [&] {
            raise(15248, QStringLiteral("参数 @objname 不明确或所声明的 @objtype (%1) 有误。").arg(a.text(QStringLiteral("@objtype"))));
        };
        if (newname.trimmed().isEmpty())
            raise(15223, QStringLiteral("错误: 输入参数 'newname' 不得为 NULL。"));
        // A missing or NULL @objtype counts as object. An object takes one or two parts, the name
        // alone or with its schema.
        if (type.isEmpty() || type == QLatin1String("object")) {
            if (parts.size() > 2)
                ambiguous();
            ObjectName on;
            on.parts = parts;
            TableMetaP t = findTable(on);
            if (!t)
                ambiguous();
            ObjectName nn;
            nn.parts = QStringList{t->schema, newname};
            if (findTable(nn) && t->name.compare(newname, Qt::CaseSensitive) != 0)
                raise(15335, QStringLiteral("错误: 新名称 '%1' 已被用作 对象 名称，这将导致不允许的重复。").arg(newname));
            // Indexes, table and catalog entry have to change together, so all the steps run
            // inside one transaction.
            inTransaction([&] {
                // Changes go into a copy, since the steps below need the old names from t as well
                // as the new ones from n.
                TableMeta n = *t;
                n.name = newname;
                // A dbo table is stored in SQLite under its bare name and others with their schema
                // in front: "Orders" in dbo stays "Orders", but in schema sales it becomes
                // "sales.Orders".
                n.sqlName = n.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ? newname
                                                                                           : n.schema + u'.' + newname;
                // SQLite index names contain the table's name, as in "Orders.ix1". They are
                // dropped under the old name here and built again by createIndexes once the new
                // entry is saved.
                for (const IndexMeta &x : t->indexes)
                    execSql(db, QStringLiteral("DROP INDEX %1.%2").arg(quoteId(t->db), quoteId(t->sqlName + u'.' + x.name)));
                if (n.sqlName != t->sqlName) {
                    // SQLite compares table names without regard to case: a change of case
                    // only goes through a second name
                    const QString step = QStringLiteral("__rename_") + n.sqlName;
                    execSql(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(t->qualified(), quoteId(step)));
                    execSql(db, QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(quoteId(t->db), quoteId(step), quoteId(n.sqlName)));
                }
                // The identity value is read while the old entry still exists and written back
                // after the new one has been saved, so numbering carries on where it was.
                const qint64 current = catalog->identityCurrent(*t);
                followRename(*t, n, QString(), QString());
                // The entry has to be removed under its old name, as saving n files it under the
                // new one. The column branch keeps the table name and just saves.
                catalog->remove(*t);
                catalog->save(n);
                catalog->setIdentityCurrent(n, current);
                createIndexes(n);
            }, true);
        } else if (type == QLatin1String("column")) {
            // The last part is the column and the rest names the table: "dbo.Orders.qty" means
            // column qty of dbo.Orders, and "Orders.qty" leaves the schema out. A column name
            // alone is ambiguous.
            if (parts.size() < 2 || parts.size() > 3)
                ambiguous();
            ObjectName on;
            on.parts = parts.mid(0, parts.size() - 1);
            TableMetaP t = findTable(on);
            if (!t || t->columnIndex(parts.last()) < 0)
                ambiguous();
            const int i = t->columnIndex(parts.last());
            const int j = t->columnIndex(newname);
            // Finding the same column again is allowed, which lets a rename change just the case
            // of the name.
            if (j >= 0 && j != i)
                raise(15335, QStringLiteral("错误: 新名称 '%1' 已被用作 COLUMN 名称，这将导致不允许的重复。").arg(newname));
            inTransaction([&] {
                TableMeta n = *t;
                // Copied before the next line overwrites it, because the old name is still needed
                // for the comparisons, the ALTER TABLE and followRename.
                const QString old = n.columns[i].name;
                n.columns[i].name = newname;
                // Constraints and indexes refer to columns by name in the metadata, so each
                // mention has to follow the rename before n is saved.
                for (ConstraintMeta &k : n.constraints)
                    for (QString &c : k.columns)
                        if (c.compare(old, Qt::CaseInsensitive) == 0)
                            c = newname;
                for (IndexMeta &x : n.indexes)
                    for (QString &c : x.columns)
                        if (c.compare(old, Qt::CaseInsensitive) == 0)
                            c = newname;
                // SQLite itself updates the indexes that use the column. Their names hold the
                // table and index name but no column, so they need not be dropped and rebuilt as
                // in a table rename.
                if (old != newname)
                    execSql(db, QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(t->qualified(), quoteId(old), quoteId(newname)));
                const qint64 current = catalog->identityCurrent(*t);
                followRename(*t, n, old, newname);
                catalog->save(n);
                catalog->setIdentityCurrent(n, current);
            }, true);
        } else {
            ambiguous();
        }
        messages << QStringLiteral("注意: 更改对象名的任一部分都可能会破坏脚本和存储过程。");
    } else if (p == QLatin1String("sp_configure")) {
        // The running value decides, not the configured one, so a change to this option shows its
        // effect here once the running value has changed.
        const bool advanced = logins.runValue(QStringLiteral("show advanced options")) == 1;
        QVector<Logins::Option> visible;
        for (const Logins::Option &o : logins.options())
            if (!o.advanced || advanced)
                visible << o;
        // Starts as the full visible list, which is what the procedure returns when no option is
        // named.
        QVector<Logins::Option> chosen = visible;
        if (a.has(QStringLiteral("@configname")) && !a.isNull(QStringLiteral("@configname"))) {
            const QString name = a.text(QStringLiteral("@configname")).trimmed();
            chosen.clear();
            for (const Logins::Option &o : visible) {
                // An exact match discards the prefix matches collected so far and ends the search.
                // With options "cost" and "cost limit", "cost" finds the first, "cost l" the
                // second, and "co" finds both and is refused below.
                if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
                    chosen = {o};
                    break;
                }
                if (o.name.startsWith(name, Qt::CaseInsensitive))
                    chosen << o;
            }
            // An unknown name, an ambiguous prefix and a hidden advanced option all end in the
            // same error, as hidden options were left out of visible.
            if (chosen.size() != 1)
                raise(15123, QStringLiteral("配置选项 '%1' 不存在，也可能是高级选项。").arg(name));
        }
        if (a.has(QStringLiteral("@configvalue")) && !a.isNull(QStringLiteral("@configvalue"))) {
            // Reading the options is open to everyone; changing one takes a sysadmin.
            requireSysadmin();
            // A named option has already been narrowed to one, so this catches a value given
            // without @configname.
            if (chosen.size() != 1)
                raise(15123, QStringLiteral("配置选项 '' 不存在，也可能是高级选项。"));
            const Logins::Option o = chosen[0];
            bool ok = false;
            const int value = a.text(QStringLiteral("@configvalue")).trimmed().toInt(&ok);
            // Both bounds are inclusive. Text that is not a whole number, such as "1.5", fails the
            // conversion and gets the same error.
            if (!ok || value < o.minimum || value > o.maximum)
                raise(15129, QStringLiteral("'%1' 对于配置选项 '%2' 是无效值。值必须在 %3 和 %4 之间。")
                                 .arg(a.text(QStringLiteral("@configvalue")), o.name, QString::number(o.minimum),
                                      QString::number(o.maximum)));
            logins.setOption(o.name, value);
            // o is a copy made before setOption, so o.config still holds the previous value for
            // the message.
            messages << QStringLiteral("配置选项 '%1' 已从 %2 更改为 %3。请运行 RECONFIGURE 语句进行安装。")
                            .arg(o.name).arg(o.config).arg(value);
            // Leaves before any column is added, so systemProcedure returns the message without a
            // result set.
            return;
        }
        auto addColumn = [&](const char *name, const TypeInfo &type) {
            ColumnInfo c;
            c.name = QLatin1String(name);
            c.type = type;
            out->columns << c;
        };
        // The order of these five columns has to match the row indexes filled in below.
        addColumn("name", nvarcharType(35));
        addColumn("minimum", intType());
        addColumn("maximum", intType());
        addColumn("config_value", intType());
        addColumn("run_value", intType());
        for (const Logins::Option &o : chosen) {
            QVector<Value> row(5);
            row[0].data = o.name;
            // Integers are stored as qint64 because that is the alternative read back for int
            // values elsewhere, as in sp_who and KILL.
            row[1].data = qint64(o.minimum);
            row[2].data = qint64(o.maximum);
            row[3].data = qint64(o.config);
            row[4].data = qint64(o.run);
            out->rows << row;
        }
    }
}

} // namespace sqlserver
