#pragma once
// A fresh database on the embedded server for each schema test, g_connection and g_command
// open on it, and helpers that run fixture SQL on a session of their own and read results back
// as text.

#include "platform/sqlserver/SqlServer.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The index of the first statement that begins with "start", or -1.
int indexOfStatement(const QStringList &statements, const char *start);

// Fails a test whose schema needs views, triggers or procedures when the server lacks them.
#define REQUIRE_SCHEMA_OBJECTS()                                                             \
    do {                                                                                     \
        const QString missing = missingEngineFeature();                                      \
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();                             \
    } while (false)

class SchemaDatabase : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a batch; a server error fails the test with the statement and the message.
    void exec(const QString &sql);
    // The server error number of a batch that must fail (0 when it ran).
    int errorOf(const QString &sql, QString *message = nullptr);
    // Every row of the first result set, the fields as text joined by '|' (NULL for null;
    // decimals with all their places).
    QStringList rows(const QString &sql);
    // The columns of a query's result as "name type" ("not null" added where nulls are
    // refused), in order.
    QStringList columns(const QString &sql);
    // The first field of the first row ("" when there is no row).
    QString value(const QString &sql);

    // One case of a table of view cases: a query and the rows it must give.
    struct Case
    {
        const char *label;
        const char *sql;
        QStringList expected;
    };
    // Runs each case and reports every mismatch under its label.
    void checkCases(const std::vector<Case> &cases);

    // "" when the server runs views, triggers and procedures; else the error it gives for the
    // first of them that it cannot run yet.
    QString missingEngineFeature();

    std::shared_ptr<sqlserver::Server> m_server;
    std::unique_ptr<sqlserver::Session> m_session;
    QString m_database;
    QByteArray m_savedDataFolder;
};
