// Table DDL: CREATE TABLE (and table variables), ALTER TABLE, DROP TABLE, TRUNCATE, CREATE and
// DROP INDEX; the SQLite table that stands for a T-SQL table and its rebuild.

#include "Engine.h"
#include "Parser.h"
#include "Values.h"

namespace sqlserver {

// Declared ahead because tableDdl appends this SQL and comes before the definition.
QString nullKeyIndexSql(const TableMeta &t, const QString &sqlName, const QString &key, const QStringList &columns);

namespace {

// Picks the SQLite column type. Text carries the TSQL collation in the column itself, so
// comparisons and unique keys on it follow that collation without being told. Types that are not
// float, text or binary fall through to INT. INT rather than INTEGER matters: SQLite turns a sole
// INTEGER primary key into an alias of the rowid.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Tables

QString Session::Impl::tableDdl(const TableMeta &t, const QString &sqlName)
{
    // Columns and constraints are collected as one list of clauses, joined with commas at the end.
    // The table is written under sqlName and not t.sqlName, so that rebuildTable can create the
    // new shape under a temporary name.
    QStringList parts;
    for (const ColumnMeta &m : t.columns) {
        QString col = quoteId(m.name) + u' ' + storageAffinity(m.type);
        if (!m.nullable)
            col += QStringLiteral(" NOT NULL");
        // SQLite does not enforce declared lengths, so a CHECK calling __fits does it. A VarChar
        // of length 10 gets __fits(column, 10, 1); the last argument is 1 for Char and VarChar and
        // 0 for the other types. A length of zero or below gets no check, and UniqueIdentifier is
        // left out though it can pass the type test.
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
    // Only PK, UQ and CK become SQLite clauses. A constraint of kind F matches no branch and so
    // leaves no trace in the DDL; foreign keys are held by separate checks such as
    // checkNotReferenced and checkOwnForeignKeys.
    for (const ConstraintMeta &k : t.constraints) {
        QStringList cols;
        for (const QString &c : k.columns)
            cols << quoteId(c);
        if (k.kind == QLatin1String("PK"))
            parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(quoteId(k.name), cols.join(QStringLiteral(", ")));
        else if (k.kind == QLatin1String("UQ"))
            parts << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)").arg(quoteId(k.name), cols.join(QStringLiteral(", ")));
        else if (k.kind == QLatin1String("CK")) {
            // The T-SQL condition is compiled against the table itself as the one source in scope,
            // so it can name the columns of the row being checked.
            Compiler c(this);
            Scope scope;
            scope.sources.push_back(c.tableSource(metaP, t.name, true));
            ExprP e = parseExpression(k.checkText);
            Typed cond = c.condition(*e, scope);
            // The condition becomes part of the stored schema, where SQLite accepts no bound
            // parameters, so an expression that needed one is refused.
            if (!c.binds().isEmpty())
                raise(ErrUnsupported, QStringLiteral("CHECK 约束“%1”中不能使用变量。").arg(k.name));
            // A check rejects a row only when it is false. With IS NOT 0, a result of 1 or NULL
            // passes and only 0 fails, so a NULL column does not break a condition such as c > 5.
            parts << QStringLiteral("CONSTRAINT %1 CHECK ((%2) IS NOT 0)").arg(quoteId(k.name), cond.sql);
        }
    }
    QString sql = QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(quoteId(t.db), quoteId(sqlName), parts.join(QStringLiteral(", ")));
    // The companion indexes follow as further statements after the CREATE TABLE, so the returned
    // string may hold several statements separated by semicolons.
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
    // Builds the key with each NULL replaced by the blob X'00', which SQLite never finds equal to
    // a number or a text. For a key (a, b), two rows (1, NULL) both become (1, X'00') and collide,
    // while (1, NULL) and (2, NULL) stay distinct.
    for (const QString &c : columns) {
        const int i = t.columnIndex(c);
        if (i >= 0 && t.columns[i].nullable)
            nullable = true;
        exprs << QStringLiteral("coalesce(%1, X'00')").arg(quoteId(c));
        nulls << QStringLiteral("%1 IS NULL").arg(quoteId(c));
    }
    // With no nullable column in the key, the ordinary unique index is enough, and the empty
    // string adds nothing to the caller's SQL.
    if (!nullable)
        return QString();
    // Starts with a semicolon because callers append it to a statement that is already complete.
    // dropIndex builds the same name from the index and table names, so the two must change
    // together.
    return QStringLiteral("; CREATE UNIQUE INDEX %1.%2 ON %3 (%4) WHERE %5")
        .arg(quoteId(t.db), quoteId(QStringLiteral("__nulls:") + key + u':' + sqlName), quoteId(sqlName),
             exprs.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR ")));
}

// Fills in only the names and the place of the table; columns and constraints are added
// afterwards. Outside the local database the schema is dbo whatever was written.
TableMeta Session::Impl::tableFromDefs(const Stmt &s)
{
    TableMeta t;
    t.name = s.target.name();
    t.db = Catalog::dbFor(t.name);
    const bool local = t.db == QLatin1String("db");
    if (local)
        t.db = storageSchema(s.target); // a three-part name: in that database
    t.schema = local && !s.target.schema().isEmpty() ? s.target.schema() : QStringLiteral("dbo");
    // SQLite has no schemas inside a database, so a schema other than dbo goes into the table
    // name: dbo.Orders is stored as Orders, sales.Orders as sales.Orders.
    t.sqlName = t.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 ? t.name : t.schema + u'.' + t.name;
    return t;
}

// Appends one column and turns its inline PRIMARY KEY, UNIQUE and CHECK into table constraints. It
// neither clears nullable for a key column nor rejects a second primary key: callers run a pass
// over the PK constraints for the first, and createTable counts keys for the second.
static void addColumn(TableMeta &t, const ColumnDef &d)
{
    if (t.columnIndex(d.name) >= 0)
        raise(2705, QStringLiteral("各表中的列名必须唯一。在表“%1”中多次指定了列名“%2”。").arg(t.name, d.name));
    ColumnMeta m;
    m.name = d.name;
    // type is what gets stored and drives the DDL, while declared keeps the type as it was
    // written.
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
        // Taken before the push_back below, so the current size is the index the new column will
        // have.
        t.identityColumn = t.columns.size();
        t.identitySeed = d.seed;
        // A step of 0 is replaced by 1, so successive identity values differ.
        t.identityStep = d.step == 0 ? 1 : d.step;
    }
    t.columns.push_back(m);
    if (d.primaryKey || d.unique) {
        ConstraintMeta k;
        k.kind = d.primaryKey ? QStringLiteral("PK") : QStringLiteral("UQ");
        // Unnamed constraints get predictable names: for table T and column c these are PK__T and
        // UQ__T__c, and CK__T__c for a check.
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

// Adds a table-level constraint once its columns exist in t. Foreign keys must be filtered out by
// the caller and sent to addForeignKey, since the switch below would leave them with neither kind
// nor name.
static void addConstraint(TableMeta &t, const ConstraintDef &d)
{
    // A default is not kept as a constraint: its text moves into the column, replacing one that
    // was there, and nothing is added to the list.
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
        // The name is replaced by the column's own spelling, so later SQL and comparisons see one
        // form even if the constraint was written in another case.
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
        // The number is how many constraints the table has so far: the third constraint of T, if
        // an unnamed check, becomes CK__T__2.
        k.name = d.name.isEmpty() ? QStringLiteral("CK__%1__%2").arg(t.name).arg(t.constraints.size()) : d.name;
        k.checkText = d.checkText;
        break;
    default:
        break;
    }
    // Names are compared without regard to case, within this table only; createTable asks the
    // catalog about the rest of the database.
    for (const ConstraintMeta &x : t.constraints)
        if (x.name.compare(k.name, Qt::CaseInsensitive) == 0)
            raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(k.name));
    t.constraints.push_back(k);
}

// Ends the table variables of the current frame. The names are copied out before the map is
// cleared, and the tables are dropped now or, while a statement still runs, queued for
// dropPendingWork.
void Session::Impl::dropTableVariables()
{
    if (frame().tableVars.isEmpty())
        return;
    const QStringList tables = frame().tableVars.values();
    frame().tableVars.clear();
    if (statementsRunning())
        pendingTableVars << tables;
    else
        dropTableVariableTables(tables);
}

// Goes through dropTable rather than plain SQL so that the catalog entries go along with the
// SQLite tables.
void Session::Impl::dropTableVariableTables(const QStringList &tables)
{
    Stmt drop;
    drop.kind = Stmt::DropTable;
    for (const QString &t : tables)
        drop.names.push_back(ObjectName{QStringList{t}});
    try {
        inTransaction([&] { dropTable(drop); }, true);
    } catch (const SqlError &) {
        // a work table that is gone already
    }
}

// Walks the prepared statements of the connection. Busy means stepped but neither finished nor
// reset, so statements that are merely prepared do not count. SQLite refuses to drop a table while
// a read is still open on the same connection, which is why the drops here ask first.
bool Session::Impl::statementsRunning() const
{
    for (sqlite3_stmt *p = sqlite3_next_stmt(db, nullptr); p; p = sqlite3_next_stmt(db, p))
        if (sqlite3_stmt_busy(p))
            return true;
    return false;
}

// Drops temp work tables at once when nothing is running, and otherwise leaves them to
// dropPendingWork.
void Session::Impl::dropWork(const QStringList &tables)
{
    if (statementsRunning()) {
        pendingWork << tables;
        return;
    }
    for (const QString &t : tables)
        execSql(db, QStringLiteral("DROP TABLE temp.%1").arg(quoteId(t)));
}

void Session::Impl::dropPendingWork()
{
    // Cheap to call at any time: it returns when both queues are empty, and leaves them untouched
    // for a later call while a statement is still open.
    if ((pendingWork.isEmpty() && pendingTableVars.isEmpty()) || statementsRunning())
        return;
    // The queue is emptied before the drops, so a nested call finds nothing left to do. IF EXISTS
    // and the ignored result let a table that is already gone pass without an error.
    const QStringList work = std::exchange(pendingWork, {});
    for (const QString &t : work)
        sqlite3_exec(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteId(t)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
    const QStringList vars = std::exchange(pendingTableVars, {});
    if (!vars.isEmpty())
        dropTableVariableTables(vars);
}

// The work table of a table variable; error 1087 when it was not declared.
QString Session::Impl::tableVariable(const QString &name)
{
    // createTable stores the keys in lower case, so the lookup must lower the name too; that makes
    // @Items and @ITEMS the same variable.
    auto it = frame().tableVars.find(name.toLower());
    if (it == frame().tableVars.end())
        raise(1087, QStringLiteral("必须声明表变量 \"%1\"。").arg(name));
    return it.value();
}

void Session::Impl::createTable(const Stmt &s)
{
    // A single-part name starting with @ is a table variable. It is created as a temporary table
    // by calling this method again with a generated name, which starts with # and so does not come
    // back into this branch.
    if (s.target.parts.size() == 1 && s.target.name().startsWith(u'@')) {
        const QString key = s.target.name().toLower();
        if (frame().tableVars.contains(key))
            raise(ErrAlreadyDeclared, QStringLiteral("变量名 '%1' 已声明。变量名在查询批次或存储过程内部必须唯一。").arg(s.target.name()));
        Stmt made = s;
        // With tempSeq at 2, @Items becomes #__table_3_items. The counter keeps variables of the
        // same name in different frames apart.
        made.target.parts = QStringList{QStringLiteral("#__table_%1_%2").arg(++tempSeq).arg(key.mid(1))};
        createTable(made);
        // Recorded only after the table exists, so a failed CREATE leaves the variable undeclared.
        frame().tableVars.insert(key, made.target.name());
        return;
    }
    if (objectExists(s.target))
        raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(s.target.name()));
    if (s.target.name().size() > 128)
        raise(103, QStringLiteral("以 '%1' 开头的 标识符 太长。最大长度为 128。").arg(s.target.name().left(30)));
    TableMeta t = tableFromDefs(s);
    // addColumn accepts several column-level primary keys, so they are counted here. A table-level
    // key beside a column-level one is caught by addConstraint.
    int pks = 0;
    for (const ColumnDef &d : s.columnDefs) {
        addColumn(t, d);
        if (d.primaryKey)
            ++pks;
    }
    if (pks > 1)
        raise(8110, QStringLiteral("无法将多个 PRIMARY KEY 约束添加到表“%1”。").arg(t.name));
    // Runs after the columns, because a constraint may name a column that is defined further down.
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
            // The compiled SQL is thrown away. Compiling it, with no table in scope, makes a
            // default that cannot be translated fail at CREATE TABLE and not at a later insert.
            Compiler c(this);
            Scope none;
            c.convertForStore(c.expr(*parseExpression(m.defaultText), none), m);
        }
    // A primary key column is NOT NULL whatever its definition said. This must happen before
    // tableDdl, which writes NOT NULL from this flag and decides from it whether a unique key
    // needs a companion index.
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
    // SQLite comes first: if it rejects the DDL, the catalog has not yet recorded the table.
    execSql(db, tableDdl(t, t.sqlName));
    catalog->save(t);
    if (t.db == QLatin1String("tempdb"))
        globalTemps.insert(t.sqlName);
}

// Index names are unique per database in SQLite but per table in T-SQL, hence the table name in
// front: index ix on Orders is stored as Orders.ix. createIndex and dropIndex use the same form.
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

// Gives a table a new shape by creating it under a temporary name, copying the rows, dropping the
// old one and renaming. fill maps a lower-case column name to the SQL expression that supplies its
// value, evaluated against the old table. The catalog is left to the caller.
void Session::Impl::rebuildTable(const TableMeta &oldT, const TableMeta &newT, const QHash<QString, QString> &fill)
{
    const QString tmp = QStringLiteral("__rebuild_") + newT.sqlName;
    // Clears away a table that an earlier rebuild may have left under this name.
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(quoteId(newT.db), quoteId(tmp)));
    execSql(db, tableDdl(newT, tmp));
    QStringList to, from;
    for (const ColumnMeta &m : newT.columns) {
        // fill is asked before the old table, so a column that exists in both takes the
        // expression; ALTER COLUMN relies on this for its conversion. A column found in neither is
        // left out of the INSERT and becomes NULL, as the DDL carries no DEFAULT clause.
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
    // The old table must go only after the copy, and before the rename that takes over its name.
    // Its indexes vanish with it, which frees their names for createIndexes.
    execSql(db, QStringLiteral("DROP TABLE %1").arg(oldT.qualified()));
    execSql(db, QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(quoteId(newT.db), quoteId(tmp), quoteId(newT.sqlName)));
    createIndexes(newT);
}

// Changes a copy of the metadata, then has rebuildTable move the rows into the new shape and saves
// the copy. The old metadata stays intact because the copy reads from it, and an error raised
// before the rebuild leaves the table as it was.
void Session::Impl::alterTable(const Stmt &s)
{
    TableMetaP old = requireTable(s.target);
    TableMeta t = *old;
    QHash<QString, QString> fill;
    if (s.alterAction == QLatin1String("ADD") || s.alterAction == QLatin1String("ADDCONSTRAINT")) {
        SqlStmt cnt(db, QStringLiteral("SELECT count(*) FROM %1").arg(old->qualified()));
        cnt.step();
        // Matters only for a NOT NULL column with neither default nor identity, which has no value
        // to give to existing rows.
        const bool hasRows = cnt.integer(0) > 0;
        for (const ColumnDef &d : s.columnDefs) {
            addColumn(t, d);
            ColumnMeta &m = t.columns.last();
            if (m.identity) {
                // Numbers the existing rows from the seed: with seed 10 and step 5 the third row
                // gets 10 + (3 - 1) * 5 = 20.
                fill.insert(m.name.toLower(), QStringLiteral("(%1 + (row_number() OVER () - 1) * %2)")
                                                   .arg(t.identitySeed).arg(t.identityStep));
            } else if (!m.defaultText.isEmpty() && !m.nullable) {
                Compiler c(this);
                Scope none;
                // Only a NOT NULL column has its default written into existing rows; a nullable
                // one gets no entry here, so those rows hold NULL.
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
            // A column may be dropped only if nothing keyed on it remains: first the table's own
            // constraints, then its indexes, then foreign keys of other tables that point at it.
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
            // identityColumn is a position, so it must follow the removal. In (a, id, b) with id
            // at 1, dropping a moves it to 0, and dropping id itself sets it to -1.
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
                    // Leaves the loop at once, since the removal has shifted the positions after
                    // i.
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
        // The old column is described with its old type, so that convertForStore produces a
        // conversion from it to the new type. The rebuild then reads that expression in place of
        // the bare column.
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
        // Builds a copy that carries only the foreign keys not present before, so keys that
        // already held are not tested again. It runs after the rebuild, when the rows are in the
        // new table.
        TableMeta added = t;
        added.constraints.clear();
        for (const ConstraintMeta &k : t.constraints)
            if (k.kind == QLatin1String("F") && !old->constraints.contains(k))
                added.constraints << k;
        checkOwnForeignKeys(added, QStringLiteral("ALTER TABLE"), {}, QString());
    }
}

// Names are taken in order, and each is gone from the catalog before the next is looked at. If
// child references parent, DROP TABLE child, parent can pass, whereas parent, child raises 3726 on
// the first name.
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
        // The catalog keeps its own record of triggers, which dropping the SQLite table does not
        // touch.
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
    // Set one step before the seed, so that adding a step gives the seed again: seed 1 and step 1
    // store 0.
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
        // Keeps the column's own spelling, not the one used in the statement.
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
        // SQLite names UNIQUE in its message when existing rows already share a key. Either
        // statement can hit this, the second when the repeated key contains a NULL. Other errors
        // pass on unchanged.
        if (e.message().contains(QLatin1String("UNIQUE")))
            raise(1505, QStringLiteral("因为发现对象名称“%1”和索引名称“%2”有重复的键，所以 CREATE UNIQUE INDEX 语句终止。").arg(t.schema + u'.' + t.name, x.name));
        throw;
    }
    // Saved only once SQLite has built the index, so a failed CREATE INDEX is not recorded.
    catalog->save(t);
}

void Session::Impl::dropIndex(const Stmt &s)
{
    for (const ObjectName &n : s.names) {
        if (n.parts.size() < 2)
            raise(159, QStringLiteral("对于 DROP INDEX，必须同时给出表名和索引名，格式为 tablename.indexname。"));
        ObjectName tn;
        // The last part is the index and the rest names the table: dbo.Orders.ix gives table
        // dbo.Orders and index ix.
        tn.parts = n.parts.mid(0, n.parts.size() - 1);
        TableMetaP old = findTable(tn);
        // An unknown table leaves found at -1, so it ends in the same error 3701 as an unknown
        // index.
        TableMeta t = old ? *old : TableMeta();
        int found = -1;
        for (int i = 0; old && i < t.indexes.size(); ++i)
            if (t.indexes[i].name.compare(n.name(), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            raise(3701, QStringLiteral("无法对 索引 '%1' 执行 删除，因为它不存在，或者您没有所需的权限。").arg(n.text()));
        // The companion exists only for a unique index with a nullable column, hence IF EXISTS on
        // the second drop.
        execSql(db, QStringLiteral("DROP INDEX %1.%2; DROP INDEX IF EXISTS %1.%3")
                        .arg(quoteId(t.db), quoteId(t.sqlName + u'.' + t.indexes[found].name),
                             quoteId(QStringLiteral("__nulls:") + t.indexes[found].name + u':' + t.sqlName)));
        t.indexes.remove(found);
        catalog->save(t);
    }
}

} // namespace sqlserver
