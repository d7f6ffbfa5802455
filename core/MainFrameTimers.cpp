// The main frame's two timers and the after-login SQL texts: timer 0 opens the login once the
// message loop runs; a successful login starts timer 1, which starts the scheduled statistics,
// and posts ID_RUN_START_SQL.

#include "CMainFrame.h"
#include "Globals.h"
#include "IniFiles.h"
#include "StatisticsWorker.h"
#include "innter.h"

#include "DbShared.h"

#include "ado/Ado.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kStart = QStringLiteral("start");

// The shortest interval a timer may have (a Windows timer never fires more often).
constexpr qint64 kShortestTimerMs = 10;

} // namespace

void CMainFrame::OnLoginTimer()
{
    innter dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        StartStatisticsTimer();
    // Cancelled: no timer 1 and no connection until the program is started again.
}

void CMainFrame::StartStatisticsTimer()
{
    // [start] slctime in units of 10 seconds; "0", a negative value or a text that is not a
    // number give the shortest interval.
    const qint64 units = IniNumber(GetIniString(kCliuseinfo, kStart, QStringLiteral("slctime"),
                                                QStringLiteral("100")));
    const qint64 ms = std::clamp<qint64>(units * 10000, kShortestTimerMs, INT_MAX);
    m_statisticsTimer->start(int(ms));
}

bool CMainFrame::statisticsTimerActive() const
{
    return m_statisticsTimer->isActive();
}

int CMainFrame::statisticsTimerInterval() const
{
    return m_statisticsTimer->interval();
}

QThread *CMainFrame::statisticsThread() const
{
    return m_statisticsThread;
}

void CMainFrame::OnStatisticsTimer()
{
    if (!ServerIsOnThisComputer() || WorkerRunning())
        return;
    // Another job may have cleared the shared flag while an earlier run still goes on: two
    // statistics runs never overlap.
    if (m_statisticsThread && m_statisticsThread->isRunning())
        return;
    delete m_statisticsThread;
    m_statisticsThread = StartStatisticsWorker(this);
}

void CMainFrame::OnRunStartSql()
{
    for (int k = 1; k <= 4; ++k) {
        const QString text = GetIniString(kCliuseinfo, kStart, QStringLiteral("order%1").arg(k),
                                          QString(), MacroTarget::Sql);
        if (!g_command)
            continue;
        auto lock = LockSharedConnection();
        try {
            g_command->setCommandText(text);
            g_command->setCommandType(ado::adCmdText);
            g_command->Execute(); // the result set, if any, is released
        } catch (const ado::Error &) {
            // ignored: the next text runs
        }
    }
}
