#pragma once
// The syntax tree of a T-SQL batch.

#include "SqlServer.h"

#include <memory>
#include <vector>

namespace sqlserver {

struct Expr;
struct Query;
struct Stmt;
struct ServerStmt; // ServerStatements.h
using ExprP = std::shared_ptr<Expr>;
using QueryP = std::shared_ptr<Query>;
using StmtP = std::shared_ptr<Stmt>;

// A possibly qualified name: [server.][database.][schema.]name. parts.back() is the name.
struct ObjectName
{
    QStringList parts;
    QString name() const { return parts.isEmpty() ? QString() : parts.last(); }
    QString schema() const { return parts.size() >= 2 ? parts[parts.size() - 2] : QString(); }
    QString database() const { return parts.size() >= 3 ? parts[parts.size() - 3] : QString(); }
    QString text() const { return parts.join(u'.'); }
    bool isEmpty() const { return parts.isEmpty(); }
};

struct Expr
{
    enum Kind {
        Literal,   // value + literal type
        Column,    // name parts (a.b or b)
        Variable,  // name (@x)
        SysVar,    // name (@@x)
        Param,     // index
        Unary,     // op: - + ~ ; args[0]
        Binary,    // op: + - * / % & | ^
        Compare,   // op: = <> < > <= >= ; args[0], args[1]
        And,
        Or,
        Not,
        IsNull,    // negated = IS NOT NULL
        Like,      // args: value, pattern[, escape]; negated
        Between,   // args: value, lo, hi; negated
        InList,    // args[0] value, rest list; negated
        InQuery,   // args[0] value, query; negated
        Exists,    // query
        Subquery,  // scalar query
        Case,      // args[0] operand or null; whens/thens pairs in args from 1; elseExpr
        Func,      // name, args; distinct; star (COUNT(*))
        Cast,      // args[0], type; style args[1] for CONVERT
        Star,      // qualifier in name
    };
    Kind kind = Literal;
    QString op;
    QString name;
    QStringList parts;
    std::vector<ExprP> args;
    QueryP query;
    Value value;
    TypeInfo type; // Literal: its type; Cast: target
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false; // simple CASE
    ExprP elseExpr;
    // Func with OVER (...): ROW_NUMBER() OVER (PARTITION BY ... ORDER BY ...)
    bool over = false;
    std::vector<ExprP> partition;
    std::vector<ExprP> overOrder;
    std::vector<bool> overDesc;
    int paramIndex = 0;
    int pos = 0; // offset in the batch, for messages
    int depth = 1; // of the tree below, this node included
};

struct TableRef;
using TableRefP = std::shared_ptr<TableRef>;

struct TableRef
{
    enum Kind { Named, Derived, Join, Recursive }; // Recursive: a recursive CTE inside its own query
    Kind kind = Named;
    ObjectName name;
    QString alias;
    QueryP query;
    QString joinType; // INNER, LEFT, RIGHT, FULL, CROSS
    TableRefP left, right;
    ExprP on;

    QStringList rowset; // OPENROWSET's provider, provider string and query
};

struct SelectItem
{
    ExprP expr;
    QString alias;
    bool star = false;
    QString starQualifier; // t.* (the qualifier as written, last part)
    QString assignVar;     // SELECT @v = expr
    QString assignOp;      // "=" or "+=" ...
};

struct OrderItem
{
    ExprP expr;
    bool desc = false;
};

struct SelectCore
{
    bool distinct = false;
    ExprP top;
    bool topPercent = false;
    bool topWithTies = false;
    std::vector<SelectItem> items;
    ObjectName into;
    std::vector<TableRefP> from; // comma-separated entries
    ExprP where;
    std::vector<ExprP> groupBy;
    ExprP having;
};

struct Query
{
    std::vector<SelectCore> cores;
    std::vector<QString> setOps; // between cores: "UNION", "UNION ALL", "EXCEPT", "INTERSECT"
    std::vector<OrderItem> orderBy;
    // The query of a recursive common table expression of that name: its first anchorCores
    // cores are the anchor, the rest refer to the table itself. OPTION (MAXRECURSION n) of the
    // statement gives the deepest level (0: none).
    QString recursiveName;
    int anchorCores = 0;
    int maxRecursion = 100;
};

struct ConstraintDef
{
    enum Kind { PrimaryKey, Unique, Check, Default, ForeignKey };
    Kind kind = PrimaryKey;
    QString name;
    QStringList columns;
    ExprP check;
    QString checkText;
    QString column; // DEFAULT ... FOR column
    // FOREIGN KEY (columns) REFERENCES refTable (refColumns: empty for its primary key)
    ObjectName refTable;
    QStringList refColumns;
    QString onDelete = QStringLiteral("NO ACTION"); // NO ACTION, CASCADE, SET NULL, SET DEFAULT
    QString onUpdate = QStringLiteral("NO ACTION");
};

struct ColumnDef
{
    QString name;
    TypeInfo type;
    bool nullable = true;
    bool nullSpecified = false;
    bool identity = false;
    qint64 seed = 1, step = 1;
    ExprP defaultExpr;
    QString defaultText;
    bool primaryKey = false;
    bool unique = false;
    QString constraintName; // of the column's key constraint
    ExprP check;
    QString checkText;
    QString checkName;
    std::vector<ConstraintDef> references; // REFERENCES ...: a foreign key of this column
};


struct Stmt
{
    enum Kind {
        Select,
        Insert,
        Update,
        Delete,
        CreateTable,
        AlterTable,
        DropTable,
        Truncate,
        CreateIndex,
        DropIndex,
        Declare,
        SetVar,
        SetOption,
        If,
        While,
        Break,
        Continue,
        Block,
        Return,
        Print,
        Raiserror,
        Use,
        Server, // ServerStatements.h: databases, system procedures, KILL, BACKUP, RESTORE
        Empty,
        Unsupported,
        CreateView,    // target, query, viewColumns; alter
        DropView,      // names
        CreateProc,    // target, params, body; alter
        DropProc,      // names
        CreateTrigger, // target (trigger), table, events, body; alter
        DropTrigger,   // names
        Exec,          // target (procedure) or expr (dynamic text); execArgs; returnVar
        BeginTran,
        CommitTran,
        RollbackTran,  // option: savepoint name
        SaveTran,      // option: savepoint name
        DeclareCursor, // var: cursor name; query
        OpenCursor,
        FetchCursor,   // var: cursor name; option: NEXT PRIOR FIRST LAST ABSOLUTE RELATIVE; expr: n; intoVars
        CloseCursor,
        DeallocateCursor,
        CreateDatabase,
        DropDatabase,
        TryCatch,      // body: the TRY statements; elseStmt: the CATCH block
    };
    Kind kind = Empty;
    int line = 1;
    int pos = 0;
    int endPos = 0;

    // Select
    QueryP query;

    // Insert / Update / Delete
    ObjectName target;
    QString targetAlias;
    QStringList columns;
    std::vector<std::vector<ExprP>> values;
    bool defaultValues = false;
    std::vector<std::pair<QStringList, ExprP>> sets; // UPDATE SET column = expr
    std::vector<TableRefP> from;
    ExprP where;
    ExprP top;

    // CreateTable / AlterTable
    std::vector<ColumnDef> columnDefs;
    std::vector<ConstraintDef> constraints;
    QString alterAction; // ADD, DROPCOLUMN, ADDCONSTRAINT, DROPCONSTRAINT, ALTERCOLUMN
    bool noCheck = false; // ALTER TABLE ... WITH NOCHECK ADD: existing rows are not checked
    QStringList dropNames;
    std::vector<ObjectName> names; // DROP TABLE a, b
    bool ifExists = false;

    // CreateIndex
    QString indexName;
    bool uniqueIndex = false;

    // Declare: names with types and initial values
    struct VarDecl
    {
        QString name;
        TypeInfo type;
        ExprP init;
    };
    std::vector<VarDecl> vars;

    // SetVar
    QString var;
    QString assignOp;
    ExprP expr;

    // SetOption
    QString option;
    QString optionValue;

    // If / While / Block
    ExprP cond;
    StmtP thenStmt, elseStmt;
    std::vector<StmtP> body;

    // CreateView / CreateProc / CreateTrigger
    bool alter = false;
    QStringList viewColumns;
    struct Param
    {
        QString name;
        TypeInfo type;
        ExprP defaultExpr;
        bool output = false;
    };
    std::vector<Param> params;
    bool isFunction = false; // CREATE FUNCTION: a scalar user function (kind FN)
    TypeInfo returnType;
    ObjectName table;     // trigger's table
    QStringList events;   // INSERT, UPDATE, DELETE
    QString bodyText;     // the definition's source text

    // Exec
    struct ExecArg
    {
        QString param;   // @name = ..., or ""
        ExprP value;     // null for DEFAULT
        bool output = false;
    };
    std::vector<ExecArg> execArgs;
    QString returnVar;
    StmtP execSource; // INSERT ... EXEC
    QStringList intoVars;

    // Print / Raiserror / Return
    std::vector<ExprP> args;

    QString text; // the statement's source text

    // Server statements (ServerStatements.h)
    std::shared_ptr<const ServerStmt> server;
};

struct Batch
{
    std::vector<StmtP> statements;
    QStringList databases; // databasesNamed, found once when the text is parsed
};

// The databases that the three-part names of a batch name (a.b.c, a..c, and a.b.c.d for a
// column), each once, in the order they first appear. (Databases.cpp)
QStringList databasesNamed(const Batch &b);

} // namespace sqlserver
