#include "StatisticsWorker.h"

#include "Globals.h"
#include "IniFiles.h"

#include "ado/Ado.h"

#include <QThread>

#include <atomic>

bool WorkerRunning()
{
    return std::atomic_ref<bool>(g_workerRunning).load();
}

void SetWorkerRunning(bool running)
{
    std::atomic_ref<bool>(g_workerRunning).store(running);
}

bool ServerIsOnThisComputer()
{
    return g_serverName.left(g_computerName.size()) == g_computerName;
}

int CountStatisticsProc(QObject *mainWindow)
{
    (void)mainWindow;
    // The login's connection string is written once, at the login, before timer 1 exists.
    const QString connectionString = g_connectionString;
    // Nothing is prepared for COM: the ADO layer here needs no per-thread start.
    std::shared_ptr<ado::Connection> connection = ado::Connection::create();
    try {
        connection->Open(connectionString);
    } catch (const ado::Error &) {
        // The texts below then fail one by one, silently.
    }
    std::shared_ptr<ado::Command> command = ado::Command::create();
    command->setActiveConnection(connection);
    for (int k = 1; k <= 4; ++k) {
        const QString text = GetIniString(QStringLiteral("solcount"), QStringLiteral("count"),
                                          QStringLiteral("order%1").arg(k), QString(),
                                          MacroTarget::Sql);
        try {
            command->setCommandText(text);
            command->setCommandType(ado::adCmdText);
            command->Execute(); // any result set is released unread
        } catch (const ado::Error &) {
        }
    }
    try {
        if (connection->State() != ado::adStateClosed)
            connection->Close();
    } catch (const ado::Error &) {
    }
    SetWorkerRunning(false);
    return 0;
}

QThread *StartStatisticsWorker(QObject *mainWindow)
{
    SetWorkerRunning(true);
    QThread *thread = QThread::create([mainWindow] { CountStatisticsProc(mainWindow); });
    thread->start(QThread::HighPriority);
    return thread;
}
