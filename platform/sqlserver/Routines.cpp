// Views, procedures, triggers, transactions, cursors, dynamic SQL, databases and the catalog
// views.

#include "Engine.h"
#include "Parser.h"
#include "Values.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace sqlserver {

namespace {

// Keeps views, routines and triggers in the catalog as source text and runs them from it:
// parseDefinition turns a text into a cached Batch whose first statement is the definition. Each
// call pushes a frame with its own variables through CallScope and runs the body with runBlock;
// procDepth and triggerStack together bound the nesting. Results are copied out before the frame
// goes and converted to the caller's types. Transactions count T-SQL's nested BEGINs over one
// SQLite transaction. Cursors walk rows read at OPEN, and catalog views are temporary tables
// filled again at each lookup.
const QString kNestMessage = QStringLiteral("超出了存储过程、函数、触发器或视图的最大嵌套层数(最大层数为 32)。");

// Creating, finding and dropping go through this same default, so an object made as v is found as
// dbo.v and the other way round.
QString schemaOf(const ObjectName &n)
{
    return n.schema().isEmpty() ? QStringLiteral("dbo") : n.schema();
}

// Gives a view's output columns the names of its column list.
std::shared_ptr<Query> withColumnNames(const Query &q, const QStringList &names)
{
    // The aliases go into a copy because the query may belong to a Batch in the parsed cache,
    // which later lookups of the same text share.
    auto copy = std::make_shared<Query>(q);
    if (names.isEmpty())
        return copy;
    // Every core of a union gets the names, not just the first, and each must have as many items
    // as there are names.
    for (SelectCore &c : copy->cores) {
        if (int(c.items.size()) != names.size())
            raise(8158, QStringLiteral("视图的列数多于所指定的列名数。"));
        for (int i = 0; i < names.size(); ++i)
            if (!c.items[i].star)
                c.items[i].alias = names[i];
    }
    return copy;
}

} // namespace

// The cache is keyed by the text itself, so an altered definition simply gets a new entry and
// nothing has to be invalidated. The Batch is shared by everyone who asks for the same text: treat
// it as read-only, and copy what must change.
std::shared_ptr<Batch> Session::Impl::parseDefinition(const QString &text)
{
    auto it = parsed.find(text);
    if (it != parsed.end())
        return it.value();
    auto b = std::make_shared<Batch>(parseBatch(text));
    // Callers use statements[0] without a check and rely on this one.
    if (b->statements.empty())
        raise(ErrSyntax, QStringLiteral("定义无效。"));
    // The size is tested before the insert, so the cache holds at most 501 texts and is then
    // emptied as a whole. A definition that is running survives this, because its caller holds a
    // shared pointer to the Batch.
    if (parsed.size() > 500)
        parsed.clear();
    parsed.insert(text, b);
    return b;
}

// Returns null for anything that is not a view, which lets the caller go on to other meanings of
// the name; viewName is written only when a view is found. Names with # are turned away before the
// catalog is asked, as createView does not allow temporary views.
std::shared_ptr<const Query> Session::Impl::findView(const ObjectName &name, QString *viewName)
{
    if (name.name().startsWith(u'#'))
        return nullptr;
    auto o = catalog->findObject(schemaOf(name), name.name());
    if (!o && !name.schema().isEmpty())
        return nullptr;
    if (!o || o->kind != QLatin1String("V"))
        return nullptr;
    std::shared_ptr<Batch> b = parseDefinition(o->text);
    const Stmt &s = *b->statements[0];
    *viewName = o->name;
    if (!s.viewColumns.isEmpty()) {
        auto q = withColumnNames(*s.query, s.viewColumns);
        return q;
    }
    // The aliasing constructor: the pointer leads to the query but owns the whole Batch, so the
    // query stays valid even if the cache is cleared while the caller uses it.
    return std::shared_ptr<const Query>(b, s.query.get());
}

// The frame holds the index of its trigger in triggerStack, negative when it belongs to none. A
// false result alone is ambiguous; inTrigger tells "column not updated" from "not in a trigger".
// The names in updated must be lower case, since only the argument is lowered here.
bool Session::Impl::updatedColumn(const QString &column, bool *inTrigger)
{
    const int trigger = frame().trigger;
    *inTrigger = trigger >= 0;
    if (trigger < 0)
        return false;
    return triggerStack[size_t(trigger)].updated.contains(column.toLower());
}

// Tables, views, routines and triggers share one set of names, so a CREATE of any of them must ask
// here and not only look for its own kind.
bool Session::Impl::objectExists(const ObjectName &name)
{
    if (findTable(name))
        return true;
    return catalog->findObject(schemaOf(name), name.name()).has_value();
}

// ---------------------------------------------------------------------------------------------
// Definitions

void Session::Impl::createView(const Stmt &s)
{
    const bool exists = objectExists(s.target);
    // ALTER needs a view of that name, and finding a procedure or trigger there is an error too.
    // CREATE needs the name to be free among tables and objects alike.
    if (s.alter) {
        auto o = catalog->findObject(schemaOf(s.target), s.target.name());
        if (!o || o->kind != QLatin1String("V"))
            raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(s.target.text()));
    } else if (exists) {
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(s.target.name()));
    }
    if (s.target.name().startsWith(u'#'))
        raise(4103, QStringLiteral("\"%1\": 不允许在视图中使用临时对象。").arg(s.target.name()));
    // the definition must compile now: names resolve, every column is named once
    auto q = withColumnNames(*s.query, s.viewColumns);
    // The compiled query serves only for checks: its column names are tested below, but what is
    // stored is the source text, which findView parses again when the view is used.
    Compiler c(this);
    CompiledQuery cq = c.query(*q);
    QSet<QString> seen;
    for (int i = 0; i < cq.columns.size(); ++i) {
        const QString n = cq.columns[i].name;
        // A computed column without an alias, such as SELECT a + 1, has no name to be read by and
        // needs an alias or an entry in the view's column list.
        if (n.isEmpty())
            raise(4511, QStringLiteral("创建视图或函数失败，因为没有为列 %1 指定列名。").arg(i + 1));
        if (seen.contains(n.toLower()))
            raise(4506, QStringLiteral("各视图或函数中的列名必须唯一。视图或函数“%1”中的列名“%2”被指定了多次。").arg(s.target.name(), n));
        seen.insert(n.toLower());
    }
    ObjectMeta o;
    o.schema = schemaOf(s.target);
    o.name = s.target.name();
    o.kind = QStringLiteral("V");
    o.text = s.text;
    catalog->saveObject(o);
    bumpSchema();
}

// Serves procedures and functions, told apart by the stored kind, so ALTER PROCEDURE on a
// function's name fails. Unlike a view's query, the body is not compiled here; it is parsed again
// from the stored text and run when it is called.
void Session::Impl::createProc(const Stmt &s)
{
    auto old = catalog->findObject(schemaOf(s.target), s.target.name());
    const QString kind = s.isFunction ? QStringLiteral("FN") : QStringLiteral("P");
    if (s.alter) {
        if (!old || old->kind != kind)
            raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(s.target.text()));
    } else if (objectExists(s.target)) {
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(s.target.name()));
    }
    QSet<QString> seen;
    // Variables are kept under their lower-case names, so @A and @a would share one entry and the
    // later would overwrite the earlier.
    for (const Stmt::Param &p : s.params) {
        if (seen.contains(p.name.toLower()))
            raise(ErrAlreadyDeclared, QStringLiteral("变量名 '%1' 已声明。变量名在查询批次或存储过程内部必须唯一。").arg(p.name));
        seen.insert(p.name.toLower());
    }
    if (s.isFunction)
        checkFunctionBody(s.body);
    ObjectMeta o;
    o.schema = schemaOf(s.target);
    o.name = s.target.name();
    o.kind = kind;
    o.text = s.text;
    catalog->saveObject(o);
    bumpSchema();
}

// ---------------------------------------------------------------------------------------------
// Scalar user functions: called by the translated statement (__udf) while it runs, with a
// frame of their own (parameters, table variables, the RETURN type)

bool Session::Impl::findFunction(const QString &schema, const QString &name, QVector<TypeInfo> *params,
                                 TypeInfo *returns, QString *key)
{
    auto o = catalog->findObject(schema.isEmpty() ? QStringLiteral("dbo") : schema, name);
    if (!o || o->kind != QLatin1String("FN"))
        return false;
    std::shared_ptr<Batch> b = parseDefinition(o->text);
    const Stmt &def = *b->statements[0];
    // The outputs are written only once the function is found. The key is built from the catalog's
    // own schema and name, such as dbo.f, and callFunction splits it again at the first dot.
    params->clear();
    for (const Stmt::Param &p : def.params)
        *params << p.type;
    *returns = def.returnType;
    *key = o->schema + u'.' + o->name;
    return true;
}

// From here on frame() is the callee's, so arguments that refer to the caller's variables must be
// evaluated before the scope is opened.
Session::Impl::CallScope::CallScope(Impl *s, QHash<QString, Var> vars) : m_s(s)
{
    CallFrame f;
    f.vars = std::move(vars);
    s->frames.push_back(std::move(f));
}

// The table variables go first, while the frame they belong to is still on the stack. Being a
// destructor, this runs on errors too, so frames stay balanced.
Session::Impl::CallScope::~CallScope()
{
    m_s->dropTableVariables();
    m_s->frames.pop_back();
}

Value Session::Impl::callFunction(const QString &key, const QVector<Stored> &args, TypeInfo *type)
{
    // Procedures, functions, dynamic SQL and triggers draw on the same limit: with 20 procedure
    // levels and 12 triggers running the sum is 32 and one more call is refused.
    if (procDepth + int(triggerStack.size()) >= 32)
        raise(217, kNestMessage);
    const int dot = key.indexOf(u'.');
    auto o = catalog->findObject(key.left(dot), key.mid(dot + 1));
    if (!o || o->kind != QLatin1String("FN"))
        raise(4121, QStringLiteral("找不到用户定义的函数“%1”。").arg(key));
    std::shared_ptr<Batch> b = parseDefinition(o->text);
    const Stmt &def = *b->statements[0];
    QHash<QString, Var> callVars;
    // Arguments arrive as SQLite values in the order of the parameters and become values of the
    // declared types; the keys are lower case, as variables are looked up that way.
    for (size_t i = 0; i < def.params.size() && int(i) < args.size(); ++i)
        callVars.insert(def.params[i].name.toLower(), Var{def.params[i].type, fromStored(args[int(i)], def.params[i].type)});
    // A function leaves @@ROWCOUNT and @@ERROR of its caller as they were.
    struct Counts
    {
        // The destructor also undoes the two increments made right after counts is set up; no call
        // stands between that could throw and leave them uneven. counts is declared before the
        // CallScope and is therefore destroyed after it, when the function's frame is gone.
        Impl *s;
        qint64 rowCount;
        int lastError;
        ~Counts()
        {
            s->rowCount = rowCount;
            s->lastError = lastError;
            --s->procDepth;
            --s->tryDepth;
        }
    } counts{this, rowCount, lastError};
    ++procDepth;
    ++tryDepth; // any error ends the function and the statement that called it
    CallScope call(this, callVars);
    // A frame with a return target is a function's frame: exec refuses procedure calls in it. The
    // pointer leads into the parsed definition, which b keeps alive until the call ends.
    frame().returnTarget = &def.returnType;
    runBlock(def.body);
    *type = def.returnType;
    // The value is copied into the result before the CallScope is destroyed and takes the frame
    // with it.
    return frame().returnValue;
}

void Session::Impl::createTrigger(const Stmt &s)
{
    TableMetaP t = findTable(s.table);
    // Only tables of the database named "db" can carry a trigger; any other table gets the same
    // error as a missing one.
    if (!t || t->db != QLatin1String("db"))
        raise(8197, QStringLiteral("对象“%1”不存在，或对此操作无效。").arg(s.table.text()));
    auto old = catalog->findObject(schemaOf(s.target), s.target.name());
    if (s.alter) {
        if (!old || old->kind != QLatin1String("TR"))
            raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(s.target.text()));
    } else if (objectExists(s.target)) {
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(s.target.name()));
    }
    ObjectMeta o;
    o.schema = schemaOf(s.target);
    o.name = s.target.name();
    o.kind = QStringLiteral("TR");
    // The link to the table is its sqlName, the same key triggersFor passes to the catalog; stored
    // in another form, the trigger would never be found.
    o.parent = t->sqlName;
    o.text = s.text;
    catalog->saveObject(o);
    bumpSchema();
}

void Session::Impl::dropObjects(const Stmt &s)
{
    const QString kind = s.kind == Stmt::DropView ? QStringLiteral("V")
                         : s.kind == Stmt::DropProc ? (s.isFunction ? QStringLiteral("FN") : QStringLiteral("P"))
                                                    : QStringLiteral("TR");
    const QString what = s.kind == Stmt::DropView ? QStringLiteral("视图")
                         : s.kind == Stmt::DropProc ? (s.isFunction ? QStringLiteral("函数") : QStringLiteral("过程"))
                                                    : QStringLiteral("触发器");
    // The kind must match as well as the name, so DROP PROCEDURE does not remove a function, nor
    // DROP VIEW a trigger.
    for (const ObjectName &n : s.names) {
        auto o = catalog->findObject(schemaOf(n), n.name());
        if (!o || o->kind != kind)
            raise(ErrCannotDrop, QStringLiteral("无法对 %1 '%2' 执行 删除，因为它不存在，或者您没有所需的权限。").arg(what, n.text()));
        catalog->removeObject(*o);
    }
    bumpSchema();
}

// ---------------------------------------------------------------------------------------------
// Triggers

QVector<ObjectMeta> Session::Impl::triggersFor(const TableMeta &t, const QString &event)
{
    // The events a trigger listens to are taken from its parsed text, so each trigger of the table
    // is parsed, or fetched from the cache, before it can be ruled out.
    QVector<ObjectMeta> out;
    for (const ObjectMeta &o : catalog->triggersOf(t.db, t.sqlName)) {
        std::shared_ptr<Batch> b = parseDefinition(o.text);
        if (b->statements[0]->events.contains(event))
            out << o;
    }
    return out;
}

// Runs each matching trigger once for the statement, not once per row. The caller passes the
// number of rows and the updated columns; the latter must be in lower case for updatedColumn to
// find them.
void Session::Impl::fireTriggers(const TableMetaP &table, const QString &event, const QString &inserted,
                                 const QString &deleted, qint64 rows, const QSet<QString> &updated)
{
    for (const ObjectMeta &o : triggersFor(*table, event)) {
        // The whole stack is searched, not only its top: if trigger A changes a table whose
        // trigger B changes A's table again, A is skipped the second time.
        bool running = false;
        for (const TriggerFrame &f : triggerStack)
            if (f.name.compare(o.name, Qt::CaseInsensitive) == 0)
                running = true;
        if (running)
            continue; // a trigger does not fire itself again
        if (triggerStack.size() + procDepth >= 32)
            raise(217, kNestMessage);
        std::shared_ptr<Batch> b = parseDefinition(o.text);
        TriggerFrame f;
        f.name = o.name;
        f.table = table;
        f.inserted = inserted;
        f.deleted = deleted;
        f.updated = updated;
        triggerStack.push_back(f);
        // The body starts with the statement's row count as its own, and the old count comes back
        // when the trigger ends, whatever its statements did to it.
        const qint64 savedRows = rowCount;
        rowCount = rows;
        // Declared before the CallScope, so it is destroyed after it: the call frame that holds an
        // index into triggerStack goes first, then the trigger's entry. An error in the body takes
        // the same way out.
        struct Restore
        {
            Impl *s;
            qint64 rows;
            ~Restore()
            {
                s->triggerStack.pop_back();
                s->rowCount = rows;
            }
        } restore{this, savedRows};
        CallScope call(this, {});
        // Ties the frame to the entry just pushed, which is how updatedColumn reaches the right
        // trigger when several are nested.
        frame().trigger = int(triggerStack.size()) - 1;
        runBlock(b->statements[0]->body);
    }
}

// ---------------------------------------------------------------------------------------------
// EXEC

Value Session::Impl::convertValue(const Value &v, const TypeInfo &from, const TypeInfo &to)
{
    // NULL has no type to convert and skips the statement. Other values go through SQLite with the
    // SQL that Compiler::convert writes, so assigning to a variable follows the same rules as a
    // conversion inside a query, errors included.
    if (v.isNull())
        return v;
    Compiler c(this);
    Typed t = c.bound(v, from);
    try {
        SqlStmt st(db, QStringLiteral("SELECT ") + c.convert(t, to));
        c.bindAll(st);
        st.step();
        return fromStored(st.stored(0), to);
    } catch (const SqlError &e) {
        throw translateError(e, nullptr, QString());
    }
}

void Session::Impl::exec(const Stmt &s)
{
    if (s.expr) {
        // EXEC('kill ' + @spid): the + of EXEC joins texts, each variable converted to text
        const TypeInfo t = nvarcharType(-1);
        bool isNull = false;
        std::function<QString(const Expr &)> join = [&](const Expr &e) -> QString {
            // Each side of a + is evaluated on its own as text. With @spid = 57 the example gives
            // "kill 57", where an ordinary + would try to turn 'kill ' into a number. Other
            // expressions are evaluated whole.
            if (e.kind == Expr::Binary && e.op == QLatin1String("+") && e.args.size() == 2)
                return join(*e.args[0]) + join(*e.args[1]);
            const Value v = evalScalar(e, &t);
            if (v.isNull())
                isNull = true;
            return v.isNull() ? QString() : std::get<QString>(v.data);
        };
        const QString text = join(*s.expr);
        // One NULL part makes the whole text empty, as NULL + text is NULL, instead of running the
        // remaining pieces joined without it.
        execDynamic(isNull ? QString() : text, {});
        return;
    }
    if (frame().returnTarget)
        raise(557, QStringLiteral("只有函数和某些扩展存储过程才能从函数内部执行。"));
    const QString name = s.target.name();
    // The order decides which procedure a name means: sp_executesql, then what systemProcedure
    // handles, and only then the procedures of the catalog.
    if (name.compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0) {
        spExecuteSql(s);
        return;
    }
    if (systemProcedure(s)) // SystemProcedures.cpp
        return;
    auto o = catalog->findObject(schemaOf(s.target), name);
    if (!o || o->kind != QLatin1String("P"))
        raise(2812, QStringLiteral("找不到存储过程“%1”。").arg(s.target.text()));
    execProcedure(s, *o);
}

// Binds the arguments of a call to declared parameters: positional first, then @name = value.
static void bindArguments(Session::Impl *self, const QString &routine, const std::vector<Stmt::Param> &params,
                          const std::vector<Stmt::ExecArg> &args, QHash<QString, Session::Impl::Var> *out,
                          std::vector<int> *argOfParam)
{
    // Maps each parameter to the index of its argument, or -1. For parameters @a, @b, @c and the
    // call 1, @c = 3 the result is 0, -1, 1, and @b then needs a default. The callers use the same
    // map later to copy OUTPUT values back.
    argOfParam->assign(params.size(), -1);
    bool named = false;
    size_t positional = 0;
    for (size_t k = 0; k < args.size(); ++k) {
        const Stmt::ExecArg &a = args[k];
        if (a.param.isEmpty()) {
            if (named)
                raise(119, QStringLiteral("必须传递参数数目 %1，并以 '@name = value' 的形式传递后续的参数。一旦使用了 '@name = value' 形式之后，所有后续的参数就必须以 '@name = value' 的形式传递。").arg(k + 1));
            if (positional >= params.size())
                raise(8144, QStringLiteral("为过程或函数 %1 指定了过多的参数。").arg(routine));
            (*argOfParam)[positional++] = int(k);
            continue;
        }
        named = true;
        int found = -1;
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name.compare(a.param, Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0)
            raise(8145, QStringLiteral("%1 不是过程 %2 的参数。").arg(a.param, routine));
        (*argOfParam)[found] = int(k);
    }
    // A given value comes first, then the default, else error 201. An argument without a value
    // counts as not given. Values are evaluated in the caller's frame, as the callers open their
    // CallScope only after this.
    for (size_t i = 0; i < params.size(); ++i) {
        const Stmt::Param &p = params[i];
        Session::Impl::Var v;
        v.type = storageType(p.type);
        const int k = (*argOfParam)[i];
        if (k >= 0 && args[k].value) {
            v.value = self->evalScalar(*args[k].value, &v.type);
        } else if (p.defaultExpr) {
            v.value = self->evalScalar(*p.defaultExpr, &v.type);
        } else if (k < 0 || !args[k].value) {
            raise(201, QStringLiteral("过程或函数“%1”需要参数“%2”，但未提供该参数。").arg(routine, p.name));
        }
        out->insert(p.name.toLower(), v);
    }
}

// Runs in three steps whose order matters: bind the arguments in the caller's frame, run the body
// in a new one, then write OUTPUT and RETURN values with the caller's frame current again.
void Session::Impl::execProcedure(const Stmt &s, const ObjectMeta &proc)
{
    if (procDepth + int(triggerStack.size()) >= 32)
        raise(217, kNestMessage);
    std::shared_ptr<Batch> b = parseDefinition(proc.text);
    const Stmt &def = *b->statements[0];
    QHash<QString, Var> callVars;
    std::vector<int> argOfParam;
    bindArguments(this, proc.name, def.params, s.execArgs, &callVars, &argOfParam);
    struct Depth
    {
        Impl *s;
        ~Depth() { --s->procDepth; }
    };
    // What the call leaves for its caller: its variables (the OUTPUT parameters) and its
    // RETURN value, taken before its frame goes.
    QHash<QString, Var> finalVars;
    Value returned;
    const int tranBefore = tranCount;
    {
        // Raised just before its guard is set up. The guard is declared ahead of the CallScope, so
        // the depth falls only after the frame is gone.
        ++procDepth;
        Depth depth{this};
        CallScope call(this, callVars);
        // Declared after the CallScope, so it is destroyed first and can still read the callee's
        // frame. Moved above it, it would read the caller's variables instead.
        struct Keep
        {
            Impl *s;
            QHash<QString, Var> *vars;
            Value *returned;
            ~Keep()
            {
                *vars = s->frame().vars;
                *returned = s->frame().returnValue;
            }
        } keep{this, &finalVars, &returned};
        runBlock(def.body);
    }
    // a procedure that ends with another transaction count than it began with (a ROLLBACK of
    // the caller's transaction, a BEGIN without COMMIT) is error 266 after it, as on the server
    if (tranCount != tranBefore && triggerStack.empty()) {
        // The error is recorded, not thrown, so the OUTPUT values below are still copied and the
        // batch goes on. A procedure called with no transaction that runs BEGIN without COMMIT
        // reports 0 before and 1 after. firstError keeps the earliest error of the batch,
        // lastError the latest.
        const SqlError e(266, 16, QStringLiteral("EXECUTE 后的事务计数指示 BEGIN 和 COMMIT 语句的数目不匹配。上一计数 = %1，当前计数 = %2。")
                                      .arg(tranBefore).arg(tranCount));
        if (!firstError)
            firstError = e;
        lastError = 266;
    }
    // OUTPUT parameters go back to the caller's variables
    for (size_t i = 0; i < def.params.size(); ++i) {
        // A value goes back only if both the call and the declaration say OUTPUT; otherwise the
        // parameter acts as a plain input and the caller's variable keeps its value.
        const int k = argOfParam[i];
        if (k < 0 || !s.execArgs[k].output || !def.params[i].output)
            continue;
        const ExprP &arg = s.execArgs[k].value;
        if (!arg || arg->kind != Expr::Variable)
            raise(179, QStringLiteral("当传递常量给存储过程时，不能使用 OUTPUT 选项。"));
        auto it = frame().vars.find(arg->name.toLower());
        if (it == frame().vars.end())
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(arg->name));
        const Var &pv = finalVars.value(def.params[i].name.toLower());
        // The two types can differ: an int parameter may return into an nvarchar variable, so the
        // value is converted to the type of the caller's variable.
        it->value = convertValue(pv.value, pv.type, it->type);
    }
    if (!s.returnVar.isEmpty()) {
        auto it = frame().vars.find(s.returnVar.toLower());
        if (it == frame().vars.end())
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(s.returnVar));
        // Without a RETURN value the procedure's status is 0.
        Value rv = returned;
        if (rv.isNull())
            rv.data = qint64(0);
        it->value = convertValue(rv, intType(), it->type);
    }
}

// Runs a text as a batch of its own, one level deeper. Its errors are either recorded, so that the
// calling batch continues, or thrown on, depending on who is there to receive them.
void Session::Impl::execDynamic(const QString &text, const QHash<QString, Var> &dynVars)
{
    Batch b;
    try {
        b = parseBatch(text);
    } catch (const SqlError &e) {
        lastError = e.number();
        // the text is compiled a level below the caller, so a CATCH around the EXEC takes its
        // syntax errors too
        if (tryDepth > 0)
            throw;
        if (!firstError)
            firstError = e;
        return;
    }
    if (procDepth + int(triggerStack.size()) >= 32)
        raise(217, kNestMessage);
    ++procDepth;
    try {
        // The new frame starts with dynVars alone, so the text cannot see the caller's variables.
        // It is destroyed before the catch block runs, so the error is handled with the caller's
        // frame current.
        CallScope call(this, dynVars);
        runBlock(b.statements);
    } catch (const SqlError &e) {
        --procDepth;
        // what the text's statements threw goes on to a trigger's statement, a CATCH block
        // around the EXEC and, with XACT_ABORT ON, to the end of the batch
        if (!triggerStack.empty() || tryDepth > 0 || xactAbort)
            throw;
        lastError = e.number();
        if (!firstError)
            firstError = e;
        return;
    }
    --procDepth;
}

// The first argument is the statement, the second the parameter declarations, and the rest are the
// values, bound by the same rules as a procedure's arguments.
void Session::Impl::spExecuteSql(const Stmt &s)
{
    if (s.execArgs.empty() || !s.execArgs[0].value)
        raise(201, QStringLiteral("过程或函数“sp_executesql”需要参数“@statement”，但未提供该参数。"));
    const TypeInfo t = nvarcharType(-1);
    const Value stmtText = evalScalar(*s.execArgs[0].value, &t);
    std::vector<Stmt::Param> params;
    if (s.execArgs.size() > 1 && s.execArgs[1].value) {
        const Value defs = evalScalar(*s.execArgs[1].value, &t);
        QString d = defs.isNull() ? QString() : std::get<QString>(defs.data);
        if (!d.trimmed().isEmpty()) {
            // "@p int, @q nvarchar(10) output" is a DECLARE list with OUTPUT marks
            QStringList parts;
            QVector<bool> outputs;
            static const QRegularExpression out(QStringLiteral("\\s+(output|out)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
            int depth = 0;
            QString cur;
            // Only commas outside brackets separate parameters: "@p decimal(10,2), @q int output"
            // gives two parts, as the comma in (10,2) is met at depth 1.
            for (QChar ch : d) {
                if (ch == u'(')
                    ++depth;
                if (ch == u')')
                    --depth;
                if (ch == u',' && depth == 0) {
                    parts << cur;
                    cur.clear();
                } else {
                    cur += ch;
                }
            }
            parts << cur;
            QStringList clean;
            for (QString p : parts) {
                // The mark is remembered by position and cut off, because the parts are then
                // parsed as a DECLARE list, which has no OUTPUT. This way the types are read by
                // the same parser as anywhere else.
                const bool o = p.contains(out);
                p.remove(out);
                outputs << o;
                clean << p;
            }
            Batch decl = parseBatch(QStringLiteral("declare ") + clean.join(u','));
            const Stmt &ds = *decl.statements[0];
            for (size_t i = 0; i < ds.vars.size(); ++i) {
                Stmt::Param p;
                p.name = ds.vars[i].name;
                p.type = ds.vars[i].type;
                p.output = outputs.value(int(i));
                params.push_back(p);
            }
        }
    }
    // With one argument the qMin gives 1, so the range is empty instead of starting beyond the
    // end.
    std::vector<Stmt::ExecArg> rest(s.execArgs.begin() + qMin<size_t>(2, s.execArgs.size()), s.execArgs.end());
    QHash<QString, Var> dynVars;
    std::vector<int> argOfParam;
    bindArguments(this, QStringLiteral("sp_executesql"), params, rest, &dynVars, &argOfParam);
    // run, keeping the variables to copy the OUTPUT ones back
    Batch b = parseBatch(stmtText.isNull() ? QString() : std::get<QString>(stmtText.data));
    ++procDepth;
    QHash<QString, Var> after;
    try {
        CallScope call(this, dynVars);
        runBlock(b.statements);
        // Taken before the CallScope closes, as the variables go with the frame. On an error this
        // is not reached, and no OUTPUT value is copied.
        after = frame().vars;
    } catch (...) {
        --procDepth;
        throw;
    }
    --procDepth;
    for (size_t i = 0; i < params.size(); ++i) {
        const int k = argOfParam[i];
        // Copied back are only values marked OUTPUT on both sides and passed as a variable;
        // anything else is passed over without an error.
        if (k < 0 || !rest[k].output || !params[i].output || !rest[k].value || rest[k].value->kind != Expr::Variable)
            continue;
        auto it = frame().vars.find(rest[k].value->name.toLower());
        if (it == frame().vars.end())
            continue;
        const Var &pv = after.value(params[i].name.toLower());
        it->value = convertValue(pv.value, pv.type, it->type);
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions

void Session::Impl::transaction(const Stmt &s)
{
    switch (s.kind) {
    case Stmt::BeginTran:
        // Only the first BEGIN opens a transaction in SQLite, which does not nest them; further
        // ones just count. If SQLite is already inside one, ownTransaction is not set here, and
        // the matching COMMIT leaves that transaction to whoever opened it.
        if (tranCount == 0 && sqlite3_get_autocommit(db)) {
            // IMMEDIATE takes SQLite's write lock now, so a conflict with another writer shows up
            // at BEGIN and not at some later statement.
            execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
            ownTransaction = true;
            savepoints.clear();
            writtenDatabases.clear();
        }
        ++tranCount;
        return;
    case Stmt::CommitTran:
        if (tranCount == 0)
            raise(3902, QStringLiteral("COMMIT TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"));
        --tranCount;
        // After BEGIN, BEGIN, COMMIT the count is 1 and nothing has been committed; the second
        // COMMIT brings it to 0 and ends SQLite's transaction.
        if (tranCount == 0 && ownTransaction) {
            ownTransaction = false;
            savepoints.clear();
            // SQLite can end a transaction by itself after some errors, and a COMMIT would then
            // fail. The identities are flushed before the COMMIT so that what is written belongs
            // to the same transaction.
            if (!sqlite3_get_autocommit(db)) {
                flushIdentities();
                execSql(db, QStringLiteral("COMMIT"));
            }
        }
        return;
    case Stmt::SaveTran:
        if (tranCount == 0)
            raise(628, QStringLiteral("在没有活动的事务时不能执行 SAVE TRANSACTION。"));
        execSql(db, QStringLiteral("SAVEPOINT ") + quoteId(s.option));
        savepoints.insert(s.option.toLower());
        return;
    case Stmt::RollbackTran: {
        if (tranCount == 0 && triggerStack.empty())
            raise(3903, QStringLiteral("ROLLBACK TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"));
        // Going back to a savepoint keeps the transaction open and tranCount as it is. The catalog
        // is invalidated because the statements undone may have changed the schema.
        if (!s.option.isEmpty() && savepoints.contains(s.option.toLower())) {
            execSql(db, QStringLiteral("ROLLBACK TO ") + quoteId(s.option));
            catalog->invalidate();
            restoreIdentities();
            return;
        }
        if (!s.option.isEmpty() && !s.option.startsWith(u'@') && tranCount > 1)
            raise(6401, QStringLiteral("无法回滚 %1。找不到该名称的事务或保存点。").arg(s.option));
        rollbackAll();
        // The rollback has also undone the work that fired the trigger, so the statement cannot
        // simply go on; the error ends the batch.
        if (!triggerStack.empty())
            raise(3609, QStringLiteral("事务在触发器中结束。批处理已中止。"));
        return;
    }
    default:
        return;
    }
}

// The whole transaction undone: ROLLBACK, and a batch that an error aborts inside one.
void Session::Impl::rollbackAll()
{
    // The result is not looked at: SQLite reports an error when no transaction is open, for
    // instance after it rolled back by itself, and the session's state must be reset in that case
    // too.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    tranCount = 0;
    ownTransaction = false;
    savepoints.clear();
    identities.clear();
    // The cached catalog may describe tables that the rollback removed, so it is dropped before
    // the identities are restored.
    catalog->invalidate();
    restoreIdentities();
}

// ---------------------------------------------------------------------------------------------
// Cursors (their rows are read when they are opened)

void Session::Impl::cursor(const Stmt &s)
{
    // Cursors belong to the session and not to a call frame: one declared in a procedure is still
    // there after it returns, until DEALLOCATE. Their names ignore case.
    const QString key = s.var.toLower();
    auto missing = [&]() {
        raise(16916, QStringLiteral("名为“%1”的游标不存在。").arg(s.var));
    };
    switch (s.kind) {
    case Stmt::DeclareCursor: {
        if (cursors.contains(key))
            raise(16915, QStringLiteral("名为“%1”的游标已存在。").arg(s.var));
        Cursor c;
        // The cursor keeps its own copy of the query, since the batch that declared it may be gone
        // when OPEN comes.
        c.query = std::make_shared<Query>(*s.query);
        cursors.insert(key, c);
        return;
    }
    case Stmt::OpenCursor: {
        auto it = cursors.find(key);
        if (it == cursors.end())
            missing();
        if (it->open)
            raise(16905, QStringLiteral("游标已打开。"));
        // The query is compiled at OPEN, against the schema of that moment, and all its rows are
        // read at once. Later changes to the tables do not show in the cursor until it is closed
        // and opened again.
        Compiler c(this);
        CompiledQuery q = c.query(*it->query);
        it->rows = runQuery(q.sql, c, q.columns);
        it->pos = -1;
        it->open = true;
        rowCount = it->rows.rows.size();
        return;
    }
    case Stmt::FetchCursor: {
        auto it = cursors.find(key);
        if (it == cursors.end())
            missing();
        if (!it->open)
            raise(16917, QStringLiteral("游标未打开。"));
        const int size = it->rows.rows.size();
        qint64 n = 0;
        if (s.expr) {
            const TypeInfo ti = intType();
            const Value v = evalScalar(*s.expr, &ti);
            n = v.isNull() ? 0 : std::get<qint64>(v.data);
        }
        // Positions count from 0, with -1 before the first row and size after the last. With 5
        // rows ABSOLUTE 2 gives 1, ABSOLUTE -1 gives 4 and ABSOLUTE 0 gives -1. The sum is kept in
        // 64 bits so that a large RELATIVE cannot overflow.
        qint64 pos = it->pos;
        if (s.option == QLatin1String("next"))
            pos = pos + 1;
        else if (s.option == QLatin1String("prior"))
            pos = pos - 1;
        else if (s.option == QLatin1String("first"))
            pos = 0;
        else if (s.option == QLatin1String("last"))
            pos = size - 1;
        else if (s.option == QLatin1String("absolute"))
            pos = n > 0 ? n - 1 : n < 0 ? size + n : -1;
        else if (s.option == QLatin1String("relative"))
            pos = pos + n;
        // Beyond either end the cursor is parked just outside, however far the jump went, so PRIOR
        // after running off the end gives the last row. The INTO variables keep their values, and
        // a loop ends on the fetch status -1.
        if (pos < 0 || pos >= size) {
            it->pos = pos < 0 ? -1 : size;
            fetchStatus = -1;
            return;
        }
        it->pos = int(pos);
        const QVector<Value> &row = it->rows.rows[it->pos];
        // The count is checked before the first assignment, so a mismatch leaves all the variables
        // unchanged.
        if (!s.intoVars.isEmpty() && s.intoVars.size() != row.size())
            raise(16924, QStringLiteral("游标提取: INTO 列表中声明的变量数目必须与所选列的数目匹配。"));
        for (int i = 0; i < s.intoVars.size(); ++i) {
            auto v = frame().vars.find(s.intoVars[i].toLower());
            if (v == frame().vars.end())
                raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(s.intoVars[i]));
            v->value = convertValue(row[i], storageType(it->rows.columns[i].type), v->type);
        }
        // Without INTO the row goes to the client, each FETCH as a result set of its own.
        if (s.intoVars.isEmpty()) {
            ResultSet rs;
            rs.columns = it->rows.columns;
            rs.rows << row;
            result->resultSets << rs;
        }
        fetchStatus = 0;
        return;
    }
    case Stmt::CloseCursor: {
        auto it = cursors.find(key);
        if (it == cursors.end())
            missing();
        if (!it->open)
            raise(16917, QStringLiteral("游标未打开。"));
        // CLOSE gives up the rows but keeps the query, so the cursor can be opened again;
        // DEALLOCATE removes the entry, open or not.
        it->open = false;
        it->rows = ResultSet();
        return;
    }
    case Stmt::DeallocateCursor:
        if (!cursors.remove(key))
            missing();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Databases

void Session::Impl::createDatabase(const Stmt &s)
{
    makeDatabase(s.target.name()); // Databases.cpp
}

void Session::Impl::dropDatabase(const Stmt &s)
{
    for (const ObjectName &n : s.names)
        removeDatabase(n.name()); // Databases.cpp
}

// ---------------------------------------------------------------------------------------------
// Catalog views

TableMetaP Session::Impl::systemTable(const ObjectName &name)
{
    const QString n = name.name().toLower();
    const QString schema = name.schema().toLower();
    enum { None, Objects, Columns, IsTables, IsColumns } which = None;
    // The two INFORMATION_SCHEMA views need their schema in the name. sysobjects and syscolumns
    // are matched by name alone, and a table of that name in dbo goes before them.
    if (schema == QLatin1String("information_schema")) {
        if (n == QLatin1String("tables"))
            which = IsTables;
        else if (n == QLatin1String("columns"))
            which = IsColumns;
    } else if (n == QLatin1String("sysobjects") && catalog->find(QStringLiteral("dbo"), name.name()) == nullptr) {
        which = Objects;
    } else if (n == QLatin1String("syscolumns") && catalog->find(QStringLiteral("dbo"), name.name()) == nullptr) {
        which = Columns;
    }
    if (which == None)
        return nullptr;
    readSystemTable = true;
    auto t = std::make_shared<TableMeta>();
    t->db = QStringLiteral("temp");
    t->schema = QStringLiteral("dbo");
    // Adds a column to the description. The rows inserted below must list their values in exactly
    // this order, as they are bound by position.
    auto col = [&](const QString &cn, TypeInfo ti) {
        ColumnMeta m;
        m.name = cn;
        m.type = ti;
        m.declared = ti;
        t->columns.push_back(m);
    };
    const TypeInfo name128 = nvarcharType(128);
    switch (which) {
    case Objects:
        t->name = QStringLiteral("sysobjects");
        col(QStringLiteral("name"), name128);
        col(QStringLiteral("id"), intType());
        col(QStringLiteral("xtype"), makeType(SqlType::Char, 2));
        col(QStringLiteral("type"), makeType(SqlType::Char, 2));
        col(QStringLiteral("uid"), makeType(SqlType::SmallInt));
        col(QStringLiteral("parent_obj"), intType());
        col(QStringLiteral("crdate"), makeType(SqlType::DateTime));
        break;
    case Columns:
        t->name = QStringLiteral("syscolumns");
        col(QStringLiteral("name"), name128);
        col(QStringLiteral("id"), intType());
        col(QStringLiteral("colid"), makeType(SqlType::SmallInt));
        col(QStringLiteral("xtype"), makeType(SqlType::TinyInt));
        col(QStringLiteral("length"), makeType(SqlType::SmallInt));
        col(QStringLiteral("prec"), makeType(SqlType::SmallInt));
        col(QStringLiteral("scale"), intType());
        col(QStringLiteral("isnullable"), intType());
        break;
    case IsTables:
        t->name = QStringLiteral("TABLES");
        col(QStringLiteral("TABLE_CATALOG"), name128);
        col(QStringLiteral("TABLE_SCHEMA"), name128);
        col(QStringLiteral("TABLE_NAME"), name128);
        col(QStringLiteral("TABLE_TYPE"), makeType(SqlType::VarChar, 10));
        break;
    case IsColumns:
        t->name = QStringLiteral("COLUMNS");
        col(QStringLiteral("TABLE_CATALOG"), name128);
        col(QStringLiteral("TABLE_SCHEMA"), name128);
        col(QStringLiteral("TABLE_NAME"), name128);
        col(QStringLiteral("COLUMN_NAME"), name128);
        col(QStringLiteral("ORDINAL_POSITION"), intType());
        col(QStringLiteral("COLUMN_DEFAULT"), nvarcharType(4000));
        col(QStringLiteral("IS_NULLABLE"), makeType(SqlType::VarChar, 3));
        col(QStringLiteral("DATA_TYPE"), name128);
        col(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), intType());
        col(QStringLiteral("NUMERIC_PRECISION"), makeType(SqlType::TinyInt));
        col(QStringLiteral("NUMERIC_SCALE"), intType());
        break;
    default:
        break;
    }
    t->sqlName = QStringLiteral("__sys_") + t->name.toLower();
    QStringList defs, marks;
    for (int i = 0; i < t->columns.size(); ++i) {
        // Text columns get the TSQL collation, so comparisons with them follow the same rules as
        // the collation gives elsewhere; all others are declared INT.
        defs << quoteId(t->columns[i].name) + (isTextType(t->columns[i].type.type) ? QStringLiteral(" TEXT COLLATE TSQL") : QStringLiteral(" INT"));
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    // The table is built anew at each lookup, so it shows the catalog as it is now. It must exist
    // before the INSERT below is prepared.
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE TEMP TABLE %1 (%2)")
                    .arg(quoteId(t->sqlName), defs.join(QStringLiteral(", "))));
    SqlStmt ins(db, QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(quoteId(t->sqlName), marks.join(QStringLiteral(", "))));
    auto add = [&](const QVector<Stored> &vals) {
        // SQLite does not accept new bindings on a statement that has been stepped until it is
        // reset.
        ins.reset();
        for (int i = 0; i < vals.size(); ++i)
            ins.bind(i + 1, vals[i]);
        ins.step();
    };
    // the tables with their ids
    struct Tab
    {
        QString name, schema;
        qint64 id;
    };
    QVector<Tab> tabs;
    // Ids are computed, not stored, and tables and other objects have separate ranges: table
    // number 3 gets 1000000 + 48 + 5 = 1000053, object 3 gets 3000000 + 48 + 7 = 3000055. Table
    // ids stay below the objects' range while the number is under 125000.
    for (const Catalog::TableEntry &e : catalog->tables())
        tabs << Tab{e.name, e.schema, 1000000 + e.number * 16 + 5};
    const QVector<ObjectMeta> objs = catalog->objects();
    // These are the type numbers SQL Server itself reports in xtype, such as 56 for int and 231
    // for nvarchar, so scripts that compare them work; a type without an entry gives 0.
    auto xtypeOf = [](SqlType ty) -> qint64 {
        switch (ty) {
        case SqlType::Bit: return 104;
        case SqlType::TinyInt: return 48;
        case SqlType::SmallInt: return 52;
        case SqlType::Int: return 56;
        case SqlType::BigInt: return 127;
        case SqlType::Decimal: return 106;
        case SqlType::Numeric: return 108;
        case SqlType::Money: return 60;
        case SqlType::SmallMoney: return 122;
        case SqlType::Float: return 62;
        case SqlType::Real: return 59;
        case SqlType::DateTime: return 61;
        case SqlType::SmallDateTime: return 58;
        case SqlType::Char: return 175;
        case SqlType::VarChar: return 167;
        case SqlType::NChar: return 239;
        case SqlType::NVarChar: return 231;
        case SqlType::Text: return 35;
        case SqlType::NText: return 99;
        case SqlType::Image: return 34;
        case SqlType::Binary: return 173;
        case SqlType::VarBinary: return 165;
        case SqlType::UniqueIdentifier: return 36;
        default: return 0;
        }
    };
    // DATA_TYPE holds the bare name, so a length or precision in brackets is cut off: nvarchar(20)
    // becomes nvarchar.
    auto baseName = [](const TypeInfo &ti) {
        QString s = ti.name();
        const int p = s.indexOf(u'(');
        return p < 0 ? s : s.left(p);
    };
    const Stored now = storedFromDateTime(DateTime::fromQDateTime(QDateTime::currentDateTime()));
    switch (which) {
    case Objects:
        for (const Tab &tb : tabs) {
            // One-letter kinds are padded to two characters, the width of the CHAR(2) columns.
            add({tb.name, tb.id, QStringLiteral("U "), QStringLiteral("U "), qint64(1), qint64(0), now});
            if (TableMetaP m = catalog->find(tb.schema, tb.name))
                for (const ConstraintMeta &k : m->constraints)
                    add({k.name, tb.id + 1, k.kind == QLatin1String("CK") ? QStringLiteral("C ") : k.kind,
                         QStringLiteral("K "), qint64(1), tb.id, now});
        }
        for (const ObjectMeta &o : objs) {
            const QString x = o.kind == QLatin1String("TR") ? QStringLiteral("TR") : o.kind + u' ';
            // A trigger's parent was stored as the table's sqlName, so it is compared with both
            // the bare and the schema-qualified name. An object that matches no table keeps 0.
            qint64 parent = 0;
            for (const Tab &tb : tabs)
                if (tb.name == o.parent || tb.schema + u'.' + tb.name == o.parent)
                    parent = tb.id;
            add({o.name, 3000000 + o.id * 16 + 7, x, x, qint64(1), parent, now});
        }
        break;
    case IsTables:
        for (const Tab &tb : tabs)
            add({database, tb.schema, tb.name, QStringLiteral("BASE TABLE")});
        for (const ObjectMeta &o : objs)
            if (o.kind == QLatin1String("V"))
                add({database, o.schema, o.name, QStringLiteral("VIEW")});
        break;
    case Columns:
    case IsColumns:
        for (const Tab &tb : tabs) {
            TableMetaP m = catalog->find(tb.schema, tb.name);
            if (!m)
                continue;
            for (int i = 0; i < m->columns.size(); ++i) {
                const ColumnMeta &c = m->columns[i];
                // The declared type is preferred, as it is what the user wrote; a column without
                // one reports the type it is kept with.
                const TypeInfo &ti = c.declared.type == SqlType::Null ? c.type : c.declared;
                const bool text = isTextType(ti.type) || isBinaryType(ti.type);
                // length counts bytes and prec characters: nvarchar(20) gives 40 and 20,
                // varchar(20) gives 20 and 20. A length of -1, as nvarcharType(-1) makes it, is
                // not doubled.
                if (which == Columns)
                    add({c.name, tb.id, qint64(i + 1), xtypeOf(ti.type),
                         qint64(text ? (isUnicodeType(ti.type) && ti.length > 0 ? ti.length * 2 : ti.length) : 8),
                         qint64(text ? ti.length : ti.precision), qint64(ti.scale), qint64(c.nullable ? 1 : 0)});
                else
                    add({database, tb.schema, tb.name, c.name, qint64(i + 1),
                         c.defaultText.isEmpty() ? Stored{} : Stored{QStringLiteral("(") + c.defaultText + u')'},
                         c.nullable ? QStringLiteral("YES") : QStringLiteral("NO"), baseName(ti),
                         text ? Stored{qint64(ti.length)} : Stored{},
                         isNumericType(ti.type) ? Stored{qint64(ti.precision)} : Stored{},
                         isNumericType(ti.type) ? Stored{qint64(ti.scale)} : Stored{}});
            }
        }
        break;
    default:
        break;
    }
    return t;
}

} // namespace sqlserver
