#pragma once
// The scheduled statistics: up to four SQL texts of solcount.ini [count] order1 to order4,
// run one after the other on a worker thread that the main frame's timer 1 starts. The worker
// reports nothing; its last step clears g_workerRunning.
//
// The worker opens a connection of its own from the login's connection string and closes it
// at its end, so it never shares the user-interface thread's Connection and Command: a text
// the user-interface thread is about to run can never be replaced by one of the worker's.

#include <QObject>
#include <QString>

class QThread;

// The thread procedure. The parameter (the main window) is not used; returns 0. Every failure
// (no connection, an empty text, an SQL error) is ignored and the next text runs.
int CountStatisticsProc(QObject *mainWindow);

// Sets g_workerRunning and starts CountStatisticsProc on a new thread at above-normal
// priority. The flag is set before the thread starts, so that a worker that ends at once
// cannot clear it first. The caller owns the returned thread.
QThread *StartStatisticsWorker(QObject *mainWindow);

// Reads and writes of g_workerRunning from more than one thread.
bool WorkerRunning();
void SetWorkerRunning(bool running);

// The server counts as on this computer when the first n characters of g_serverName equal
// g_computerName, n being the length of g_computerName.
bool ServerIsOnThisComputer();
