#pragma once
// The first run: the program's database on a SQL Server of this computer, made at the first
// login with its base tables, the delivered rows of Contrast.XLS and menue.xls, the module
// schema of the edition and the SQL logins of the two special accounts.

#include <QString>

#include <functional>

// Makes sure the database g_databaseName exists on the server g_serverName (which runs on
// this computer), creating it when it does not. Runs inside the login, after g_serverName,
// g_userName and g_password are set. True when the database exists, found or made now; false
// when the server cannot be reached (after "SQL未启动..." was shown and the main window was
// asked to close) or when making the database failed and it was dropped again (after a
// message with the server's reason). Ends the process when no SQL Server is installed. Leaves g_connection open (on master when the
// database existed, in the new database after its creation) and g_command bound to it; the
// login opens the connection again on the database.
bool CreateDatabaseIfMissing();

// Test seams; the program never sets them. An empty function restores the real behaviour.
//
// Whether SQL Server is installed on this computer (its key under the local machine's root).
// The embedded server is part of the program, so without a probe it always is.
using SqlServerInstalledProbe = std::function<bool()>;
void SetSqlServerInstalledProbe(SqlServerInstalledProbe probe);

// The Yes/No question of the missing server: gets the text, returns true for Yes.
using FirstRunQuestionHook = std::function<bool(const QString &text)>;
void SetFirstRunQuestionHook(FirstRunQuestionHook hook);

// Runs in place of the edition's module builder (CreatePersonnelSchema or
// CreateMaterialSchema) in editions that have one; returns true when every statement ran.
using ModuleSchemaBuilder = std::function<bool()>;
void SetModuleSchemaBuilder(ModuleSchemaBuilder builder);
