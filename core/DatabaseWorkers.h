#pragma once
// The database workers of the backup dialog: a backup of the user's database, a restore from
// a backup file, and the reset that drops the database. Each runs on a thread of its own,
// posts exactly one WM_FORMACTION to the dialog (code: the job, DBJOB_*; number: 0 for
// success or the failing step) and ends.
//
// The workers use the shared g_connection and g_command and hold the connection's lock for
// the whole job, so no other user of the shared objects runs a statement in between. The
// restore and the reset close the shared Connection and reopen it on master; it stays there
// until the program ends.

#include <QString>

class QObject;
class QThread;

// Steps that the workers report.
enum DatabaseJobStep {
    STEP_DONE = 0,
    STEP_REOPEN_MASTER = 1,  // restore, reset
    STEP_BACKUP = 1,         // backup
    STEP_END_SESSIONS_2000 = 2,
    STEP_REPLACE_2000 = 3,   // the restore statement or the drop, "sql2000" mode
    STEP_END_SESSIONS_OTHER = 4,
    STEP_REPLACE_OTHER = 5,  // the restore statement or the drop, the other mode
};

// The statements name the database as [name] (']' doubled) and hold the file path as a quoted
// literal.
// The complete backup statement for a backup file path.
QString BackupStatement(const QString &path);
// The restore statement for a backup file path, and the check of the file that runs before
// anything is ended or dropped (RESTORE VERIFYONLY).
QString RestoreStatement(const QString &path);
QString VerifyStatement(const QString &path);
// The reset's drop of the database.
QString DropDatabaseStatement();
// The database whose backup the first set of the file holds; empty when the file cannot be
// read or is no backup file.
QString BackupFileDatabase(const QString &path);
// The batch that ends every connection to g_databaseName, in the "sql2000" form (eight
// columns of sp_who) or the other form (nine).
QString ConnectionEndingBatch(bool sql2000);
// The tail-log backup to Last.bak in the application folder. It leaves the database
// restoring and drops nothing: the restore or the reset's drop follows.
QString TailLogBatch();
// The login's connection string with master as the initial catalog.
QString MasterConnectionString();
// True when [system] sql of cliuseinfo is exactly "sql2000" (the default).
bool Sql2000Mode();

// The thread procedures; dialog receives the result. Each returns 0.
int BackupDatabaseProc(QObject *dialog);
int RestoreDatabaseProc(QObject *dialog);
int ResetDatabaseProc(QObject *dialog);

// Starts proc on a new thread at above-normal priority with dialog as its argument. The
// caller sets g_workerRunning first; the thread deletes itself when it has finished.
QThread *StartDatabaseWorker(int (*proc)(QObject *), QObject *dialog);
