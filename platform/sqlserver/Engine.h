#pragma once
// The inside of Server and Session: the session state and the interpreter of statements.

#include "Ast.h"
#include "Catalog.h"
#include "Compiler.h"
#include "Functions.h"
#include "Sqlite.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>

namespace sqlserver {

struct Server::Impl
{
    QString folder;
    QMutex mutex;
    int nextSpid = 51;
    QHash<int, Session::Impl *> sessions;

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
    QHash<QString, Var> vars;
    Value lastIdentity;
    qint64 rowCount = 0;
    int lastError = 0;
    QSet<QString> identityInsert; // tables with SET IDENTITY_INSERT ON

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
    BatchResult execute(const QString &batch, const QVector<Value> *p, const QVector<TypeInfo> *pt);

    // FunctionHost
    qint64 nextIdentity(const QString &tableKey) override;
    QVariant objectId(const QString &name, const QString &type) override;
    QString databaseName() override { return database; }
    QString userName() override;
    QString loginName() override { return login; }

    // CompileHost
    TableMetaP findTable(const ObjectName &name) override;
    bool variable(const QString &name, TypeInfo *type, Value *value) override;
    Value systemVariable(const QString &name, TypeInfo *type) override;
    bool parameter(int index, TypeInfo *type, Value *value) override;
    QString tableKey(const TableMeta &t) override { return t.db + u'.' + t.sqlName; }

    // Interpreter
    enum class Flow { Normal, Break, Continue, Return };
    Flow run(const Stmt &s);
    Flow runBlock(const std::vector<StmtP> &body);
    void runSimple(const Stmt &s);
    void inTransaction(const std::function<void()> &fn, bool write);
    void flushIdentities();

    void select(const Stmt &s);
    void selectInto(const Stmt &s, const CompiledQuery &q);
    void assignSelect(const Stmt &s);
    void insert(const Stmt &s);
    void update(const Stmt &s);
    void remove(const Stmt &s);
    void createTable(const Stmt &s);
    void alterTable(const Stmt &s);
    void dropTable(const Stmt &s);
    void truncate(const Stmt &s);
    void createIndex(const Stmt &s);
    void dropIndex(const Stmt &s);
    void declare(const Stmt &s);
    void setVar(const Stmt &s);
    void setOption(const Stmt &s);
    void print(const Stmt &s);
    void raiserror(const Stmt &s);
    bool evalCondition(const Expr &e);
    Value evalScalar(const Expr &e, const TypeInfo *target, TypeInfo *typeOut = nullptr);
    void assignVar(const QString &name, const Value &v, const TypeInfo &t);

    // Tables
    TableMeta tableFromDefs(const Stmt &s);
    QString tableDdl(const TableMeta &t, const QString &sqlName);
    void rebuildTable(const TableMeta &oldT, const TableMeta &newT, const QHash<QString, QString> &fill);
    void createIndexes(const TableMeta &t);
    TableMetaP requireTable(const ObjectName &name);
    SqlError translateError(const SqlError &e, const TableMeta *target, const QString &verb);
    qint64 runDml(const QString &sql, Compiler &c, const TableMeta *target, const QString &verb);
    ResultSet runQuery(const QString &sql, Compiler &c, const QVector<ColumnInfo> &columns);
};

} // namespace sqlserver
