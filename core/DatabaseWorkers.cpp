#include "DatabaseWorkers.h"

#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "SqlText.h"

#include "ado/Ado.h"
#include "ado/ConnectionString.h"

#include <QFile>
#include <QThread>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");

// Runs one text command on g_command; the Recordset it returns is released unread. False on
// any failure (the server's text is not shown and not logged).
bool run(const QString &sql)
{
    try {
        g_command->setActiveConnection(g_connection);
        g_command->setCommandType(ado::adCmdText);
        g_command->setCommandText(sql);
        g_command->Parameters().clear();
        g_command->Execute();
        return true;
    } catch (...) {
        return false;
    }
}

bool reopenOnMaster()
{
    try {
        if (g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection->Open(MasterConnectionString());
        g_command->setActiveConnection(g_connection);
        return true;
    } catch (...) {
        return false;
    }
}

int report(QObject *dialog, int job, int step)
{
    PostFormAction(dialog, job, qintptr(step));
    return 0;
}

// The restore and the reset share their steps; replaceStatement is the restore or the drop.
int replaceDatabase(QObject *dialog, int job, const QString &replaceStatement, bool restore)
{
    auto guard = g_connection->lock();
    if (!reopenOnMaster())
        return report(dialog, job, STEP_REOPEN_MASTER);
    run(QStringLiteral("drop table table_sp_who ")); // a work table left by an earlier run
    const bool sql2000 = Sql2000Mode();
    const int replaceStep = sql2000 ? STEP_REPLACE_2000 : STEP_REPLACE_OTHER;
    // A bad backup file, or the backup of another database, must leave the database and its
    // users as they were: the file is read and checked before any connection is ended.
    if (restore
        && (!run(VerifyStatement(g_workerArgument))
            || BackupFileDatabase(g_workerArgument).compare(g_databaseName, Qt::CaseInsensitive)
                   != 0))
        return report(dialog, job, replaceStep);
    if (!run(ConnectionEndingBatch(sql2000)))
        return report(dialog, job, sql2000 ? STEP_END_SESSIONS_2000 : STEP_END_SESSIONS_OTHER);
    if (!sql2000) {
        // The tail of the log is saved first. The batch drops nothing: a restore replaces the
        // database in one step, so that a restore that still fails leaves it, and the reset's
        // own drop follows.
        run(TailLogBatch());
    }
    if (!run(replaceStatement))
        return report(dialog, job, replaceStep);
    return report(dialog, job, STEP_DONE);
}

} // namespace

QString BackupStatement(const QString &path)
{
    return QStringLiteral("BACKUP DATABASE ") + SqlDelimitedName(g_databaseName)
           + QStringLiteral(" TO DISK = ") + SqlTextLiteral(path) + QStringLiteral(" WITH INIT");
}

QString RestoreStatement(const QString &path)
{
    return QStringLiteral("RESTORE DATABASE ") + SqlDelimitedName(g_databaseName)
           + QStringLiteral(" FROM DISK = ") + SqlTextLiteral(path);
}

QString DropDatabaseStatement()
{
    return QStringLiteral("drop database  ") + SqlDelimitedName(g_databaseName);
}

QString BackupFileDatabase(const QString &path)
{
    // The embedded server's backup file begins with its first set's header: the line
    // "CORVANE-SQL-BACKUP 1", then "key: value" lines up to a blank line, "database: <name>"
    // among them (platform/sqlserver/Backup.cpp). The server runs on this computer, so its
    // file is ours to read.
    QFile file(QString(path).replace(u'\\', u'/'));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    if (file.readLine(64) != QByteArrayLiteral("CORVANE-SQL-BACKUP 1\n"))
        return QString();
    for (int n = 0; n < 32; ++n) {
        const QByteArray line = file.readLine(4096);
        if (line.isEmpty() || line == "\n")
            break;
        if (line.startsWith("database: "))
            return QString::fromUtf8(line.mid(10)).chopped(line.endsWith('\n') ? 1 : 0);
    }
    return QString();
}

QString VerifyStatement(const QString &path)
{
    return QStringLiteral("RESTORE VERIFYONLY FROM DISK = ") + SqlTextLiteral(path);
}

QString ConnectionEndingBatch(bool sql2000)
{
    const QString first2000 = QStringLiteral(
        "create   table   table_sp_who(spid   int,   ecid   int,   status   varchar(100),   "
        "loginame   varchar(100),   hostname   varchar(100),   blk   int,   dbname   "
        "varchar(100),   cmd   varchar(100))   insert   table_sp_who   exec   sp_who   declare   "
        "@spid   int       DECLARE   spid_db   CURSOR   FOR   SELECT   spid   FROM   "
        "table_sp_who   where   dbname='");
    const QString firstOther = QStringLiteral(
        "create   table   table_sp_who(spid   int,   ecid   int,   status   varchar(100),   "
        "loginame   varchar(100),   hostname   varchar(100),   blk   int,   dbname   "
        "varchar(100),   cmd   varchar(100),request_id int  )   insert   table_sp_who   exec   "
        "sp_who   declare   @spid   int       DECLARE   spid_db   CURSOR   FOR   SELECT   spid   "
        "FROM   table_sp_who   where   dbname='");
    const QString second = QStringLiteral(
        "' OPEN   spid_db    FETCH   NEXT   FROM   spid_db   into   @spid    WHILE   "
        "@@FETCH_STATUS   =   0    BEGIN    exec('kill   '+@spid)   FETCH   NEXT   FROM   "
        "spid_db   INTO   @spid     END     CLOSE   spid_db     DEALLOCATE   spid_db  drop   "
        "table   table_sp_who   ");
    // The name stands inside the literal: its quotes are doubled.
    QString name = g_databaseName;
    name.replace(u'\'', QStringLiteral("''"));
    return (sql2000 ? first2000 : firstOther) + name + second;
}

QString TailLogBatch()
{
    return QStringLiteral("BACKUP LOG ") + SqlDelimitedName(g_databaseName)
           + QStringLiteral(" TO DISK = ") + SqlTextLiteral(g_appDir + QStringLiteral("\\Last.bak"))
           + QStringLiteral(" WITH NORECOVERY");
}

QString MasterConnectionString()
{
    using ado::quoteConnectionValue;
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=")
           + quoteConnectionValue(g_userName) + QStringLiteral(";PassWord=")
           + quoteConnectionValue(g_password)
           + QStringLiteral(";Initial Catalog=master;Data Source=")
           + quoteConnectionValue(g_serverName);
}

bool Sql2000Mode()
{
    return GetIniString(kCliuseinfo, QStringLiteral("system"), QStringLiteral("sql"),
                        QStringLiteral("sql2000"))
           == QLatin1String("sql2000");
}

int BackupDatabaseProc(QObject *dialog)
{
    // The backup runs on the user's database, on the connection as it stands.
    bool ok;
    {
        auto guard = g_connection->lock();
        ok = run(g_workerArgument);
    }
    return report(dialog, DBJOB_BACKUP, ok ? STEP_DONE : STEP_BACKUP);
}

int RestoreDatabaseProc(QObject *dialog)
{
    return replaceDatabase(dialog, DBJOB_RESTORE, RestoreStatement(g_workerArgument), true);
}

int ResetDatabaseProc(QObject *dialog)
{
    return replaceDatabase(dialog, DBJOB_RESET, DropDatabaseStatement(), false);
}

QThread *StartDatabaseWorker(int (*proc)(QObject *), QObject *dialog)
{
    QThread *thread = QThread::create([proc, dialog] { proc(dialog); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::HighPriority);
    return thread;
}
