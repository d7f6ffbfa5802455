/*
 * Gives each schema test its own server folder and database, and reaches that database by two
 * ways: a direct session for fixture SQL and queries, and the global ADO connection and command
 * for the code under test. SetUp points CORVANE_SQL_DATA at the new folder before the ADO
 * connection opens, so both ways meet on the same data; TearDown puts the variable back. The query
 * helpers turn results and server errors alike into text, so a failing query shows up as a
 * mismatch in the comparison and does not end the test with an exception.
 */
#include "SchemaDatabase.h"
#include "ValueText.h"

#include "Globals.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "shell/Shell.h"

namespace {

// Counts through the whole process, since the fixture object is made anew for each test.
int s_databaseCount = 0;

QString text(const sqlserver::Value &value)
{
    return ValueText(value);
}

} // namespace

void SchemaDatabase::SetUp()
{
    // A server folder of its own for every test, so that each starts from nothing; the
    // embedded provider of the ADO layer opens the folder that CORVANE_SQL_DATA names.
    ++s_databaseCount;
    // Kept as the base for the folder name and for TearDown to restore.
    m_savedDataFolder = qgetenv("CORVANE_SQL_DATA");
    const QString folder = QString::fromLocal8Bit(m_savedDataFolder)
                           + QStringLiteral("/schema%1").arg(s_databaseCount);
    // Must come before g_connection opens below, as the ADO layer finds its folder through this
    // variable.
    qputenv("CORVANE_SQL_DATA", folder.toLocal8Bit());
    m_server = sqlserver::Server::open(folder);
    m_session = m_server->connect(QString(), QString());
    m_database = QStringLiteral("corvanetest");
    // Created through the direct session, because the ADO connection string below already names
    // the database.
    exec(QStringLiteral("CREATE DATABASE ") + m_database);
    exec(QStringLiteral("USE ") + m_database);

    // The builders run through the shared command, as at the first login.
    g_connection = ado::Connection::create();
    g_connection->Open(QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
                       + QStringLiteral(";Database=") + m_database
                       + QStringLiteral(";Uid=;pwd="));
    g_command = ado::Command::create();
    g_command->setActiveConnection(g_connection);
}

void SchemaDatabase::TearDown()
{
    // Released before the connection it runs on.
    g_command.reset();
    if (g_connection && g_connection->State() == ado::adStateOpen)
        g_connection->Close();
    g_connection.reset();
    // Without this the next test would build its folder inside this one, as in "schema1/schema2".
    qputenv("CORVANE_SQL_DATA", m_savedDataFolder);
}

// ADD_FAILURE does not stop the test, so the statements after a failed one still run and may
// report errors that only follow from the first.
void SchemaDatabase::exec(const QString &sql)
{
    try {
        m_session->execute(sql);
    } catch (const sqlserver::SqlError &e) {
        ADD_FAILURE() << "error " << e.number() << ": " << e.message().toStdString() << "\n  in "
                      << sql.toStdString();
    }
}

// On success the message is left as it was; only an error fills it in.
int SchemaDatabase::errorOf(const QString &sql, QString *message)
{
    try {
        m_session->execute(sql);
        return 0;
    } catch (const sqlserver::SqlError &e) {
        if (message)
            *message = e.message();
        return e.number();
    }
}

// Tries one tiny object of each kind and stops at the first that fails. The order matters: the
// view, the procedure and the trigger all use the table, and the trigger also calls the procedure.
QString SchemaDatabase::missingEngineFeature()
{
    const char *const probes[] = {
        "CREATE TABLE schemaprobe (x int)",
        "CREATE VIEW schemaprobeview AS SELECT x FROM schemaprobe",
        "CREATE PROCEDURE schemaprobeproc @m nchar(20) AS UPDATE schemaprobe SET x = 1",
        "CREATE TRIGGER schemaprobetrigger ON schemaprobe AFTER INSERT AS EXEC schemaprobeproc '1'",
    };
    QString missing;
    for (const char *probe : probes) {
        QString message;
        const int error = errorOf(QString::fromUtf8(probe), &message);
        if (error) {
            // section() keeps the first two words, so the text names for example "CREATE VIEW" and
            // not the whole probe.
            missing = QStringLiteral("the server cannot run \"%1\" yet: error %2: %3")
                          .arg(QString::fromUtf8(probe).section(u' ', 0, 1))
                          .arg(error)
                          .arg(message);
            break;
        }
    }
    // Dropped in reverse order, users before what they use. Errors are ignored, because after an
    // early stop some of these objects were never created.
    for (const char *drop : {"DROP TRIGGER schemaprobetrigger", "DROP PROCEDURE schemaprobeproc",
                             "DROP VIEW schemaprobeview", "DROP TABLE schemaprobe"})
        errorOf(QString::fromUtf8(drop));
    return missing;
}

QStringList SchemaDatabase::rows(const QString &sql)
{
    QStringList out;
    try {
        const sqlserver::BatchResult result = m_session->execute(sql);
        // Keeps a batch that returned no result set apart from a query that found no rows, which
        // gives an empty list.
        if (result.resultSets.isEmpty())
            return {QStringLiteral("(no result set)")};
        for (const auto &row : result.resultSets.first().rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << text(field);
            out << fields.join(u'|');
        }
    } catch (const sqlserver::SqlError &e) {
        // The error becomes a row of its own, so a comparison with the expected rows fails and
        // shows the server's message.
        out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
    }
    return out;
}

QStringList SchemaDatabase::columns(const QString &sql)
{
    QStringList out;
    try {
        const sqlserver::BatchResult result = m_session->execute(sql);
        if (result.resultSets.isEmpty())
            return {QStringLiteral("(no result set)")};
        for (const auto &column : result.resultSets.first().columns)
            out << column.name + u' ' + column.type.name()
                       + (column.nullable ? QString() : QStringLiteral(" not null"));
    } catch (const sqlserver::SqlError &e) {
        out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
    }
    return out;
}

// Cuts the first row at its first '|', so "a|b" gives "a"; a '|' inside the first field would cut
// it too. A server error comes back as its "error ..." text, not as "".
QString SchemaDatabase::value(const QString &sql)
{
    const QStringList r = rows(sql);
    return r.isEmpty() ? QString() : r.first().section(u'|', 0, 0);
}

void SchemaDatabase::checkCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The rows are compared as one text with line breaks, which lets gtest print a
        // line-by-line difference. EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(rows(QString::fromUtf8(c.sql)).join(u'\n').toStdString(),
                  c.expected.join(u'\n').toStdString())
            << c.sql;
    }
}

// The comparison is case-sensitive and starts at the first character, so leading blanks in a
// statement prevent a match. Check for -1 before using the result as an index.
int indexOfStatement(const QStringList &statements, const char *start)
{
    for (int i = 0; i < statements.size(); ++i)
        if (statements.at(i).startsWith(QString::fromUtf8(start)))
            return i;
    return -1;
}
