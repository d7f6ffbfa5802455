// The interpreter: control flow, variables, SET options, PRINT and RAISERROR, the atomicity of
// each statement, and the running of the SQL the statements compile to, with SQLite's errors
// translated. The statements themselves: Dml.cpp (SELECT, INSERT, UPDATE, DELETE) and
// Tables.cpp (table DDL, indexes, table variables).

#include "Engine.h"
#include "Parser.h"
#include "Values.h"


namespace sqlserver {

namespace {

// Builds the name shown in the NOT NULL message. A table kept in temp or tempdb is shown as
// tempdb.dbo.name whatever its schema, since users know it by that name; for other tables the
// database part is the argument, not t.db.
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
    // The SQL text is the cache key. A kept statement is handed out again only when the cache
    // holds the sole reference and SQLite is not in the middle of stepping it. Nested code that
    // runs the same text therefore gets a statement of its own instead of resetting the one its
    // caller is still reading.
    auto it = statements.find(sql);
    if (it != statements.end() && it.value().use_count() == 1 && !sqlite3_stmt_busy(it.value()->handle())) {
        it.value()->reset();
        return it.value();
    }
    auto st = std::make_shared<SqlStmt>(db, sql);
    // statements that build work tables or change schemas are not kept
    if (!sql.startsWith(QLatin1String("CREATE")) && !sql.startsWith(QLatin1String("DROP"))) {
        // At 200 entries the whole cache is dropped rather than the oldest entry. A statement in
        // use survives this, because its user holds a shared pointer to it.
        if (statements.size() >= 200)
            statements.clear();
        statements.insert(sql, st);
    }
    return st;
}

// Anything but Normal ends the block at once and goes up unchanged: a While takes Break and
// Continue, while Return climbs on through every enclosing block.
Session::Impl::Flow Session::Impl::runBlock(const std::vector<StmtP> &body)
{
    for (const StmtP &s : body) {
        const Flow f = run(*s);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

// Executes one statement and tells the caller how control goes on. Blocks, branches, loops and TRY
// are handled here by recursion; the rest goes to runSimple under one error handler. An error
// leaves in one of two ways: thrown, which ends the batch or enters a CATCH, or kept in firstError
// with Normal returned, so that the next statement still runs.
Session::Impl::Flow Session::Impl::run(const Stmt &s)
{
    // Tested before every statement, so a killed session stops even inside an endless loop, as
    // each pass runs the body through here. TryCatch rethrows 10054, so no CATCH block can hold on
    // to the session.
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
            // A failed condition counts as a failed statement: neither branch runs, and the batch
            // goes on after the IF if the error number permits it. Inside a TRY it must be thrown,
            // or the CATCH block would not see it.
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
                // Same rule as for IF. The loop is left for good, since testing the failing
                // condition again could repeat the error forever.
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
            // Continue has no case of its own: like Normal, it falls through to the next test of
            // the condition.
            if (f == Flow::Return)
                return f;
        }
        return Flow::Normal;
    case Stmt::TryCatch: {
        // every error of the TRY statements (and of what they call) goes to the CATCH block
        // and to no caller
        ++tryDepth;
        // While tryDepth is above zero, the handlers in run() throw errors that they would
        // otherwise record and pass over. It has to be lowered on both ways out of the block, or
        // later statements would be treated as if still inside a TRY.
        try {
            const Flow f = runBlock(s.body);
            --tryDepth;
            return f;
        } catch (const SqlError &raw) {
            // Lowered before the CATCH block runs, so an error raised there follows the rules of
            // the surrounding level and is not taken for one of this TRY.
            --tryDepth;
            if (raw.number() == 10054) // KILL
                throw;
            // Number -1 marks a raw SQLite failure. It is translated first, so that the CATCH
            // block sees a server error number.
            const SqlError e = raw.number() == -1 ? translateError(raw, nullptr, QString()) : raw;
            const std::optional<SqlError> outer = caught;
            // An error without a line of its own gets the line of the TRY statement.
            caught = SqlError(e.number(), e.severity(), e.message(), e.state(), e.line() ? e.line() : s.line);
            lastError = e.number();
            // Puts back the error of an enclosing CATCH when this one ends, by a throw or a RETURN
            // as well. With nested CATCH blocks, the outer one sees its own error again after the
            // inner one has finished.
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
        // Cleared first, so that a RETURN without an argument does not leave an earlier value
        // behind.
        frame().returnValue = Value();
        if (!s.args.empty()) {
            const TypeInfo it = intType();
            // The value is converted to the frame's returnTarget, or to int when none is set:
            // without a target, RETURN '5' gives the number 5.
            frame().returnValue = evalScalar(*s.args[0], frame().returnTarget ? frame().returnTarget : &it);
        }
        return Flow::Return;
    default:
        break;
    }
    try {
        // Exec is left out of the reset below, so @@ERROR keeps what was set while it ran. For
        // other statements success means 0.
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
        // The line is filled in only when the error has none, so an error from deeper code keeps
        // the line where it arose.
        SqlError located(e.number(), e.severity(), e.message(), e.state(), e.line() ? e.line() : s.line);
        // in a trigger every error ends the firing statement; with XACT_ABORT ON every error
        // ends the batch
        if (!continuesBatch(e.number()) || !triggerStack.empty() || xactAbort || tryDepth > 0)
            throw located;
        // Only the first error passed over is kept for the batch; later ones still change
        // lastError.
        if (!firstError)
            firstError = located;
    }
    return Flow::Normal;
}

// Runs one statement of the session's own (BEGIN, COMMIT, the statement savepoint): prepared
// once, not parsed for every statement.
void Session::Impl::runKept(const QString &sql)
{
    // The reset matters for reuse: prepare() passes over a statement that SQLite still counts as
    // busy.
    auto stmt = prepare(sql);
    stmt->step();
    stmt->reset();
}

namespace {

// The rollback in inTransaction spells this name out in its own SQL text, so the two must be
// changed together.
const QString kSavepoint = QStringLiteral("SAVEPOINT __stmt");
const QString kRelease = QStringLiteral("RELEASE __stmt");

} // namespace

void Session::Impl::needSavepoint()
{
    // Repeated calls do nothing, and the pointer is null when the statement owns the whole
    // transaction and can roll all of it back. The flag is set only after SAVEPOINT has succeeded;
    // set earlier, a failure would make the rollback hit the savepoint of the enclosing statement,
    // which has the same name.
    if (statementSavepoint && !*statementSavepoint) {
        runKept(kSavepoint);
        *statementSavepoint = true;
    }
}

// Each statement is atomic: its own transaction, or a savepoint inside the running one. The
// savepoints of nested statements share one name: ROLLBACK TO and RELEASE find the innermost.
// With deferSavepoint the statement opens its savepoint itself (needSavepoint) before its first
// write, unless that write is one SQLite statement with nothing after it, which SQLite undoes
// by itself when it fails.
void Session::Impl::inTransaction(const std::function<void()> &fn, bool write, bool deferSavepoint)
{
    // True when SQLite is in autocommit mode, meaning no transaction is open and this call must
    // begin and end one. False means it runs inside a transaction and may undo only its own part.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    bool hasSavepoint = false;
    bool *const enclosing = statementSavepoint;
    // The member points at a local flag of this call. Putting the old pointer back on every way
    // out keeps it from dangling and gives the enclosing statement its own flag again.
    struct Restore
    {
        bool *&slot;
        bool *value;
        ~Restore() { slot = value; }
    } restore{statementSavepoint, enclosing};
    statementSavepoint = outer ? nullptr : &hasSavepoint;
    if (outer) {
        writtenDatabases.clear();
        // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first
        // write, where it can fail after the statement has already read data that another
        // connection has since changed.
        runKept(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else if (!deferSavepoint) {
        needSavepoint();
    }
    try {
        // what the statement reads of the catalog is of its transaction, whatever another
        // connection changed since the statement's first look
        if (outer)
            catalog->checkVersion();
        fn();
        // Done before COMMIT or RELEASE, so that the identity counters are stored together with
        // the rows that used them.
        flushIdentities();
        if (outer)
            runKept(QStringLiteral("COMMIT"));
        else if (hasSavepoint)
            runKept(kRelease);
    } catch (...) {
        // The results of these calls are ignored, so that the original exception is the one that
        // reaches the caller. With a deferred savepoint that was not opened there is nothing to
        // undo here.
        if (outer) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else if (hasSavepoint) {
            // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE
            // then removes it, so that the name refers to the enclosing statement's savepoint
            // again.
            sqlite3_exec(db, "ROLLBACK TO __stmt; RELEASE __stmt", nullptr, nullptr, nullptr);
        }
        // Cached table descriptions may include changes that have just been rolled back.
        catalog->invalidate();
        // identity values handed out stay used, as on the server
        for (auto it = identities.begin(); it != identities.end(); ++it)
            identityIssued[it.key()] = qMax(identityIssued.value(it.key(), it->current), it->current);
        // Cleared only after the loop has saved the highest values: 7 already recorded and 9 now
        // current gives 9, and a lower current value changes nothing.
        identities.clear();
        // Must follow the rollback, which would otherwise undo the raised counters as well.
        restoreIdentities();
        throw;
    }
}

// Writes the highest identity values handed out back to the catalog after a rollback has reset
// them, so that no value is given twice. The map is not emptied here: values raised inside a
// running transaction may have to be raised again if that transaction is rolled back too.
void Session::Impl::restoreIdentities()
{
    if (identityIssued.isEmpty())
        return;
    const bool outer = sqlite3_get_autocommit(db) != 0;
    try {
        if (outer)
            execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        for (auto it = identityIssued.begin(); it != identityIssued.end(); ++it) {
            // The key is split at its first dot: temp.Orders gives temp and Orders, and further
            // dots stay in the table name.
            const int dot = it.key().indexOf(u'.');
            catalog->raiseIdentity(it.key().left(dot), it.key().mid(dot + 1), it.value());
        }
        if (outer)
            execSql(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The failure is swallowed on purpose: inTransaction calls this while handling another
        // error, and that one has to reach the caller.
        if (outer)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// Sends a statement to its handler. Data changes and table, view, procedure and trigger DDL are
// wrapped in inTransaction, which makes each of them atomic; a new kind that writes needs the same
// wrapping. Exec is called bare, as the statements it runs come with their own, and so is BEGIN
// TRAN, whose transaction has to outlive the statement.
void Session::Impl::runSimple(const Stmt &s)
{
    if (s.kind != Stmt::Select)
        catalog->checkVersion();
    switch (s.kind) {
    case Stmt::Select: {
        // Variable assignments and INTO are looked for in the first core of the query only.
        const SelectCore &first = s.query->cores[0];
        bool assigns = false;
        for (const SelectItem &it : first.items)
            if (!it.assignVar.isEmpty())
                assigns = true;
        if (assigns || !first.into.isEmpty())
            catalog->checkVersion(); // select() checks it itself
        if (assigns) {
            assignSelect(s);
            return;
        }
        if (!first.into.isEmpty()) {
            // The INTO target is removed from a copy, so that the compiler sees an ordinary query,
            // while selectInto still gets the full statement with the target. Compiling inside the
            // transaction ties the catalog reads to the same state as the write.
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
    // The one statement that defers its savepoint: insert() is responsible for calling
    // needSavepoint before a write that SQLite would not undo alone.
    case Stmt::Insert: inTransaction([&] { insert(s); }, true, true); return;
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
    // The scope is empty, so the condition can use variables and subqueries but no columns of its
    // own.
    Compiler c(this);
    Scope scope;
    Typed t = c.condition(e, scope);
    try {
        // The CASE turns SQL's three-valued logic into two values: a condition that is NULL, such
        // as NULL = 1, takes the ELSE branch and counts as false.
        auto stmt = prepare(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(t.sql));
        SqlStmt &st = *stmt;
        c.bindAll(st);
        const bool r = st.step() && st.integer(0) == 1;
        st.reset();
        return r;
    } catch (const SqlError &err) {
        // Thrown from here with a server number, so that run() can decide by that number whether
        // the batch goes on.
        throw translateError(err, nullptr, QString());
    }
}

// Evaluates one expression by having SQLite select it. With a target, the conversion is part of
// the SQL and the result is read as that type; without one, the type the compiler found is used.
// Callers that must tell a number from a text ask for it through typeOut.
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
    // The value is stored as it comes, so the caller must already have converted it to the
    // variable's type.
    Q_UNUSED(t);
    auto it = frame().vars.find(name.toLower());
    if (it == frame().vars.end())
        raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(name));
    it->value = v;
}

void Session::Impl::declare(const Stmt &s)
{
    for (const Stmt::VarDecl &v : s.vars) {
        const QString key = v.name.toLower();
        // Names are compared in lower case and within the current frame: @Id and @ID clash, while
        // a variable of the same name in another frame does not.
        if (frame().vars.contains(key))
            raise(ErrAlreadyDeclared, QStringLiteral("变量名 '%1' 已声明。变量名在查询批次或存储过程内部必须唯一。").arg(v.name));
        Var var;
        var.type = storageType(v.type);
        if (v.type.type == SqlType::Text || v.type.type == SqlType::NText || v.type.type == SqlType::Image)
            raise(2739, QStringLiteral("text、ntext 和 image 数据类型对局部变量无效。"));
        // Each variable is stored before its initializer runs, and the declarations go from left
        // to right, so later ones can use earlier ones: @a int = 1, @b int = @a + 1 gives 2 for
        // @b.
        frame().vars.insert(key, var);
        if (v.init)
            frame().vars[key].value = evalScalar(*v.init, &var.type);
    }
}

void Session::Impl::setVar(const Stmt &s)
{
    auto it = frame().vars.find(s.var.toLower());
    if (it == frame().vars.end())
        raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(s.var));
    // The type is copied and the variable looked up again for the store, so nothing depends on the
    // iterator staying valid while the expression is evaluated.
    const TypeInfo type = it->type;
    ExprP e = s.expr;
    // A compound assignment is rewritten as a binary expression: @x += 3 becomes @x + 3, the
    // operator being the first character of the token. With @x at 5 it stores 8. A new tree is
    // built because the statement may run again in a loop, and changing s.expr would add another
    // layer each time.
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
    frame().vars[s.var.toLower()].value = v;
}

void Session::Impl::setOption(const Stmt &s)
{
    // Kept per table and handled first, because it is the option that names a table. Any value but
    // "on" switches it off.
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
    // The option value may be a variable. It is read as lower-case text, so that it compares like
    // a literal; a NULL variable does not count as "on".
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
        // Zero is accepted, negative numbers and text that is not a number are refused: 10 passes,
        // -1 raises the syntax error.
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
        // Set in two places, the member and the setting behind this function; they have to stay
        // equal. The date order below is handled in the same way.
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
        // The setting changes what a concatenation with NULL yields, so SELECTs kept under the old
        // setting must not be reused.
        selectCache.clear();
    }
    // NOCOUNT, ANSI_NULLS, QUOTED_IDENTIFIER, ANSI_WARNINGS, ... are accepted with the defaults
    // the program relies on.
}

// Fills the placeholders with the arguments in order: "%s: %d" with Row and 5 gives "Row: 5".
// Surplus arguments are ignored.
static QString formatRaiserror(const QString &fmt, const QVector<Value> &args)
{
    QString out;
    int a = 0;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        // A percent sign at the very end has nothing after it and is copied as text.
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
        // Flags, width, precision and length letters are skipped, not applied: %05d with 42 gives
        // 42.
        while (j < fmt.size() && (fmt[j].isDigit() || fmt[j] == u'-' || fmt[j] == u'.' || fmt[j] == u'l' || fmt[j] == u'h'))
            ++j;
        // The text ended before a type letter. Only the percent sign is copied and i stays put, so
        // the characters after it follow as ordinary text; the same happens below for an unknown
        // letter.
        if (j >= fmt.size()) {
            out += c;
            continue;
        }
        const QChar k = fmt[j];
        if (k == u's' || k == u'd' || k == u'i' || k == u'u' || k == u'x' || k == u'X') {
            // Stays in place when the arguments have run out or the value is NULL. A NULL still
            // uses up its argument, so the following placeholders keep their partners.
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
    // Conversion to nvarchar makes numbers and dates printable. A NULL adds an empty message, so
    // PRINT still yields a line.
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
    // Evaluated without a target type, because the type decides the meaning: a number is the error
    // number itself, a text is a format string raised under ErrUser.
    const Value msg = evalScalar(*s.args[0], nullptr, &mt);
    const TypeInfo it = intType();
    const Value sev = evalScalar(*s.args[1], &it);
    QVector<Value> rest;
    // The substitution values start at the fourth argument, after the message, the severity and
    // the third argument.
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
    // A NULL severity counts as 16, an ordinary error.
    const int severity = sev.isNull() ? 16 : int(std::get<qint64>(sev.data));
    // Up to 10 the text is only a message: nothing is thrown, no CATCH block is entered, and run()
    // sets @@ERROR to 0. From 11 on it is thrown, and run() decides whether the batch continues.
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
    // Errors that already have a server number pass unchanged, so translating twice does no harm
    // and callers need not check first.
    if (e.number() != -1)
        return e;
    const QString m = e.message();
    const QString dbName = database;
    if (m.startsWith(QLatin1String("NOT NULL constraint failed: "))) {
        // 28 is the length of the prefix above, and the other mid() calls count their prefixes
        // likewise. From "Orders.Qty" the column is Qty, and Orders is the table name when no
        // target is given.
        const QString rest = m.mid(28);
        const QString col = rest.mid(rest.lastIndexOf(u'.') + 1);
        const QString table = target ? objectDisplay(*target, dbName) : rest.left(rest.lastIndexOf(u'.'));
        return SqlError(ErrNotNull, 16, QStringLiteral("不能将值 NULL 插入列 '%1'，表 '%2'；列不允许有 Null 值。%3 失败。")
                                            .arg(col, table, verb.isEmpty() ? QStringLiteral("INSERT") : verb));
    }
    if (m.startsWith(QLatin1String("CHECK constraint failed: "))) {
        const QString name = m.mid(25).trimmed();
        // Checks whose names start with __len_ guard the length of a value, so breaking one is
        // reported as truncation and not as a CHECK conflict.
        if (name.startsWith(QLatin1String("__len_")))
            return SqlError(ErrTruncation, 16, QStringLiteral("将截断字符串或二进制数据。"));
        return SqlError(ErrConstraint, 16,
                        QStringLiteral("%1 语句与 CHECK 约束\"%2\"冲突。该冲突发生于数据库\"%3\"，表\"%4\"。")
                            .arg(verb.isEmpty() ? QStringLiteral("INSERT") : verb, name, dbName,
                                 target ? target->schema + u'.' + target->name : QString()));
    }
    // Has to come before the general UNIQUE test, whose prefix also matches this message but which
    // expects a list of columns.
    if (m.startsWith(QLatin1String("UNIQUE constraint failed: index '__nulls:")) && target) {
        // The name is the text between the second and third colon: index '__nulls:UX_Code:1' gives
        // UX_Code. If it is a unique index of the table the error is 2601, otherwise it is taken
        // for a constraint.
        const QString key = m.section(u':', 2, 2);
        const QString obj = target->schema + u'.' + target->name;
        for (const IndexMeta &x : target->indexes)
            if (x.unique && x.name == key)
                return SqlError(2601, 14, QStringLiteral("不能在具有唯一索引“%2”的对象“%1”中插入重复键的行。").arg(obj, key));
        return SqlError(ErrDuplicateKey, 14, QStringLiteral("违反了 UNIQUE KEY 约束“%1”。不能在对象“%2”中插入重复键。").arg(key, obj));
    }
    if (m.startsWith(QLatin1String("UNIQUE constraint failed: "))) {
        // SQLite reports the columns, not the name of the key: "Orders.A, Orders.B" becomes A and
        // B, and the key is then looked up by its columns.
        QStringList cols;
        for (const QString &c : m.mid(26).split(QStringLiteral(", ")))
            cols << c.mid(c.lastIndexOf(u'.') + 1);
        QString name, kind = QStringLiteral("UNIQUE KEY");
        bool isIndex = false;
        if (target) {
            for (const ConstraintMeta &k : target->constraints) {
                // The columns must agree in number, order and name, ignoring case. Constraints are
                // tried before indexes because they lead to another error number and wording.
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
    // SQLite's own limits on depth and size are reported as a statement that is too complex.
    if (m.contains(QLatin1String("parser stack overflow")) || m.contains(QLatin1String("too large")) ||
        m.contains(QLatin1String("too many")))
        return SqlError(191, 15, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"));
    if (m.startsWith(QLatin1String("no such table: ")))
        return SqlError(ErrInvalidObject, 16, QStringLiteral("对象名“%1”无效。").arg(m.mid(15)));
    if (m.contains(QLatin1String("integer overflow")))
        return SqlError(8115, 16, QStringLiteral("将 expression 转换为数据类型 int 时出现算术溢出错误。"));
    // Another connection held the lock for too long; the server's number for a lock timeout lets
    // callers recognize this case.
    if (m.contains(QLatin1String("database is locked")) || m.contains(QLatin1String("busy")))
        return SqlError(1222, 16, QStringLiteral("已超过了锁请求超时时段。"));
    if (m.startsWith(QLatin1String("misuse of aggregate"))) // an aggregate where none may be
        return SqlError(147, 15, QStringLiteral("聚合不应出现在 WHERE 子句中，除非该聚合位于 HAVING 子句或选择列表所包含的子查询中，并且要对其进行聚合的列是外部引用。"));
    // Whatever is not recognized still gets a number, so -1 does not leave this function, and
    // SQLite's text is kept for diagnosis.
    return SqlError(8180, 16, QStringLiteral("无法执行语句: %1").arg(m));
}

static bool traceSql()
{
    // The environment is read once, at the first call; setting the variable later has no effect in
    // a running process.
    static const bool on = qEnvironmentVariableIsSet("CORVANE_SQL_TRACE");
    return on;
}

// Runs one compiled data change and returns the number of rows it touched. The compiler passed in
// must be the one that produced the SQL, as it binds the values; target and verb serve the error
// texts, and target also the record of written databases.
qint64 Session::Impl::runDml(const QString &sql, Compiler &c, const TableMeta *target, const QString &verb)
{
    if (traceSql())
        qInfo("sql: %s", qPrintable(sql));
    // Noted before the statement runs, so that a refusal comes while nothing has been written yet.
    if (target)
        noteWrite(*target); // one database per transaction (Databases.cpp)
    try {
        auto stmt = prepare(sql);
        SqlStmt &st = *stmt;
        c.bindAll(st);
        // Stepped to the end, because the change is complete only then; rows that come back are
        // discarded.
        while (st.step()) {
        }
        st.reset();
        // Read at once: the count belongs to the connection, and the next write on it would
        // replace it. Rows changed by SQLite triggers are not included.
        return sqlite3_changes(db);
    } catch (const SqlError &e) {
        throw translateError(e, target, verb);
    }
}

} // namespace sqlserver
