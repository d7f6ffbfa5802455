// The module schemas built unchanged on a real SQL Server (CORVANE_TEST_SQLSERVER, a login
// that may create databases), each in a scratch database with the Chinese collation. Without
// the variable the tests are skipped (and CTest reports them so).

#include "Globals.h"
#include "MaterialSchema.h"
#include "PersonnelSchema.h"
#include "SchemaRunner.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The parameter names the module whose schema is built. Each test gets a database of its own,
// reached through the global connection and command.
class RemoteSchema : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_target = qEnvironmentVariable("CORVANE_TEST_SQLSERVER").trimmed();
        // A skip here leaves the test body out, but gtest still calls TearDown, which therefore
        // has to cope with pointers that were never set.
        if (m_target.isEmpty())
            GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
        // Keeps the appended setting apart from the last one: "Server=x" becomes "Server=x;Initial
        // Catalog=master".
        if (!m_target.endsWith(u';'))
            m_target += u';';
        // The time in milliseconds keeps the name apart from databases of earlier runs.
        m_database = QStringLiteral("corvane_schema_%1").arg(QDateTime::currentMSecsSinceEpoch());
        // A second connection that stays in master, because the scratch database is created before
        // anything can connect to it and dropped after its own connection has closed.
        m_master = ado::Connection::create();
        m_master->Open(m_target + QStringLiteral("Initial Catalog=master"));
        m_master->Execute(QStringLiteral("CREATE DATABASE [") + m_database + QStringLiteral("] COLLATE Chinese_PRC_CI_AS"));
        g_connection = ado::Connection::create();
        g_connection->Open(m_target + QStringLiteral("Initial Catalog=") + m_database);
        g_command = ado::Command::create();
        g_command->setActiveConnection(g_connection);
    }
    void TearDown() override
    {
        // The command refers to the connection, so it is released first.
        g_command.reset();
        if (g_connection && g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection.reset();
        // Null when the test was skipped, and then there is no database to drop. SINGLE_USER with
        // ROLLBACK IMMEDIATE throws out sessions still in the database, which would otherwise
        // block the drop.
        if (m_master)
            m_master->Execute(QStringLiteral("ALTER DATABASE [") + m_database
                              + QStringLiteral("] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [")
                              + m_database + u']');
    }

    QString m_target, m_database;
    std::shared_ptr<ado::Connection> m_master;
};

TEST_P(RemoteSchema, EveryStatementRunsUnchanged)
{
    // Every parameter other than "personnel" selects the material schema.
    const QStringList &statements = QString::fromLatin1(GetParam()) == u"personnel" ? PersonnelSchemaStatements()
                                                                                    : MaterialSchemaStatements();
    // Stays -1 unless a statement is reported, so the message below tests it before using it as an
    // index.
    int failedAt = -1;
    const bool ok = RunSchemaStatements(statements, &failedAt);
    EXPECT_TRUE(ok) << "statement " << failedAt << ": "
                    << (failedAt >= 0 ? statements[failedAt].left(300).toStdString() : std::string())
                    << "\n  " << (g_connection->Errors().isEmpty() ? std::string()
                                  : g_connection->Errors().first().description().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Modules, RemoteSchema, ::testing::Values("personnel", "material"));

} // namespace
