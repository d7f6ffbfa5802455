/*
 * Turns an account name into the SQL text that makes its login; nothing is executed here.
 */
#include "LoginBatch.h"

#include "Globals.h"
#include "Passwords.h"
#include "SqlText.h"

QStringList LoginCalls(const QString &name)
{
    const QString n = SqlTextLiteral(name);
    // Shared by the first and last calls: sp_password must name the old password exactly as
    // sp_addlogin set it.
    const QString temp = SqlTextLiteral(TempLoginPassword());
    return {QStringLiteral("Exec sp_addlogin ") + n + u',' + temp + u','
                + SqlTextLiteral(g_databaseName) + QStringLiteral(",NULL"),
            QStringLiteral("Exec sp_adduser ") + n + QStringLiteral(",NULL,'db_owner'"),
            QStringLiteral("Exec sp_addrolemember 'db_datawriter',") + n,
            QStringLiteral("Exec sp_addsrvrolemember ") + n + QStringLiteral(",'sysadmin'"),
            QStringLiteral("Exec sp_password ") + temp + u','
                + SqlTextLiteral(InitialAccountPassword()) + u',' + n};
}

QString LoginBatch(const QString &name)
{
    // A blank is enough between the calls, since each begins with its own Exec.
    return LoginCalls(name).join(u' ');
}
