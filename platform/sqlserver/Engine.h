#pragma once
// The inside of Server and Session: the session state and the interpreter of statements.

#include "Ast.h"
#include "Catalog.h"
#include "Compiler.h"
#include "Functions.h"
#include "Logins.h"
#include "Sqlite.h"
#include "Values.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <deque>

namespace sqlserver {

// The data folder and its files are private to the user who runs the server: the folder is
// made 0700 and every file of it 0600 (SQLite gives a database's -wal and -shm the mode of the
// database). createPrivateFile makes path as an empty 0600 file unless it exists. (Server.cpp)
void createPrivateFile(const QString &path);

struct Server::Impl
{
    QString folder;
    QMutex mutex;
    int nextSpid = 51;
    QHash<int, Session::Impl *> sessions;
    std::unique_ptr<Logins> logins; // master's logins, options and databases (Logins.h)
    QString loginsError;            // why there are none: master cannot be opened

    QString databaseFile(const QString &name) const; // "" when there is none
    QString newDatabaseFile(const QString &name) const;
    QStringList databases() const;
};

struct Session::Impl : public FunctionHost, public CompileHost
{
    Impl(std::shared_ptr<Server> server, const QString &login, const QString &database);
    ~Impl() override;

    std::shared_ptr<Server> server;
    sqlite3 *db = nullptr;
    int spid = 0;
    QString login;
    QString database;
    bool open = true;
    std::unique_ptr<Catalog> catalog;

    struct Var
    {
        TypeInfo type;
        Value value;
    };
    Value lastIdentity;  // @@IDENTITY: the last value of the session

    // What one call keeps for itself. The batch, and each procedure, trigger, user function
    // and dynamic text it runs, has a frame of its own, pushed when it starts and popped on
    // every way out (CallScope), so that a call cannot see or spoil its caller's variables,
    // table variables, SCOPE_IDENTITY() or RETURN value, however deep the calls nest.
    struct CallFrame
    {
        QHash<QString, Var> vars;
        QHash<QString, QString> tableVars;      // name (lower case) -> its #table
        Value scopeIdentity;                    // SCOPE_IDENTITY(): the last value of this call
        const TypeInfo *returnTarget = nullptr; // RETURN's type in a user function (int elsewhere)
        Value returnValue;
        // The trigger whose body this call is (its place in triggerStack), -1 elsewhere: only
        // that body reads inserted, deleted and UPDATE(), not a procedure or text it runs.
        int trigger = -1;
    };
    std::deque<CallFrame> frames = std::deque<CallFrame>(1); // front: the batch; a deque keeps references
    CallFrame &frame() { return frames.back(); }
    class CallScope
    {
    public:
        CallScope(Impl *s, QHash<QString, Var> vars);
        ~CallScope(); // the call's table variables are dropped with it
        CallScope(const CallScope &) = delete;
        CallScope &operator=(const CallScope &) = delete;

    private:
        Impl *m_s;
    };
    qint64 rowCount = 0;
    int lastError = 0;
    QSet<QString> identityInsert; // tables with SET IDENTITY_INSERT ON
    // SET options of the session
    qint64 rowLimit = 0;               // ROWCOUNT (0: none)
    int dateFirst = 7;                 // DATEFIRST: Sunday
    DateOrder dateOrder = DateOrder::Mdy; // DATEFORMAT
    bool xactAbort = false;            // XACT_ABORT
    bool concatNullYieldsNull = true;  // CONCAT_NULL_YIELDS_NULL
    QSet<QString> globalTemps;    // ##tables this session made: they end with it

    // identity values handed out by the running statement: key -> (table, current)
    struct IdentityState
    {
        QString db, sqlName;
        qint64 current = 0;
        qint64 step = 1;
    };
    QHash<QString, IdentityState> identities;

    const QVector<Value> *params = nullptr;
    const QVector<TypeInfo> *paramTypes = nullptr;
    BatchResult *result = nullptr;
    std::optional<SqlError> firstError;

    void useDatabase(const QString &name);
    void dropGlobalTemps();

    // Server statements, system procedures, databases, sessions, BACKUP/RESTORE and
    // OPENROWSET (ServerStatements.cpp, SystemProcedures.cpp, Databases.cpp, Backup.cpp,
    // OpenRowset.cpp)
    QMutex running;                 // held while a batch runs
    std::atomic<bool> killed{false}; // KILL: the next call fails
    QString sharedDatabase;         // the current database as other sessions see it (server mutex)
    QStringList attachedDatabases;  // other databases of three-part names, until the batch ends
    QStringList rowsetTables;       // OPENROWSET's work tables, until the batch ends
    int rowsetCount = 0;
    void runServerStatement(const Stmt &s);
    bool systemProcedure(const Stmt &s); // EXEC sp_...: false when it is none of them
    void runProcedure(const QString &procedure, const std::vector<Stmt::ExecArg> &args, ResultSet *out);
    bool isSysadmin();
    void requireSysadmin();
    // Attaches the other databases a batch names (databasesNamed) before it runs: SQLite
    // cannot attach inside the transaction a statement may open.
    void beginBatch(const QStringList &databases);
    void endBatch();
    void checkDatabaseAccess(const QString &name);
    void ensureSystemViews(const QString &schema);
    TableMetaP findInDatabase(const ObjectName &name);
    bool attach(const QString &database); // false when it is missing or a transaction is open
    // The SQLite schema a new object of `name` goes to: "db", or the other database's alias
    QString storageSchema(const ObjectName &name);
    // The SQLite schemas of the databases the open transaction changed, by name (Databases.cpp)
    QHash<QString, QString> writtenDatabases;
    void noteWrite(const TableMeta &t);
    // sysusers, and master's syslogins and sysdatabases, in an SQLite schema
    TableMetaP serverView(const ObjectName &name, const QString &schema, const QString &database);
    TableMetaP openRowset(const QStringList &args) override;
    void makeDatabase(const QString &name);
    void removeDatabase(const QString &name);
    QList<Session::Impl *> sessionsIn(const QString &database); // other live sessions
    void kill(int spid);
    ResultSet who();
    void backup(const ServerStmt &s);
    void restore(const ServerStmt &s);
    BatchResult execute(const QString &batch, const QVector<Value> *p, const QVector<TypeInfo> *pt,
                        ResultSink *to = nullptr);
    // Missing columns fail a batch before it runs (Precheck.cpp); while it checks, unknown
    // variables are untyped NULLs.
    void precheckColumns(const QString &text, const std::vector<StmtP> &body);
    bool prechecking = false;

    // FunctionHost
    qint64 nextIdentity(const QString &tableKey) override;
    bool interrupted() override { return killed; }
    Value callFunction(const QString &key, const QVector<Stored> &args, TypeInfo *type) override;
    QVariant objectId(const QString &name, const QString &type) override;
    QString databaseName() override { return database; }
    QString userName() override;
    QString loginName() override { return login; }

    // CompileHost
    TableMetaP findTable(const ObjectName &name) override;
    std::shared_ptr<const Query> findView(const ObjectName &name, QString *viewName) override;
    bool updatedColumn(const QString &column, bool *inTrigger) override;
    bool variable(const QString &name, TypeInfo *type, Value *value) override;
    Value systemVariable(const QString &name, TypeInfo *type) override;
    bool parameter(int index, TypeInfo *type, Value *value) override;
    QString tableKey(const TableMeta &t) override { return t.db + u'.' + t.sqlName; }
    bool concatNullYieldsNullOn() override { return concatNullYieldsNull; }
    bool findFunction(const QString &schema, const QString &name, QVector<TypeInfo> *params, TypeInfo *returns,
                      QString *key) override;

    // Routines: parsed definitions by their text
    QHash<QString, std::shared_ptr<Batch>> parsed;
    QHash<QString, std::shared_ptr<Batch>> parsedBatches;
    std::shared_ptr<Batch> parseDefinition(const QString &text);

    struct TriggerFrame
    {
        QString name;
        TableMetaP table;
        QString inserted, deleted; // temp tables
        QSet<QString> updated;     // lower-case column names of an UPDATE
    };
    std::vector<TriggerFrame> triggerStack;
    int procDepth = 0;
    int tryDepth = 0;                 // TRY blocks running
    std::optional<SqlError> caught;   // the error of the CATCH block running: ERROR_NUMBER() ...
    int tranCount = 0;
    bool ownTransaction = false; // BEGIN TRAN started the SQLite transaction
    QSet<QString> savepoints;
    int tempSeq = 0;
    QHash<QString, qint64> identityIssued; // the highest value given, per table key

    struct Cursor
    {
        std::shared_ptr<Query> query;
        ResultSet rows;
        int pos = -1;
        bool open = false;
    };
    QHash<QString, Cursor> cursors;
    int fetchStatus = -1;

    // Compiled SELECT statements of the batch texts kept in parsedBatches, by statement.
    struct CachedSelect
    {
        CompiledQuery query;
        QVector<BindSource> sources;
        QVector<Stored> binds;
        qint64 generation = -1;
        std::weak_ptr<Batch> owner;
    };
    QHash<const Stmt *, CachedSelect> selectCache;
    // Compiled INSERT ... VALUES statements, and UPDATE and DELETE statements of one SQLite
    // statement, kept the same way; valid also only under the options they were compiled with.
    struct CachedDml
    {
        CachedSelect compiled; // the statement's SQL as its query
        TableMetaP table;
        QSet<QString> updated; // an UPDATE's columns (lower case)
        bool explicitIdentity = false;
        bool identityInsertOn = false;
        DateOrder dateOrder = DateOrder::Mdy;
        bool concatNullYieldsNull = true;
    };
    QHash<const Stmt *, CachedDml> dmlCache;
    bool dmlCacheable() const { return currentBatch && procDepth == 0 && triggerStack.empty(); }
    // The kept statement of s while it is valid, with the values of the moment in binds.
    const CachedDml *keptDml(const Stmt &s, QVector<Stored> *binds);
    void keepDml(const Stmt &s, CachedDml entry, const Compiler &c, const QString &sql);
    std::shared_ptr<Batch> currentBatch;
    bool readSystemTable = false; // the statement read a catalog view: its rows are of the moment
    bool rebind(const CachedSelect &c, QVector<Stored> *binds);
    // BEGIN ... COMMIT of a read outside a transaction of the user's (when wanted: nothing
    // otherwise).
    class ReadTransaction
    {
    public:
        ReadTransaction(Impl *s, bool wanted);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction &) = delete;
        ReadTransaction &operator=(const ReadTransaction &) = delete;

    private:
        Impl *m_s;
        bool m_open;
    };
    void bumpSchema(); // lets other sessions see a changed view, procedure or trigger

    // Prepared statements by their SQL, reused while not running.
    QHash<QString, std::shared_ptr<SqlStmt>> statements;
    std::shared_ptr<SqlStmt> prepare(const QString &sql);

    // Interpreter
    enum class Flow { Normal, Break, Continue, Return };
    Flow run(const Stmt &s);
    Flow runBlock(const std::vector<StmtP> &body);
    void runSimple(const Stmt &s);
    void inTransaction(const std::function<void()> &fn, bool write, bool deferSavepoint = false);
    // The running statement's savepoint: whether it has one (null outside a transaction of
    // the user's, where the statement's own transaction undoes it).
    bool *statementSavepoint = nullptr;
    void needSavepoint();
    void runKept(const QString &sql);
    void flushIdentities();

    void select(const Stmt &s);
    void selectInto(const Stmt &s, const CompiledQuery &q);
    void assignSelect(const Stmt &s);
    void insert(const Stmt &s);
    void update(const Stmt &s);
    void remove(const Stmt &s);
    void createTable(const Stmt &s);
    // The #table of a table variable of the running call; dropping those of the call.
    QString tableVariable(const QString &name);
    void dropTableVariables();
    void dropTableVariableTables(const QStringList &tables);
    // Work tables of a statement (its new values, a trigger's inserted and deleted rows).
    // While another statement still steps (a function called by a query) SQLite refuses a
    // DROP TABLE, so their tables, and the work tables of table variables, wait for the end
    // of the batch.
    void dropWork(const QStringList &tables);
    void dropPendingWork();
    bool statementsRunning() const;
    QStringList pendingWork;          // temp tables left by dropWork
    QStringList pendingTableVars;     // work tables of table variables whose frame has gone
    void alterTable(const Stmt &s);
    void dropTable(const Stmt &s);
    void truncate(const Stmt &s);
    void createIndex(const Stmt &s);
    void dropIndex(const Stmt &s);
    void declare(const Stmt &s);
    void setVar(const Stmt &s);
    void setOption(const Stmt &s);
    QString dmlLimit(const Stmt &s, Compiler &c);
    void print(const Stmt &s);
    void raiserror(const Stmt &s);
    bool evalCondition(const Expr &e);
    Value evalScalar(const Expr &e, const TypeInfo *target, TypeInfo *typeOut = nullptr);
    void assignVar(const QString &name, const Value &v, const TypeInfo &t);

    // Views, procedures, triggers, transactions, cursors, dynamic SQL (Routines.cpp)
    void createView(const Stmt &s);
    void createProc(const Stmt &s);
    void checkFunctionBody(const std::vector<StmtP> &body); // FunctionBody.cpp
    void createTrigger(const Stmt &s);
    void dropObjects(const Stmt &s);
    void exec(const Stmt &s);
    void execProcedure(const Stmt &s, const ObjectMeta &proc);
    void execDynamic(const QString &text, const QHash<QString, Var> &vars);
    void spExecuteSql(const Stmt &s);
    void transaction(const Stmt &s);
    void rollbackAll();
    void cursor(const Stmt &s);
    void createDatabase(const Stmt &s);
    void dropDatabase(const Stmt &s);
    void restoreIdentities();
    Value convertValue(const Value &v, const TypeInfo &from, const TypeInfo &to);
    bool objectExists(const ObjectName &name);
    void fireTriggers(const TableMetaP &table, const QString &event, const QString &inserted,
                      const QString &deleted, qint64 rows, const QSet<QString> &updated);
    QVector<ObjectMeta> triggersFor(const TableMeta &t, const QString &event);
    TableMetaP systemTable(const ObjectName &name);

    // The table that an INSERT, UPDATE or DELETE writes, directly or through a view.
    struct DmlTarget
    {
        TableMetaP base;
        QString alias;
        QString ridSql;
        QString fromSql;
        Scope scope;
        bool isView = false;
        QString viewName;
        QHash<QString, QString> viewToBase; // view column (lower) -> base column
    };
    DmlTarget resolveTarget(const ObjectName &target, const QString &targetAlias,
                            const std::vector<TableRefP> &from, Compiler &c,
                            const QStringList &columns);
    QString tempName(const QString &what) { return QStringLiteral("__%1_%2").arg(what).arg(++tempSeq); }
    QString copyRows(const TableMeta &t, const QString &where); // a temp table of t's rows

    // Tables
    TableMeta tableFromDefs(const Stmt &s);
    QString tableDdl(const TableMeta &t, const QString &sqlName);
    void rebuildTable(const TableMeta &oldT, const TableMeta &newT, const QHash<QString, QString> &fill);
    void createIndexes(const TableMeta &t);
    TableMetaP requireTable(const ObjectName &name);

    // Foreign keys (ForeignKeys.cpp). addForeignKey checks a definition and adds it to t.
    void addForeignKey(TableMeta &t, const ConstraintDef &d);
    bool hasForeignKeys(const TableMeta &t);
    TableMetaP referencedTable(const TableMeta &child, const ConstraintMeta &k);
    // After an INSERT or UPDATE of t: its keys over the rows of the SQLite condition rows ("":
    // all), for an UPDATE only the keys of the changed columns (lower case; empty: all).
    void checkOwnForeignKeys(const TableMeta &t, const QString &verb, const QSet<QString> &changed,
                             const QString &rows);
    // After a DELETE or UPDATE of t: the keys that reference it, with their actions.
    void checkReferences(const TableMeta &t, const QString &verb, const QSet<QString> &changed);
    // sp_rename of old (now renamed) or of its column oldColumn: the keys that reference it
    // follow, its own included.
    void followRename(const TableMeta &old, TableMeta &renamed, const QString &oldColumn, const QString &newColumn);
    // Raises the error when a table other than t itself references t.
    void checkNotReferenced(const TableMeta &t, int error, const QString &message);
    SqlError translateError(const SqlError &e, const TableMeta *target, const QString &verb);
    qint64 runDml(const QString &sql, Compiler &c, const TableMeta *target, const QString &verb);
    ResultSet runQuery(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns);

    // Where the batch's result sets go (Results.cpp). With the caller's sink, a SELECT's rows
    // go to it as they are read, while `result` is the batch's own (an INSERT ... EXEC reads
    // the rows of its call itself); result sets built whole wait in `result` and are handed
    // over in their order before the next streamed one and at the end of the batch.
    ResultSink *sink = nullptr;
    BatchResult *sinkResult = nullptr;
    bool streaming = false; // a SELECT's rows are on their way to the sink
    void handOverResults();
    // A SELECT's rows as the batch's next result set, at most ROWCOUNT of them; returns how
    // many there were.
    qint64 selectRows(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns);
};

} // namespace sqlserver
