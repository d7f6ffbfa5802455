// The data statements: SELECT (with SELECT @v = and SELECT INTO), INSERT (VALUES, SELECT,
// EXEC), UPDATE and DELETE, directly or through a view, with their triggers and foreign keys.

#include "Engine.h"
#include "Parser.h"
#include "Values.h"

namespace sqlserver {

// Declared early because selectInto calls it before its definition further down.
QString identityMaxSql(const TableMeta &t);

// ---------------------------------------------------------------------------------------------
// SELECT

static bool sameType(const TypeInfo &a, const TypeInfo &b)
{
    // Length, precision and scale count as well as the type, because the conversions in a kept SQL
    // text were compiled for exactly that type.
    return a.type == b.type && a.length == b.length && a.precision == b.precision && a.scale == b.scale;
}

// Builds the parameter values for running a kept statement again. sources and binds of the entry
// run in parallel, one pair for each parameter, and the new list keeps that order. On false the
// list may be partly filled; the callers then compile the statement anew.
bool Session::Impl::rebind(const CachedSelect &c, QVector<Stored> *binds)
{
    binds->clear();
    for (int i = 0; i < c.sources.size(); ++i) {
        const BindSource &src = c.sources[i];
        TypeInfo t;
        Value v;
        switch (src.kind) {
        case BindSource::Constant:
            // A literal of the statement text: its value cannot have changed since compiling.
            binds->push_back(c.binds[i]);
            continue;
        case BindSource::Variable:
            // A variable that is gone or was declared again with another type makes the kept SQL
            // unusable.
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
        // The value is stored as the type it was compiled with, which for variables and parameters
        // has just been shown to be their present type.
        binds->push_back(toStored(v, src.type));
    }
    return true;
}

// Opens a transaction only when asked to and when none is open, which is what a nonzero
// sqlite3_get_autocommit means. m_open remembers whether the destructor has one to end.
Session::Impl::ReadTransaction::ReadTransaction(Impl *s, bool wanted)
    : m_s(s), m_open(wanted && sqlite3_get_autocommit(s->db) != 0)
{
    if (m_open)
        s->runKept(QStringLiteral("BEGIN"));
}

Session::Impl::ReadTransaction::~ReadTransaction()
{
    if (!m_open)
        return;
    // An exception must not leave a destructor, so a failing COMMIT is swallowed here and the
    // check below ends the transaction another way.
    try {
        m_s->runKept(QStringLiteral("COMMIT"));
    } catch (const SqlError &) {
    }
    if (!sqlite3_get_autocommit(m_s->db)) // the statements after it must not run inside it
        sqlite3_exec(m_s->db, "ROLLBACK", nullptr, nullptr, nullptr);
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
    // The key is the address of the parsed statement. Since an address can be used again after its
    // batch is gone, a hit counts only together with the owner check below.
    const auto it = cacheable ? selectCache.constFind(&s) : selectCache.cend();
    {
        // Outside a transaction a kept SELECT reads the catalog's version and its rows in one
        // read transaction. (Compiling may attach a database, which no transaction may be open
        // for; a user function's statements run as they do in a statement of their own.)
        ReadTransaction read(this, it != selectCache.cend() && !it->query.sql.contains(QLatin1String("__udf(")));
        // Runs inside the read transaction and before the generation is compared, so that the
        // comparison and the rows see the same state of the database.
        catalog->checkVersion();
        // The entry must stem from the present catalog generation and from the batch now running.
        // owner is a weak reference: lock gives null once that batch has been freed.
        if (it != selectCache.cend() && it->generation == catalog->generation() && it->owner.lock() == currentBatch) {
            QVector<Stored> binds;
            if (rebind(*it, &binds)) {
                Compiler c(this);
                c.setBinds(binds);
                rowCount = selectRows(it->query.sql, c, it->query.columns);
                return;
            }
        }
    }
    // Reached on a first run, or when the kept entry is stale or cannot be rebound. The block
    // above has ended, and with it any read transaction it opened, before compiling starts.
    Compiler c(this);
    // Cleared before compiling and tested after it: a query that set the flag while being compiled
    // is not kept.
    readSystemTable = false;
    CompiledQuery q = c.query(*s.query);
    if (cacheable && !readSystemTable) {
        CachedSelect entry;
        entry.query = q;
        // Where each bound value came from is kept beside the values, so that rebind can fetch the
        // present ones.
        entry.sources = c.bindSources();
        entry.binds = c.binds();
        entry.generation = catalog->generation();
        entry.owner = currentBatch;
        // The whole cache is dropped when full; the statements still in use are simply compiled
        // once more.
        if (selectCache.size() >= 512)
            selectCache.clear();
        selectCache.insert(&s, entry);
    }
    rowCount = selectRows(q.sql, c, q.columns);
}

// ((@v + a) + b) without its leading @v: (a + b); null when the chain does not start with @v.
static ExprP withoutLeadingVar(const ExprP &e, const QString &var)
{
    // Only a chain of + is followed, down its left side, because + groups to the left and the
    // variable can be the leading term only there.
    if (e->kind != Expr::Binary || e->op != QLatin1String("+"))
        return nullptr;
    const ExprP &l = e->args[0];
    if (l->kind == Expr::Variable && l->name.compare(var, Qt::CaseInsensitive) == 0)
        return e->args[1];
    ExprP inner = withoutLeadingVar(l, var);
    if (!inner)
        return nullptr;
    // The node is copied before its arguments change, since the original belongs to the parsed
    // statement, which may run again.
    auto b = std::make_shared<Expr>(*e);
    b->args = {inner, e->args[1]};
    return b;
}

// Runs SELECT @a = x, @b += y as an ordinary query over the right-hand sides, converts each column
// to the type of its variable in SQL, and then stores the values. Nothing is added to the result
// sets of the batch here.
void Session::Impl::assignSelect(const Stmt &s)
{
    const SelectCore &first = s.query->cores[0];
    // Either all items assign or none may: one plain column among them raises error 141.
    for (const SelectItem &it : first.items)
        if (it.assignVar.isEmpty())
            raise(141, QStringLiteral("向变量赋值的 SELECT 语句不能与数据检索操作结合使用。"));
    // the query with the assigned expressions as its columns
    Query qq = *s.query;
    std::vector<TypeInfo> types;
    std::vector<QString> names;
    std::vector<bool> accumulate; // @s = @s + text: every row adds to the variable in turn
    for (SelectItem &it : qq.cores[0].items) {
        // Variables are stored under lower-case names, so the lookup ignores case.
        auto v = frame().vars.find(it.assignVar.toLower());
        if (v == frame().vars.end())
            raise(ErrMustDeclare, QStringLiteral("必须声明标量变量 \"%1\"。").arg(it.assignVar));
        types.push_back(v->type);
        names.push_back(it.assignVar);
        const bool text = isTextType(v->type.type);
        // For text variables @s = @s + x and @s += x mean the same: the query returns only x, and
        // the joining is done row by row after it has run.
        const ExprP rest = it.assignOp == QLatin1String("=") ? withoutLeadingVar(it.expr, it.assignVar) : nullptr;
        if (text && (rest || it.assignOp == QLatin1String("+="))) {
            if (rest)
                it.expr = rest;
            accumulate.push_back(true);
            it.assignVar.clear();
            continue;
        }
        accumulate.push_back(false);
        // Other compound assignments are written out: @n -= x becomes @n - x, with the operator
        // taken from the first character of -=. The variable is read as a parameter, so every row
        // starts from its value before the statement.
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
        // Without the assignment mark the item compiles as a plain column.
        it.assignVar.clear();
    }
    Compiler c(this);
    CompiledQuery q = c.query(qq);
    QStringList cols;
    QVector<ColumnInfo> infos;
    for (size_t i = 0; i < types.size(); ++i) {
        // Converting in SQL means the values read back already have the type of the variable and
        // can be stored as they are.
        cols << c.convert(q.items[i], types[i]);
        ColumnInfo ci;
        ci.type = types[i];
        infos << ci;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM (%2)").arg(cols.join(QStringLiteral(", ")), q.sql);
    ResultSet rs = runQuery(sql, c, infos);
    // Set before the early return, so a SELECT without rows reports 0 while its variables keep
    // their old values.
    rowCount = rs.rows.size();
    if (rs.rows.isEmpty())
        return;
    for (size_t i = 0; i < names.size(); ++i) {
        Var &var = frame().vars[names[i].toLower()];
        // A plain assignment keeps the value of the last row.
        if (!accumulate[i]) {
            var.value = rs.rows.last()[int(i)];
            continue;
        }
        for (const QVector<Value> &row : rs.rows) {
            // One NULL, in the variable or in a row, makes the variable NULL, and it stays so for
            // the remaining rows. A variable therefore has to start with a text: from '' the rows
            // 'a,' and 'b,' give 'a,b,'.
            if (var.value.isNull() || row[int(i)].isNull()) {
                var.value = Value();
                continue;
            }
            QString joined = std::get<QString>(var.value.data) + std::get<QString>(row[int(i)].data);
            // Cut after each row as a store into the variable would be: with length 3, 'ab' plus
            // 'cd' leaves 'abc'. A length that is not positive sets no limit.
            if (var.type.length > 0 && joined.size() > var.type.length)
                joined.truncate(var.type.length);
            var.value.data = joined;
        }
    }
}

// Creates a table from the columns of the compiled query q, then fills it by compiling the same
// query again without its INTO. The table must exist and be saved in the catalog before the rows
// are written.
void Session::Impl::selectInto(const Stmt &s, const CompiledQuery &q)
{
    const ObjectName &into = s.query->cores[0].into;
    if (objectExists(into))
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(into.name()));
    TableMeta t;
    t.name = into.name();
    t.schema = into.schema().isEmpty() ? QStringLiteral("dbo") : into.schema();
    // The name alone decides first where the table lives. Outside the ordinary database the schema
    // is always dbo; inside it the database follows from the full object name.
    t.db = Catalog::dbFor(t.name);
    if (t.db != QLatin1String("db"))
        t.schema = QStringLiteral("dbo");
    else
        t.db = storageSchema(into); // a three-part name: in that database
    // The schema is part of the stored name except for dbo: T in dbo is stored as T, T in sales as
    // sales.T.
    t.sqlName = t.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ? t.name : t.schema + u'.' + t.name;
    QSet<QString> seen;
    for (int i = 0; i < q.columns.size(); ++i) {
        const ColumnInfo &ci = q.columns[i];
        if (ci.name.isEmpty())
            raise(1038, QStringLiteral("对象或列名缺失或为空。对于 SELECT INTO 语句，请确保每列均具有名称。"));
        // Compared in lower case, because column names differing only in case are the same column.
        if (seen.contains(ci.name.toLower()))
            raise(2705, QStringLiteral("各表中的列名必须唯一。在表“%1”中多次指定了列名“%2”。").arg(t.name, ci.name));
        seen.insert(ci.name.toLower());
        ColumnMeta m;
        m.name = ci.name;
        m.type = storageType(ci.type);
        m.declared = ci.type;
        // A column that is a bare NULL has no type of its own and becomes int.
        if (m.type.type == SqlType::Null)
            m.type = m.declared = intType();
        // An empty literal such as '' has length 0, but the column needs room for at least one
        // character.
        if (isTextType(m.type.type) && m.type.length == 0)
            m.type.length = 1;
        m.nullable = ci.nullable;
        // The identity property passes to the new table only from a column of a base table, and
        // only from the first such column, since a table has a single identityColumn.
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
    // Compiled anew because the bound values must belong to the Compiler handed to runDml, and
    // with INTO cleared on a copy so that the parsed statement stays unchanged.
    CompiledQuery again = c.query([&] {
        Query qq = *s.query;
        qq.cores[0].into = ObjectName();
        return qq;
    }());
    const qint64 n = runDml(QStringLiteral("INSERT INTO %1 (%2) %3").arg(t.qualified(), names.join(QStringLiteral(", ")), again.sql),
                            c, &t, QStringLiteral("INSERT"));
    // The copied identity values were written as plain values, so the counter is moved to the
    // largest of them. An empty result gives a NULL maximum and leaves the counter alone.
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
    // The table must have an identity column, as its index is used unchecked; the callers test
    // identityColumn or explicitIdentity first.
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
    // Searches joins depth first, left side before right, and considers named tables only; a
    // derived table with the same alias is passed over.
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

// Walks the arguments and the ELSE branch of an expression. update uses it to decide whether a
// single SQLite UPDATE may be used.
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

// Works out what a data statement changes: the base table, the SQL giving the rowid of each row,
// the FROM text and the scope for names. A table gives these directly. A view must lead to one
// base table, and viewToBase then maps its column names to those of that table. columns lists the
// view columns being written and is empty for a DELETE.
Session::Impl::DmlTarget Session::Impl::resolveTarget(const ObjectName &target, const QString &targetAlias,
                                                      const std::vector<TableRefP> &from, Compiler &c,
                                                      const QStringList &columns)
{
    DmlTarget d;
    ObjectName name = target;
    QString alias = targetAlias;
    bool inFrom = false;
    // In UPDATE x ... FROM t AS x the target is an alias, so a one-part name is looked for among
    // the FROM tables before it is taken as a table name.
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
        // When the target was named by alias, only the alias identifies it, since the same table
        // may appear twice in FROM. Otherwise the first source reading the same stored table is
        // the target.
        for (size_t i = 0; i < d.scope.sources.size(); ++i)
            if (inFrom ? d.scope.sources[i].alias.compare(alias, Qt::CaseInsensitive) == 0
                       : (d.scope.sources[i].meta && d.scope.sources[i].meta->sqlName == t->sqlName &&
                          d.scope.sources[i].meta->db == t->db)) {
                idx = int(i);
                break;
            }
        // The target is not part of FROM, so it is joined in front of it with a comma: UPDATE t
        // ... FROM u reads from t, u, and WHERE has to link them. With no FROM at all the target
        // is the only source.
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
        // A separate Compiler, so that the values bound while testing the view do not get into the
        // parameters of the statement.
        Compiler probe(this);
        if (!probe.query(*view).updatable)
            raise(4403, QStringLiteral("无法更新视图或函数“%1”，因为它包含聚合、DISTINCT 或 GROUP BY 子句或者 PIVOT 或 UNPIVOT 运算符。").arg(viewName));
    }
    // the base table: the one the changed columns come from (the only one for a DELETE)
    QString baseKey;
    // A view column without a base column is an expression or a constant and cannot be written,
    // which raises error 4406.
    auto baseOf = [&](const ScopeColumn &col) -> TableMetaP {
        if (col.base.baseTable.isEmpty())
            raise(4406, QStringLiteral("对视图或函数“%1”的更新或插入失败，因为它包含派生域或常量域。").arg(viewName));
        return findTable(ObjectName{QStringList{col.base.baseSchema, col.base.baseTable}});
    };
    TableMetaP b;
    if (columns.isEmpty()) {
        // Without columns to go by, the view must read exactly one table, or it would be unclear
        // which one loses rows.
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
        // All written columns must come from the same base table; a view over a join may be
        // updated one side at a time.
        if (b && cb && (cb->sqlName != b->sqlName))
            raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
        b = cb;
        d.viewToBase.insert(cn.toLower(), found->base.baseColumn);
    }
    if (!b)
        raise(4405, QStringLiteral("视图或函数“%1”不可更新，因为修改会影响多个基表。").arg(viewName));
    d.base = b;
    // The base table must occur exactly once among the tables of the view. In a self-join there
    // would be two rowids, and no way to tell which row is meant.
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
        // The additional FROM tables are compiled into a scope of their own and appended, so the
        // view stays the first source in both the scope and the SQL text.
        Scope extra;
        const QString more = c.from(from, extra);
        for (ScopeSource &x : extra.sources)
            d.scope.sources.push_back(x);
        d.fromSql += QStringLiteral(", ") + more;
    }
    return d;
}

// Copies the rows of t that meet the SQL condition into a new temporary table and returns its
// name; the caller drops it with dropWork. The condition 0 gives an empty table with the same
// columns, used for the side of a trigger that has no rows.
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

// Finds the compiled form of a statement that ran before, with binds refilled for this run; null
// means it must be compiled. The pointer leads into dmlCache, so it holds only until the cache
// changes.
const Session::Impl::CachedDml *Session::Impl::keptDml(const Stmt &s, QVector<Stored> *binds)
{
    const auto it = dmlCache.constFind(&s);
    // Besides generation and batch, the session settings under which the statement was compiled
    // must be unchanged, because they influenced the SQL text or the checks made on the way to it.
    if (it == dmlCache.cend() || it->compiled.generation != catalog->generation() ||
        it->compiled.owner.lock() != currentBatch ||
        it->identityInsertOn != identityInsert.contains(tableKey(*it->table)) || it->dateOrder != dateOrder ||
        it->concatNullYieldsNull != concatNullYieldsNull || !rebind(it->compiled, binds))
        return nullptr;
    return &*it;
}

// Completes an entry whose table and statement details the caller has filled in, recording the
// settings that keptDml compares later.
void Session::Impl::keepDml(const Stmt &s, CachedDml entry, const Compiler &c, const QString &sql)
{
    entry.compiled.query.sql = sql;
    entry.compiled.sources = c.bindSources();
    entry.compiled.binds = c.binds();
    entry.compiled.generation = catalog->generation();
    entry.compiled.owner = currentBatch;
    entry.identityInsertOn = identityInsert.contains(tableKey(*entry.table));
    entry.dateOrder = dateOrder;
    entry.concatNullYieldsNull = concatNullYieldsNull;
    if (dmlCache.size() >= 512)
        dmlCache.clear();
    dmlCache.insert(&s, entry);
}

// A value of INSERT ... VALUES in its column's type. A literal converted when compiled is bound
// instead of written into the SQL, so that INSERTs that differ only in their values share one
// prepared SQLite statement.
static QString storedValue(Compiler &c, const Typed &v, const ColumnMeta &m)
{
    const QString sql = c.convertForStore(v, m);
    // A NULL stays in the SQL text, as does anything that is not a literal.
    if (!v.literal || v.constant.isNull() || sql == QLatin1String("NULL"))
        return sql;
    if (sql == v.sql) // stored as written
        return c.bound(v.constant, v.type).sql;
    try {
        // When the compiled text equals the constant written in the type of the column, the
        // conversion is already done, and binding the constant with that type stores the same
        // value.
        if (sql == Compiler::literalSql(v.constant, m.type))
            return c.bound(v.constant, m.type).sql;
    } catch (const SqlError &) {
        // not converted when compiled: the row-time conversion raises the error
    }
    return sql;
}

// Resolves the target and its columns, builds one INSERT or takes the kept one, runs it, and then
// checks foreign keys and fires triggers. With EXEC as the source no SQL is built in advance; the
// rows of the call are written one by one.
void Session::Impl::insert(const Stmt &s)
{
    Compiler c(this);
    QStringList viewCols = s.columns;
    TableMetaP t;
    DmlTarget target;
    QVector<int> cols;
    QStringList names;
    QVector<QString> extraSql;
    bool explicitIdentity = false;
    QString sql;
    // an INSERT ... VALUES that ran before runs again without being compiled again
    const bool cacheable = !s.execSource && !s.query && dmlCacheable();
    QVector<Stored> binds;
    const CachedDml *kept = cacheable ? keptDml(s, &binds) : nullptr;
    // The checks in the other branch passed when the entry was made, under the same catalog and
    // settings. cols and extraSql stay empty here, which is enough: only INSERT ... EXEC needs
    // them later, and that form is never kept.
    if (kept) {
        t = kept->table;
        explicitIdentity = kept->explicitIdentity;
        sql = kept->compiled.query.sql;
        c.setBinds(binds);
    } else {
        readSystemTable = false;
        t = findTable(s.target);
        if (!t) {
            QString viewName;
            auto view = findView(s.target, &viewName);
            if (!view)
                raise(ErrInvalidObject, QStringLiteral("对象名“%1”无效。").arg(s.target.text()));
            // A view without a column list stands for all its columns in order. viewCols is filled
            // from then on, so a wrong number of values is reported as for an explicit list.
            if (viewCols.isEmpty()) {
                Compiler probe(this);
                for (const ColumnInfo &ci : probe.query(*view).columns)
                    viewCols << ci.name;
            }
            Compiler vc(this);
            target = resolveTarget(s.target, QString(), {}, vc, viewCols);
            t = target.base;
        }
        if (s.defaultValues) {
            // every column from its default
        } else if (viewCols.isEmpty()) {
            // Without a column list the values go to the columns in table order, leaving out the
            // identity column unless IDENTITY_INSERT is on for this table.
            for (int i = 0; i < t->columns.size(); ++i)
                if (!t->columns[i].identity || identityInsert.contains(tableKey(*t)))
                    cols << i;
        } else {
            for (const QString &vn : viewCols) {
                // The names of a view are translated to those of its base table, while the error
                // keeps the name as written.
                const QString n = target.isView ? target.viewToBase.value(vn.toLower()) : vn;
                const int i = t->columnIndex(n);
                if (i < 0)
                    raise(ErrInvalidColumn, QStringLiteral("列名“%1”无效。").arg(vn));
                if (cols.contains(i))
                    raise(264, QStringLiteral("在 SET 子句或 INSERT 的列列表中多次指定了列名“%1”。").arg(vn));
                cols << i;
            }
        }
        explicitIdentity = t->identityColumn >= 0 && cols.contains(t->identityColumn);
        // Naming the identity column is an error unless IDENTITY_INSERT is on.
        if (explicitIdentity && !identityInsert.contains(tableKey(*t)))
            raise(ErrIdentityInsert, QStringLiteral("当 IDENTITY_INSERT 设置为 OFF 时，不能为表 '%1' 中的标识列插入显式值。").arg(t->name));
        // columns filled by the server: identity and defaults
        QVector<int> extra;
        Scope empty;
        // The SQL for the default of column i, compiled from its stored text and converted to its
        // type; NULL when it has none. It serves both omitted columns and the word DEFAULT inside
        // VALUES.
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
                // The identity number is handed out by a function call within the INSERT. A wide
                // decimal column needs it as a blob, which __drs produces with its last argument
                // 1.
                extraSql << (isWideDecimal(m.type) ? QStringLiteral("__drs(__ident(%1), 0, 0, %2, 1)").arg(quoteText(tableKey(*t)), QString::number(m.type.precision))
                                                    : QStringLiteral("__ident(%1)").arg(quoteText(tableKey(*t))));
            } else if (!m.defaultText.isEmpty()) {
                extra << i;
                extraSql << defaultSql(i);
            }
        }
        // The given columns come first and the ones filled by the server after them. Each list of
        // values below must append extraSql last to match this order.
        for (int i : cols)
            names << quoteId(t->columns[i].name);
        for (int i : extra)
            names << quoteId(t->columns[i].name);
        if (s.execSource) {
            // the rows come from the call, below
        } else if (s.defaultValues) {
            // SQLite accepts no empty column list, so a table with nothing to fill needs its
            // DEFAULT VALUES form.
            if (names.isEmpty())
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t->qualified());
            else
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t->qualified(), names.join(QStringLiteral(", ")),
                                                                            QStringList(extraSql.begin(), extraSql.end()).join(QStringLiteral(", ")));
        } else if (!s.values.empty()) {
            QStringList rows;
            for (const auto &row : s.values) {
                // Every row is checked by itself. The error depends on whether columns were listed
                // and on which side is longer.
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
                    // DEFAULT in a row is represented as a call named __default and takes the
                    // default of its own column.
                    if (row[k]->kind == Expr::Func && row[k]->name == QLatin1String("__default")) {
                        vals << defaultSql(i);
                        continue;
                    }
                    vals << storedValue(c, c.expr(*row[k], empty), t->columns[i]);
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
            // The subquery yields its columns once, and the outer SELECT converts them to the
            // target types, so the rows need no second pass.
            for (int k = 0; k < cols.size(); ++k)
                vals << c.convertForStore(q.items[k], t->columns[cols[k]]);
            for (const QString &x : extraSql)
                vals << x;
            sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (%4)")
                      .arg(t->qualified(), names.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), q.sql);
            // SET ROWCOUNT limits how many rows are inserted; 0 means no limit.
            if (rowLimit > 0)
                sql += QStringLiteral(" LIMIT %1").arg(rowLimit);
        }
        if (cacheable && !readSystemTable) {
            CachedDml entry;
            entry.table = t;
            entry.explicitIdentity = explicitIdentity;
            keepDml(s, entry, c, sql);
        }
    }
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("INSERT"));
    const bool foreignKeys = hasForeignKeys(*t);
    // One SQLite INSERT that hands out no identity and calls no procedure: SQLite undoes it
    // by itself when it fails, and nothing runs after it.
    const bool single = !s.execSource && triggers.isEmpty() && !foreignKeys && !explicitIdentity &&
                        !sql.contains(QLatin1String("__ident(")) && !sql.contains(QLatin1String("__udf("));
    // Anything more than one self-contained INSERT may fail after rows were written, and then
    // needs a savepoint to return to.
    if (!single)
        needSavepoint();
    qint64 maxRowid = 0;
    // The largest rowid before the insert. Afterwards the new rows are those above it, both for
    // the foreign key check and for the inserted table of the triggers. An empty table gives 0.
    if (!triggers.isEmpty() || foreignKeys) {
        SqlStmt mx(db, QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(t->qualified()));
        mx.step();
        maxRowid = mx.integer(0);
    }
    qint64 n = 0;
    if (s.execSource) {
        // INSERT ... EXEC: the rows of every result set of the call
        BatchResult captured;
        // The call writes its result sets to wherever result points, so it is pointed at a local
        // object for the duration. The pointer is restored on an exception too, or it would be
        // left on a destroyed object.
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
            // Each result set must have as many columns as the insert has targets, even when it
            // contains no rows.
            if (rs.columns.size() != cols.size())
                raise(ErrColumnCount, QStringLiteral("列名或所提供值的数目与表定义不匹配。"));
            Compiler rc(this);
            QStringList vals;
            for (int k = 0; k < cols.size(); ++k) {
                // The conversion is compiled around a numbered parameter, so one prepared INSERT
                // serves all rows of the result set and only the bound values change.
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
                    // A prepared statement must be reset before it can be bound and stepped again.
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
        n = runDml(sql, c, t.get(), QStringLiteral("INSERT"));
    }
    if (explicitIdentity) {
        SqlStmt mx(db, identityMaxSql(*t));
        // An explicit value moves the identity counter up only: with the counter at 10, inserting
        // 5 leaves it at 10 and inserting 20 sets it to 20.
        if (mx.step() && !mx.isNull(0) && mx.integer(0) > catalog->identityCurrent(*t))
            catalog->setIdentityCurrent(*t, mx.integer(0));
    }
    // Set before the triggers run and again after them, because statements inside a trigger may
    // set rowCount themselves.
    rowCount = n;
    if (foreignKeys)
        checkOwnForeignKeys(*t, QStringLiteral("INSERT"), {}, QStringLiteral("c.rowid > %1").arg(maxRowid));
    if (!triggers.isEmpty()) {
        const QString ins = copyRows(*t, QStringLiteral("rowid > %1").arg(maxRowid));
        const QString del = copyRows(*t, QStringLiteral("0"));
        // For an INSERT every column counts as changed.
        QSet<QString> all;
        for (const ColumnMeta &m : t->columns)
            all.insert(m.name.toLower());
        fireTriggers(t, QStringLiteral("INSERT"), ins, del, n, all);
        dropWork({ins, del});
    }
    rowCount = n;
    result->rowCounts << n;
}

// Uses a single SQLite UPDATE when nothing stands in the way, and keeps its compiled form.
// Otherwise the new values are first collected in a temporary work table and written in a second
// statement.
void Session::Impl::update(const Stmt &s)
{
    Compiler c(this);
    // one SQLite UPDATE: one that ran before runs again without being compiled again
    const bool cacheable = dmlCacheable() && rowLimit == 0;
    // Shared by the kept and the freshly compiled form. The foreign keys are checked after the
    // write, in both directions: the values this table refers to, and the rows that refer to it.
    auto runSingle = [&](const TableMetaP &t, const QString &sql, const QSet<QString> &updated) {
        const qint64 n = runDml(sql, c, t.get(), QStringLiteral("UPDATE"));
        checkOwnForeignKeys(*t, QStringLiteral("UPDATE"), updated, QString());
        checkReferences(*t, QStringLiteral("UPDATE"), updated);
        rowCount = n;
        result->rowCounts << n;
    };
    if (cacheable) {
        QVector<Stored> binds;
        const CachedDml *k = keptDml(s, &binds);
        // Triggers are looked up on each run, since the kept form has no work table from which
        // their rows could be copied.
        if (k && triggersFor(*k->table, QStringLiteral("UPDATE")).isEmpty()) {
            // A copy, because k points into dmlCache, which may change while the statement and its
            // checks run.
            const CachedDml kept = *k;
            c.setBinds(binds);
            runSingle(kept.table, kept.compiled.query.sql, kept.updated);
            return;
        }
    }
    readSystemTable = false;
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
        // A qualified column in SET must belong to the target, named by its alias or by its table
        // name.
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
        // Values are compiled in the scope of the whole FROM, so they may read columns of the
        // joined tables.
        setVals << c.convertForStore(c.expr(*value, target.scope), t->columns[i]);
    }
    QString where;
    if (s.where)
        where = c.condition(*s.where, target.scope).sql;
    const QString limit = dmlLimit(s, c);
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("UPDATE"));
    // A view, a FROM, a limit or triggers each need the list of affected rowids, and a subquery
    // might read the table while it is being changed.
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
        if (cacheable && !readSystemTable) {
            CachedDml entry;
            entry.table = t;
            entry.updated = updated;
            keepDml(s, entry, c, sql);
        }
        runSingle(t, sql, updated);
        return;
    }
    // Every new value is computed from the tables as they were before the statement, as the
    // server does: first into a work table, then written.
    const QString work = tempName(QStringLiteral("upd"));
    // The new values become columns v0, v1 and so on, in the order of setCols.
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
    // The write below looks up a rid for each updated row; without the index each lookup would
    // scan the work table.
    execSql(db, QStringLiteral("CREATE INDEX temp.%1 ON %2(rid)").arg(quoteId(work + QStringLiteral("_rid")), quoteId(work)));
    const QString inSet = QStringLiteral("rowid IN (SELECT rid FROM temp.%1)").arg(quoteId(work));
    QString del;
    // The old rows have to be copied before the write, as they cannot be read afterwards.
    if (!triggers.isEmpty())
        del = copyRows(*t, inSet);
    QStringList refs;
    for (int i = 0; i < setCols.size(); ++i)
        refs << QStringLiteral("v%1").arg(i);
    // The write statement contains no parameters: the bound values were used up in filling the
    // work table.
    Compiler none(this);
    if (setCols.isEmpty()) {
        n = 0;
    } else {
        // A join may have matched one target row several times. LIMIT 1 takes the values of one
        // match, and the row is updated and counted once.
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
        // The same rowids are read again, now with their new values, which is why the work table
        // is dropped only after this copy.
        const QString ins = copyRows(*t, inSet);
        dropWork({work});
        fireTriggers(t, QStringLiteral("UPDATE"), ins, del, n, updated);
        dropWork({ins, del});
    } else {
        dropWork({work});
    }
    rowCount = n;
    result->rowCounts << n;
}

// The rows an UPDATE or DELETE may touch: its TOP, and SET ROWCOUNT's limit.
QString Session::Impl::dmlLimit(const Stmt &s, Compiler &c)
{
    // TOP is compiled as an expression, so it may be a variable, and is converted to bigint. When
    // both limits apply the smaller wins: TOP (10) with SET ROWCOUNT 5 becomes LIMIT min(10, 5).
    // Without either the text is empty.
    QString top;
    if (s.top) {
        Scope none;
        top = c.convert(c.expr(*s.top, none), makeType(SqlType::BigInt));
    }
    if (rowLimit > 0)
        return QStringLiteral(" LIMIT ") + (top.isEmpty() ? QString::number(rowLimit) : QStringLiteral("min(%1, %2)").arg(top, QString::number(rowLimit)));
    return top.isEmpty() ? QString() : QStringLiteral(" LIMIT ") + top;
}

// Follows the pattern of update: a single SQLite DELETE where possible, otherwise a work table of
// rowids that the actual DELETE then reads.
void Session::Impl::remove(const Stmt &s)
{
    Compiler c(this);
    // one SQLite DELETE: one that ran before runs again without being compiled again
    const bool cacheable = dmlCacheable() && rowLimit == 0;
    // Only the rows that refer to this table need a check, as removing a row cannot break a
    // reference it holds itself.
    auto runSingle = [&](const TableMetaP &t, const QString &sql) {
        const qint64 n = runDml(sql, c, t.get(), QStringLiteral("DELETE"));
        checkReferences(*t, QStringLiteral("DELETE"), {});
        rowCount = n;
        result->rowCounts << n;
    };
    if (cacheable) {
        QVector<Stored> binds;
        const CachedDml *k = keptDml(s, &binds);
        // As in update, the kept form runs only while the table has no DELETE triggers, and is
        // copied out of the cache first.
        if (k && triggersFor(*k->table, QStringLiteral("DELETE")).isEmpty()) {
            const CachedDml kept = *k;
            c.setBinds(binds);
            runSingle(kept.table, kept.compiled.query.sql);
            return;
        }
    }
    readSystemTable = false;
    // The empty column list makes resolveTarget insist on a view of one base table.
    DmlTarget target = resolveTarget(s.target, s.targetAlias, s.from, c, {});
    const TableMetaP t = target.base;
    QString where;
    if (s.where)
        where = c.condition(*s.where, target.scope).sql;
    const QVector<ObjectMeta> triggers = triggersFor(*t, QStringLiteral("DELETE"));
    const QString limit = dmlLimit(s, c);
    // The remaining forms need the rowids beforehand, either to apply joins and limits or to copy
    // the rows for the triggers.
    const bool simple = !target.isView && s.from.empty() && limit.isEmpty() && triggers.isEmpty();
    qint64 n;
    if (simple) {
        QString sql = QStringLiteral("DELETE FROM %1 AS %2").arg(t->qualified(), quoteId(target.alias));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        if (cacheable && !readSystemTable) {
            CachedDml entry;
            entry.table = t;
            keepDml(s, entry, c, sql);
        }
        runSingle(t, sql);
        return;
    }
    const QString work = tempName(QStringLiteral("del"));
    QString sql = QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 AS rid FROM %3").arg(quoteId(work), target.ridSql, target.fromSql);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += limit;
    runDml(sql, c, t.get(), QStringLiteral("DELETE"));
    // A rowid may appear more than once in the work table after a join; IN treats it as one row,
    // so it is deleted and counted once.
    const QString inSet = QStringLiteral("rowid IN (SELECT rid FROM temp.%1)").arg(quoteId(work));
    QString del, ins;
    if (!triggers.isEmpty()) {
        // The deleted table of the triggers must be filled while the rows still exist; the
        // inserted table stays empty.
        del = copyRows(*t, inSet);
        ins = copyRows(*t, QStringLiteral("0"));
    }
    Compiler none(this);
    n = runDml(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t->qualified(), inSet), none, t.get(), QStringLiteral("DELETE"));
    // The work table is no longer needed, since the rows for the triggers have a copy of their
    // own.
    dropWork({work});
    checkReferences(*t, QStringLiteral("DELETE"), {});
    rowCount = n;
    if (!triggers.isEmpty()) {
        fireTriggers(t, QStringLiteral("DELETE"), ins, del, n, {});
        dropWork({ins, del});
    }
    // Restores the count of this DELETE after its triggers, so that it and not theirs is what
    // later statements see.
    rowCount = n;
    result->rowCounts << n;
}

} // namespace sqlserver
