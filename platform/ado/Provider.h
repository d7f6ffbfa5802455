#pragma once
// The provider interface under the ADO objects. A provider opens sessions on a server; a
// session runs T-SQL batches and returns materialised result sets whose columns know their
// base table, base column and key membership. Errors come as ado::Error with the server's
// number and message.
//
// The first provider is the embedded server (EmbeddedProvider.h); a remote provider comes
// later.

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
};

class ProviderSession
{
public:
    virtual ~ProviderSession() = default;
    // Runs a batch; parameters bind the '?' markers in order. Throws Error.
    virtual BatchOutput execute(const QString &batch, const QVector<Variant> &parameters = {}) = 0;
    virtual QString currentDatabase() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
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
// (in upper case it begins with this computer's name); for any other name it throws SQL
// Server's "server does not exist or access denied" error.
std::shared_ptr<Provider> providerForServer(const QString &serverName);

// True when the server name counts as this computer.
bool isLocalServerName(const QString &serverName);

} // namespace ado
