#pragma once
// Public interface of the embedded SQL Server: a server over a data folder, sessions that run
// T-SQL batches, and the typed values, result sets and errors they return. Everything else in
// this folder is the server's inside. The ADO layer (platform/ado) talks to it only through
// this header.
//
// Thread use: a Server may be shared by threads; a Session is used by one thread at a time
// (its caller serialises).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include "numeric/Decimal.h"

#include <exception>
#include <memory>
#include <variant>

namespace sqlserver {

// ---------------------------------------------------------------------------------------------
// Types

// The declared T-SQL type of a column, variable or expression.
enum class SqlType {
    Null, // the type of a bare NULL
    Bit,
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Decimal,
    Numeric,
    Money,
    SmallMoney,
    Float,
    Real,
    DateTime,
    SmallDateTime,
    Char,
    VarChar,
    NChar,
    NVarChar,
    Text,
    NText,
    Binary,
    VarBinary,
    Image,
    UniqueIdentifier,
};

struct TypeInfo
{
    SqlType type = SqlType::Null;
    int length = 0;    // characters of char/varchar/nchar/nvarchar, bytes of binary; -1 = max
    int precision = 0; // decimal/numeric (and the fixed precisions of the other numbers)
    int scale = 0;     // decimal/numeric; 4 for money
    QString name() const; // "nvarchar(50)", "decimal(18,2)", "int", ...
};

// An exact decimal (decimal(38, s) and money): the one type the ADO layer hands on too.
using Decimal = numeric::Decimal;

// A SQL Server datetime: days since 1900-01-01 and 1/300-second ticks since midnight.
struct DateTime
{
    qint32 days = 0;
    qint32 ticks = 0; // 0 .. 25919999
    QDateTime toQDateTime() const; // local time, milliseconds rounded as the server shows them
    static DateTime fromQDateTime(const QDateTime &dt);
    QString toString() const; // "yyyy-mm-dd hh:mm:ss.mmm"
};

// One value. The alternative held is the storage class; TypeInfo of the column or expression
// tells the declared type (an int and a smallint are both qint64 here).
using ValueData = std::variant<std::monostate, // NULL
                               qint64,         // bit, tinyint, smallint, int, bigint
                               Decimal,        // decimal, numeric, money, smallmoney
                               double,         // float, real
                               DateTime,       // datetime, smalldatetime
                               QString,        // char, varchar, nchar, nvarchar, text, ntext,
                                               // uniqueidentifier (canonical text form)
                               QByteArray>;    // binary, varbinary, image

struct Value
{
    ValueData data;
    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
};

// ---------------------------------------------------------------------------------------------
// Results

struct ColumnInfo
{
    QString name;     // as the select list names it ("" for an unnamed expression)
    TypeInfo type;
    bool nullable = true;
    bool identity = false;
    // Set when the column is a plain column of one table (through views too): where an edit of
    // this column is written back.
    QString baseTable;  // table name as the catalog spells it ("" when not a plain column)
    QString baseSchema; // owner ("dbo" or a login's schema)
    QString baseColumn;
    bool isKey = false; // part of the base table's primary key
};

struct ResultSet
{
    QVector<ColumnInfo> columns;
    QVector<QVector<Value>> rows;
};

// The outcome of one batch: every result set in order, the rows affected by each DML
// statement in order, and the messages of PRINT and informational errors.
struct BatchResult
{
    QVector<ResultSet> resultSets;
    QVector<qint64> rowCounts;
    QStringList messages;
    qint64 lastRowCount() const { return rowCounts.isEmpty() ? -1 : rowCounts.last(); }
};

// Takes a batch's result sets while the batch runs, so that a caller keeps the rows in a form
// of its own and the server never holds them whole. A SELECT's rows come one by one as they
// are read; other result sets (a system procedure's, a cursor's FETCH) come whole, each in its
// place among the others. Each result set is begun, given its rows, then ended. When the
// statement fails after its result set was begun, it is dropped instead of ended: the sink
// forgets its rows, as a failed statement leaves no trace. When execute throws, the caller
// forgets every result set of the batch, since without a sink it would see the error alone.
// The calls come while the batch runs: they must not throw nor use the session.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    virtual void begin(const QVector<ColumnInfo> &columns) = 0;
    virtual void row(const QVector<Value> &values) = 0; // one value per column
    virtual void end() = 0;
    virtual void drop() = 0;
};

// ---------------------------------------------------------------------------------------------
// Errors

// A server error with SQL Server's number, severity and state and a message in simplified
// Chinese naming the object. A failing batch throws the first error it met (after the
// statements that the batch policy lets run).
class SqlError : public std::exception
{
public:
    SqlError(int number, int severity, QString message, int state = 1, int line = 0);
    int number() const { return m_number; }
    int severity() const { return m_severity; }
    int state() const { return m_state; }
    int line() const { return m_line; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    int m_number;
    int m_severity;
    int m_state;
    int m_line;
    QString m_message;
    QByteArray m_utf8;
};

// ---------------------------------------------------------------------------------------------
// Server and sessions

class Session;

class Server : public std::enable_shared_from_this<Server>
{
public:
    // The server over a data folder (created when missing): master plus one SQLite file per
    // database. One Server object per folder in a process: open() of the same folder returns
    // the same object.
    static std::shared_ptr<Server> open(const QString &dataFolder);

    // The data folder of $CORVANE_SQL_DATA, else $XDG_DATA_HOME/corvane/sqlserver.
    static QString defaultDataFolder();

    // The server's name: this computer's name.
    QString name() const;
    QString dataFolder() const;

    // Opens a session. The login and its password are checked; an empty login is the
    // integrated login of the operating-system user who owns the data folder (a sysadmin).
    // database empty: the login's default database. Throws SqlError 18456 on a failed login,
    // 4060 when the database (or master) cannot be opened, 4064 when the login's default
    // database is gone.
    std::unique_ptr<Session> connect(const QString &login, const QString &password,
                                     const QString &database = QString());

    virtual ~Server();

    struct Impl;
    Impl *impl() const { return m_impl.get(); }

private:
    explicit Server(const QString &dataFolder);
    std::unique_ptr<Impl> m_impl;
};

class Session
{
public:
    ~Session();

    // Runs a batch. Throws SqlError for the first error; a statement that failed left no
    // trace.
    BatchResult execute(const QString &batch);

    // Runs a batch with '?' parameter markers bound to values in order.
    BatchResult execute(const QString &batch, const QVector<Value> &parameters,
                        const QVector<TypeInfo> &parameterTypes);

    // The same, with every result set handed to sink as it comes (see ResultSink); the
    // BatchResult then holds no result sets. No parameters: both vectors empty.
    BatchResult execute(const QString &batch, const QVector<Value> &parameters,
                        const QVector<TypeInfo> &parameterTypes, ResultSink *sink);

    int spid() const;
    QString currentDatabase() const;
    QString login() const;
    bool isOpen() const; // false once killed or closed
    void close();

    struct Impl;
    Impl *impl() const { return m_impl.get(); }

private:
    friend class Server;
    explicit Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Text comparison by the server's collation: case-insensitive, trailing blanks ignored,
// Chinese by pinyin after digits and Latin letters. Clients that order or compare texts as the
// server does (a list of distinct values) use it too.
int collateCompare(const QString &a, const QString &b);

} // namespace sqlserver
