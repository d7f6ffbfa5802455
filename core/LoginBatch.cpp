#include "LoginBatch.h"

#include "Globals.h"
#include "Passwords.h"
#include "SqlText.h"

QString LoginBatch(const QString &name)
{
    const QString n = SqlTextLiteral(name);
    const QString temp = SqlTextLiteral(TempLoginPassword());
    return QStringLiteral("Exec sp_addlogin ") + n + u',' + temp + u','
           + SqlTextLiteral(g_databaseName) + QStringLiteral(",NULL Exec sp_adduser ") + n
           + QStringLiteral(",NULL,'db_owner' Exec sp_addrolemember 'db_datawriter',") + n
           + QStringLiteral(" Exec sp_addsrvrolemember ") + n
           + QStringLiteral(",'sysadmin' Exec sp_password ") + temp + u','
           + SqlTextLiteral(InitialAccountPassword()) + u',' + n;
}
