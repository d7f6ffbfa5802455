/*
 * Keeps one provider session behind a recursive mutex and turns connection calls into batches on
 * it. Open parses the string into an OpenRequest, asks the provider for a session and stores it;
 * m_session being set is what counts as open throughout. Execute, setDefaultDatabase and the
 * transaction calls all go through run, which checks for the session first. An Error caught from
 * the provider there is recorded in m_errors and thrown on by fail.
 */
#include "ado/Connection.h"

#include "ado/ConnectionString.h"
#include "ado/Recordset.h"

namespace ado {

std::shared_ptr<Connection> Connection::create()
{
    // The constructor is private, so std::make_shared cannot reach it. The object must be owned by
    // a shared_ptr because Execute calls shared_from_this.
    return std::shared_ptr<Connection>(new Connection());
}

Connection::~Connection()
{
    // Close throws when an operation fails, and an exception must not leave a destructor, so
    // everything is swallowed here.
    if (m_session) {
        try {
            Close();
        } catch (...) {
        }
    }
}

QString Connection::ConnectionString() const
{
    auto guard = lock();
    // The closed form is the full text, password included, so that a later Open without arguments
    // can use it again.
    return m_session ? m_shownConnectionString : m_connectionString;
}

void Connection::setConnectionString(const QString &text)
{
    auto guard = lock();
    if (m_session)
        fail(Error::fromAdo(adErrObjectOpen));
    m_connectionString = text;
}

void Connection::fail(const Error &e)
{
    m_errors = {e};
    throw e;
}

void Connection::Open(const QString &connectionString, const QString &userId, const QString &password)
{
    auto guard = lock();
    if (m_session)
        fail(Error::fromAdo(adErrObjectOpen));
    // An empty argument falls back to the stored string. The stored one is replaced only after the
    // session has opened, so a failed Open leaves it as it was.
    const QString text = connectionString.isEmpty() ? m_connectionString : connectionString;
    ado::ConnectionString cs;
    QString why;
    if (!ConnectionString::parse(text, &cs, &why))
        fail(Error::fromAdo(adErrInvalidArgument, why));
    if (!cs.namesSqlServer())
        fail(Error::fromAdo(adErrProviderNotFound, cs.provider().isEmpty() ? cs.driver() : cs.provider()));

    OpenRequest request = openRequestOf(cs);
    if (!userId.isEmpty())
        request.user = userId;
    if (!password.isEmpty())
        request.password = password;
    // Both results stay in locals until open has succeeded; a throw therefore leaves m_session
    // null and the connection still closed.
    try {
        std::shared_ptr<Provider> provider = providerForServer(request.server);
        std::unique_ptr<ProviderSession> session = provider->open(request);
        m_provider = std::move(provider);
        m_session = std::move(session);
    } catch (const Error &e) {
        fail(e);
    }
    m_connectionString = text;
    const QString persist = cs.value(QStringLiteral("Persist Security Info")).trimmed().toLower();
    // A missing key gives an empty string, which hides the password. User and password arguments
    // went into the request only, so they appear in neither stored string.
    m_shownConnectionString = persist == u"true" || persist == u"yes" ? text : cs.toString(false);
    m_server = request.server;
    m_transactionLevel = 0;
}

void Connection::Close()
{
    auto guard = lock();
    if (!m_session)
        fail(Error::fromAdo(adErrObjectClosed));
    // The level counts BeginTrans calls, while the server may have ended the transaction by
    // itself. The @@TRANCOUNT test avoids the error a ROLLBACK without a transaction raises, and a
    // failure here does not stop the close.
    if (m_transactionLevel > 0 && m_session->isOpen()) {
        try {
            m_session->execute(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
        } catch (const Error &) {
        }
    }
    m_session->close();
    m_session.reset();
    m_transactionLevel = 0;
}

ObjectState Connection::State() const
{
    auto guard = lock();
    return m_session ? adStateOpen : adStateClosed;
}

BatchOutput Connection::run(const QString &batch, const QVector<Variant> &parameters)
{
    auto guard = lock();
    if (!m_session)
        fail(Error::fromAdo(adErrObjectClosed));
    if (batch.trimmed().isEmpty())
        fail(Error(DB_E_NOCOMMAND, QStringLiteral("没有为命令对象设置命令。"), 0, QStringLiteral("ADODB")));
    try {
        return m_session->execute(batch, parameters);
    } catch (const Error &e) {
        fail(e);
    }
}

bool Connection::describeColumns(const QString &text, QVector<ColumnMeta> *columns)
{
    auto guard = lock();
    if (!m_session)
        fail(Error::fromAdo(adErrObjectClosed));
    try {
        return m_session->describeColumns(text, columns);
    } catch (const Error &e) {
        fail(e);
    }
}

std::shared_ptr<Recordset> Connection::Execute(const QString &commandText, qint64 *recordsAffected)
{
    BatchOutput out = run(commandText);
    if (recordsAffected) {
        // -1 means that no statement reported a count, which differs from 0 rows. Counts of 3 and
        // 2 give 5.
        qint64 n = out.rowCounts.isEmpty() ? -1 : 0;
        for (qint64 c : out.rowCounts)
            n += c;
        *recordsAffected = n;
    }
    return Recordset::fromBatch(shared_from_this(), commandText, std::move(out), adLockReadOnly);
}

QString Connection::DefaultDatabase() const
{
    auto guard = lock();
    return m_session ? m_session->currentDatabase() : QString();
}

void Connection::setDefaultDatabase(const QString &database)
{
    QString name = database;
    // A closing bracket is doubled so that it stays inside the quoted name: a]b becomes USE
    // [a]]b].
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    run(QStringLiteral("USE [") + name + u']');
}

int Connection::BeginTrans()
{
    auto guard = lock();
    run(QStringLiteral("BEGIN TRANSACTION"));
    // Reached only when the batch succeeded, since run throws otherwise. The lock held across both
    // steps keeps the level in line with the session; run can take it again because it is
    // recursive.
    return ++m_transactionLevel;
}

void Connection::CommitTrans()
{
    auto guard = lock();
    run(QStringLiteral("COMMIT TRANSACTION"));
    // The test keeps the level from going negative when the committed transaction was begun by a
    // plain text command.
    if (m_transactionLevel > 0)
        --m_transactionLevel;
}

void Connection::RollbackTrans()
{
    auto guard = lock();
    run(QStringLiteral("ROLLBACK TRANSACTION"));
    // ROLLBACK TRANSACTION without a savepoint name undoes all nested levels at once, so the level
    // drops to zero, not by one.
    m_transactionLevel = 0;
}

QVector<Error> Connection::Errors() const
{
    auto guard = lock();
    return m_errors;
}

QString Connection::serverName() const
{
    auto guard = lock();
    return m_server;
}

std::unique_lock<std::recursive_mutex> Connection::lock() const
{
    return std::unique_lock<std::recursive_mutex>(m_mutex);
}

} // namespace ado
