#pragma once
// The catalog kept in each database file: every table's columns with their declared T-SQL
// types, identity, defaults, key and check constraints and indexes. SQLite keeps the rows;
// these tables keep what T-SQL knows about them.

#include "SqlServer.h"

#include <QHash>

#include <memory>
#include <optional>

struct sqlite3;

namespace sqlserver {

class SqlStmt;

struct ColumnMeta
{
    QString name;
    TypeInfo type;     // as kept (storageType of declared)
    TypeInfo declared; // as created
    bool nullable = true;
    bool identity = false;
    QString defaultText; // T-SQL expression text, "" when none
    bool isKey = false;
};

struct ConstraintMeta
{
    QString name;
    QString kind; // PK, UQ, CK, F (foreign key)
    QStringList columns;
    QString checkText;
    // F: the referenced table (its SQLite name, in the same SQLite schema), its key columns
    // in the order of columns, and what a DELETE or UPDATE of a referenced row does.
    QString refTable;
    QStringList refColumns;
    QString onDelete, onUpdate; // NO ACTION, CASCADE, SET NULL, SET DEFAULT

    bool operator==(const ConstraintMeta &o) const
    {
        return name == o.name && kind == o.kind && columns == o.columns && checkText == o.checkText &&
               refTable == o.refTable && refColumns == o.refColumns && onDelete == o.onDelete &&
               onUpdate == o.onUpdate;
    }
};

struct IndexMeta
{
    QString name;
    bool unique = false;
    QStringList columns;
};

struct TableMeta
{
    QString name;   // as created
    QString schema; // dbo, or an owner
    QString db;     // SQLite schema: db (current database), temp, tempdb
    QString sqlName; // SQLite table name
    QVector<ColumnMeta> columns;
    QVector<ConstraintMeta> constraints;
    QVector<IndexMeta> indexes;
    qint64 identitySeed = 1, identityStep = 1;
    int identityColumn = -1;
    QString qualified() const; // "main"."x"
    int columnIndex(const QString &name) const; // -1 when missing (case-insensitive)
};
using TableMetaP = std::shared_ptr<const TableMeta>;

// A view, procedure or trigger: its definition text (a CREATE statement).
struct ObjectMeta
{
    QString schema;
    QString name;
    QString kind;   // V, P, TR
    QString parent; // a trigger's table (its SQLite name)
    QString text;
    qint64 id = 0;
};

// SQL-quote an identifier for SQLite.
QString quoteId(const QString &name);
QString quoteText(const QString &text);

class Catalog
{
public:
    explicit Catalog(sqlite3 *db);
    ~Catalog();

    // Creates the catalog tables in an SQLite schema when missing.
    static void ensure(sqlite3 *db, const QString &schema);

    // Where a T-SQL table name lives: #x in temp, ##x in tempdb, else db (the current
    // database, attached under that name).
    static QString dbFor(const QString &name);

    // db: the SQLite schema to look in; empty for the one the name implies (dbFor)
    TableMetaP find(const QString &schema, const QString &name, const QString &db = QString());
    bool exists(const QString &schema, const QString &name) { return find(schema, name) != nullptr; }
    void save(const TableMeta &t); // replaces the entry
    void remove(const TableMeta &t);
    void invalidate()
    {
        m_cache.clear();
        m_foreignKeys.clear();
        m_triggers.clear();
        m_tempdbRead = false;
        ++m_generation;
    }
    // Changes whenever what was read may be stale (compiled statements depend on it).
    qint64 generation() const { return m_generation; }
    // Forgets what it read when another connection changed a schema since.
    void checkVersion();
    // Lets other connections see a changed view, procedure or trigger.
    void bumpVersion();

    // Identity: the last value given (or seed - step before the first).
    qint64 identityCurrent(const TableMeta &t);
    void setIdentityCurrent(const TableMeta &t, qint64 v);
    // The same by SQLite schema and table name: the counter and step (false when no such
    // table), the counter written, the counter raised to at least v.
    bool identityState(const QString &db, const QString &sqlName, qint64 *current, qint64 *step);
    void storeIdentity(const QString &db, const QString &sqlName, qint64 v);
    void raiseIdentity(const QString &db, const QString &sqlName, qint64 atLeast);

    // A table's number in its schema (0 when there is none), and every table with its number.
    qint64 tableNumber(const QString &db, const QString &sqlName);
    struct TableEntry
    {
        QString name, schema;
        qint64 number;
    };
    QVector<TableEntry> tables(const QString &db = QStringLiteral("db"));
    // True when a constraint of that name exists in the schema.
    bool constraintExists(const QString &db, const QString &name);

    // The foreign keys of the tables of a schema that reference the table of that SQLite
    // name: each referencing table with the key.
    struct Reference
    {
        TableMetaP table;
        ConstraintMeta key;
    };
    QVector<Reference> referencing(const QString &db, const QString &sqlName);

    // Views, procedures and triggers (in the current database, or temp for #procedures).
    std::optional<ObjectMeta> findObject(const QString &schema, const QString &name);
    void saveObject(const ObjectMeta &o);
    void removeObject(const ObjectMeta &o);
    // A table's triggers in the order they were made; read once per generation, as every
    // INSERT, UPDATE and DELETE asks.
    QVector<ObjectMeta> triggersOf(const QString &db, const QString &tableSqlName);
    QVector<ObjectMeta> objects(const QString &db = QStringLiteral("db"));

    // Every table of a database schema (main), names only.
    QStringList tableNames(const QString &db = QStringLiteral("db"));

private:
    // A statement of the catalog's own kept prepared, by its SQL; reset when the returned
    // guard goes. A nested use of the same SQL while it runs gets a statement of its own.
    class Kept
    {
    public:
        Kept(Catalog *c, const QString &sql);
        ~Kept();
        Kept(const Kept &) = delete;
        Kept &operator=(const Kept &) = delete;
        SqlStmt *operator->() { return m_stmt; }
        SqlStmt &operator*() { return *m_stmt; }

    private:
        SqlStmt *m_stmt = nullptr;
        std::shared_ptr<SqlStmt> m_kept;
        std::unique_ptr<SqlStmt> m_own;
    };
    sqlite3 *m_db;
    QHash<QString, std::shared_ptr<SqlStmt>> m_kept;
    QHash<QString, TableMetaP> m_cache; // misses too (null)
    QHash<QString, QVector<ObjectMeta>> m_triggers; // the current database's, by SQLite table name
    // Per SQLite schema: every foreign key as (referencing schema, table, key name, referenced
    // SQLite name), read once for the DELETE and UPDATE statements that must look.
    struct ForeignKeyEntry
    {
        QString schema, table, key, refTable;
    };
    QHash<QString, QVector<ForeignKeyEntry>> m_foreignKeys;
    qint64 m_versions[2] = {-1, -1}; // db, tempdb
    // Something of tempdb is kept: only then its version is checked with every statement.
    bool m_tempdbRead = false;
    qint64 schemaVersion(int schema);
    void noteTempdb();
    qint64 m_generation = 0;
};

} // namespace sqlserver
