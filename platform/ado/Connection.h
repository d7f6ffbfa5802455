#pragma once
// ADODB.Connection over a provider chosen by the connection string's server name.
//
// Thread use: a Connection may be shared by threads only through its lock. Every call takes
// the lock itself, so single calls never interleave inside the provider; a caller that needs
// several calls to stay together (set a command text, run it, read its Recordset; close and
// reopen) holds lock() around them:
//     auto guard = g_connection->lock();

#include "ado/Error.h"
#include "ado/Provider.h"
#include "ado/Stream.h" // ObjectState

#include <QString>
#include <QVector>

#include <memory>
#include <mutex>

namespace ado {

class Recordset;

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    static std::shared_ptr<Connection> create();
    ~Connection();

    // While open, the string reads back without its password unless it holds
    // "Persist Security Info=True", as ADO gives it.
    QString ConnectionString() const;
    void setConnectionString(const QString &text); // only while closed

    // Opens with the string (or the one set before). A non-empty user or password argument
    // takes the place of the string's. Throws Error: an unknown provider (adErrProviderNotFound),
    // a server not on this computer (SQL Server's "does not exist or access denied", native 17),
    // a failed login (DB_SEC_E_AUTH_FAILED, native 18456), a database that cannot be opened
    // (native 4060), an already open connection (adErrObjectOpen).
    void Open(const QString &connectionString = QString(), const QString &userId = QString(),
              const QString &password = QString());
    // Closes; an open transaction is rolled back first.
    void Close();
    ObjectState State() const;

    // Runs a text command; the Recordset holds the first result set (read only) and is closed
    // when the text returns none. recordsAffected: the rows of the DML statements, summed.
    std::shared_ptr<Recordset> Execute(const QString &commandText, qint64 *recordsAffected = nullptr);

    // The session's current database; setting it runs USE.
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString &database);

    // Transactions on the session. BeginTrans returns the nesting level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The errors of the last failed operation (the newest failure replaces them).
    QVector<Error> Errors() const;

    // The server name of the open connection (upper case).
    QString serverName() const;

    // The lock that serialises users of a shared connection (recursive: the holder may call
    // every method).
    std::unique_lock<std::recursive_mutex> lock() const;

    // Runs a batch on the session for the Command and Recordset objects. Throws Error;
    // adErrObjectClosed when the connection is not open.
    BatchOutput run(const QString &batch, const QVector<Variant> &parameters = {});

    // The base tables, base columns and keys of a text's first result set when the provider
    // did not give them with the rows (see ProviderSession::describeColumns).
    bool describeColumns(const QString &text, QVector<ColumnMeta> *columns);

private:
    Connection() = default;
    [[noreturn]] void fail(const Error &e);

    mutable std::recursive_mutex m_mutex;
    QString m_connectionString;
    QString m_shownConnectionString; // while open: what ConnectionString() gives
    QString m_server;
    std::shared_ptr<Provider> m_provider;
    std::unique_ptr<ProviderSession> m_session;
    QVector<Error> m_errors;
    int m_transactionLevel = 0;
};

} // namespace ado
