// The screen dispatcher on the real main frame: a configurable command opens a working screen
// titled by its caption, a second choice activates it, the designer's "项目" captions, the
// refusal while busy, the right checked again at the handler, and the fixed places of menu A
// by edition.

#include "AppFolder.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "Globals.h"
#include "Messages.h"
#include "ModalHelpers.h"
#include "TestSupport.h"
#include "backsql.h"

#include "registry/Registry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>

// Drives a main frame through routed commands, posted commands and direct calls of OpenWorkScreen,
// and reads the outcome from the titles of the MDI windows and from a list that overridden
// handlers fill. Dispatch depends on process-wide globals (rights, edition, busy flag, pending
// documents), so the fixture sets them before a test and clears the rights, the request and the
// busy flag afterwards. Captions come from a settings text keyed by command id. The frame is built
// at the first call of frame(), which lets a test choose edition and rights beforehand. A
// parameter table runs the same check over pairs of edition and command.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A main frame that records which fixed place of menu A ran.
class RecordingFrame : public CMainFrame
{
public:
    // Filled in call order and compared as a whole list, so a handler that ran twice would be
    // noticed as well.
    QStringList fixed;

protected:
    // The overrides do not call the base handlers, so routeCommand returns without one of their
    // dialogs waiting for input.
    void OnBackup() override { fixed << QStringLiteral("backup"); }
    void OnRestore() override { fixed << QStringLiteral("restore"); }
    void OnUserAccounts() override { fixed << QStringLiteral("accounts"); }
    void OnEditOrganisation() override { fixed << QStringLiteral("organisation"); }
    void OnMonthStamp() override { fixed << QStringLiteral("stamp"); }
    void OnMonthEnd() override { fixed << QStringLiteral("monthend"); }
};

class Dispatcher : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Treats the rights as one run of 5 * 20 entries. If the array changes its size, this line
        // and its twin in TearDown have to follow.
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_editionNo = 110;
        g_uiBusy = false;
        // With documents pending, A12 is refused in edition 320; the test that wants it to open
        // clears the flag itself.
        g_pendingStockDocuments = true;
        g_mdiClientRect = QRect(0, 0, 1000, 600);
        // 32788 and 32790 share a caption on purpose, to show that an open screen is found by its
        // title and not by its command. 32800 is left without a caption.
        settings(QStringLiteral("[caip]\nc32773=数据备份\nc32778=组织结构\nc32785=单据月份标记\n"
                                "c32786=月末处理\nc32788=员工档案\nc32789=人事变动\n"
                                "c32790=员工档案\n"));
    }
    void TearDown() override
    {
        // The frame is destroyed before the clean-up below, so nothing it does while closing can
        // write to the globals or the registry afterwards.
        m_frame.reset();
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_openScreenRequest.clear();
        g_uiBusy = false;
        registry::deleteTree(QStringLiteral("Software"));
        AppFolderTest::TearDown();
    }

    // ScreenMenuOf counts from 1 and the array from 0, while the item is used as it is: 32784,
    // place A12, lands in g_menuRights[0][12].
    static void grant(int id) { g_menuRights[ScreenMenuOf(id) - 1][ScreenItemOf(id)] = 1; }

    RecordingFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<RecordingFrame>();
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // stand in a function that returns a pointer.
            EXPECT_TRUE(m_frame->LoadFrame());
            m_frame->resize(1100, 700);
            m_frame->show(); // screens are added to a shown frame
            QCoreApplication::processEvents();
        }
        return m_frame.get();
    }

    // subWindowList gives creation order by default, so the titles stand in the order the screens
    // were opened, whichever is active.
    QStringList screenTitles()
    {
        QStringList titles;
        for (QMdiSubWindow *s : frame()->mdiArea()->subWindowList())
            titles << s->windowTitle();
        return titles;
    }

    QString activeTitle()
    {
        QMdiSubWindow *s = frame()->mdiArea()->activeSubWindow();
        return s ? s->windowTitle() : QString();
    }

    std::unique_ptr<RecordingFrame> m_frame;
};

TEST_F(Dispatcher, MenuCommandOpensAScreenByItsCaptionAndASecondChoiceActivatesIt)
{
    for (int id : {32788, 32789, 32790})
        grant(id);
    // A command can have its own settings file, dtmf followed by its id. chilsort becomes the
    // layout, sort the kind of date and tite its title; the keys have to be spelled this way to be
    // found.
    ASSERT_TRUE(testsupport::writeCp936(
        inifo(QStringLiteral("dtmf32788.ini")),
        QStringLiteral("[child]\r\nchilsort=2\r\n[date]\r\nsort=3\r\ntite=月份\r\n")));

    ASSERT_TRUE(frame()->routeCommand(32788));
    EXPECT_EQ(screenTitles(), QStringList{"员工档案"});
    // The global request keeps its values after the screen is open, so it can be read here. The
    // grid names are built from the id, with mf and ms in front.
    EXPECT_EQ(g_openScreenRequest.caption, QStringLiteral("员工档案"));
    EXPECT_EQ(g_openScreenRequest.commandId, 32788);
    EXPECT_EQ(g_openScreenRequest.layout, 2);
    EXPECT_EQ(g_openScreenRequest.mainGridName, QStringLiteral("mf32788"));
    EXPECT_EQ(g_openScreenRequest.subGridName, QStringLiteral("ms32788"));
    EXPECT_EQ(g_openScreenRequest.dateKind, QStringLiteral("3"));
    EXPECT_EQ(g_openScreenRequest.dateTitle, QStringLiteral("月份"));
    auto *child = qobject_cast<CChildFrame *>(frame()->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(child, nullptr);
    // The next command overwrites the request, so the screen has to hold its own copy of these
    // values.
    EXPECT_EQ(child->m_layout, 2);
    EXPECT_EQ(child->m_mainGridName, QStringLiteral("mf32788"));
    EXPECT_FALSE(g_uiBusy);

    // Another screen without a settings file: the defaults.
    frame()->routeCommand(32789);
    EXPECT_EQ(screenTitles(), (QStringList{"员工档案", "人事变动"}));
    // The previous command left 2, 3 and 月份 in the request; these values show that they do not
    // carry over to a screen without settings.
    EXPECT_EQ(g_openScreenRequest.layout, 0);
    EXPECT_EQ(g_openScreenRequest.dateKind, QStringLiteral("0"));
    EXPECT_EQ(g_openScreenRequest.dateTitle, QString());
    EXPECT_EQ(activeTitle(), QStringLiteral("人事变动"));

    // The same command again, and another command of the same caption: activation only.
    frame()->routeCommand(32788);
    EXPECT_EQ(screenTitles().size(), 2);
    EXPECT_EQ(activeTitle(), QStringLiteral("员工档案"));
    // Moves the activation away first. Otherwise 员工档案 would already be active and the next command
    // could do nothing without being noticed.
    frame()->routeCommand(32789);
    frame()->routeCommand(32790);
    EXPECT_EQ(screenTitles().size(), 2);
    EXPECT_EQ(activeTitle(), QStringLiteral("员工档案"));
    // Saves a picture of the frame when the variable names a file; unset or empty, the step is
    // skipped.
    const QString shot = qEnvironmentVariable("CORVANE_DISPATCH_SCREENSHOT");
    if (!shot.isEmpty()) {
        EXPECT_TRUE(frame()->grab().save(shot));
    }
}

TEST_F(Dispatcher, ACommandWithoutCaptionOpensNothingButTheDesignerGetsAProjectScreen)
{
    // The right is granted, so that the missing caption is the one reason why nothing opens.
    grant(32800);
    g_userName = QStringLiteral("admin");
    frame()->routeCommand(32800);
    EXPECT_TRUE(screenTitles().isEmpty());
    // Leaving early has to release the flag too, or the next command would be refused as busy.
    EXPECT_FALSE(g_uiBusy);

    g_userName = DESIGNER_ACCOUNT;
    frame()->routeCommand(32800);
    EXPECT_EQ(screenTitles(), QStringList{"项目32800"});
    // The second choice finds the open screen by its made-up title, as with a caption from the
    // settings.
    frame()->routeCommand(32800);
    EXPECT_EQ(screenTitles(), QStringList{"项目32800"});
}

TEST_F(Dispatcher, NothingOpensWhileAnotherOperationRuns)
{
    grant(32788);
    g_uiBusy = true;
    // Called directly, so the refusal is seen in OpenWorkScreen itself and not in the routing
    // before it.
    frame()->OpenWorkScreen(32788);
    EXPECT_TRUE(screenTitles().isEmpty());
    EXPECT_TRUE(g_uiBusy); // the other operation still holds it
    g_uiBusy = false;
    frame()->OpenWorkScreen(32788);
    EXPECT_EQ(screenTitles(), QStringList{"员工档案"});
}

TEST_F(Dispatcher, TheHandlerTestsTheRightAgain)
{
    // A posted command reaches the handler without a menu: without the right nothing opens.
    PostCommand(frame(), 32788);
    // PostCommand just queues the command. This delivers the queued WM_COMMAND events of the
    // frame, so the handler has run before the titles are read.
    QCoreApplication::sendPostedEvents(frame(), WM_COMMAND);
    EXPECT_TRUE(screenTitles().isEmpty());
    frame()->routeCommand(32773);
    EXPECT_TRUE(frame()->fixed.isEmpty());

    grant(32788);
    PostCommand(frame(), 32788);
    QCoreApplication::sendPostedEvents(frame(), WM_COMMAND);
    EXPECT_EQ(screenTitles(), QStringList{"员工档案"});

    // A12 in the materials editions: the pending documents decide, whatever the rights say.
    g_editionNo = 320;
    // Gives 32784 a caption. Without one nothing would open in any case, and the refusal below
    // would prove nothing.
    ASSERT_TRUE(testsupport::writeCp936(inifo(QStringLiteral("cliuseinfo.ini")),
                                        QStringLiteral("[caip]\r\nc32784=期末结转\r\n")));
    grant(32784);
    frame()->routeCommand(32784);
    EXPECT_EQ(screenTitles().size(), 1);
    // Both conditions are turned round: before, the right was there and documents were pending;
    // now neither is so, and the screen opens. The right therefore cannot be what decides.
    g_pendingStockDocuments = false;
    g_menuRights[0][12] = 0;
    frame()->routeCommand(32784);
    EXPECT_EQ(screenTitles(), (QStringList{"员工档案", "期末结转"}));
}

struct FixedPlaceCase
{
    int edition;
    int id;
    const char *fixed;  // the fixed handler that runs, or "" when a screen opens
    const char *screen; // the screen that opens, or ""
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from Dispatcher.
class DispatcherFixedPlaces : public Dispatcher, public ::testing::WithParamInterface<FixedPlaceCase>
{
};

// The rows lie around the edition limits: 32778 has its own handler in 110 and 149 but opens a
// screen from 150 on, while 32785 opens a screen in 110 and runs its handler in 300 and 320.
const FixedPlaceCase kFixedPlaces[] = {
    {110, 32773, "backup", ""},          {320, 32774, "restore", ""},
    {200, 32775, "accounts", ""},        {110, 32778, "organisation", ""},
    {320, 32778, "", "组织结构"},        {110, 32785, "", "单据月份标记"},
    {110, 32786, "", "月末处理"},        {320, 32785, "stamp", ""},
    {399, 32786, "monthend", ""},        {149, 32778, "organisation", ""},
    {150, 32778, "", "组织结构"},        {300, 32785, "stamp", ""},
};

TEST_P(DispatcherFixedPlaces, RunTheirOwnHandlerInTheirEditions)
{
    const FixedPlaceCase &c = GetParam();
    g_editionNo = c.edition;
    grant(c.id);
    frame()->routeCommand(c.id);
    const QString fixed = QString::fromUtf8(c.fixed);
    // Both lists are compared in full, so a command that ran its handler and opened a screen as
    // well would fail.
    EXPECT_EQ(frame()->fixed, fixed.isEmpty() ? QStringList() : QStringList{fixed});
    const QString screen = QString::fromUtf8(c.screen);
    EXPECT_EQ(screenTitles(), screen.isEmpty() ? QStringList() : QStringList{screen});
}

INSTANTIATE_TEST_SUITE_P(MenuA, DispatcherFixedPlaces, ::testing::ValuesIn(kFixedPlaces),
                         [](const auto &info) {
                             // A gtest parameter name has to be unique and made of letters, digits
                             // and underscores; edition and id together give edition110_32773.
                             return "edition" + std::to_string(info.param.edition) + "_"
                                    + std::to_string(info.param.id);
                         });

TEST_F(Dispatcher, ThePlainFrameOpensTheBackupDialogForA1AndA2)
{
    for (int id : {32773, 32774}) {
        grant(id);
        CMainFrame plain;
        ASSERT_TRUE(plain.LoadFrame());
        plain.show();
        QString mode;
        // Has to be arranged before the command is routed: the dialog is modal, and routeCommand
        // does not return until it is closed.
        whenShown<backsql>([&mode](backsql *dialog) {
            mode = dialog->m_mode;
            // Called through the QDialog base; reject is virtual, so an override in backsql would
            // still run.
            static_cast<QDialog *>(dialog)->reject();
        });
        const QStringList texts = messagesDuring([&] { plain.routeCommand(id); });
        EXPECT_TRUE(texts.isEmpty());
        EXPECT_EQ(mode.toStdString(), id == 32773 ? "back" : "restor");
        EXPECT_TRUE(plain.mdiArea()->subWindowList().isEmpty());
    }
}

} // namespace
