#pragma once
// The provider interface under the ADO objects. A provider opens sessions on a server; a
// session runs T-SQL batches and returns materialised result sets whose columns know their
// base table, base column and key membership. Errors come as ado::Error with the server's
// number and message.
//
// The embedded server has its provider (EmbeddedProvider.h); any other server is reached
// through FreeTDS (FreeTdsProvider.h).

#include "ado/RowStore.h"
#include "ado/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace ado {

struct ColumnMeta
{
    QString name;
    DataType type = adEmpty;
    qint64 definedSize = 0;
    int precision = 255;
    int numericScale = 255;
    bool nullable = true;
    bool identity = false;
    // Where an edit of the column is written back ("" when it is no plain column).
    QString baseTable;
    QString baseSchema;
    QString baseColumn;
    bool isKey = false;
    // The provider did not say where the column comes from: ProviderSession::describeColumns
    // tells at the first edit.
    bool baseUnknown = false;
};

struct ResultData
{
    QVector<ColumnMeta> columns;
    RowStore rows;
};

struct BatchOutput
{
    QVector<ResultData> results;
    QVector<qint64> rowCounts; // rows affected by each DML statement, in order
    QStringList messages;
};

struct OpenRequest
{
    QString server;
    QString database; // "" = the login's default database
    QString user;     // "" = the integrated login
    QString password;
    QString connectTimeout; // seconds as written ("" = the provider's default)
    QString encrypt;        // as written
};

class ConnectionString;
// The request a connection string makes (the server in upper case, as the program names it).
OpenRequest openRequestOf(const ConnectionString &cs);

class ProviderSession
{
public:
    virtual ~ProviderSession() = default;
    // Runs a batch; parameters bind the '?' markers in order. Throws Error.
    virtual BatchOutput execute(const QString &batch, const QVector<Variant> &parameters = {}) = 0;
    virtual QString currentDatabase() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Where the columns of a text's first result set come from (base table, base column, key),
    // for a provider whose results do not say: fills the columns and returns true, or false
    // when the results said it already. Throws Error.
    virtual bool describeColumns(const QString &text, QVector<ColumnMeta> *columns)
    {
        Q_UNUSED(text);
        Q_UNUSED(columns);
        return false;
    }
};

class Provider
{
public:
    virtual ~Provider() = default;
    virtual QString name() const = 0;
    // Opens a session. Throws Error: a failed login, a database that cannot be opened and a
    // server that cannot be reached each with their own code and the server's number.
    virtual std::unique_ptr<ProviderSession> open(const OpenRequest &request) = 0;
};

// The provider for a server name: the embedded server when the name counts as this computer
// (in upper case it begins with this computer's name); FreeTDS for any other name.
std::shared_ptr<Provider> providerForServer(const QString &serverName);

// True when the server name counts as this computer.
bool isLocalServerName(const QString &serverName);

} // namespace ado
