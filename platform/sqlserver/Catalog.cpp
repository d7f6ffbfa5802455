/*
 * Stores the T-SQL view of tables, columns, constraints, indexes and other objects in __tsql_
 * tables inside each SQLite schema, and reads it back as structures. find() assembles a table's
 * description from four of those tables and caches it, misses included; save() and remove()
 * rewrite the rows and then invalidate. checkVersion() compares SQLite's schema version with the
 * one last seen, so cached entries do not outlive a schema change made by another connection.
 * Identity counters bypass the cache and are read and updated directly in their row. Frequent
 * queries run through Kept, which reuses prepared statements.
 */
#include "Catalog.h"

#include "Sqlite.h"
#include "Values.h"

namespace sqlserver {

namespace {

// A foreign key keeps its reference in the catalog's check text: the referenced table, its
// columns, and the two actions, with separators that no name holds.
QString encodeReference(const ConstraintMeta &k)
{
    // Two separator levels: \x1d between the four fields, \x1f between column names. A key to
    // table t on columns a and b with cascading deletes becomes t, \x1d, a, \x1f, b, \x1d,
    // CASCADE, \x1d, NO ACTION. decodeReference() depends on this field order.
    return QStringList{k.refTable, k.refColumns.join(u'\x1f'), k.onDelete, k.onUpdate}.join(u'\x1d');
}

void decodeReference(ConstraintMeta *k)
{
    const QStringList parts = k->checkText.split(u'\x1d');
    k->refTable = parts.value(0);
    // An empty column list is stored as an empty field. Skipping empty parts turns it back into no
    // columns instead of one column with an empty name.
    k->refColumns = parts.value(1).split(u'\x1f', Qt::SkipEmptyParts);
    k->onDelete = parts.value(2, QStringLiteral("NO ACTION"));
    k->onUpdate = parts.value(3, QStringLiteral("NO ACTION"));
    // The packed form must not pass for a CHECK expression. save() packs it again from the
    // separate fields.
    k->checkText.clear();
}

} // namespace


// Doubles embedded quotes, so a"b becomes "a""b" and the name cannot end the identifier early.
QString quoteId(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// The same for a string literal, with single quotes: it's becomes 'it''s'.
QString quoteText(const QString &text)
{
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

Catalog::Catalog(sqlite3 *db) : m_db(db) {}

Catalog::~Catalog() = default;

// Borrows the prepared statement cached under this SQL text, preparing it on first use. If an
// outer call is still using that statement, this one gets a private copy, because rebinding a
// shared statement would disturb the outer call's rows.
Catalog::Kept::Kept(Catalog *c, const QString &sql)
{
    auto it = c->m_kept.find(sql);
    if (it == c->m_kept.end()) {
        // Clearing drops just the cache's references. A statement borrowed at this moment lives on
        // through its borrower's shared pointer.
        if (c->m_kept.size() >= 64)
            c->m_kept.clear();
        it = c->m_kept.insert(sql, std::make_shared<SqlStmt>(c->m_db, sql));
    }
    // A count of 1 means that the cache alone holds the statement, so nobody is stepping through
    // it.
    if (it.value().use_count() == 1) {
        m_kept = it.value();
        m_stmt = m_kept.get();
    } else {
        m_own = std::make_unique<SqlStmt>(c->m_db, sql);
        m_stmt = m_own.get();
    }
}

Catalog::Kept::~Kept()
{
    // a statement left on a row would hold its read transaction open
    if (m_kept)
        m_stmt->reset();
}

QString TableMeta::qualified() const { return quoteId(db) + u'.' + quoteId(sqlName); }

// Compares without regard to case and returns the position in columns, or -1 when there is no such
// column.
int TableMeta::columnIndex(const QString &n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Can be run again on a schema that already has the tables: existing ones and their rows are left
// alone. The schema argument is the name of an SQLite schema such as db or tempdb, not a T-SQL
// schema.
void Catalog::ensure(sqlite3 *db, const QString &schema)
{
    const QString s = quoteId(schema) + u'.';
    // save() and saveObject() insert by position, without column names, so a column added or moved
    // here has to be matched there. sqlname ties the column, constraint and index rows to their
    // table. NOCASE on schema and name lets the lookups ignore case.
    execSql(db, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1__tsql_tables(schema TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,"
        " sqlname TEXT, ident_seed INTEGER, ident_step INTEGER, ident_current INTEGER,"
        " PRIMARY KEY(schema, name));"
        "CREATE TABLE IF NOT EXISTS %1__tsql_columns(sqlname TEXT, ord INTEGER, name TEXT,"
        " type INTEGER, length INTEGER, prec INTEGER, scale INTEGER, nullable INTEGER,"
        " ident INTEGER, deftext TEXT, dscale INTEGER, PRIMARY KEY(sqlname, ord));"
        "CREATE TABLE IF NOT EXISTS %1__tsql_constraints(sqlname TEXT, name TEXT COLLATE NOCASE,"
        " kind TEXT, columns TEXT, checktext TEXT);"
        "CREATE TABLE IF NOT EXISTS %1__tsql_indexes(sqlname TEXT, name TEXT COLLATE NOCASE,"
        " isunique INTEGER, columns TEXT);"
        "CREATE TABLE IF NOT EXISTS %1__tsql_objects(schema TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,"
        " kind TEXT, parent TEXT, text TEXT, PRIMARY KEY(schema, name));").arg(s));
}

QString Catalog::dbFor(const QString &name)
{
    // The two-character prefix has to be tested first, since ##t also starts with #. So ##t goes
    // to tempdb, #t to temp, SQLite's schema private to the connection, and t to db.
    if (name.startsWith(QLatin1String("##")))
        return QStringLiteral("tempdb");
    if (name.startsWith(u'#'))
        return QStringLiteral("temp");
    return QStringLiteral("db");
}

qint64 Catalog::schemaVersion(int schema)
{
    static const QString pragmas[] = {QStringLiteral("PRAGMA db.schema_version"),
                                      QStringLiteral("PRAGMA tempdb.schema_version")};
    Kept q(this, pragmas[schema]);
    return q->step() ? q->integer(0) : -1;
}

void Catalog::checkVersion()
{
    for (int i = 0; i < 2; ++i) {
        // Until something has been read from tempdb there is nothing cached from it that could be
        // stale, so its version is not queried.
        if (i == 1 && !m_tempdbRead)
            break;
        const qint64 v = schemaVersion(i);
        if (v != m_versions[i]) {
            m_versions[i] = v;
            invalidate();
        }
    }
}

// Before the first read of tempdb's catalog since the last invalidation: the version it is
// read at, for checkVersion.
void Catalog::noteTempdb()
{
    // Later reads must not move the recorded version forward, or entries cached before a change
    // would look current.
    if (m_tempdbRead)
        return;
    // Taken before the catalog is read: a change that lands between the two steps then shows up as
    // a difference at the next check.
    m_versions[1] = schemaVersion(1);
    m_tempdbRead = true;
}

// Returns the cached description or builds it from the table row, then its columns, constraints
// and indexes. The result is null when the catalog has no such table. An empty dbIn lets the
// name's prefix choose the SQLite schema.
TableMetaP Catalog::find(const QString &schemaIn, const QString &name, const QString &dbIn)
{
    const QString db = dbIn.isEmpty() ? dbFor(name) : dbIn;
    // The T-SQL schema counts only in db; elsewhere dbo is used. Looking up #t with schema sales
    // therefore gives the key temp:dbo.#t, while Orders in sales gives db:sales.orders.
    const QString schema = db == QLatin1String("db") && !schemaIn.isEmpty() ? schemaIn
                                                                               : QStringLiteral("dbo");
    const QString key = db + u':' + schema.toLower() + u'.' + name.toLower();
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it.value();
    if (db == QLatin1String("tempdb"))
        noteTempdb();
    const QString p = quoteId(db) + u'.';
    Kept q(this, QStringLiteral("SELECT name, sqlname, ident_seed, ident_step, schema FROM %1__tsql_tables"
                                " WHERE schema = ?1 AND name = ?2").arg(p));
    q->bind(1, schema);
    q->bind(2, name);
    if (!q->step()) {
        // The miss is cached too, so asking again for an absent table costs no query. Adding a
        // table therefore has to invalidate, as save() does.
        m_cache.insert(key, nullptr);
        return nullptr;
    }
    auto t = std::make_shared<TableMeta>();
    t->name = q->text(0);
    t->sqlName = q->text(1);
    t->identitySeed = q->integer(2);
    t->identityStep = q->integer(3);
    t->schema = q->text(4);
    t->db = db;
    Kept c(this, QStringLiteral("SELECT name, type, length, prec, scale, nullable, ident, deftext, dscale"
                                " FROM %1__tsql_columns WHERE sqlname = ?1 ORDER BY ord").arg(p));
    c->bind(1, t->sqlName);
    while (c->step()) {
        ColumnMeta m;
        m.name = c->text(0);
        m.type.type = SqlType(c->integer(1));
        m.type.length = int(c->integer(2));
        m.type.precision = int(c->integer(3));
        m.type.scale = int(c->integer(4));
        m.nullable = c->integer(5) != 0;
        m.identity = c->integer(6) != 0;
        m.defaultText = c->text(7);
        m.declared = m.type;
        // declared differs from the stored type in its scale alone. A null dscale leaves the two
        // the same.
        if (!c->isNull(8))
            m.declared.scale = int(c->integer(8));
        // Runs before push_back, while the size still equals the index that this column is about
        // to get.
        if (m.identity)
            t->identityColumn = t->columns.size();
        t->columns.push_back(m);
    }
    Kept k(this, QStringLiteral("SELECT name, kind, columns, checktext FROM %1__tsql_constraints"
                                " WHERE sqlname = ?1 ORDER BY rowid").arg(p));
    k->bind(1, t->sqlName);
    while (k->step()) {
        ConstraintMeta m;
        m.name = k->text(0);
        m.kind = k->text(1);
        m.columns = k->text(2).split(u'\x1f', Qt::SkipEmptyParts);
        m.checkText = k->text(3);
        if (m.kind == QLatin1String("F"))
            decodeReference(&m);
        // Needs the columns loaded above. A key column whose name is not among them is passed
        // over.
        if (m.kind == QLatin1String("PK"))
            for (const QString &col : m.columns) {
                const int i = t->columnIndex(col);
                if (i >= 0)
                    t->columns[i].isKey = true;
            }
        t->constraints.push_back(m);
    }
    Kept x(this, QStringLiteral("SELECT name, isunique, columns FROM %1__tsql_indexes"
                                " WHERE sqlname = ?1 ORDER BY rowid").arg(p));
    x->bind(1, t->sqlName);
    while (x->step()) {
        IndexMeta m;
        m.name = x->text(0);
        m.unique = x->integer(1) != 0;
        m.columns = x->text(2).split(u'\x1f', Qt::SkipEmptyParts);
        t->indexes.push_back(m);
    }
    m_cache.insert(key, t);
    return t;
}

// Deletes the catalog rows of the table, not the SQLite table itself. Foreign keys of other tables
// that refer to it stay in the catalog.
void Catalog::remove(const TableMeta &t)
{
    const QString p = quoteId(t.db) + u'.';
    for (const char *table : {"__tsql_columns", "__tsql_constraints", "__tsql_indexes"}) {
        SqlStmt d(m_db, QStringLiteral("DELETE FROM %1%2 WHERE sqlname = ?1").arg(p, QLatin1String(table)));
        d.bind(1, t.sqlName);
        d.step();
    }
    SqlStmt d(m_db, QStringLiteral("DELETE FROM %1__tsql_tables WHERE sqlname = ?1").arg(p));
    d.bind(1, t.sqlName);
    d.step();
    invalidate();
}

// Replaces the table's rows as a whole: the old ones are deleted and the description is written
// afresh. The identity counter is not part of that description, so it has to be carried over by
// hand.
void Catalog::save(const TableMeta &t)
{
    const QString p = quoteId(t.db) + u'.';
    // For a table not yet in the catalog, the counter starts one step before the seed: seed 100
    // and step 10 give 90, and adding the step yields 100.
    qint64 current = t.identitySeed - t.identityStep;
    {
        SqlStmt q(m_db, QStringLiteral("SELECT ident_current FROM %1__tsql_tables WHERE sqlname = ?1").arg(p));
        q.bind(1, t.sqlName);
        if (q.step() && !q.isNull(0))
            current = q.integer(0);
    }
    // Must follow the query above, because it deletes the row that holds the counter.
    remove(t);
    SqlStmt ins(m_db, QStringLiteral("INSERT INTO %1__tsql_tables VALUES (?1, ?2, ?3, ?4, ?5, ?6)").arg(p));
    ins.bind(1, t.schema);
    ins.bind(2, t.name);
    ins.bind(3, t.sqlName);
    ins.bind(4, t.identitySeed);
    ins.bind(5, t.identityStep);
    ins.bind(6, current);
    ins.step();
    SqlStmt col(m_db, QStringLiteral("INSERT INTO %1__tsql_columns VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)").arg(p));
    for (int i = 0; i < t.columns.size(); ++i) {
        const ColumnMeta &c = t.columns[i];
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        col.reset();
        col.bind(1, t.sqlName);
        // The position is the sort key by which find() restores the column order.
        col.bind(2, qint64(i));
        col.bind(3, c.name);
        col.bind(4, qint64(c.type.type));
        col.bind(5, qint64(c.type.length));
        col.bind(6, qint64(c.type.precision));
        col.bind(7, qint64(c.type.scale));
        col.bind(8, qint64(c.nullable));
        col.bind(9, qint64(c.identity));
        col.bind(10, c.defaultText);
        // A declared type of Null means that the caller did not fill it in; the stored scale then
        // serves for both.
        col.bind(11, qint64(c.declared.type == SqlType::Null ? c.type.scale : c.declared.scale));
        col.step();
    }
    SqlStmt k(m_db, QStringLiteral("INSERT INTO %1__tsql_constraints VALUES (?1,?2,?3,?4,?5)").arg(p));
    for (const ConstraintMeta &c : t.constraints) {
        k.reset();
        k.bind(1, t.sqlName);
        k.bind(2, c.name);
        k.bind(3, c.kind);
        k.bind(4, c.columns.join(u'\x1f'));
        k.bind(5, c.kind == QLatin1String("F") ? encodeReference(c) : c.checkText);
        k.step();
    }
    SqlStmt x(m_db, QStringLiteral("INSERT INTO %1__tsql_indexes VALUES (?1,?2,?3,?4)").arg(p));
    for (const IndexMeta &m : t.indexes) {
        x.reset();
        x.bind(1, t.sqlName);
        x.bind(2, m.name);
        x.bind(3, qint64(m.unique));
        x.bind(4, m.columns.join(u'\x1f'));
        x.step();
    }
    // remove() invalidated before the new rows existed, so a second call is needed now that they
    // are written.
    invalidate();
}

// Reads the counter from the catalog row. Without a row it gives the same starting value as
// save(), one step before the seed.
qint64 Catalog::identityCurrent(const TableMeta &t)
{
    qint64 current, step;
    if (identityState(t.db, t.sqlName, &current, &step))
        return current;
    return t.identitySeed - t.identityStep;
}

void Catalog::setIdentityCurrent(const TableMeta &t, qint64 v)
{
    storeIdentity(t.db, t.sqlName, v);
}

// Changing rows of the catalog leaves SQLite's schema version as it was, so checkVersion() would
// not notice it. Dropping and creating a view does change the version, for this connection's next
// check as well.
void Catalog::bumpVersion()
{
    // a schema change of the file that other connections' version checks see
    execSql(m_db, QStringLiteral("DROP VIEW IF EXISTS db.__tsql_bump; CREATE VIEW db.__tsql_bump AS SELECT 1"));
}

// Returns false and leaves both outputs untouched when the table has no catalog row.
bool Catalog::identityState(const QString &db, const QString &sqlName, qint64 *current, qint64 *step)
{
    Kept q(this, QStringLiteral("SELECT ident_current, ident_step FROM %1.__tsql_tables WHERE sqlname = ?1")
                     .arg(quoteId(db)));
    q->bind(1, sqlName);
    if (!q->step())
        return false;
    *current = q->integer(0);
    *step = q->integer(1);
    return true;
}

// Needs no invalidation, since find() does not load the counter into the cached description.
// Without a matching row nothing is written.
void Catalog::storeIdentity(const QString &db, const QString &sqlName, qint64 v)
{
    Kept u(this, QStringLiteral("UPDATE %1.__tsql_tables SET ident_current = ?2 WHERE sqlname = ?1").arg(quoteId(db)));
    u->bind(1, sqlName);
    u->bind(2, v);
    u->step();
}

// Moves the counter up but never down: with 10 stored, 7 leaves it at 10 and 15 makes it 15. The
// comparison happens inside the UPDATE, so there is no gap between reading and writing.
void Catalog::raiseIdentity(const QString &db, const QString &sqlName, qint64 atLeast)
{
    Kept u(this, QStringLiteral("UPDATE %1.__tsql_tables SET ident_current = max(ident_current, ?2) WHERE sqlname = ?1")
                     .arg(quoteId(db)));
    u->bind(1, sqlName);
    u->bind(2, atLeast);
    u->step();
}

// Uses the SQLite rowid of the catalog row as the number, and 0 for a table that is not there.
qint64 Catalog::tableNumber(const QString &db, const QString &sqlName)
{
    SqlStmt q(m_db, QStringLiteral("SELECT rowid FROM %1.__tsql_tables WHERE sqlname = ?1").arg(quoteId(db)));
    q.bind(1, sqlName);
    return q.step() ? q.integer(0) : 0;
}

QVector<Catalog::TableEntry> Catalog::tables(const QString &db)
{
    QVector<TableEntry> out;
    SqlStmt q(m_db, QStringLiteral("SELECT name, schema, rowid FROM %1.__tsql_tables ORDER BY rowid").arg(quoteId(db)));
    while (q.step())
        out << TableEntry{q.text(0), q.text(1), q.integer(2)};
    return out;
}

// Finds the foreign keys that point at a table, its own references to itself included. The first
// call for a schema collects its foreign keys into a list; later calls filter that list and use
// find() for the full description of the owning table.
QVector<Catalog::Reference> Catalog::referencing(const QString &db, const QString &sqlName)
{
    auto it = m_foreignKeys.find(db);
    if (it == m_foreignKeys.end()) {
        if (db == QLatin1String("tempdb"))
            noteTempdb();
        QVector<ForeignKeyEntry> keys;
        const QString p = quoteId(db) + u'.';
        SqlStmt q(m_db, QStringLiteral("SELECT t.schema, t.name, k.name, k.checktext FROM %1__tsql_constraints k"
                                       " JOIN %1__tsql_tables t ON t.sqlname = k.sqlname WHERE k.kind = 'F'")
                            .arg(p));
        while (q.step()) {
            ConstraintMeta m;
            m.checkText = q.text(3);
            // The referenced table exists only inside the packed text, so the SQL cannot filter on
            // it and each key is unpacked here.
            decodeReference(&m);
            keys << ForeignKeyEntry{q.text(0), q.text(1), q.text(2), m.refTable};
        }
        it = m_foreignKeys.insert(db, keys);
    }
    const QVector<ForeignKeyEntry> keys = it.value(); // find() below may clear the cache
    QVector<Reference> out;
    for (const ForeignKeyEntry &e : keys) {
        if (e.refTable.compare(sqlName, Qt::CaseInsensitive) != 0)
            continue;
        TableMetaP t = find(e.schema, e.table, db);
        if (!t)
            continue;
        // Matching by key name as well keeps two keys from one table to the same parent apart:
        // each list entry yields its own reference, not both.
        for (const ConstraintMeta &k : t->constraints)
            if (k.kind == QLatin1String("F") && k.name.compare(e.key, Qt::CaseInsensitive) == 0)
                out << Reference{t, k};
    }
    return out;
}

// Looks across the tables of the schema, not within one table. The name column is NOCASE, so PK_A
// and pk_a count as the same.
bool Catalog::constraintExists(const QString &db, const QString &name)
{
    SqlStmt q(m_db, QStringLiteral("SELECT 1 FROM %1.__tsql_constraints WHERE name = ?1").arg(quoteId(db)));
    q.bind(1, name);
    return q.step();
}

QStringList Catalog::tableNames(const QString &db)
{
    QStringList names;
    SqlStmt q(m_db, QStringLiteral("SELECT name FROM %1.__tsql_tables ORDER BY name").arg(quoteId(db)));
    while (q.step())
        names << q.text(0);
    return names;
}

} // namespace sqlserver

namespace sqlserver {

namespace {

// An object of __tsql_objects from a row of "schema, name, kind, parent, text, rowid".
ObjectMeta objectAt(SqlStmt &q)
{
    ObjectMeta o;
    o.schema = q.text(0);
    o.name = q.text(1);
    o.kind = q.text(2);
    o.parent = q.text(3);
    o.text = q.text(4);
    o.id = q.integer(5);
    return o;
}

} // namespace

// An empty schema means dbo. The test for # must stay the same here, in saveObject() and in
// removeObject(), or an object would be saved in one SQLite schema and looked up in another.
std::optional<ObjectMeta> Catalog::findObject(const QString &schemaIn, const QString &name)
{
    const QString db = name.startsWith(u'#') ? QStringLiteral("temp") : QStringLiteral("db");
    const QString schema = schemaIn.isEmpty() ? QStringLiteral("dbo") : schemaIn;
    Kept q(this, QStringLiteral("SELECT schema, name, kind, parent, text, rowid FROM %1.__tsql_objects"
                                " WHERE schema = ?1 AND name = ?2").arg(quoteId(db)));
    q->bind(1, schema);
    q->bind(2, name);
    if (!q->step())
        return std::nullopt;
    return objectAt(*q);
}

// An object with the same schema and name is replaced, through the table's primary key. The schema
// is stored as given, so the caller fills in dbo; findObject() would not find an object stored
// with an empty one.
void Catalog::saveObject(const ObjectMeta &o)
{
    const QString db = o.name.startsWith(u'#') ? QStringLiteral("temp") : QStringLiteral("db");
    SqlStmt q(m_db, QStringLiteral("INSERT OR REPLACE INTO %1.__tsql_objects VALUES (?1, ?2, ?3, ?4, ?5)").arg(quoteId(db)));
    q.bind(1, o.schema);
    q.bind(2, o.name);
    q.bind(3, o.kind);
    q.bind(4, o.parent);
    q.bind(5, o.text);
    q.step();
    // The object may be a trigger on some table, so the cached trigger lists are dropped. Table
    // descriptions hold nothing from __tsql_objects and can stay.
    m_triggers.clear();
}

void Catalog::removeObject(const ObjectMeta &o)
{
    const QString db = o.name.startsWith(u'#') ? QStringLiteral("temp") : QStringLiteral("db");
    SqlStmt q(m_db, QStringLiteral("DELETE FROM %1.__tsql_objects WHERE schema = ?1 AND name = ?2").arg(quoteId(db)));
    q.bind(1, o.schema);
    q.bind(2, o.name);
    q.step();
    m_triggers.clear();
}

// Gives a table's triggers in rowid order, from the cache when possible. Tables outside db get an
// empty list without a query.
QVector<ObjectMeta> Catalog::triggersOf(const QString &db, const QString &tableSqlName)
{
    QVector<ObjectMeta> out;
    if (db != QLatin1String("db"))
        return out;
    auto it = m_triggers.find(tableSqlName);
    if (it != m_triggers.end())
        return it.value();
    Kept q(this, QStringLiteral("SELECT schema, name, kind, parent, text, rowid FROM db.__tsql_objects"
                                " WHERE kind = 'TR' AND parent = ?1 ORDER BY rowid"));
    q->bind(1, tableSqlName);
    while (q->step())
        out << objectAt(*q);
    if (m_triggers.size() >= 256)
        m_triggers.clear();
    // An empty list is stored as well, so a table without triggers is not queried again each time.
    m_triggers.insert(tableSqlName, out);
    return out;
}

QVector<ObjectMeta> Catalog::objects(const QString &db)
{
    QVector<ObjectMeta> out;
    SqlStmt q(m_db, QStringLiteral("SELECT schema, name, kind, parent, text, rowid FROM %1.__tsql_objects ORDER BY rowid").arg(quoteId(db)));
    while (q.step())
        out << objectAt(q);
    return out;
}

} // namespace sqlserver
