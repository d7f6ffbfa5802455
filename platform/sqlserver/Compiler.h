#pragma once
// The binder and translator: resolves names against the catalog, gives every expression its
// T-SQL type and writes the SQLite SQL that computes it (with the user functions of
// Functions.h). Values are in their storage form (Values.h).

#include "Ast.h"
#include "Catalog.h"
#include "Sqlite.h"

#include <QSet>

namespace sqlserver {

// What the compiler asks of the session.
class CompileHost
{
public:
    virtual ~CompileHost() = default;
    virtual TableMetaP findTable(const ObjectName &name) = 0;  // null when missing
    virtual bool variable(const QString &name, TypeInfo *type, Value *value) = 0;
    virtual Value systemVariable(const QString &name, TypeInfo *type) = 0; // 137-like error if unknown
    virtual bool parameter(int index, TypeInfo *type, Value *value) = 0;
    virtual QString tableKey(const TableMeta &t) = 0; // identity counter key
    virtual TableMetaP openRowset(const QStringList &args) = 0; // OPENROWSET's rows as a table
    // A view's query (parsed), or null when there is no view of that name.
    virtual std::shared_ptr<const Query> findView(const ObjectName &name, QString *viewName) = 0;
    virtual bool updatedColumn(const QString &column, bool *inTrigger) = 0; // UPDATE(column)
    virtual bool concatNullYieldsNullOn() { return true; } // SET CONCAT_NULL_YIELDS_NULL
    // A scalar user function: its parameter types, return type and the key __udf calls it by.
    virtual bool findFunction(const QString &schema, const QString &name, QVector<TypeInfo> *params,
                              TypeInfo *returns, QString *key)
    {
        return false;
    }
};

// An expression translated: its SQL and type.
struct Typed
{
    QString sql;
    TypeInfo type;
    bool nullable = true;
    bool isColumn = false;
    bool literal = false; // a constant literal (sql is the literal)
    Value constant;       // when literal
    bool aggregate = false;
    ColumnInfo base;      // when a plain column
    // Binding strength of the SQL's top operator (100: atomic). Chains of one operator are
    // written without nested parentheses, which SQLite's parser limits to about 100 levels.
    int prec = 100;
    // Integer arithmetic: the SQL before its overflow check, so that a chain of operators is
    // checked once at its top (a+b+c is __irange(a + b + c, ...), not nested checks).
    QString unchecked;
    int uncheckedPrec = 100;
    bool keepsNullability = false; // ISNULL(x, y): a SELECT INTO column takes y's nullability
};

struct ScopeColumn
{
    QString name;
    TypeInfo type;
    QString sql;
    bool nullable = true;
    ColumnInfo base;
};

struct ScopeSource
{
    QString alias;  // as the query names it
    QString table;  // the table's name (for schema.table.column)
    QString schema;
    QVector<ScopeColumn> columns;
    TableMetaP meta; // when a named table
    // row ids of the base tables under a view: (table key, SQL of the rowid)
    QVector<QPair<QString, QString>> rids;
};

struct Scope
{
    std::vector<ScopeSource> sources;
    Scope *outer = nullptr;
    bool unqualified = false; // column SQL without the source alias (check constraints)
};

// Where a bound parameter's value came from, so that a compiled statement can run again
// with the values of the moment.
struct BindSource
{
    enum Kind { Constant, Variable, SystemVariable, Parameter } kind = Constant;
    QString name;
    int index = 0;
    TypeInfo type;
};

struct CompiledQuery
{
    QString sql;
    QVector<ColumnInfo> columns;
    std::vector<Typed> items; // the output columns' types (sql = reference "cN")
    QVector<QPair<QString, QString>> rids; // exposed row ids: (table key, output column)
    bool updatable = true; // one core, no DISTINCT, GROUP BY or aggregates
};

Stored toStored(const Value &v, const TypeInfo &type); // converts to the type's storage form
Value fromStored(const Stored &s, const TypeInfo &type);

struct BuiltinCall;

class Compiler
{
public:
    explicit Compiler(CompileHost *host) : m_host(host) {}

    // The parameters ?1.. that the produced SQL binds, in order.
    const QVector<Stored> &binds() const { return m_binds; }
    const QVector<BindSource> &bindSources() const { return m_sources; }
    void setBinds(const QVector<Stored> &binds) { m_binds = binds; }
    void clearBinds() { m_binds.clear(); m_sources.clear(); }
    void bindAll(SqlStmt &stmt) const;

    CompiledQuery query(const Query &q, Scope *outer = nullptr, bool exposeRowids = false);
    // A view compiled as a FROM source named alias.
    ScopeSource viewSource(const Query &view, const QString &alias, bool exposeRowids, QString *sql);
    Typed expr(const Expr &e, Scope &scope);
    Typed condition(const Expr &e, Scope &scope); // a predicate: SQL yielding 1/0/NULL
    QString convert(const Typed &from, const TypeInfo &to, int style = -1, bool assign = false);
    QString convertForStore(const Typed &from, const ColumnMeta &to);

    // The FROM clause: its SQL and the sources it adds to scope.
    QString from(const std::vector<TableRefP> &refs, Scope &scope, bool exposeRowids = false);
    ScopeSource tableSource(const TableMetaP &t, const QString &alias, bool unqualified = false);

    // A value bound as a parameter of the produced SQL.
    Typed bound(const Value &v, const TypeInfo &t) { return bindValue(v, t); }

    static TypeInfo commonType(const TypeInfo &a, const TypeInfo &b);
    static QString literalSql(const Value &v, const TypeInfo &t);

private:
    friend struct BuiltinCall; // the built-in functions' compile steps (CompilerFunctions.cpp)

    struct CoreParts
    {
        std::vector<Typed> items;
        QStringList names;
        QString head;  // SELECT [DISTINCT]
        QString tail;  // FROM ... WHERE ... GROUP BY ... HAVING
        QString order; // ORDER BY (single core only)
        QString limit;
        QString top;            // TOP's count, for WITH TIES
        QStringList orderTerms; // the ORDER BY terms outside the select, for WITH TIES
        QStringList tieKeys;    // the expressions computed inside as kN ("" for a column cN)
        QVector<QPair<QString, QString>> rids; // (table key, SQL)
        bool aggregate = false;
    };
    CoreParts core(const SelectCore &c, Scope *outer, const std::vector<OrderItem> *orderBy,
                   bool exposeRowids = false);
    // terms: each term as it reads outside the select (an ordinal becomes its column cN)
    QString orderClause(const std::vector<OrderItem> &order, const QStringList &names,
                        const std::vector<Typed> &items, Scope *scope, QStringList *terms = nullptr);
    QString topLimit(const ExprP &top, bool percent, const QString &countSql, Scope &scope);
    void checkGrouped(const Expr &e, Scope &scope, const QSet<QString> &groups); // error 8120

    Typed column(const Expr &e, Scope &scope);
    Typed function(const Expr &e, Scope &scope);
    Typed window(const Expr &e, Scope &scope);
    Typed aggregate(const Expr &e, Scope &scope);
    Typed arithmetic(const Expr &e, Scope &scope);
    Typed compare(const QString &op, const Typed &a, const Typed &b);
    Typed caseExpr(const Expr &e, Scope &scope);
    Typed cast(const Expr &e, Scope &scope);
    Typed bindValue(const Value &v, const TypeInfo &t, BindSource source = BindSource());
    QString subquerySql(const Query &q, Scope &scope, TypeInfo *type = nullptr);
    // A recursive common table expression's query (Query::recursiveName): a recursive CTE of
    // SQLite's, whose level column stops it at the statement's MAXRECURSION (error 530).
    CompiledQuery recursiveQuery(const Query &q);

    CompileHost *m_host;
    QVector<Stored> m_binds;
    QVector<BindSource> m_sources;
    int m_depth = 0;
    QStringList m_tieKeys; // orderClause's expressions for WITH TIES
    // The recursive common tables being compiled, innermost last: what their references in
    // their own recursive members read.
    struct RecursiveTable
    {
        QString name;
        QString sqlName; // of the SQLite CTE
        std::vector<TypeInfo> types;
        QStringList names;
        QString selfAlias; // the reference in the member being compiled
        int references = 0;
    };
    std::vector<RecursiveTable> m_recursive;
    int m_recursiveCount = 0;
};

bool isAggregateName(const QString &name);
// The runtime functions (Functions.cpp) that the built-ins' SQL calls by name.
QStringList builtinRuntimeFunctions();

} // namespace sqlserver
