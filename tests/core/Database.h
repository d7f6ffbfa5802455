#pragma once
// A test with the shared ADO objects connected to a database of the embedded server (in the
// test process's temporary data folder), table contrast filled from its fixture, and the
// message boxes and the end of the program caught: a test reads the messages, and an
// EndProgram throws ProgramEnded.

#include "AppFolder.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "MessageBox.h"
#include "TestSupport.h"

#include "ado/Ado.h"
#include "shell/Shell.h"

#include <QStringList>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

struct ProgramEnded
{
    int exitCode;
};

class DatabaseTest : public AppFolderTest
{
protected:
    static QString connectionString(const QString &database)
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;PassWord=;"
                              "Initial Catalog=")
               + database + QStringLiteral(";Data Source=") + shell::computerName();
    }

    static void SetUpTestSuite()
    {
        auto master = ado::Connection::create();
        master->Open(connectionString(QStringLiteral("master")));
        try {
            master->Execute(QStringLiteral("create database corvanecore"));
        } catch (const ado::Error &) {
            // made by an earlier suite of this process, or an engine without CREATE DATABASE
            // yet: then the tables go into master
            try {
                ado::Connection::create()->Open(connectionString(QStringLiteral("corvanecore")));
            } catch (const ado::Error &) {
                database() = QStringLiteral("master");
            }
        }
        master->Close();
    }

    static QString &database()
    {
        static QString name = QStringLiteral("corvanecore");
        return name;
    }

    void SetUp() override
    {
        AppFolderTest::SetUp();
        g_recordset = ado::Recordset::create();
        g_connection = ado::Connection::create();
        g_command = ado::Command::create();
        g_connection->Open(connectionString(database()));
        g_command->setActiveConnection(g_connection);
        dropTable(QStringLiteral("contrast"));
        const QString fixture = QString::fromUtf8(
            testsupport::readFile(testsupport::fixturePath(QStringLiteral("core/contrast.sql"))));
        ASSERT_FALSE(fixture.isEmpty());
        for (const QString &batch : fixture.split(QStringLiteral("\nGO\n")))
            exec(batch);
        SetMessageBoxHook([this](const QString &text) { messages.append(text); });
        SetEndProgramHook([](int code) { throw ProgramEnded{code}; });
    }

    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetEndProgramHook(nullptr);
        g_recordset.reset();
        g_command.reset();
        g_connection.reset();
        g_editionNo = 0;
        AppFolderTest::TearDown();
    }

    // Runs SQL on the shared connection (g_command and g_recordset are left alone).
    void exec(const QString &sql) { g_connection->Execute(sql); }

    void dropTable(const QString &table)
    {
        try {
            exec(QStringLiteral("drop table ") + table);
        } catch (const ado::Error &) {
        }
    }

    // The connection breaks: the login never happened or the server went away.
    void breakConnection() { g_connection->Close(); }

    QStringList messages;
};
