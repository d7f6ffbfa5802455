// Foreign keys: their definition (CREATE TABLE, ALTER TABLE ADD), and their check at the end
// of every INSERT, UPDATE and DELETE that touches a referencing or a referenced table, before
// its triggers fire, as the server checks them. A violation is error 547 and undoes the
// statement; ON DELETE CASCADE, SET NULL and SET DEFAULT change the referencing rows through
// the ordinary DELETE and UPDATE, so that their triggers and their own keys take part.
//
// SQLite's own foreign keys are not used: they cannot be switched inside a transaction (the
// table rebuilds of ALTER TABLE run in one) and they do not say which key failed.
//
// Every statement is checked, so no row of a referencing table ever lacks its referenced row;
// the check after a DELETE or UPDATE of a referenced table therefore finds exactly the rows
// that referenced the rows it removed or changed.

#include "Engine.h"
#include "Parser.h"

namespace sqlserver {

namespace {

const QString kNoAction = QStringLiteral("NO ACTION");

QString tsqlName(const QString &name)
{
    return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

ObjectName objectNameOf(const TableMeta &t)
{
    return ObjectName{QStringList{t.schema, t.name}};
}

bool sameKeyType(const TypeInfo &a, const TypeInfo &b)
{
    if (a.type != b.type)
        return false;
    if (a.type == SqlType::Decimal || a.type == SqlType::Numeric)
        return a.precision == b.precision && a.scale == b.scale;
    return true;
}

bool sameColumns(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (const QString &c : a) {
        bool found = false;
        for (const QString &d : b)
            found = found || c.compare(d, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

// SQLite's condition for the rows of child (as alias c) whose key has no row in parent (as p):
// a key with a NULL part references nothing.
QString orphanCondition(const ConstraintMeta &k, const TableMeta &parent)
{
    QStringList notNull, match;
    for (int i = 0; i < k.columns.size(); ++i) {
        notNull << QStringLiteral("c.%1 IS NOT NULL").arg(quoteId(k.columns[i]));
        match << QStringLiteral("c.%1 = p.%2").arg(quoteId(k.columns[i]), quoteId(k.refColumns[i]));
    }
    return QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 AS p WHERE %3)")
        .arg(notNull.join(QStringLiteral(" AND ")), parent.qualified(), match.join(QStringLiteral(" AND ")));
}

// The same condition in T-SQL, for the DELETE or UPDATE of an action on the child's rows.
QString orphanConditionTsql(const ConstraintMeta &k, const TableMeta &child, const TableMeta &parent)
{
    QStringList notNull, match;
    for (int i = 0; i < k.columns.size(); ++i) {
        const QString c = tsqlName(child.name) + u'.' + tsqlName(k.columns[i]);
        notNull << c + QStringLiteral(" IS NOT NULL");
        match << QStringLiteral("__p.%1 = %2").arg(tsqlName(k.refColumns[i]), c);
    }
    return QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2.%3 AS __p WHERE %4)")
        .arg(notNull.join(QStringLiteral(" AND ")), tsqlName(parent.schema), tsqlName(parent.name),
             match.join(QStringLiteral(" AND ")));
}

[[noreturn]] void conflict(const QString &verb, const QString &kind, const ConstraintMeta &k, const QString &database,
                           const TableMeta &other, const QString &column)
{
    raise(ErrConstraint, QStringLiteral("%1 语句与 %2 约束\"%3\"冲突。该冲突发生于数据库\"%4\"，表\"%5\", column '%6'。")
                             .arg(verb, kind, k.name, database, other.schema + u'.' + other.name, column));
}

} // namespace

void Session::Impl::addForeignKey(TableMeta &t, const ConstraintDef &d)
{
    // The server keeps no foreign key on a temporary table (it only warns).
    if (t.db == QLatin1String("temp") || t.db == QLatin1String("tempdb"))
        return;
    ConstraintMeta k;
    k.kind = QStringLiteral("F");
    k.name = d.name.isEmpty() ? QStringLiteral("FK__%1__%2").arg(t.name, d.columns.value(0)) : d.name;
    k.onDelete = d.onDelete;
    k.onUpdate = d.onUpdate;
    const bool self = d.refTable.parts.size() <= 2 && d.refTable.name().compare(t.name, Qt::CaseInsensitive) == 0 &&
                      (d.refTable.schema().isEmpty() ? t.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0
                                                     : d.refTable.schema().compare(t.schema, Qt::CaseInsensitive) == 0);
    TableMetaP found = self ? nullptr : findTable(d.refTable);
    if (!self && !found)
        raise(1767, QStringLiteral("外键 '%1' 引用了无效的表 '%2'。").arg(k.name, d.refTable.text()));
    const TableMeta &parent = self ? t : *found;
    if (parent.db == QLatin1String("temp") || parent.db == QLatin1String("tempdb"))
        raise(1766, QStringLiteral("不支持对临时表的外键引用。"));
    if (parent.db != t.db)
        raise(1763, QStringLiteral("不支持跨数据库外键引用。外键 '%1'。").arg(k.name));
    k.refTable = parent.sqlName;

    for (const QString &c : d.columns) {
        const int i = t.columnIndex(c);
        if (i < 0)
            raise(1769, QStringLiteral("外键 '%1' 引用了无效列 '%2' (在引用表 '%3' 中)。").arg(k.name, c, t.name));
        k.columns << t.columns[i].name;
    }
    QStringList refs = d.refColumns;
    if (refs.isEmpty()) {
        for (const ConstraintMeta &x : parent.constraints)
            if (x.kind == QLatin1String("PK"))
                refs = x.columns;
        if (refs.isEmpty())
            raise(1773, QStringLiteral("外键 '%1' 隐式引用了未定义主键的对象 '%2'。").arg(k.name, parent.name));
    }
    for (const QString &c : refs) {
        const int i = parent.columnIndex(c);
        if (i < 0)
            raise(1770, QStringLiteral("外键 '%1' 引用了无效列 '%2' (在被引用表 '%3' 中)。").arg(k.name, c, parent.name));
        k.refColumns << parent.columns[i].name;
    }
    if (k.refColumns.size() != k.columns.size())
        raise(8139, QStringLiteral("外键 '%1' 中引用列的数目与被引用表 '%2' 中的列数目不同。").arg(k.name, parent.name));
    bool candidate = false;
    for (const ConstraintMeta &x : parent.constraints)
        if ((x.kind == QLatin1String("PK") || x.kind == QLatin1String("UQ")) && sameColumns(x.columns, k.refColumns))
            candidate = true;
    for (const IndexMeta &x : parent.indexes)
        if (x.unique && sameColumns(x.columns, k.refColumns))
            candidate = true;
    if (!candidate)
        raise(1776, QStringLiteral("在被引用表 '%1' 中没有与外键 '%2' 中的引用列列表匹配的主键或候选键。").arg(parent.name, k.name));
    for (int i = 0; i < k.columns.size(); ++i) {
        const ColumnMeta &c = t.columns[t.columnIndex(k.columns[i])];
        const ColumnMeta &r = parent.columns[parent.columnIndex(k.refColumns[i])];
        if (!sameKeyType(c.declared, r.declared))
            raise(1778, QStringLiteral("列 '%1.%2' 与外键 '%3' 中的引用列 '%4.%5' 的数据类型不同。")
                            .arg(parent.name, r.name, k.name, t.name, c.name));
    }
    if (k.onUpdate == QLatin1String("CASCADE"))
        raise(ErrUnsupported, QStringLiteral("此服务器不支持 ON UPDATE CASCADE。"));
    if (self && (k.onDelete != kNoAction || k.onUpdate != kNoAction))
        raise(1785, QStringLiteral("将 FOREIGN KEY 约束 '%1' 引入表 '%2' 可能会导致循环或多重级联路径。请指定 ON DELETE NO ACTION 或 ON UPDATE NO ACTION，或修改其他 FOREIGN KEY 约束。")
                        .arg(k.name, t.name));
    for (const ConstraintMeta &x : t.constraints)
        if (x.name.compare(k.name, Qt::CaseInsensitive) == 0)
            raise(ErrObjectExists, QStringLiteral("数据库中已存在名为“%1”的对象。").arg(k.name));
    t.constraints.push_back(k);
}

bool Session::Impl::hasForeignKeys(const TableMeta &t)
{
    for (const ConstraintMeta &k : t.constraints)
        if (k.kind == QLatin1String("F"))
            return true;
    return false;
}

TableMetaP Session::Impl::referencedTable(const TableMeta &child, const ConstraintMeta &k)
{
    // The SQLite name is the table's name, with its schema in front unless that is dbo.
    const qsizetype dot = k.refTable.indexOf(u'.');
    TableMetaP direct = catalog->find(dot < 0 ? QStringLiteral("dbo") : k.refTable.left(dot),
                                      dot < 0 ? k.refTable : k.refTable.mid(dot + 1), child.db);
    if (direct && direct->sqlName.compare(k.refTable, Qt::CaseInsensitive) == 0)
        return direct;
    for (const Catalog::TableEntry &e : catalog->tables(child.db)) {
        TableMetaP t = catalog->find(e.schema, e.name, child.db);
        if (t && t->sqlName.compare(k.refTable, Qt::CaseInsensitive) == 0)
            return t;
    }
    return nullptr;
}

void Session::Impl::checkOwnForeignKeys(const TableMeta &t, const QString &verb, const QSet<QString> &changed,
                                        const QString &rows)
{
    for (const ConstraintMeta &k : t.constraints) {
        if (k.kind != QLatin1String("F"))
            continue;
        bool touched = changed.isEmpty();
        for (const QString &c : k.columns)
            touched = touched || changed.contains(c.toLower());
        if (!touched)
            continue;
        TableMetaP parent = referencedTable(t, k);
        if (!parent)
            continue;
        SqlStmt q(db, QStringLiteral("SELECT 1 FROM %1 AS c WHERE (%2) AND %3 LIMIT 1")
                          .arg(t.qualified(), rows.isEmpty() ? QStringLiteral("1") : rows, orphanCondition(k, *parent)));
        if (q.step())
            conflict(verb, QStringLiteral("FOREIGN KEY"), k, database, *parent, k.refColumns.value(0));
    }
}

void Session::Impl::checkReferences(const TableMeta &t, const QString &verb, const QSet<QString> &changed)
{
    const bool deleting = verb == QLatin1String("DELETE");
    for (const Catalog::Reference &r : catalog->referencing(t.db, t.sqlName)) {
        const ConstraintMeta &k = r.key;
        bool touched = deleting;
        for (const QString &c : k.refColumns)
            touched = touched || changed.contains(c.toLower());
        if (!touched)
            continue;
        const TableMeta &child = *r.table;
        const QString action = deleting ? k.onDelete : k.onUpdate;
        if (action == kNoAction) {
            SqlStmt q(db, QStringLiteral("SELECT 1 FROM %1 AS c WHERE %2 LIMIT 1").arg(child.qualified(), orphanCondition(k, t)));
            if (q.step())
                conflict(verb, QStringLiteral("REFERENCE"), k, database, child, k.columns.value(0));
            continue;
        }
        // The action changes the referencing rows by a statement of its own; its row count is
        // not the statement's.
        Stmt s;
        s.target = objectNameOf(child);
        s.where = parseExpression(orphanConditionTsql(k, child, t));
        const qint64 savedCount = rowCount;
        const qsizetype savedCounts = result ? result->rowCounts.size() : 0;
        if (action == QLatin1String("CASCADE")) {
            s.kind = Stmt::Delete;
            remove(s);
        } else {
            s.kind = Stmt::Update;
            for (const QString &c : k.columns) {
                const int i = child.columnIndex(c);
                const QString value = action == QLatin1String("SET DEFAULT") && i >= 0 && !child.columns[i].defaultText.isEmpty()
                                          ? child.columns[i].defaultText
                                          : QStringLiteral("NULL");
                s.sets.push_back({QStringList{c}, parseExpression(value)});
            }
            update(s);
        }
        rowCount = savedCount;
        if (result)
            result->rowCounts.resize(savedCounts);
    }
}

void Session::Impl::followRename(const TableMeta &old, TableMeta &renamed, const QString &oldColumn,
                                 const QString &newColumn)
{
    const auto follow = [&](ConstraintMeta &k) {
        if (k.kind != QLatin1String("F") || k.refTable.compare(old.sqlName, Qt::CaseInsensitive) != 0)
            return;
        k.refTable = renamed.sqlName;
        for (QString &c : k.refColumns)
            if (!oldColumn.isEmpty() && c.compare(oldColumn, Qt::CaseInsensitive) == 0)
                c = newColumn;
    };
    for (ConstraintMeta &k : renamed.constraints)
        follow(k);
    for (const Catalog::Reference &r : catalog->referencing(old.db, old.sqlName)) {
        if (r.table->sqlName.compare(old.sqlName, Qt::CaseInsensitive) == 0)
            continue; // the table itself is renamed
        TableMeta child = *r.table;
        for (ConstraintMeta &k : child.constraints)
            follow(k);
        catalog->save(child);
    }
}

void Session::Impl::checkNotReferenced(const TableMeta &t, int error, const QString &message)
{
    for (const Catalog::Reference &r : catalog->referencing(t.db, t.sqlName))
        if (r.table->sqlName.compare(t.sqlName, Qt::CaseInsensitive) != 0)
            raise(error, message);
}

} // namespace sqlserver
