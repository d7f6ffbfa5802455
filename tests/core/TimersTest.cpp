// The main frame's timers: timer 0 opens the login and a cancelled login starts no timer 1;
// the interval of timer 1 from [start] slctime; its start rule for the statistics worker.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "Globals.h"
#include "ModalHelpers.h"
#include "StatisticsWorker.h"
#include "TestSupport.h"
#include "innter.h"

#include "shell/Shell.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

class Timers : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        g_workerRunning = false;
        g_uiBusy = false;
    }
    void TearDown() override
    {
        m_frame.reset();
        g_workerRunning = false;
        AppFolderTest::TearDown();
    }

    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
            m_frame->show();
        }
        return m_frame.get();
    }

    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(Timers, ACancelledLoginStartsNoStatisticsTimer)
{
    bool dialogSeen = false;
    whenShown<innter>([&](innter *dlg) {
        dialogSeen = true;
        static_cast<QPushButton *>(dlg->control(innter::IDC_CANCEL))->click();
    });
    frame()->StartLoginTimer();
    QTest::qWait(400);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(frame()->loginTimerActive());
    EXPECT_FALSE(frame()->statisticsTimerActive());
}

// The program started in a copy of the delivered folder, as `make run` does: the login dialog
// comes with the first tick; cancelled, the main window stays with every configurable item
// disabled and no statistics timer.
TEST_F(Timers, TheStartShowsTheLoginAndACancelLeavesTheScreenCommandsDisabled)
{
    const QString appdir = testsupport::sourceDir() + QStringLiteral("/appdir");
    for (const QString &folder : QDir(appdir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir(dir.path()).mkpath(folder);
        for (const QString &f : QDir(appdir + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(appdir + u'/' + folder + u'/' + f, dir.path() + u'/' + folder + u'/' + f);
    }
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        CcorvaneApp app{QString()};
        ASSERT_TRUE(app.InitInstance());
        QString server;
        whenShown<innter>([&](innter *dlg) {
            server = dlg->serverBox()->currentText();
            const QString shot = qEnvironmentVariable("CORVANE_START_SCREENSHOT");
            if (!shot.isEmpty()) {
                QImage image = app.mainFrame()->grab().toImage();
                QPainter painter(&image);
                painter.drawPixmap(app.mainFrame()->mapFromGlobal(dlg->pos()), dlg->grab());
                painter.end();
                image.save(shot);
            }
            static_cast<QPushButton *>(dlg->control(innter::IDC_CANCEL))->click();
        });
        QTest::qWait(400);
        EXPECT_EQ(server, shell::computerName());
        CMainFrame *main = app.mainFrame();
        QStringList titles;
        for (QAction *a : main->menuBar()->actions())
            titles << a->text();
        EXPECT_EQ(titles, (QStringList{"用户工具", "系统管理", "人事管理", "生产计件", "工资管理",
                                       "报表查询", " ", "开发工具", "在线帮助(&H)"}));
        EXPECT_FALSE(main->loginTimerActive());
        EXPECT_FALSE(main->statisticsTimerActive());
        for (int id = ID_SCREEN_FIRST; id <= ID_SCREEN_LAST; ++id)
            EXPECT_FALSE(main->router()->state(id).enabled) << id;
    }
    QDir::setCurrent(oldCurrent);
}

TEST_F(Timers, StatisticsIntervalIsSlctimeTimesTenSeconds)
{
    const struct
    {
        const char *slctime;
        int ms;
    } cases[] = {
        {nullptr, 1000000}, {"3", 30000},  {"0", 10},       {"abc", 10},
        {"-4", 10},         {"12x", 120000}, {"999999999", INT_MAX},
    };
    for (const auto &c : cases) {
        settings(c.slctime ? QStringLiteral("[start]\nslctime=%1\n").arg(QString::fromUtf8(c.slctime))
                           : QString());
        frame()->StartStatisticsTimer();
        EXPECT_TRUE(frame()->statisticsTimerActive());
        EXPECT_EQ(frame()->statisticsTimerInterval(), c.ms) << (c.slctime ? c.slctime : "(none)");
    }
}

TEST_F(Timers, ATickStartsTheWorkerOnlyForAServerOnThisComputerAndNoRunningWorker)
{
    g_computerName = shell::computerName();

    // Another computer: nothing, tick after tick.
    g_serverName = QStringLiteral("ELSEWHERE-") + g_computerName;
    frame()->OnStatisticsTimer();
    EXPECT_EQ(frame()->statisticsThread(), nullptr);
    EXPECT_FALSE(WorkerRunning());

    // A backup or restore job holds the flag: nothing either.
    g_serverName = g_computerName + QStringLiteral("\\SQLEXPRESS"); // begins with this computer
    g_workerRunning = true;
    frame()->OnStatisticsTimer();
    EXPECT_EQ(frame()->statisticsThread(), nullptr);

    // Clear flag: a run starts, with the flag set until its last step clears it. Without any
    // statistics texts all four fail silently.
    g_workerRunning = false;
    frame()->OnStatisticsTimer();
    QThread *first = frame()->statisticsThread();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->wait(10000));
    EXPECT_FALSE(WorkerRunning());

    // The next tick starts the next run.
    frame()->OnStatisticsTimer();
    ASSERT_NE(frame()->statisticsThread(), nullptr);
    ASSERT_TRUE(frame()->statisticsThread()->wait(10000));
    EXPECT_FALSE(WorkerRunning());
}

} // namespace
