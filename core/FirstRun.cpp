// The first-run step of the login. This first form connects to master, creates the database
// when it is missing and makes the logins of the two special accounts; the tables, their
// delivered rows and the module schema of the edition come with the complete first run.

#include "FirstRun.h"

#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Passwords.h"
#include "UiBusyGuard.h"

#include "DbShared.h"

#include "ado/Ado.h"

namespace {

const QString kServerNotStarted = QStringLiteral("SQL未启动，请先启动SQL重试。");

QString literal(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// The batch of five procedure calls that makes the login of a special account.
QString loginBatch(const QString &name)
{
    const QString n = literal(name);
    const QString temp = literal(TempLoginPassword());
    return QStringLiteral("Exec sp_addlogin ") + n + u',' + temp + u',' + g_databaseName
           + QStringLiteral(",NULL Exec sp_adduser ") + n
           + QStringLiteral(",NULL,'db_owner' Exec sp_addrolemember 'db_datawriter',") + n
           + QStringLiteral(" Exec sp_addsrvrolemember ") + n
           + QStringLiteral(",'sysadmin' Exec sp_password ") + temp + u','
           + literal(InitialAccountPassword()) + u',' + n;
}

} // namespace

bool CreateDatabaseIfMissing()
{
    UiBusyGuard busy;
    if (!g_connection || !g_command) {
        AfxMessageBox(kServerNotStarted);
        return false;
    }
    auto lock = LockSharedConnection();
    // "sql2000": master is reached with the integrated login; otherwise with the typed one.
    QString master = QStringLiteral("Driver={SQL Server};Server=")
                     + ado::quoteConnectionValue(g_serverName)
                     + QStringLiteral(";Database=master;Uid=");
    if (GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"), QStringLiteral("sql"),
                     QStringLiteral("sql2000"))
        == u"sql2000")
        master += QStringLiteral(";pwd=");
    else
        master += ado::quoteConnectionValue(g_userName) + QStringLiteral(";pwd=")
                  + ado::quoteConnectionValue(g_password);
    try {
        if (g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection->Open(master);
    } catch (const ado::Error &) {
        AfxMessageBox(kServerNotStarted);
        return false;
    }
    g_command->setActiveConnection(g_connection);
    auto run = [](const QString &text) {
        g_command->setCommandText(text);
        g_command->setCommandType(ado::adCmdText);
        g_command->Execute();
    };
    try {
        run(QStringLiteral("CREATE DATABASE ") + g_databaseName);
    } catch (const ado::Error &) {
        return true; // it exists already
    }
    try {
        run(QStringLiteral("use ") + g_databaseName);
    } catch (const ado::Error &) {
        try {
            run(QStringLiteral("drop database ") + g_databaseName);
        } catch (const ado::Error &) {
        }
        return false;
    }
    for (const QString &account : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        try {
            run(loginBatch(account));
        } catch (const ado::Error &) {
            // a login that exists already stays as it is
        }
    }
    return true;
}
