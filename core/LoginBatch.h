#pragma once
// The batch that makes the SQL login of an account: used by the first run for the two
// special accounts and by the user-accounts dialog for a new account.

#include <QString>
#include <QStringList>

// Five procedure calls, in this order: sp_addlogin (the name, the temporary password,
// g_databaseName as the default database, NULL as the language), sp_adduser (the name, NULL,
// db_owner), sp_addrolemember db_datawriter, sp_addsrvrolemember sysadmin, and sp_password
// from the temporary to the initial account password. Every value goes in as a quoted
// literal.
QString LoginBatch(const QString &name);

// The same five calls one by one, for a caller that runs them separately.
QStringList LoginCalls(const QString &name);
