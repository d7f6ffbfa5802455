// The interpreter: control flow, variables and the statements.

#include "Engine.h"
#include "Parser.h"
#include "Values.h"

#include <QRegularExpression>

namespace sqlserver {

QString nullKeyIndexSql(const TableMeta &t, const QString &sqlName, const QString &key, const QStringList &columns);
QString identityMaxSql(const TableMeta &t);

namespace {

QString storageAffinity(const TypeInfo &t)
{
    if (isFloatType(t.type))
        return QStringLiteral("REAL");
    if (isTextType(t.type))
        return QStringLiteral("TEXT COLLATE TSQL");
    if (isBinaryType(t.type))
        return QStringLiteral("BLOB");
    return QStringLiteral("INT");
}

QString objectDisplay(const TableMeta &t, const QString &database)
{
    if (t.db == QLatin1String("temp") || t.db == QLatin1String("tempdb"))
        return QStringLiteral("tempdb.dbo.") + t.name;
    return database + u'.' + t.schema + u'.' + t.name;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Control flow

std::shared_ptr<SqlStmt> Session::Impl::prepare(const QString &sql)
{
    auto it = statements.find(sql);
    if (it != statements.end() && it.value().use_count() == 1 && !sqlite3_stmt_busy(it.value()->handle())) {
        it.value()->reset();
        return it.value();
    }
    auto st = std::make_shared<SqlStmt>(db, sql);
    // statements that build work tables or change schemas are not kept
    if (!sql.startsWith(QLatin1String("CREATE")) && !sql.startsWith(QLatin1String("DROP"))) {
        if (statements.size() >= 200)
            statements.clear();
        statements.insert(sql, st);
    }
    return st;
}

Session::Impl::Flow Session::Impl::runBlock(const std::vector<StmtP> &body)
{
    for (const StmtP &s : body) {
        const Flow f = run(*s);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Session::Impl::Flow Session::Impl::run(const Stmt &s)
{
    if (killed) // KILL: Databases.cpp
        raise(10054, QStringLiteral("与服务器的连接已断开：该会话已被 KILL 终止。"), 20);
    switch (s.kind) {
    case Stmt::Block:
        return runBlock(s.body);
    case Stmt::If: {
        bool c = false;
        try {
            c = evalCondition(*s.cond);
            lastError = 0; // IF is a statement: @@ERROR after it is its own
        } catch (const SqlError &e) {
            lastError = e.number();
            if (!continuesBatch(e.number()) || tryDepth > 0)
                throw;
            if (!firstError)
                firstError = e;
            return Flow::Normal;
        }
        if (c)
            return run(*s.thenStmt);
        if (s.elseStmt)
            return run(*s.elseStmt);
        return Flow::Normal;
    }
    case Stmt::While:
        while (true) {
            bool c = false;
            try {
                c = evalCondition(*s.cond);
            } catch (const SqlError &e) {
                lastError = e.number();
                if (!continuesBatch(e.number()) || tryDepth > 0)
                    throw;
                if (!firstError)
                    firstError = e;
                return Flow::Normal;
            }
            if (!c)
                break;
            const Flow f = run(*s.thenStmt);
            if (f == Flow::Break)
                break;
            if (f == Flow::Return)
                return f;
        }
        return Flow::Normal;
    case Stmt::TryCatch: {
        // every error of the TRY statements (and of what they call) goes to the CATCH block
        // and to no caller
        ++tryDepth;
        try {
            const Flow f = runBlock(s.body);
            --tryDepth;
            return f;
        } catch (const SqlError &raw) {
            --tryDepth;
            if (raw.number() == 10054) // KILL
                throw;
            const SqlError e = raw.number() == -1 ? translateError(raw, nullptr, QString()) : raw;
            const std::optional<SqlError> outer = caught;
            caught = SqlError(e.number(), e.severity(), e.message(), e.state(), e.line() ? e.line() : s.line);
            lastError = e.number();
            struct Restore
            {
                std::optional<SqlError> &slot;
                std::optional<SqlError> value;
                ~Restore() { slot = value; }
            } restore{caught, outer};
            return run(*s.elseStmt);
        }
    }
    case Stmt::Break:
        return Flow::Break;
    case Stmt::Continue:
        return Flow::Continue;
    case Stmt::Return:
        returnValue = Value();
        if (!s.args.empty()) {
            const TypeInfo it = intType();
            returnValue = evalScalar(*s.args[0], returnTarget ? returnTarget : &it);
        }
        return Flow::Return;
    default:
        break;
    }
    try {
        runSimple(s);
        if (s.kind != Stmt::Exec)
            lastError = 0;
        // what the server counts for statements that touch no rows
        switch (s.kind) {
        case Stmt::SetVar: rowCount = 1; break; // an assignment is one row
        case Stmt::SetOption:
        case Stmt::Print:
        case Stmt::Raiserror:
        case Stmt::Use:
        case Stmt::BeginTran:
        case Stmt::CommitTran:
        case Stmt::CloseCursor:
        case Stmt::DeallocateCursor: rowCount = 0; break;
        default: break;
        }
    } catch (const SqlError &raw) {
        // an SQLite failure that no statement translated still gets a server error number
        const SqlError e = raw.number() == -1 ? translateError(raw, nullptr, QString()) : raw;
        lastError = e.number();
        SqlError located(e.number(), e.severity(), e.message(), e.state(), e.line() ? e.line() : s.line);
        // in a trigger every error ends the firing statement; with XACT_ABORT ON every error
        // ends the batch
        if (!continuesBatch(e.number()) || !triggerStack.empty() || xactAbort || tryDepth > 0)
            throw located;
        if (!firstError)
            firstError = located;
    }
    return Flow::Normal;
}

// Each statement is atomic: its own transaction, or a savepoint inside the running one.
void Session::Impl::inTransaction(const std::function<void()> &fn, bool write)
{
    const bool outer = sqlite3_get_autocommit(db) != 0;
    const QString sp = QStringLiteral("__stmt%1").arg(++tempSeq);
    if (outer)
        writtenDatabases.clear();
    execSql(db, outer ? (write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))
                      : QStringLiteral("SAVEPOINT ") + sp);
    try {
        fn();
        flushIdentities();
        execSql(db, outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + sp);
    } catch (...) {
        if (outer) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            const QByteArray rb = (QStringLiteral("ROLLBACK TO ") + sp + QStringLiteral("; RELEASE ") + sp).toUtf8();
            sqlite3_exec(db, rb.constData(), nullptr, nullptr, nullptr);
        }
        catalog->invalidate();
        // identity values handed out stay used, as on the server
        for (auto it = identities.begin(); it != identities.end(); ++it)
            identityIssued[it.key()] = qMax(identityIssued.value(it.key(), it->current), it->current);
        identities.clear();
        restoreIdentities();
        throw;
    }
}

void Session::Impl::restoreIdentities()
{
    if (identityIssued.isEmpty())
        return;
    const bool outer = sqlite3_get_autocommit(db) != 0;
    try {
        if (outer)
            execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        for (auto it = identityIssued.begin(); it != identityIssued.end(); ++it) {
            const int dot = it.key().indexOf(u'.');
            catalog->raiseIdentity(it.key().left(dot), it.key().mid(dot + 1), it.value());
        }
        if (outer)
            execSql(db, QStringLiteral("COMMIT"));
    } catch (...) {
        if (outer)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Session::Impl::runSimple(const Stmt &s)
{
    catalog->checkVersion();
    switch (s.kind) {
    case Stmt::Select: {
        const SelectCore &first = s.query->cores[0];
        bool assigns = false;
        for (const SelectItem &it : first.items)
            if (!it.assignVar.isEmpty())
                assigns = true;
        if (assigns) {
            assignSelect(s);
            return;
        }
        if (!first.into.isEmpty()) {
            inTransaction([&] {
                Compiler c(this);
                SelectCore plain = first;
                plain.into = ObjectName();
                Query qq = *s.query;
                qq.cores[0] = plain;
                CompiledQuery q = c.query(qq);
                Stmt copy = s;
                selectInto(copy, q);
                (void)c;
            }, true);
            return;
        }
        select(s);
        return;
    }
    case Stmt::Insert: inTransaction([&] { insert(s); }, true); return;
    case Stmt::Update: inTransaction([&] { update(s); }, true); return;
    case Stmt::Delete: inTransaction([&] { remove(s); }, true); return;
    case Stmt::CreateTable: inTransaction([&] { createTable(s); }, true); return;
    case Stmt::AlterTable: inTransaction([&] { alterTable(s); }, true); return;
    case Stmt::DropTable: inTransaction([&] { dropTable(s); }, true); return;
    case Stmt::Truncate: inTransaction([&] { truncate(s); }, true); return;
    case Stmt::CreateIndex: inTransaction([&] { createIndex(s); }, true); return;
    case Stmt::DropIndex: inTransaction([&] { dropIndex(s); }, true); return;
    case Stmt::Declare: declare(s); return;
    case Stmt::SetVar: setVar(s); return;
    case Stmt::SetOption: setOption(s); return;
    case Stmt::Print: print(s); return;
    case Stmt::Raiserror: raiserror(s); return;
    case Stmt::Use: useDatabase(s.target.name()); return;
    case Stmt::Server: runServerStatement(s); return;
    case Stmt::CreateView: inTransaction([&] { createView(s); }, true); return;
    case Stmt::CreateProc: inTransaction([&] { createProc(s); }, true); return;
    case Stmt::CreateTrigger: inTransaction([&] { createTrigger(s); }, true); return;
    case Stmt::DropView:
    case Stmt::DropProc:
    case Stmt::DropTrigger: inTransaction([&] { dropObjects(s); }, true); return;
    case Stmt::Exec: exec(s); return;
    case Stmt::BeginTran:
    case Stmt::CommitTran:
    case Stmt::RollbackTran:
    case Stmt::SaveTran: transaction(s); return;
    case Stmt::DeclareCursor:
    case Stmt::OpenCursor:
    case Stmt::FetchCursor:
    case Stmt::CloseCursor:
    case Stmt::DeallocateCursor: cursor(s); return;
    case Stmt::CreateDatabase: createDatabase(s); return;
    case Stmt::DropDatabase: dropDatabase(s); return;
    case Stmt::Empty: return;
    default:
        raise(ErrUnsupported, QStringLiteral("此服务器不支持该语句。"));
    }
}

// ---------------------------------------------------------------------------------------------
// Expressions evaluated by the interpreter

bool Session::Impl::evalCondition(const Expr &e)
{
    Compiler c(this);
    Scope scope;
    Typed t = c.condition(e, scope);
    try {
        auto stmt = prepare(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(t.sql));
        SqlStmt &st = *stmt;
        c.bindAll(st);
        const bool r = st.step() && st.integer(0) == 1;
        st.reset();
        return r;
    } catch (const SqlError &err) {
        throw translateError(err, nullptr, QString());
    }
}

Value Session::Impl::evalScalar(const Expr &e, const TypeInfo *target, TypeInfo *typeOut)
{
    Compiler c(this);
    Scope scope;
    Typed t = c.expr(e, scope);
    TypeInfo type = target ? *target : t.type;
    const QString sql = target ? c.convert(t, *target) : t.sql;
    if (typeOut)
        *typeOut = type;
    try {
        auto stmt = prepare(QStringLiteral("SELECT ") + sql);
        SqlStmt &st = *stmt;
        c.bindAll(st);
        if (!st.step())
            return Value();
        Value v = fromStored(st.stored(0), type);
        st.reset();
        return v;
    } catch (const SqlError &err) {
        throw translateError(err, nullptr, QString());
    }
}

void Session::Impl::assignVar(const QString &name, const Value &v, const TypeInfo &t)
{
    Q_UNUSED(t);
    auto it = vars.find(name.toLower());
    if (it == vars.end())
        raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(name));
    it->value = v;
}

void Session::Impl::declare(const Stmt &s)
{
    for (const Stmt::VarDecl &v : s.vars) {
        const QString key = v.name.toLower();
        if (vars.contains(key))
            raise(ErrAlreadyDeclared, QStringLiteral("变量名 '%1' 已声明。变量名在查询批次或存储过程内部必须唯一。").arg(v.name));
        Var var;
        var.type = storageType(v.type);
        if (v.type.type == SqlType::Text || v.type.type == SqlType::NText || v.type.type == SqlType::Image)
            raise(2739, QStringLiteral("text、ntext 和 image 数据类型对局部变量无效。"));
        vars.insert(key, var);
        if (v.init)
            vars[key].value = evalScalar(*v.init, &var.type);
    }
}

void Session::Impl::setVar(const Stmt &s)
{
    auto it = vars.find(s.var.toLower());
    if (it == vars.end())
        raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(s.var));
    const TypeInfo type = it->type;
    ExprP e = s.expr;
    if (s.assignOp != QLatin1String("=")) {
        auto var = std::make_shared<Expr>();
        var->kind = Expr::Variable;
        var->name = s.var;
        auto b = std::make_shared<Expr>();
        b->kind = Expr::Binary;
        b->op = s.assignOp.left(1);
        b->args = {var, e};
        e = b;
    }
    const Value v = evalScalar(*e, &type);
    vars[s.var.toLower()].value = v;
}

void Session::Impl::setOption(const Stmt &s)
{
    if (s.option == QLatin1String("identity_insert")) {
        TableMetaP t = requireTable(s.target);
        const QString key = tableKey(*t);
        if (t->identityColumn < 0)
            raise(8106, QStringLiteral("表“%1”没有标识属性。无法执行 SET 操作。").arg(t->name));
        if (s.optionValue == QLatin1String("on"))
            identityInsert.insert(key);
        else
            identityInsert.remove(key);
        return;
    }
    const QString &o = s.option;
    QString v = s.optionValue;
    if (v.startsWith(u'@')) {
        TypeInfo t;
        Value x;
        if (!variable(v, &t, &x))
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(v));
        const Value text = x.isNull() ? x : convertValue(x, t, nvarcharType(100));
        v = text.isNull() ? QString() : std::get<QString>(text.data).toLower();
    }
    const bool on = v == QLatin1String("on");
    if (o == QLatin1String("rowcount")) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < 0)
            raise(ErrSyntax, QStringLiteral("“%1”附近有语法错误。").arg(s.optionValue));
        rowLimit = n;
    } else if (o == QLatin1String("datefirst")) {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 1 || n > 7)
            raise(1005, QStringLiteral("SET DATEFIRST %1 超出范围。").arg(s.optionValue));
        dateFirst = n;
        setSessionDateFirst(n);
    } else if (o == QLatin1String("dateformat")) {
        DateOrder order;
        if (!dateOrderFromName(v, &order))
            raise(2741, QStringLiteral("SET DATEFORMAT 日期顺序“%1”无效。").arg(s.optionValue));
        dateOrder = order;
        setSessionDateOrder(order);
        selectCache.clear(); // constant dates of the kept statements were read in the old order
    } else if (o == QLatin1String("xact_abort")) {
        xactAbort = on;
    } else if (o == QLatin1String("concat_null_yields_null")) {
        concatNullYieldsNull = on;
        selectCache.clear();
    }
    // NOCOUNT, ANSI_NULLS, QUOTED_IDENTIFIER, ANSI_WARNINGS, ... are accepted with the defaults
    // the program relies on.
}

static QString formatRaiserror(const QString &fmt, const QVector<Value> &args)
{
    QString out;
    int a = 0;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c != u'%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        if (fmt[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < fmt.size() && (fmt[j].isDigit() || fmt[j] == u'-' || fmt[j] == u'.' || fmt[j] == u'l' || fmt[j] == u'h'))
            ++j;
        if (j >= fmt.size()) {
            out += c;
            continue;
        }
        const QChar k = fmt[j];
        if (k == u's' || k == u'd' || k == u'i' || k == u'u' || k == u'x' || k == u'X') {
            QString v = QStringLiteral("(null)");
            if (a < args.size()) {
                const Value &x = args[a++];
                if (auto *s = std::get_if<QString>(&x.data))
                    v = *s;
                else if (auto *n = std::get_if<qint64>(&x.data))
                    v = (k == u'x' || k == u'X') ? QString::number(*n, 16) : QString::number(*n);
                else if (auto *d = std::get_if<Decimal>(&x.data))
                    v = d->toString();
            }
            out += v;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

void Session::Impl::print(const Stmt &s)
{
    const TypeInfo t = nvarcharType(8000);
    const Value v = evalScalar(*s.args[0], &t);
    if (auto *x = std::get_if<QString>(&v.data))
        result->messages << *x;
    else
        result->messages << QString();
}

void Session::Impl::raiserror(const Stmt &s)
{
    if (s.args.size() < 2)
        raise(ErrSyntax, QStringLiteral("“RAISERROR”附近有语法错误。"));
    TypeInfo mt;
    const Value msg = evalScalar(*s.args[0], nullptr, &mt);
    const TypeInfo it = intType();
    const Value sev = evalScalar(*s.args[1], &it);
    QVector<Value> rest;
    for (size_t i = 3; i < s.args.size(); ++i)
        rest << evalScalar(*s.args[i], nullptr);
    int number = ErrUser;
    QString text;
    if (auto *n = std::get_if<qint64>(&msg.data)) {
        number = int(*n);
        text = QStringLiteral("错误 %1").arg(number);
    } else if (auto *x = std::get_if<QString>(&msg.data)) {
        text = formatRaiserror(*x, rest);
    }
    const int severity = sev.isNull() ? 16 : int(std::get<qint64>(sev.data));
    if (severity <= 10) {
        result->messages << text;
        return;
    }
    throw SqlError(number, severity, text);
}

// ---------------------------------------------------------------------------------------------
// Errors from SQLite

SqlError Session::Impl::translateError(const SqlError &e, const TableMeta *target, const QString &verb)
{
    if (e.number() != -1)
        return e;
    const QString m = e.message();
    const QString dbName = database;
    if (m.startsWith(QLatin1String("NOT NULL constraint failed: "))) {
        const QString rest = m.mid(28);
        const QString col = rest.mid(rest.lastIndexOf(u'.') + 1);
        const QString table = target ? objectDisplay(*target, dbName) : rest.left(rest.lastIndexOf(u'.'));
        return SqlError(ErrNotNull, 16, QStringLiteral("不能将值 NULL 插入列 '%1'，表 '%2'；列不允许有 Null 值。%3 失败。")
                                            .arg(col, table, verb.isEmpty() ? QStringLiteral("INSERT") : verb));
    }
    if (m.startsWith(QLatin1String("CHECK constraint failed: "))) {
        const QString name = m.mid(25).trimmed();
        if (name.startsWith(QLatin1String("__len_")))
            return SqlError(ErrTruncation, 16, QStringLiteral("将截断字符串或二进制数据。"));
        return SqlError(ErrConstraint, 16,
                        QStringLiteral("%1 语句与 CHECK 约束\"%2\"冲突。该冲突发生于数据库\"%3\"，表\"%4\"。")
                            .arg(verb.isEmpty() ? QStringLiteral("INSERT") : verb, name, dbName,
                                 target ? target->schema + u'.' + target->name : QString()));
    }
    if (m.startsWith(QLatin1String("UNIQUE constraint failed: index '__nulls:")) && target) {
        const QString key = m.section(u':', 2, 2);
        const QString obj = target->schema + u'.' + target->name;
        for (const IndexMeta &x : target->indexes)
            if (x.unique && x.name == key)
                return SqlError(2601, 14, QStringLiteral("不能在具有唯一索引“%2”的对象“%1”中插入重复键的行。").arg(obj, key));
        return SqlError(ErrDuplicateKey, 14, QStringLiteral("违反了 UNIQUE KEY 约束“%1”。不能在对象“%2”中插入重复键。").arg(key, obj));
    }
    if (m.startsWith(QLatin1String("UNIQUE constraint failed: "))) {
        QStringList cols;
        for (const QString &c : m.mid(26).split(QStringLiteral(", ")))
            cols << c.mid(c.lastIndexOf(u'.') + 1);
        QString name, kind = QStringLiteral("UNIQUE KEY");
        bool isIndex = false;
        if (target) {
            for (const ConstraintMeta &k : target->constraints) {
                if ((k.kind == QLatin1String("PK") || k.kind == QLatin1String("UQ")) && k.columns.size() == cols.size()) {
                    bool same = true;
                    for (int i = 0; i < cols.size(); ++i)
                        if (k.columns[i].compare(cols[i], Qt::CaseInsensitive) != 0)
                            same = false;
                    if (same) {
                        name = k.name;
                        kind = k.kind == QLatin1String("PK") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY");
                        break;
                    }
                }
            }
            if (name.isEmpty())
                for (const IndexMeta &x : target->indexes)
                    if (x.unique && x.columns.size() == cols.size()) {
                        name = x.name;
                        isIndex = true;
                    }
        }
        const QString obj = target ? target->schema + u'.' + target->name : QString();
        if (isIndex)
            return SqlError(2601, 14, QStringLiteral("不能在具有唯一索引“%2”的对象“%1”中插入重复键的行。").arg(obj, name));
        return SqlError(ErrDuplicateKey, 14, QStringLiteral("违反了 %1 约束“%2”。不能在对象“%3”中插入重复键。")
                                                  .arg(kind, name, obj));
    }
    if (m.contains(QLatin1String("parser stack overflow")) || m.contains(QLatin1String("too large")) ||
        m.contains(QLatin1String("too many")))
        return SqlError(191, 15, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"));
    if (m.startsWith(QLatin1String("no such table: ")))
        return SqlError(ErrInvalidObject, 16, QStringLiteral("对象名“%1”无效。").arg(m.mid(15)));
    if (m.contains(QLatin1String("integer overflow")))
        return SqlError(8115, 16, QStringLiteral("将 expression 转换为数据类型 int 时出现算术溢出错误。"));
    if (m.contains(QLatin1String("database is locked")) || m.contains(QLatin1String("busy")))
        return SqlError(1222, 16, QStringLiteral("已超过了锁请求超时时段。"));
    if (m.startsWith(QLatin1String("misuse of aggregate"))) // an aggregate where none may be
        return SqlError(147, 15, QStringLiteral("聚合不应出现在 WHERE 子句中，除非该聚合位于 HAVING 子句或选择列表所包含的子查询中，并且要对其进行聚合的列是外部引用。"));
    return SqlError(8180, 16, QStringLiteral("无法执行语句: %1").arg(m));
}

static bool traceSql()
{
    static const bool on = qEnvironmentVariableIsSet("CORVANE_SQL_TRACE");
    return on;
}

qint64 Session::Impl::runDml(const QString &sql, Compiler &c, const TableMeta *target, const QString &verb)
{
    if (traceSql())
        qInfo("sql: %s", qPrintable(sql));
    if (target)
        noteWrite(*target); // one database per transaction (Databases.cpp)
    try {
        auto stmt = prepare(sql);
        SqlStmt &st = *stmt;
        c.bindAll(st);
        while (st.step()) {
        }
        st.reset();
        return sqlite3_changes(db);
    } catch (const SqlError &e) {
        throw translateError(e, target, verb);
    }
}

ResultSet Session::Impl::runQuery(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns)
{
    ResultSet rs;
    rs.columns = columns;
    if (traceSql())
        qInfo("sql: %s", qPrintable(sql));
    try {
        auto stmt = prepare(sql);
        SqlStmt &st = *stmt;
        c.bindAll(st);
        const int n = columns.size();
        QVector<SqlType> kinds(n);
        for (int i = 0; i < n; ++i)
            kinds[i] = columns[i].type.type;
        while (st.step()) {
            QVector<Value> row(n);
            sqlite3_stmt *h = st.handle();
            for (int i = 0; i < n; ++i) {
                const int ct = sqlite3_column_type(h, i);
                if (ct == SQLITE_NULL)
                    continue;
                const SqlType k = kinds[i];
                // fast paths for the storage classes that match their types
                if (ct == SQLITE_INTEGER && isIntegerType(k)) {
                    row[i].data = qint64(sqlite3_column_int64(h, i));
                } else if (ct == SQLITE_TEXT && isTextType(k)) {
                    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(h, i));
                    row[i].data = QString::fromUtf8(p, sqlite3_column_bytes(h, i));
                } else if (ct == SQLITE_INTEGER && isExactType(k)) {
                    row[i].data = Decimal{sqlite3_column_int64(h, i), columns[i].type.scale};
                } else if (ct == SQLITE_BLOB && isExactType(k)) {
                    Decimal d{0, columns[i].type.scale};
                    unitsFromWide(sqlite3_column_blob(h, i), sqlite3_column_bytes(h, i), &d.units);
                    row[i].data = d;
                } else if (ct == SQLITE_INTEGER && isDateType(k)) {
                    row[i].data = dateTimeFromStored(sqlite3_column_int64(h, i));
                } else {
                    row[i] = fromStored(st.stored(i), columns[i].type);
                }
            }
            rs.rows.push_back(std::move(row));
        }
        st.reset();
    } catch (const SqlError &e) {
        throw translateError(e, nullptr, QString());
    }
    return rs;
}

// ---------------------------------------------------------------------------------------------
// SELECT

static bool sameType(const TypeInfo &a, const TypeInfo &b)
{
    return a.type == b.type && a.length == b.length && a.precision == b.precision && a.scale == b.scale;
}

bool Session::Impl::rebind(const CachedSelect &c, QVector<Stored> *binds)
{
    binds->clear();
    for (int i = 0; i < c.sources.size(); ++i) {
        const BindSource &src = c.sources[i];
        TypeInfo t;
        Value v;
        switch (src.kind) {
        case BindSource::Constant:
            binds->push_back(c.binds[i]);
            continue;
        case BindSource::Variable:
            if (!variable(src.name, &t, &v) || !sameType(t, src.type))
                return false;
            break;
        case BindSource::SystemVariable:
            v = systemVariable(src.name, &t);
            break;
        case BindSource::Parameter:
            if (!parameter(src.index, &t, &v) || !sameType(t, src.type))
                return false;
            break;
        }
        binds->push_back(toStored(v, src.type));
    }
    return true;
}

void Session::Impl::bumpSchema()
{
    catalog->bumpVersion();
    catalog->invalidate();
}

void Session::Impl::select(const Stmt &s)
{
    // a SELECT that ran before runs again without being compiled again
    const bool cacheable = currentBatch && procDepth == 0 && triggerStack.empty();
    if (cacheable) {
        auto it = selectCache.find(&s);
        if (it != selectCache.end() && it->generation == catalog->generation() &&
            it->owner.lock() == currentBatch) {
            QVector<Stored> binds;
            if (rebind(*it, &binds)) {
                Compiler c(this);
                c.setBinds(binds);
                ResultSet rs = runQuery(it->query.sql, c, it->query.columns);
                if (rowLimit > 0 && rs.rows.size() > rowLimit)
                    rs.rows.resize(rowLimit);
                rowCount = rs.rows.size();
                result->resultSets.push_back(std::move(rs));
                return;
            }
        }
    }
    Compiler c(this);
    readSystemTable = false;
    CompiledQuery q = c.query(*s.query);
    if (cacheable && !readSystemTable) {
        CachedSelect entry;
        entry.query = q;
        entry.sources = c.bindSources();
        entry.binds = c.binds();
        entry.generation = catalog->generation();
        entry.owner = currentBatch;
        if (selectCache.size() >= 512)
            selectCache.clear();
        selectCache.insert(&s, entry);
    }
    ResultSet rs = runQuery(q.sql, c, q.columns);
    if (rowLimit > 0 && rs.rows.size() > rowLimit)
        rs.rows.resize(rowLimit);
    rowCount = rs.rows.size();
    result->resultSets.push_back(std::move(rs));
}

// ((@v + a) + b) without its leading @v: (a + b); null when the chain does not start with @v.
static ExprP withoutLeadingVar(const ExprP &e, const QString &var)
{
    if (e->kind != Expr::Binary || e->op != QLatin1String("+"))
        return nullptr;
    const ExprP &l = e->args[0];
    if (l->kind == Expr::Variable && l->name.compare(var, Qt::CaseInsensitive) == 0)
        return e->args[1];
    ExprP inner = withoutLeadingVar(l, var);
    if (!inner)
        return nullptr;
    auto b = std::make_shared<Expr>(*e);
    b->args = {inner, e->args[1]};
    return b;
}

void Session::Impl::assignSelect(const Stmt &s)
{
    const SelectCore &first = s.query->cores[0];
    for (const SelectItem &it : first.items)
        if (it.assignVar.isEmpty())
            raise(141, QStringLiteral("向变量赋值的 SELECT 语句不能与数据检索操作结合使用。"));
    // the query with the assigned expressions as its columns
    Query qq = *s.query;
    std::vector<TypeInfo> types;
    std::vector<QString> names;
    std::vector<bool> accumulate; // @s = @s + text: every row adds to the variable in turn
    for (SelectItem &it : qq.cores[0].items) {
        auto v = vars.find(it.assignVar.toLower());
        if (v == vars.end())
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(it.assignVar));
        types.push_back(v->type);
        names.push_back(it.assignVar);
        const bool text = isTextType(v->type.type);
        const ExprP rest = it.assignOp == QLatin1String("=") ? withoutLeadingVar(it.expr, it.assignVar) : nullptr;
        if (text && (rest || it.assignOp == QLatin1String("+="))) {
            if (rest)
                it.expr = rest;
            accumulate.push_back(true);
            it.assignVar.clear();
            continue;
        }
        accumulate.push_back(false);
        if (it.assignOp != QLatin1String("=")) {
            auto var = std::make_shared<Expr>();
            var->kind = Expr::Variable;
            var->name = it.assignVar;
            auto b = std::make_shared<Expr>();
            b->kind = Expr::Binary;
            b->op = it.assignOp.left(1);
            b->args = {var, it.expr};
            it.expr = b;
        }
        it.assignVar.clear();
    }
    Compiler c(this);
    CompiledQuery q = c.query(qq);
    QStringList cols;
    QVector<ColumnInfo> infos;
    for (size_t i = 0; i < types.size(); ++i) {
        cols << c.convert(q.items[i], types[i]);
        ColumnInfo ci;
        ci.type = types[i];
        infos << ci;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM (%2)").arg(cols.join(QStringLiteral(", ")), q.sql);
    ResultSet rs = runQuery(sql, c, infos);
    rowCount = rs.rows.size();
    if (rs.rows.isEmpty())
        return;
    for (size_t i = 0; i < names.size(); ++i) {
        Var &var = vars[names[i].toLower()];
        if (!accumulate[i]) {
            var.value = rs.rows.last()[int(i)];
            continue;
        }
        for (const QVector<Value> &row : rs.rows) {
            if (var.value.isNull() || row[int(i)].isNull()) {
                var.value = Value();
                continue;
            }
            QString joined = std::get<QString>(var.value.data) + std::get<QString>(row[int(i)].data);
            if (var.type.length > 0 && joined.size() > var.type.length)
                joined.truncate(var.type.length);
            var.value.data = joined;
        }
    }
}

void Session::Impl::selectInto(const Stmt &s, const CompiledQuery &q)
{
    const ObjectName &into = s.query->cores[0].into;
    if (objectExists(into))
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(into.name()));
    TableMeta t;
    t.name = into.name();
    t.schema = into.schema().isEmpty() ? QStringLiteral("dbo") : into.schema();
    t.db = Catalog::dbFor(t.name);
    if (t.db != QLatin1String("db"))
        t.schema = QStringLiteral("dbo");
    else
        t.db = storageSchema(into); // a three-part name: in that database
    t.sqlName = t.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ? t.name : t.schema + u'.' + t.name;
    QSet<QString> seen;
    for (int i = 0; i < q.columns.size(); ++i) {
        const ColumnInfo &ci = q.columns[i];
        if (ci.name.isEmpty())
            raise(1038, QStringLiteral("对象或列名缺失或为空。对于 SELECT INTO 语句，请确保每列均具有名称。"));
        if (seen.contains(ci.name.toLower()))
            raise(2705, QStringLiteral("各表中的列名必须唯一。在表“%1”中多次指定了列名“%2”。").arg(t.name, ci.name));
        seen.insert(ci.name.toLower());
        ColumnMeta m;
        m.name = ci.name;
        m.type = storageType(ci.type);
        m.declared = ci.type;
        if (m.type.type == SqlType::Null)
            m.type = m.declared = intType();
        if (isTextType(m.type.type) && m.type.length == 0)
            m.type.length = 1;
        m.nullable = ci.nullable;
        if (ci.identity && t.identityColumn < 0 && !ci.baseTable.isEmpty()) {
            m.identity = true;
            t.identityColumn = i;
            if (TableMetaP src = findTable(ObjectName{QStringList{ci.baseSchema, ci.baseTable}})) {
                t.identitySeed = src->identitySeed;
                t.identityStep = src->identityStep;
            }
        }
        t.columns.push_back(m);
    }
    noteWrite(t);
    execSql(db, tableDdl(t, t.sqlName));
    catalog->save(t);
    if (t.db == QLatin1String("tempdb"))
        globalTemps.insert(t.sqlName);
    QStringList names;
    for (const ColumnMeta &m : t.columns)
        names << quoteId(m.name);
    Compiler c(this);
    CompiledQuery again = c.query([&] {
        Query qq = *s.query;
        qq.cores[0].into = ObjectName();
        return qq;
    }());
    const qint64 n = runDml(QStringLiteral("INSERT INTO %1 (%2) %3").arg(t.qualified(), names.join(QStringLiteral(", ")), again.sql),
                            c, &t, QStringLiteral("INSERT"));
    if (t.identityColumn >= 0) {
        SqlStmt mx(db, identityMaxSql(t));
        if (mx.step() && !mx.isNull(0))
            catalog->setIdentityCurrent(t, mx.integer(0));
    }
    catalog->invalidate();
    rowCount = n;
    result->rowCounts << n;
}

// ---------------------------------------------------------------------------------------------
// INSERT, UPDATE, DELETE

// The largest identity value in a table, as an integer (a wide decimal's blob read back).
QString identityMaxSql(const TableMeta &t)
{
    const ColumnMeta &m = t.columns[t.identityColumn];
    const QString mx = QStringLiteral("max(%1)").arg(quoteId(m.name));
    return QStringLiteral("SELECT %1 FROM %2").arg(isWideDecimal(m.type) ? QStringLiteral("__dtr(%1, 0, 0)").arg(mx) : mx, t.qualified());
}

TableMetaP Session::Impl::requireTable(const ObjectName &name)
{
    TableMetaP t = findTable(name);
    if (!t)
        raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(name.text()));
    return t;
}

static const TableRef *findAliasRef(const std::vector<TableRefP> &refs, const QString &alias)
{
    std::function<const TableRef *(const TableRefP &)> walk = [&](const TableRefP &r) -> const TableRef * {
        if (!r)
            return nullptr;
        if (r->kind == TableRef::Named && r->alias.compare(alias, Qt::CaseInsensitive) == 0)
            return r.get();
        if (r->kind == TableRef::Join) {
            if (auto *x = walk(r->left))
                return x;
            return walk(r->right);
        }
        return nullptr;
    };
    for (const TableRefP &r : refs)
        if (auto *x = walk(r))
            return x;
    return nullptr;
}

static bool hasSubquery(const Expr *e)
{
    if (!e)
        return false;
    if (e->query)
        return true;
    for (const ExprP &a : e->args)
        if (hasSubquery(a.get()))
            return true;
    return hasSubquery(e->elseExpr.get());
}

Session::Impl::DmlTarget Session::Impl::resolveTarget(const ObjectName &target, const QString &targetAlias,
                                                      const std::vector<TableRefP> &from, Compiler &c,
                                                      const QStringList &columns)
{
    DmlTarget d;
    ObjectName name = target;
    QString alias = targetAlias;
    bool inFrom = false;
    if (!from.empty() && target.parts.size() == 1)
        if (const TableRef *r = findAliasRef(from, target.name())) {
            name = r->name;
            alias = r->alias;
            inFrom = true;
        }
    TableMetaP t = findTable(name);
    if (t) {
        d.base = t;
        if (!from.empty())
            d.fromSql = c.from(from, d.scope);
        int idx = -1;
        for (size_t i = 0; i < d.scope.sources.size(); ++i)
            if (inFrom ? d.scope.sources[i].alias.compare(alias, Qt::CaseInsensitive) == 0
                       : (d.scope.sources[i].meta && d.scope.sources[i].meta->sqlName == t->sqlName &&
                          d.scope.sources[i].meta->db == t->db)) {
                idx = int(i);
                break;
            }
        if (idx < 0) {
            const QString a = alias.isEmpty() ? t->name : alias;
            d.scope.sources.insert(d.scope.sources.begin(), c.tableSource(t, a));
            idx = 0;
            d.fromSql = t->qualified() + QStringLiteral(" AS ") + quoteId(a) +
                        (d.fromSql.isEmpty() ? QString() : QStringLiteral(", ") + d.fromSql);
        }
        d.alias = d.scope.sources[idx].alias;
        d.ridSql = quoteId(d.alias) + QStringLiteral(".rowid");
        return d;
    }
    QString viewName;
    std::shared_ptr<const Query> view = findView(name, &viewName);
    if (!view)
        raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(name.text()));
    d.isView = true;
    d.viewName = viewName;
    d.alias = alias.isEmpty() ? viewName : alias;
    QString viewSql;
    ScopeSource src = c.viewSource(*view, d.alias, true, &viewSql);
    {
        Compiler probe(this);
        if (!probe.query(*view).updatable)
            raise(4403, QStringLiteral("无法更新视图或函数“%1”，因为它包含聚合、DISTINCT 或 GROUP BY 子句或者 PIVOT 或 UNPIVOT 运算符。").arg(viewName));
    }
    // the base table: the one the changed columns come from (the only one for a DELETE)
    QString baseKey;
    auto baseOf = [&](const ScopeColumn &col) -> TableMetaP {
        if (col.base.baseTable.isEmpty())
            raise(4406, QStringLiteral("对视图或函数“%1”的更新或插入失败，因为它包含派生域或常量域。").arg(viewName));
        return findTable(ObjectName{QStringList{col.base.baseSchema, col.base.baseTable}});
    };
    TableMetaP b;
    if (columns.isEmpty()) {
        if (src.rids.size() != 1)
            raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
        for (const ScopeColumn &col : src.columns)
            if (!col.base.baseTable.isEmpty()) {
                b = baseOf(col);
                break;
            }
        if (!b) {
            // a view of one table whose columns are all expressions
            const QString key = src.rids[0].first;
            const int dot = key.indexOf(u'.');
            b = catalog->find(QStringLiteral("dbo"), key.mid(dot + 1));
        }
    }
    for (const QString &cn : columns) {
        const ScopeColumn *found = nullptr;
        for (const ScopeColumn &col : src.columns)
            if (col.name.compare(cn, Qt::CaseInsensitive) == 0)
                found = &col;
        if (!found)
            raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(cn));
        TableMetaP cb = baseOf(*found);
        if (b && cb && (cb->sqlName != b->sqlName))
            raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
        b = cb;
        d.viewToBase.insert(cn.toLower(), found->base.baseColumn);
    }
    if (!b)
        raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
    d.base = b;
    const QString key = tableKey(*b);
    int matches = 0;
    for (const auto &r : src.rids)
        if (r.first == key) {
            if (d.ridSql.isEmpty())
                d.ridSql = r.second;
            ++matches;
        }
    if (matches != 1)
        raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
    d.scope.sources.push_back(src);
    d.fromSql = viewSql;
    if (!from.empty()) {
        Scope extra;
        const QString more = c.from(from, extra);
        for (ScopeSource &x : extra.sources)
            d.scope.sources.push_back(x);
        d.fromSql += QStringLiteral(", ") + more;
    }
    return d;
}

QString Session::Impl::copyRows(const TableMeta &t, const QString &where)
{
    const QString name = tempName(QStringLiteral("rows"));
    QStringList cols;
    for (const ColumnMeta &m : t.columns)
        cols << quoteId(m.name);
    execSql(db, QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 FROM %3 WHERE %4")
                    .arg(quoteId(name), cols.join(QStringLiteral(", ")), t.qualified(), where));
    return name;
}

void Session::Impl::insert(const Stmt &s)
{
    Compiler c(this);
    QStringList viewCols = s.columns;
    TableMetaP t = findTable(s.target);
    DmlTarget target;
    if (!t) {
        QString viewName;
        auto view = findView(s.target, &viewName);
        if (!view)
            raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(s.target.text()));
        if (viewCols.isEmpty()) {
            Compiler probe(this);
            for (const ColumnInfo &ci : probe.query(*view).columns)
                viewCols << ci.name;
        }
        Compiler vc(this);
        target = resolveTarget(s.target, QString(), {}, vc, viewCols);
        t = target.base;
    }
    QVector<int> cols;
    if (s.defaultValues) {
        // every column from its default
    } else if (viewCols.isEmpty()) {
        for (int i = 0; i < t->columns.size(); ++i)
            if (!t->columns[i].identity || identityInsert.contains(tableKey(*t)))
                cols << i;
    } else {
        for (const QString &vn : viewCols) {
            const QString n = target.isView ? target.viewToBase.value(vn.toLower()) : vn;
            const int i = t->columnIndex(n);
            if (i < 0)
                raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(vn));
            if (cols.contains(i))
                raise(264, QStringLiteral("在 SET 子句或 INSERT 的列列表中多次指定了列名“%1”。").arg(vn));
            cols << i;
        }
    }
    const bool explicitIdentity = t->identityColumn >= 0 && cols.contains(t->identityColumn);
    if (explicitIdentity && !identityInsert.contains(tableKey(*t)))
        raise(ErrIdentityInsert, QStringLiteral("当 IDENTITY_INSERT 设置为 OFF 时，不能为表 '%1' 中的标识列插入显式值。").arg(t->name));
    // columns filled by the server: identity and defaults
    QVector<int> extra;
    QVector<QString> extraSql;
    Scope empty;
    auto defaultSql = [&](int i) -> QString {
        const ColumnMeta &m = t->columns[i];
        if (m.defaultText.isEmpty())
            return QStringLiteral("NULL");
        ExprP e = parseExpression(m.defaultText);
        return c.convertForStore(c.expr(*e, empty), m);
    };
    for (int i = 0; i < t->columns.size(); ++i) {
        if (cols.contains(i))
            continue;
        const ColumnMeta &m = t->columns[i];
        if (m.identity) {
            extra << i;
            extraSql << (isWideDecimal(m.type) ? QStringLiteral("__drs(__ident(%1), 0, 0, %2, 1)").arg(quoteText(tableKey(*t))).arg(m.type.precision)
                                                : QStringLiteral("__ident(%1)").arg(quoteText(tableKey(*t))));
        } else if (!m.defaultText.isEmpty()) {
            extra << i;
            extraSql << defaultSql(i);
        }
    }
    QStringList names;
    for (int i : cols)
        names << quoteId(t->columns[i].name);
    for (int i : extra)
        names << quoteId(t->columns[i].name);
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("INSERT"));
    qint64 maxRowid = 0;
    const bool foreignKeys = hasForeignKeys(*t);
    if (!triggers.isEmpty() || foreignKeys) {
        SqlStmt mx(db, QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(t->qualified()));
        mx.step();
        maxRowid = mx.integer(0);
    }
    QString sql;
    qint64 n = 0;
    if (s.execSource) {
        // INSERT ... EXEC: the rows of every result set of the call
        BatchResult captured;
        BatchResult *saved = result;
        result = &captured;
        try {
            exec(*s.execSource);
        } catch (...) {
            result = saved;
            throw;
        }
        result = saved;
        for (const ResultSet &rs : captured.resultSets) {
            if (rs.columns.size() != cols.size())
                raise(ErrColumnCount, QStringLiteral("列名或所提供值的数目与表定义不匹配。"));
            Compiler rc(this);
            QStringList vals;
            for (int k = 0; k < cols.size(); ++k) {
                Typed p;
                p.sql = QStringLiteral("?%1").arg(k + 1);
                p.type = storageType(rs.columns[k].type);
                vals << rc.convertForStore(p, t->columns[cols[k]]);
            }
            for (const QString &x : extraSql)
                vals << x;
            const QString ins = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(t->qualified(), names.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
            try {
                SqlStmt st(db, ins);
                for (const QVector<Value> &row : rs.rows) {
                    st.reset();
                    for (int k = 0; k < cols.size(); ++k)
                        st.bind(k + 1, toStored(row[k], storageType(rs.columns[k].type)));
                    st.step();
                    ++n;
                }
            } catch (const SqlError &e) {
                throw translateError(e, t.get(), QStringLiteral("INSERT"));
            }
        }
    } else {
        if (s.defaultValues) {
            if (names.isEmpty())
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t->qualified());
            else
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t->qualified(), names.join(QStringLiteral(", ")),
                                                                            QStringList(extraSql.begin(), extraSql.end()).join(QStringLiteral(", ")));
        } else if (!s.values.empty()) {
            QStringList rows;
            for (const auto &row : s.values) {
                if (int(row.size()) != cols.size()) {
                    if (viewCols.isEmpty())
                        raise(ErrColumnCount, QStringLiteral("列名或所提供值的数目与表定义不匹配。"));
                    if (int(row.size()) > cols.size())
                        raise(ErrInsertCount, QStringLiteral("INSERT 语句中列的数目小于 VALUES 子句中指定的值的数目。VALUES 子句中值的数目必须与 INSERT 语句中指定的列的数目匹配。"));
                    raise(109, QStringLiteral("INSERT 语句中列的数目大于 VALUES 子句中指定的值的数目。VALUES 子句中值的数目必须与 INSERT 语句中指定的列的数目匹配。"));
                }
                QStringList vals;
                for (size_t k = 0; k < row.size(); ++k) {
                    const int i = cols[int(k)];
                    if (row[k]->kind == Expr::Func && row[k]->name == QLatin1String("__default")) {
                        vals << defaultSql(i);
                        continue;
                    }
                    Typed v = c.expr(*row[k], empty);
                    vals << c.convertForStore(v, t->columns[i]);
                }
                for (const QString &x : extraSql)
                    vals << x;
                rows << u'(' + vals.join(QStringLiteral(", ")) + u')';
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(t->qualified(), names.join(QStringLiteral(", ")),
                                                                      rows.join(QStringLiteral(", ")));
        } else {
            CompiledQuery q = c.query(*s.query);
            if (q.columns.size() != cols.size() && viewCols.isEmpty())
                raise(ErrColumnCount, QStringLiteral("列名或所提供值的数目与表定义不匹配。"));
            if (q.columns.size() != cols.size())
                raise(120, QStringLiteral("INSERT 语句的选择列表包含的项少于插入列表中的项。SELECT 语句中值的数目必须与 INSERT 语句中列的数目匹配。"));
            QStringList vals;
            for (int k = 0; k < cols.size(); ++k)
                vals << c.convertForStore(q.items[k], t->columns[cols[k]]);
            for (const QString &x : extraSql)
                vals << x;
            sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (%4)")
                      .arg(t->qualified(), names.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), q.sql);
            if (rowLimit > 0)
                sql += QStringLiteral(" LIMIT %1").arg(rowLimit);
        }
        n = runDml(sql, c, t.get(), QStringLiteral("INSERT"));
    }
    if (explicitIdentity) {
        SqlStmt mx(db, identityMaxSql(*t));
        if (mx.step() && !mx.isNull(0) && mx.integer(0) > catalog->identityCurrent(*t))
            catalog->setIdentityCurrent(*t, mx.integer(0));
    }
    rowCount = n;
    if (foreignKeys)
        checkOwnForeignKeys(*t, QStringLiteral("INSERT"), {}, QStringLiteral("c.rowid > %1").arg(maxRowid));
    if (!triggers.isEmpty()) {
        const QString ins = copyRows(*t, QStringLiteral("rowid > %1").arg(maxRowid));
        const QString del = copyRows(*t, QStringLiteral("0"));
        QSet<QString> all;
        for (const ColumnMeta &m : t->columns)
            all.insert(m.name.toLower());
        fireTriggers(t, QStringLiteral("INSERT"), ins, del, n, all);
        execSql(db, QStringLiteral("DROP TABLE temp.%1; DROP TABLE temp.%2").arg(quoteId(ins), quoteId(del)));
    }
    rowCount = n;
    result->rowCounts << n;
}

void Session::Impl::update(const Stmt &s)
{
    Compiler c(this);
    QStringList setNames;
    for (const auto &sv : s.sets)
        setNames << sv.first.last();
    DmlTarget target = resolveTarget(s.target, QString(), s.from, c, setNames);
    const TableMetaP t = target.base;
    QStringList setCols, setVals;
    QSet<int> seen;
    QSet<QString> updated;
    for (const auto &[col, value] : s.sets) {
        if (col.size() == 1 && col[0].startsWith(u'@'))
            raise(ErrUnsupported, QStringLiteral("此服务器不支持 UPDATE 中的变量赋值 %1。").arg(col[0]));
        QString name = col.last();
        if (col.size() > 1 && col[col.size() - 2].compare(target.alias, Qt::CaseInsensitive) != 0 &&
            col[col.size() - 2].compare(t->name, Qt::CaseInsensitive) != 0)
            raise(ErrMultiPart, QStringLiteral("无法绑定由多个部分组成的标识符“%1”。").arg(col.join(u'.')));
        if (target.isView)
            name = target.viewToBase.value(name.toLower());
        const int i = t->columnIndex(name);
        if (i < 0)
            raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(col.last()));
        if (t->columns[i].identity)
            raise(8102, QStringLiteral("无法更新标识列 '%1'。").arg(t->columns[i].name));
        if (seen.contains(i))
            raise(264, QStringLiteral("在 SET 子句或 INSERT 的列列表中多次指定了列名“%1”。").arg(name));
        seen.insert(i);
        updated.insert(t->columns[i].name.toLower());
        setCols << quoteId(t->columns[i].name);
        setVals << c.convertForStore(c.expr(*value, target.scope), t->columns[i]);
    }
    QString where;
    if (s.where)
        where = c.condition(*s.where, target.scope).sql;
    const QString limit = dmlLimit(s, c);
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("UPDATE"));
    bool simple = !target.isView && s.from.empty() && limit.isEmpty() && !hasSubquery(s.where.get()) && triggers.isEmpty();
    for (const auto &sv : s.sets)
        if (hasSubquery(sv.second.get()))
            simple = false;
    qint64 n;
    if (simple) {
        QStringList assigns;
        for (int i = 0; i < setCols.size(); ++i)
            assigns << setCols[i] + QStringLiteral(" = ") + setVals[i];
        QString sql = QStringLiteral("UPDATE %1 AS %2 SET %3").arg(t->qualified(), quoteId(target.alias), assigns.join(QStringLiteral(", ")));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        n = runDml(sql, c, t.get(), QStringLiteral("UPDATE"));
        checkOwnForeignKeys(*t, QStringLiteral("UPDATE"), updated, QString());
        checkReferences(*t, QStringLiteral("UPDATE"), updated);
        rowCount = n;
        result->rowCounts << n;
        return;
    }
    // Every new value is computed from the tables as they were before the statement, as the
    // server does: first into a work table, then written.
    const QString work = tempName(QStringLiteral("upd"));
    QStringList vals;
    for (int i = 0; i < setVals.size(); ++i)
        vals << setVals[i] + QStringLiteral(" AS v%1").arg(i);
    QString sql = QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 AS rid%3 FROM %4")
                      .arg(quoteId(work), target.ridSql, vals.isEmpty() ? QString() : QStringLiteral(", ") + vals.join(QStringLiteral(", ")),
                           target.fromSql);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += limit;
    runDml(sql, c, t.get(), QStringLiteral("UPDATE"));
    execSql(db, QStringLiteral("CREATE INDEX temp.%1 ON %2(rid)").arg(quoteId(work + QStringLiteral("_rid")), quoteId(work)));
    const QString inSet = QStringLiteral("rowid IN (SELECT rid FROM temp.%1)").arg(quoteId(work));
    QString del;
    if (!triggers.isEmpty())
        del = copyRows(*t, inSet);
    QStringList refs;
    for (int i = 0; i < setCols.size(); ++i)
        refs << QStringLiteral("v%1").arg(i);
    Compiler none(this);
    if (setCols.isEmpty()) {
        n = 0;
    } else {
        const QString write = QStringLiteral("UPDATE %1 SET (%2) = (SELECT %3 FROM temp.%4 WHERE rid = %1.rowid LIMIT 1)"
                                             " WHERE %5")
                                  .arg(t->qualified(), setCols.join(QStringLiteral(", ")), refs.join(QStringLiteral(", ")),
                                       quoteId(work), inSet);
        n = runDml(write, none, t.get(), QStringLiteral("UPDATE"));
    }
    rowCount = n;
    if (!setCols.isEmpty()) {
        checkOwnForeignKeys(*t, QStringLiteral("UPDATE"), updated, QString());
        checkReferences(*t, QStringLiteral("UPDATE"), updated);
    }
    if (!triggers.isEmpty()) {
        const QString ins = copyRows(*t, inSet);
        execSql(db, QStringLiteral("DROP TABLE temp.%1").arg(quoteId(work)));
        fireTriggers(t, QStringLiteral("UPDATE"), ins, del, n, updated);
        execSql(db, QStringLiteral("DROP TABLE temp.%1; DROP TABLE temp.%2").arg(quoteId(ins), quoteId(del)));
    } else {
        execSql(db, QStringLiteral("DROP TABLE temp.%1").arg(quoteId(work)));
    }
    rowCount = n;
    result->rowCounts << n;
}

// The rows an UPDATE or DELETE may touch: its TOP, and SET ROWCOUNT's limit.
QString Session::Impl::dmlLimit(const Stmt &s, Compiler &c)
{
    QString top;
    if (s.top) {
        Scope none;
        top = c.convert(c.expr(*s.top, none), makeType(SqlType::BigInt));
    }
    if (rowLimit > 0)
        return QStringLiteral(" LIMIT ") + (top.isEmpty() ? QString::number(rowLimit) : QStringLiteral("min(%1, %2)").arg(top).arg(rowLimit));
    return top.isEmpty() ? QString() : QStringLiteral(" LIMIT ") + top;
}

void Session::Impl::remove(const Stmt &s)
{
    Compiler c(this);
    DmlTarget target = resolveTarget(s.target, s.targetAlias, s.from, c, {});
    const TableMetaP t = target.base;
    QString where;
    if (s.where)
        where = c.condition(*s.where, target.scope).sql;
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("DELETE"));
    const QString limit = dmlLimit(s, c);
    const bool simple = !target.isView && s.from.empty() && limit.isEmpty() && triggers.isEmpty();
    qint64 n;
    if (simple) {
        QString sql = QStringLiteral("DELETE FROM %1 AS %2").arg(t->qualified(), quoteId(target.alias));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        n = runDml(sql, c, t.get(), QStringLiteral("DELETE"));
        checkReferences(*t, QStringLiteral("DELETE"), {});
        rowCount = n;
        result->rowCounts << n;
        return;
    }
    const QString work = tempName(QStringLiteral("del"));
    QString sql = QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 AS rid FROM %3").arg(quoteId(work), target.ridSql, target.fromSql);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += limit;
    runDml(sql, c, t.get(), QStringLiteral("DELETE"));
    const QString inSet = QStringLiteral("rowid IN (SELECT rid FROM temp.%1)").arg(quoteId(work));
    QString del, ins;
    if (!triggers.isEmpty()) {
        del = copyRows(*t, inSet);
        ins = copyRows(*t, QStringLiteral("0"));
    }
    Compiler none(this);
    n = runDml(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t->qualified(), inSet), none, t.get(), QStringLiteral("DELETE"));
    execSql(db, QStringLiteral("DROP TABLE temp.%1").arg(quoteId(work)));
    checkReferences(*t, QStringLiteral("DELETE"), {});
    rowCount = n;
    if (!triggers.isEmpty()) {
        fireTriggers(t, QStringLiteral("DELETE"), ins, del, n, {});
        execSql(db, QStringLiteral("DROP TABLE temp.%1; DROP TABLE temp.%2").arg(quoteId(ins), quoteId(del)));
    }
    rowCount = n;
    result->rowCounts << n;
}

// ---------------------------------------------------------------------------------------------
// Tables

QString Session::Impl::tableDdl(const TableMeta &t, const QString &sqlName)
{
    QStringList parts;
    for (const ColumnMeta &m : t.columns) {
        QString col = quoteId(m.name) + u' ' + storageAffinity(m.type);
        if (!m.nullable)
            col += QStringLiteral(" NOT NULL");
        if ((isTextType(m.type.type) || isBinaryType(m.type.type)) && m.type.length > 0 &&
            m.type.type != SqlType::UniqueIdentifier)
            col += QStringLiteral(" CONSTRAINT %1 CHECK (__fits(%2, %3, %4))")
                       .arg(quoteId(QStringLiteral("__len_") + m.name), quoteId(m.name))
                       .arg(m.type.length)
                       .arg(m.type.type == SqlType::Char || m.type.type == SqlType::VarChar ? 1 : 0);
        parts << col;
    }
    TableMeta scopeMeta = t;
    auto metaP = std::make_shared<TableMeta>(scopeMeta);
    for (const ConstraintMeta &k : t.constraints) {
        QStringList cols;
        for (const QString &c : k.columns)
            cols << quoteId(c);
        if (k.kind == QLatin1String("PK"))
            parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(quoteId(k.name), cols.join(QStringLiteral(", ")));
        else if (k.kind == QLatin1String("UQ"))
            parts << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)").arg(quoteId(k.name), cols.join(QStringLiteral(", ")));
        else if (k.kind == QLatin1String("CK")) {
            Compiler c(this);
            Scope scope;
            scope.sources.push_back(c.tableSource(metaP, t.name, true));
            ExprP e = parseExpression(k.checkText);
            Typed cond = c.condition(*e, scope);
            if (!c.binds().isEmpty())
                raise(ErrUnsupported, QStringLiteral("CHECK 约束“%1”中不能使用变量。").arg(k.name));
            parts << QStringLiteral("CONSTRAINT %1 CHECK ((%2) IS NOT 0)").arg(quoteId(k.name), cond.sql);
        }
    }
    QString sql = QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(quoteId(t.db), quoteId(sqlName), parts.join(QStringLiteral(", ")));
    for (const ConstraintMeta &k : t.constraints)
        if (k.kind == QLatin1String("UQ"))
            sql += nullKeyIndexSql(t, sqlName, k.name, k.columns);
    return sql;
}

// SQLite lets a unique key hold any number of NULLs; the server counts NULL as one value. A
// partial unique index over the rows with a NULL in the key holds that (its name tells the
// error which constraint or index it stands for).
QString nullKeyIndexSql(const TableMeta &t, const QString &sqlName, const QString &key, const QStringList &columns)
{
    QStringList exprs, nulls;
    bool nullable = false;
    for (const QString &c : columns) {
        const int i = t.columnIndex(c);
        if (i >= 0 && t.columns[i].nullable)
            nullable = true;
        exprs << QStringLiteral("coalesce(%1, X'00')").arg(quoteId(c));
        nulls << QStringLiteral("%1 IS NULL").arg(quoteId(c));
    }
    if (!nullable)
        return QString();
    return QStringLiteral("; CREATE UNIQUE INDEX %1.%2 ON %3 (%4) WHERE %5")
        .arg(quoteId(t.db), quoteId(QStringLiteral("__nulls:") + key + u':' + sqlName), quoteId(sqlName),
             exprs.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR ")));
}

TableMeta Session::Impl::tableFromDefs(const Stmt &s)
{
    TableMeta t;
    t.name = s.target.name();
    t.db = Catalog::dbFor(t.name);
    const bool local = t.db == QLatin1String("db");
    if (local)
        t.db = storageSchema(s.target); // a three-part name: in that database
    t.schema = local && !s.target.schema().isEmpty() ? s.target.schema() : QStringLiteral("dbo");
    t.sqlName = t.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ? t.name : t.schema + u'.' + t.name;
    return t;
}

static void addColumn(TableMeta &t, const ColumnDef &d)
{
    if (t.columnIndex(d.name) >= 0)
        raise(2705, QStringLiteral("各表中的列名必须唯一。在表“%1”中多次指定了列名“%2”。").arg(t.name, d.name));
    ColumnMeta m;
    m.name = d.name;
    m.type = storageType(d.type);
    m.declared = d.type;
    m.nullable = d.nullable;
    m.identity = d.identity;
    m.defaultText = d.defaultText;
    if (d.identity) {
        if (t.identityColumn >= 0)
            raise(2744, QStringLiteral("为表“%1”指定了多个标识列。每个表只允许有一个标识列。").arg(t.name));
        const SqlType ty = d.type.type;
        if (!(ty == SqlType::TinyInt || ty == SqlType::SmallInt || ty == SqlType::Int || ty == SqlType::BigInt ||
              ((ty == SqlType::Decimal || ty == SqlType::Numeric) && d.type.scale == 0)))
            raise(2749, QStringLiteral("标识列“%1”的数据类型必须是 int、bigint、smallint、tinyint 或小数位数为 0 的 decimal 或 numeric 数据类型，并且约束为不可为 Null。").arg(d.name));
        t.identityColumn = t.columns.size();
        t.identitySeed = d.seed;
        t.identityStep = d.step == 0 ? 1 : d.step;
    }
    t.columns.push_back(m);
    if (d.primaryKey || d.unique) {
        ConstraintMeta k;
        k.kind = d.primaryKey ? QStringLiteral("PK") : QStringLiteral("UQ");
        k.name = d.constraintName.isEmpty()
                     ? (d.primaryKey ? QStringLiteral("PK__%1").arg(t.name) : QStringLiteral("UQ__%1__%2").arg(t.name, d.name))
                     : d.constraintName;
        k.columns << d.name;
        t.constraints.push_back(k);
    }
    if (d.check) {
        ConstraintMeta k;
        k.kind = QStringLiteral("CK");
        k.name = d.checkName.isEmpty() ? QStringLiteral("CK__%1__%2").arg(t.name, d.name) : d.checkName;
        k.checkText = d.checkText;
        t.constraints.push_back(k);
    }
}

static void addConstraint(TableMeta &t, const ConstraintDef &d)
{
    if (d.kind == ConstraintDef::Default) {
        const int i = t.columnIndex(d.column);
        if (i < 0)
            raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(d.column));
        t.columns[i].defaultText = d.checkText;
        return;
    }
    ConstraintMeta k;
    k.columns = d.columns;
    for (QString &c : k.columns) {
        const int i = t.columnIndex(c);
        if (i < 0)
            raise(1911, QStringLiteral("列名 '%1' 不存在于目标表或视图中。").arg(c));
        c = t.columns[i].name;
        if (d.kind == ConstraintDef::PrimaryKey) {
            if (t.columns[i].nullable)
                t.columns[i].nullable = false;
        }
    }
    switch (d.kind) {
    case ConstraintDef::PrimaryKey:
        for (const ConstraintMeta &x : t.constraints)
            if (x.kind == QLatin1String("PK"))
                raise(8110, QStringLiteral("无法将多个 PRIMARY KEY 约束添加到表“%1”。").arg(t.name));
        k.kind = QStringLiteral("PK");
        k.name = d.name.isEmpty() ? QStringLiteral("PK__%1").arg(t.name) : d.name;
        break;
    case ConstraintDef::Unique:
        k.kind = QStringLiteral("UQ");
        k.name = d.name.isEmpty() ? QStringLiteral("UQ__%1__%2").arg(t.name, d.columns.join(u'_')) : d.name;
        break;
    case ConstraintDef::Check:
        k.kind = QStringLiteral("CK");
        k.name = d.name.isEmpty() ? QStringLiteral("CK__%1__%2").arg(t.name).arg(t.constraints.size()) : d.name;
        k.checkText = d.checkText;
        break;
    default:
        break;
    }
    for (const ConstraintMeta &x : t.constraints)
        if (x.name.compare(k.name, Qt::CaseInsensitive) == 0)
            raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(k.name));
    t.constraints.push_back(k);
}

void Session::Impl::dropTableVariables()
{
    if (tableVars.isEmpty())
        return;
    Stmt drop;
    drop.kind = Stmt::DropTable;
    for (const QString &t : std::as_const(tableVars))
        drop.names.push_back(ObjectName{QStringList{t}});
    tableVars.clear();
    try {
        inTransaction([&] { dropTable(drop); }, true);
    } catch (const SqlError &) {
        // a work table that is gone already
    }
}

// The work table of a table variable; error 1087 when it was not declared.
QString Session::Impl::tableVariable(const QString &name)
{
    auto it = tableVars.find(name.toLower());
    if (it == tableVars.end())
        raise(1087, QStringLiteral("必须声明表变量 \"%1\"。").arg(name));
    return it.value();
}

void Session::Impl::createTable(const Stmt &s)
{
    if (s.target.parts.size() == 1 && s.target.name().startsWith(u'@')) {
        const QString key = s.target.name().toLower();
        if (tableVars.contains(key))
            raise(ErrAlreadyDeclared, QStringLiteral("变量名 '%1' 已声明。变量名在查询批次或存储过程内部必须唯一。").arg(s.target.name()));
        Stmt made = s;
        made.target.parts = QStringList{QStringLiteral("#__table_%1_%2").arg(++tempSeq).arg(key.mid(1))};
        createTable(made);
        tableVars.insert(key, made.target.name());
        return;
    }
    if (objectExists(s.target))
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(s.target.name()));
    if (s.target.name().size() > 128)
        raise(103, QStringLiteral("以 '%1' 开头的 标识符 太长。最大长度为 128。").arg(s.target.name().left(30)));
    TableMeta t = tableFromDefs(s);
    int pks = 0;
    for (const ColumnDef &d : s.columnDefs) {
        addColumn(t, d);
        if (d.primaryKey)
            ++pks;
    }
    if (pks > 1)
        raise(8110, QStringLiteral("无法将多个 PRIMARY KEY 约束添加到表“%1”。").arg(t.name));
    for (const ConstraintDef &d : s.constraints)
        if (d.kind != ConstraintDef::ForeignKey)
            addConstraint(t, d);
    if (t.columns.isEmpty())
        raise(ErrSyntax, QStringLiteral("“)”附近有语法错误。"));
    // Foreign keys last: one may reference this table's own key.
    for (const ColumnDef &d : s.columnDefs)
        for (const ConstraintDef &k : d.references)
            addForeignKey(t, k);
    for (const ConstraintDef &d : s.constraints)
        if (d.kind == ConstraintDef::ForeignKey)
            addForeignKey(t, d);
    // default expressions must translate
    for (const ColumnMeta &m : t.columns)
        if (!m.defaultText.isEmpty()) {
            Compiler c(this);
            Scope none;
            c.convertForStore(c.expr(*parseExpression(m.defaultText), none), m);
        }
    for (const ConstraintMeta &k : t.constraints)
        if (k.kind == QLatin1String("PK"))
            for (const QString &c : k.columns)
                t.columns[t.columnIndex(c)].nullable = false;
    // a constraint name is unique in the database
    for (const ConstraintMeta &k : t.constraints) {
        if (catalog->constraintExists(t.db, k.name))
            raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(k.name));
    }
    noteWrite(t);
    execSql(db, tableDdl(t, t.sqlName));
    catalog->save(t);
    if (t.db == QLatin1String("tempdb"))
        globalTemps.insert(t.sqlName);
}

void Session::Impl::createIndexes(const TableMeta &t)
{
    for (const IndexMeta &x : t.indexes) {
        QStringList cols;
        for (const QString &c : x.columns)
            cols << quoteId(c);
        execSql(db, QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                        .arg(x.unique ? QStringLiteral("UNIQUE ") : QString(), quoteId(t.db),
                             quoteId(t.sqlName + u'.' + x.name), quoteId(t.sqlName), cols.join(QStringLiteral(", ")))
                    + (x.unique ? nullKeyIndexSql(t, t.sqlName, x.name, x.columns) : QString()));
    }
}

void Session::Impl::rebuildTable(const TableMeta &oldT, const TableMeta &newT, const QHash<QString, QString> &fill)
{
    const QString tmp = QStringLiteral("__rebuild_") + newT.sqlName;
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(quoteId(newT.db), quoteId(tmp)));
    execSql(db, tableDdl(newT, tmp));
    QStringList to, from;
    for (const ColumnMeta &m : newT.columns) {
        if (fill.contains(m.name.toLower())) {
            to << quoteId(m.name);
            from << fill.value(m.name.toLower());
        } else if (oldT.columnIndex(m.name) >= 0) {
            to << quoteId(m.name);
            from << quoteId(m.name);
        }
    }
    Compiler none(this);
    if (!to.isEmpty())
        runDml(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4 FROM %5")
                   .arg(quoteId(newT.db), quoteId(tmp), to.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), oldT.qualified()),
               none, &newT, QStringLiteral("ALTER TABLE"));
    else
        runDml(QStringLiteral("INSERT INTO %1.%2 DEFAULT VALUES").arg(quoteId(newT.db), quoteId(tmp)) +
                   QStringLiteral(" -- ") /* never: a table keeps one column at least */,
               none, &newT, QStringLiteral("ALTER TABLE"));
    execSql(db, QStringLiteral("DROP TABLE %1").arg(oldT.qualified()));
    execSql(db, QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(quoteId(newT.db), quoteId(tmp), quoteId(newT.sqlName)));
    createIndexes(newT);
}

void Session::Impl::alterTable(const Stmt &s)
{
    TableMetaP old = requireTable(s.target);
    TableMeta t = *old;
    QHash<QString, QString> fill;
    if (s.alterAction == QLatin1String("ADD") || s.alterAction == QLatin1String("ADDCONSTRAINT")) {
        SqlStmt cnt(db, QStringLiteral("SELECT count(*) FROM %1").arg(old->qualified()));
        cnt.step();
        const bool hasRows = cnt.integer(0) > 0;
        for (const ColumnDef &d : s.columnDefs) {
            addColumn(t, d);
            ColumnMeta &m = t.columns.last();
            if (m.identity) {
                fill.insert(m.name.toLower(), QStringLiteral("(%1 + (row_number() OVER () - 1) * %2)")
                                                   .arg(t.identitySeed).arg(t.identityStep));
            } else if (!m.defaultText.isEmpty() && !m.nullable) {
                Compiler c(this);
                Scope none;
                fill.insert(m.name.toLower(), c.convertForStore(c.expr(*parseExpression(m.defaultText), none), m));
            } else if (!m.nullable && hasRows) {
                raise(4901, QStringLiteral("ALTER TABLE 只允许添加满足下述条件的列: 列可以包含 Null 值，或者指定了 DEFAULT 定义，或者要添加的列是标识列或时间戳列，或者表必须为空才能添加不满足上述条件的列。不满足上述条件的列 '%1' 不能添加到表 '%2' 中。").arg(m.name, t.name));
            }
        }
        for (const ConstraintDef &d : s.constraints)
            if (d.kind != ConstraintDef::ForeignKey)
                addConstraint(t, d);
        for (const ColumnDef &d : s.columnDefs)
            for (const ConstraintDef &k : d.references)
                addForeignKey(t, k);
        for (const ConstraintDef &d : s.constraints)
            if (d.kind == ConstraintDef::ForeignKey)
                addForeignKey(t, d);
        for (const ConstraintMeta &k : t.constraints)
            if (k.kind == QLatin1String("PK"))
                for (const QString &c : k.columns)
                    t.columns[t.columnIndex(c)].nullable = false;
    } else if (s.alterAction == QLatin1String("DROPCOLUMN")) {
        for (const QString &n : s.dropNames) {
            const int i = t.columnIndex(n);
            if (i < 0)
                raise(4924, QStringLiteral("ALTER TABLE DROP COLUMN 失败，因为表“%2”中不存在列“%1”。").arg(n, t.name));
            for (const ConstraintMeta &k : t.constraints)
                for (const QString &c : k.columns)
                    if (c.compare(n, Qt::CaseInsensitive) == 0)
                        raise(5074, QStringLiteral("对象“%1”依赖于 列“%2”。ALTER TABLE DROP COLUMN %2 失败，因为有一个或多个对象访问此列。").arg(k.name, n));
            for (const IndexMeta &x : t.indexes)
                for (const QString &c : x.columns)
                    if (c.compare(n, Qt::CaseInsensitive) == 0)
                        raise(5074, QStringLiteral("对象“%1”依赖于 列“%2”。ALTER TABLE DROP COLUMN %2 失败，因为有一个或多个对象访问此列。").arg(x.name, n));
            for (const Catalog::Reference &r : catalog->referencing(t.db, t.sqlName))
                for (const QString &c : r.key.refColumns)
                    if (c.compare(n, Qt::CaseInsensitive) == 0)
                        raise(5074, QStringLiteral("对象“%1”依赖于 列“%2”。ALTER TABLE DROP COLUMN %2 失败，因为有一个或多个对象访问此列。").arg(r.key.name, n));
            if (t.identityColumn == i)
                t.identityColumn = -1;
            else if (t.identityColumn > i)
                --t.identityColumn;
            t.columns.remove(i);
        }
        if (t.columns.isEmpty())
            raise(4923, QStringLiteral("ALTER TABLE DROP COLUMN 失败，因为“%1”是表“%2”中的唯一数据列。").arg(s.dropNames.last(), t.name));
    } else if (s.alterAction == QLatin1String("DROPCONSTRAINT")) {
        for (const QString &n : s.dropNames) {
            bool found = false;
            for (int i = 0; i < t.constraints.size(); ++i)
                if (t.constraints[i].name.compare(n, Qt::CaseInsensitive) == 0) {
                    t.constraints.remove(i);
                    found = true;
                    break;
                }
            if (!found)
                raise(3728, QStringLiteral("'%1' 不是约束。").arg(n));
        }
    } else if (s.alterAction == QLatin1String("ALTERCOLUMN")) {
        const ColumnDef &d = s.columnDefs[0];
        const int i = t.columnIndex(d.name);
        if (i < 0)
            raise(4902, QStringLiteral("找不到对象“%1”，因为它不存在或者您没有所需的权限。").arg(d.name));
        t.columns[i].type = storageType(d.type);
        t.columns[i].declared = d.type;
        t.columns[i].nullable = d.nullable;
        // values are converted to the new type
        Compiler c(this);
        Typed from;
        from.sql = quoteId(old->columns[i].name);
        from.type = old->columns[i].type;
        QHash<QString, QString> f2;
        f2.insert(d.name.toLower(), c.convertForStore(from, t.columns[i]));
        rebuildTable(*old, t, f2);
        catalog->save(t);
        return;
    }
    rebuildTable(*old, t, fill);
    catalog->save(t);
    // The rows there are must hold a key added now (WITH NOCHECK too: see ForeignKeys.cpp).
    if (s.alterAction == QLatin1String("ADD") || s.alterAction == QLatin1String("ADDCONSTRAINT")) {
        TableMeta added = t;
        added.constraints.clear();
        for (const ConstraintMeta &k : t.constraints)
            if (k.kind == QLatin1String("F") && !old->constraints.contains(k))
                added.constraints << k;
        checkOwnForeignKeys(added, QStringLiteral("ALTER TABLE"), {}, QString());
    }
}

void Session::Impl::dropTable(const Stmt &s)
{
    for (const ObjectName &n : s.names) {
        TableMetaP t = findTable(n);
        if (!t) {
            if (s.ifExists)
                continue;
            raise(ErrCannotDrop, QStringLiteral("无法对 表 '%1' 执行 删除，因为它不存在，或者您没有所需的权限。").arg(n.text()));
        }
        checkNotReferenced(*t, 3726, QStringLiteral("无法删除对象 '%1'，因为该对象正由一个 FOREIGN KEY 约束引用。").arg(n.text()));
        execSql(db, QStringLiteral("DROP TABLE %1").arg(t->qualified()));
        for (const ObjectMeta &o : catalog->triggersOf(t->db, t->sqlName))
            catalog->removeObject(o);
        catalog->remove(*t);
    }
}

void Session::Impl::truncate(const Stmt &s)
{
    TableMetaP t = requireTable(s.target);
    checkNotReferenced(*t, 4712, QStringLiteral("无法截断表 '%1'，因为该表正由 FOREIGN KEY 约束引用。").arg(s.target.text()));
    execSql(db, QStringLiteral("DELETE FROM %1").arg(t->qualified()));
    catalog->setIdentityCurrent(*t, t->identitySeed - t->identityStep);
}

void Session::Impl::createIndex(const Stmt &s)
{
    TableMetaP old = requireTable(s.target);
    TableMeta t = *old;
    for (const IndexMeta &x : t.indexes)
        if (x.name.compare(s.indexName, Qt::CaseInsensitive) == 0)
            raise(1913, QStringLiteral("操作失败，因为在表“%2”上已存在名称为“%1”的索引或统计信息。").arg(s.indexName, t.name));
    IndexMeta x;
    x.name = s.indexName;
    x.unique = s.uniqueIndex;
    for (const QString &c : s.columns) {
        const int i = t.columnIndex(c);
        if (i < 0)
            raise(1911, QStringLiteral("列名 '%1' 不存在于目标表或视图中。").arg(c));
        x.columns << t.columns[i].name;
    }
    t.indexes.push_back(x);
    QStringList cols;
    for (const QString &c : x.columns)
        cols << quoteId(c);
    try {
        execSql(db, QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                        .arg(x.unique ? QStringLiteral("UNIQUE ") : QString(), quoteId(t.db),
                             quoteId(t.sqlName + u'.' + x.name), quoteId(t.sqlName), cols.join(QStringLiteral(", ")))
                    + (x.unique ? nullKeyIndexSql(t, t.sqlName, x.name, x.columns) : QString()));
    } catch (const SqlError &e) {
        if (e.message().contains(QLatin1String("UNIQUE")))
            raise(1505, QStringLiteral("因为发现对象名称“%1”和索引名称“%2”有重复的键，所以 CREATE UNIQUE INDEX 语句终止。").arg(t.schema + u'.' + t.name, x.name));
        throw;
    }
    catalog->save(t);
}

void Session::Impl::dropIndex(const Stmt &s)
{
    for (const ObjectName &n : s.names) {
        if (n.parts.size() < 2)
            raise(159, QStringLiteral("对于 DROP INDEX，必须同时给出表名和索引名，格式为 tablename.indexname。"));
        ObjectName tn;
        tn.parts = n.parts.mid(0, n.parts.size() - 1);
        TableMetaP old = findTable(tn);
        TableMeta t = old ? *old : TableMeta();
        int found = -1;
        for (int i = 0; old && i < t.indexes.size(); ++i)
            if (t.indexes[i].name.compare(n.name(), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            raise(3701, QStringLiteral("无法对 索引 '%1' 执行 删除，因为它不存在，或者您没有所需的权限。").arg(n.text()));
        execSql(db, QStringLiteral("DROP INDEX %1.%2; DROP INDEX IF EXISTS %1.%3")
                        .arg(quoteId(t.db), quoteId(t.sqlName + u'.' + t.indexes[found].name),
                             quoteId(QStringLiteral("__nulls:") + t.indexes[found].name + u':' + t.sqlName)));
        t.indexes.remove(found);
        catalog->save(t);
    }
}

} // namespace sqlserver
