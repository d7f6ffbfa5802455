// The main frame's own commands on the real frame under the offscreen platform: the close
// through every open screen and the release of the shared database objects, the web pages,
// the default configuration, the printer set-up, the designer's screens and the parameters
// command without a screen.

#include "AppFolder.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "ModalHelpers.h"
#include "TestSupport.h"

#include "ado/Ado.h"
#include "grid/GridFormPane.h"
#include "grid/pagset.h"
#include "registry/Registry.h"
#include "shell/Shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Drives a real main frame through its own commands and checks what leaves it: addresses handed to
// the shell, message texts, titles of open screens and files on disk. The fixture replaces the
// message box and the shell opener with recorders before a test runs, and frame() builds the frame
// at its first call, so settings and globals written earlier are in force when it loads. Much of
// the state travels through globals: the typed and the logged-in user, the shared database objects
// and the open-screen request. TearDown therefore destroys the frame first and clears the
// recorders, shared objects and request afterwards.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class FrameCommands : public AppFolderTest
{
protected:
    // The base fixture goes first because settings() and the folder behind dir belong to it. The
    // frame is not built here, so a test can still change settings and globals.
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The frame takes its stored look from under this key; a value left by an earlier run
        // would otherwise reach the test.
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        g_uiBusy = false;
        g_mdiClientRect = QRect(0, 0, 1000, 600);
        // Both hooks capture this fixture, so they must be removed in TearDown before the object
        // goes.
        SetMessageBoxHook([this](const QString &text) { messages << text; });
        shell::setOpener([this](const QString &target) {
            opened << target;
            return true;
        });
        // Captions by command id. 32939 is left out on purpose for the tests: a screen without a
        // key here shows a placeholder caption.
        settings(QStringLiteral("[caip]\nc32773=员工档案\nc32774=人事变动\nc32775=工资计算\n"
                                "c32936=数据字典\n"));
    }
    void TearDown() override
    {
        // The frame goes while the recorders are still installed, so a message or shell call made
        // during its destruction still lands in them.
        m_frame.reset();
        SetMessageBoxHook({});
        shell::setOpener({});
        // A test that stops at a failed ASSERT leaves these globals filled; clearing them keeps
        // the next test from starting with its objects.
        g_connection.reset();
        g_command.reset();
        g_recordset.reset();
        g_openScreenRequest.clear();
        g_mdiClientRect = QRect();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        AppFolderTest::TearDown();
    }

    // Builds and shows the frame at the first call and returns the same one afterwards. After
    // m_frame.reset() the next call builds a new frame from the current settings. The load is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
            m_frame->resize(1100, 700);
            m_frame->show();
            QCoreApplication::processEvents();
        }
        return m_frame.get();
    }

    // Titles in the order of subWindowList(), which by default is the order in which the screens
    // were opened, not the order of activation.
    QStringList screenTitles()
    {
        QStringList titles;
        for (QMdiSubWindow *s : frame()->mdiArea()->subWindowList())
            titles << s->windowTitle();
        return titles;
    }

    // The close check of a screen's main pane (layout 0 asks pane 1).
    bool *closeAnswer(const QString &title)
    {
        for (QMdiSubWindow *s : frame()->mdiArea()->subWindowList()) {
            if (s->windowTitle() != title)
                continue;
            auto *child = qobject_cast<CChildFrame *>(s->widget());
            auto *pane = child ? qobject_cast<GridFormPane *>(child->m_pane1) : nullptr;
            // A screen whose first pane is not a grid pane has no check to replace; the caller
            // gets null, as for an unknown title.
            if (!pane)
                return nullptr;
            // The flag is owned by both the pane's lambda and m_answers. The raw pointer returned
            // to the test thus stays valid after the pane is destroyed, and the test can change
            // the answer between two closings.
            auto answer = std::make_shared<bool>(true);
            m_answers.push_back(answer);
            // Logs the title before answering, so a refusing screen appears in asked as well.
            pane->m_closeCheckForTest = [answer, this, title] {
                asked << title;
                return *answer;
            };
            return answer.get();
        }
        return nullptr;
    }

    // Creates the three objects without opening any of them, the state they have before a
    // connection is made.
    static void createSharedObjects()
    {
        g_recordset = ado::Recordset::create();
        g_connection = ado::Connection::create();
        g_command = ado::Command::create();
    }

    // The data source is the name of the computer running the test, so the string is put together
    // at run time.
    static QString masterConnection()
    {
        return QStringLiteral("Provider=SQLOLEDB.1;User ID=;PassWord=;Initial Catalog=master;"
                              "Data Source=")
               + shell::computerName();
    }

    std::unique_ptr<CMainFrame> m_frame;
    // Keeps the close answers alive for the whole test; see closeAnswer().
    std::vector<std::shared_ptr<bool>> m_answers;
    QStringList messages;
    QStringList opened;
    // Titles of the screens whose close check ran, in the order of asking.
    QStringList asked;
};

// Closes twice: first with the middle screen refusing, then with it agreeing. The first pass must
// leave the database objects alone, since the program goes on running with them.
TEST_F(FrameCommands, ClosingStopsAtTheScreenThatRefusesAndKeepsTheDatabaseObjects)
{
    createSharedObjects();
    for (int id : {32773, 32774, 32775})
        frame()->OpenWorkScreen(id);
    // Later steps look screens up by title, so the test stops here if the captions are not the
    // expected ones.
    ASSERT_EQ(screenTitles(), (QStringList{"员工档案", "人事变动", "工资计算"}));
    bool *second = closeAnswer(QStringLiteral("人事变动"));
    ASSERT_TRUE(second);
    // These two agree by default; the call is needed so that their close checks are logged.
    closeAnswer(QStringLiteral("员工档案"));
    closeAnswer(QStringLiteral("工资计算"));
    *second = false;

    // The active screen (opened last) closes, the one active before it refuses: the
    // program, that screen and the first one stay, and so do the shared objects.
    EXPECT_FALSE(frame()->close());
    // The list ends at the refusal: the screen opened first was not even asked.
    EXPECT_EQ(asked, (QStringList{"工资计算", "人事变动"}));
    EXPECT_EQ(screenTitles(), (QStringList{"员工档案", "人事变动"}));
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_NE(g_connection, nullptr);
    EXPECT_NE(g_command, nullptr);
    EXPECT_NE(g_recordset, nullptr);

    *second = true;
    // Emptied so that the count below covers the second closing alone: the two screens that were
    // left.
    asked.clear();
    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(screenTitles().isEmpty());
    EXPECT_EQ(g_connection, nullptr);
    EXPECT_EQ(g_command, nullptr);
    EXPECT_EQ(g_recordset, nullptr);
}

// Checks that an open connection and recordset are really closed by the frame, not just dropped
// from the globals.
TEST_F(FrameCommands, ClosingWithoutScreensClosesAndReleasesTheOpenConnection)
{
    createSharedObjects();
    g_connection->Open(masterConnection());
    g_command->setActiveConnection(g_connection);
    g_command->setCommandText(QStringLiteral("select 1 as one"));
    g_command->setCommandType(ado::adCmdText);
    // Replaces the empty recordset of createSharedObjects() with the open one returned by the
    // command.
    g_recordset = g_command->Execute();
    // These copies keep the objects alive after the frame has reset the globals; without them
    // there would be nothing left to ask for a state.
    const std::shared_ptr<ado::Connection> connection = g_connection;
    const std::shared_ptr<ado::Recordset> recordset = g_recordset;
    // Makes sure the recordset was open beforehand, as the closed state checked below would
    // otherwise prove nothing.
    ASSERT_EQ(recordset->State(), ado::adStateOpen);

    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(recordset->State(), ado::adStateClosed);
    EXPECT_EQ(connection->State(), ado::adStateClosed);
    EXPECT_EQ(g_connection, nullptr);
    EXPECT_EQ(g_command, nullptr);
    EXPECT_EQ(g_recordset, nullptr);
}

// The objects exist but Open was not called on them, so the release has to cope with objects in
// their initial state.
TEST_F(FrameCommands, ClosingAfterACancelledLoginReleasesTheNeverOpenedObjects)
{
    createSharedObjects();
    EXPECT_TRUE(frame()->close());
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_EQ(g_connection, nullptr);
    EXPECT_EQ(g_recordset, nullptr);
    // Without any shared object (their creation failed) the close goes through as well.
    m_frame.reset();
    // Builds a second frame; the first closing has already set the globals to null, which is the
    // case wanted here.
    EXPECT_TRUE(frame()->close());
    EXPECT_TRUE(messages.isEmpty());
}

// One row of the address test: the command to route, the settings in force and the address
// expected at the shell.
struct PageCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold letters, digits and
    // underscores alone.
    const char *name;
    int command;
    const char *settings;
    const char *expected; // the address opened; a leading '*' means "ends with"
};

// Built-in addresses are compared by their ending, the configured one in full. In the last row
// %user% is replaced by the user name the test sets, which gives u=张三.
const PageCase kPageCases[] = {
    {"service", ID_ONLINE_SERVICE, "", "*?edit=server"},
    {"help_default", ID_HELP_ONLINE, "", "*/khelp/khelp.asp"},
    {"help_button", ID_HELP_ONLINE_BUTTON, "", "*/khelp/khelp.asp"},
    {"help_setting", ID_HELP_ONLINE, "[system]\nhelp=http://intra.local/help.asp?u=%user%\n",
     "http://intra.local/help.asp?u=张三"},
};

class FramePages : public FrameCommands, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(FramePages, OpensTheAddressWithTheShell)
{
    const PageCase &c = GetParam();
    settings(QString::fromUtf8(c.settings));
    // Set before the command is routed, because the %user% part of the address is filled from it.
    g_userName = QStringLiteral("张三");
    EXPECT_TRUE(frame()->routeCommand(c.command));
    // Stops the test when nothing was opened; opened[0] below needs an element.
    ASSERT_EQ(opened.size(), 1);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(u'*'))
        EXPECT_TRUE(opened[0].startsWith(QStringLiteral("http://"))
                    && opened[0].endsWith(expected.mid(1)))
            << opened[0].toStdString();
    else
        EXPECT_EQ(opened[0], expected);
    EXPECT_TRUE(messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pages, FramePages, ::testing::ValuesIn(kPageCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The setting uses backslashes and the name Help.htm, while the file on disk is help.htm. The
// target must carry forward slashes and the spelling found on disk, with %path% replaced by the
// application folder.
TEST_F(FrameCommands, HelpSettingWithAFilePathOpensTheNativeFile)
{
    settings(QStringLiteral("[system]\nhelp=%path%\\html\\Help.htm\n"));
    QDir(dir.path()).mkpath(QStringLiteral("html"));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/html/help.htm"), "<html/>"));
    frame()->routeCommand(ID_HELP_ONLINE);
    EXPECT_EQ(opened, QStringList{dir.path() + QStringLiteral("/html/help.htm")});
}

// Sets up pairs of folders: a name ending in 1 holds the delivered state, the same name without it
// the working one. The contents differ within each pair, so a test can tell from the bytes whether
// a copy took place.
class DefaultConfig : public FrameCommands
{
protected:
    void SetUp() override
    {
        FrameCommands::SetUp();
        for (const char *f : {"inifo1", "html1", "usepicture1", "html", "usepicture"})
            QDir(dir.path()).mkpath(QString::fromLatin1(f));
        write("inifo1/dtmf32773.ini", "[child]\r\nchilsort=2\r\n");
        write("inifo/dtmf32773.ini", "[child]\r\nchilsort=5\r\n");
        write("inifo/mine.ini", "[a]\r\nb=1\r\n");
        write("html1/index.htm", "<html>delivered</html>");
        write("usepicture1/pic1.jpg", "delivered");
        write("usepicture/pic1.jpg", "working");
    }
    // ASSERT leaves this helper only; the failure is recorded and the calling SetUp goes on.
    void write(const char *relative, const QByteArray &bytes)
    {
        const QString path = dir.path() + u'/' + QString::fromLatin1(relative);
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
    }
    QByteArray read(const char *relative)
    {
        return testsupport::readFile(dir.path() + u'/' + QString::fromLatin1(relative));
    }
    // Runs the command and answers its question with the button of the given text.
    QString runAnswering(const QString &button)
    {
        QString question;
        // Registered before the command is routed, since the box blocks routeCommand until a
        // button is clicked. The captured locals are still alive then. If no box appears, the
        // returned question stays empty.
        whenShown<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button)
                    b->click();
            }
        });
        frame()->routeCommand(ID_DEFAULT_CONFIG);
        return question;
    }
};

// Covers the question's text, the overwriting of existing files, the creation of missing ones and
// the reading of settings after the copy.
TEST_F(DefaultConfig, OkCopiesTheDeliveredFoldersOverTheWorkingOnes)
{
    EXPECT_EQ(runAnswering(QStringLiteral("确定")),
              QStringLiteral("警告！将清除本机上的全部设定且不可恢复。要继续吗?"));
    EXPECT_EQ(read("inifo/dtmf32773.ini"), "[child]\r\nchilsort=2\r\n");
    EXPECT_EQ(read("html/index.htm"), "<html>delivered</html>");
    EXPECT_EQ(read("usepicture/pic1.jpg"), "delivered");
    EXPECT_EQ(read("inifo/mine.ini"), "[a]\r\nb=1\r\n"); // only in the working folder: stays
    // The settings are read afresh where they are next used.
    EXPECT_EQ(GetIniString(QStringLiteral("dtmf32773"), QStringLiteral("child"),
                           QStringLiteral("chilsort"), QString()),
              QStringLiteral("2"));
}

// Two runs on the same folders: Cancel must leave the working values (chilsort 5), then OK with
// one delivered folder gone must still copy the others (chilsort 2).
TEST_F(DefaultConfig, CancelChangesNothingAndAMissingDeliveredFolderLeavesItsWorkingOne)
{
    runAnswering(QStringLiteral("取消"));
    EXPECT_EQ(read("inifo/dtmf32773.ini"), "[child]\r\nchilsort=5\r\n");
    EXPECT_EQ(read("usepicture/pic1.jpg"), "working");

    // Without its source the picture folder has nothing to be copied from; the working picture
    // must survive rather than be emptied.
    QDir(dir.path() + QStringLiteral("/usepicture1")).removeRecursively();
    g_userName = DESIGNER_ACCOUNT;
    runAnswering(QStringLiteral("确定"));
    EXPECT_EQ(read("inifo/dtmf32773.ini"), "[child]\r\nchilsort=2\r\n");
    EXPECT_EQ(read("usepicture/pic1.jpg"), "working");
}

TEST_F(FrameCommands, DesignerScreensOpenOnlyForTheDesigner)
{
    // A posted command reaches the handler without the menu's enable state: it tests again.
    for (const QString &user : {QStringLiteral("admin"), QStringLiteral("张三")}) {
        // Both names are set, so the refusal comes from the account and not from a missing login.
        g_userName = user;
        g_loggedInUser = user;
        PostCommand(frame(), ID_DATA_DICTIONARY);
        PostCommand(frame(), ID_RIGHTS_TABLE);
        // Delivers the queued commands now; before this call the title check would pass simply
        // because nothing had run.
        QCoreApplication::sendPostedEvents(frame());
        EXPECT_TRUE(screenTitles().isEmpty()) << user.toStdString();
        EXPECT_FALSE(frame()->router()->state(ID_DATA_DICTIONARY).enabled);
        EXPECT_FALSE(frame()->router()->state(ID_RIGHTS_TABLE).enabled);
    }
    // The designer's name left by a failed login or the command line opens nothing.
    g_userName = DESIGNER_ACCOUNT;
    // The typed name is still the designer's; the empty logged-in name alone keeps the screens
    // shut.
    g_loggedInUser.clear();
    PostCommand(frame(), ID_DATA_DICTIONARY);
    QCoreApplication::sendPostedEvents(frame());
    EXPECT_TRUE(screenTitles().isEmpty());
    g_loggedInUser = DESIGNER_ACCOUNT;
    EXPECT_TRUE(frame()->router()->state(ID_DATA_DICTIONARY).enabled);
    PostCommand(frame(), ID_DATA_DICTIONARY);
    PostCommand(frame(), ID_RIGHTS_TABLE);
    QCoreApplication::sendPostedEvents(frame());
    // Ordinary screens of their command ids: the caption from [caip], or the designer's
    // placeholder caption without one.
    EXPECT_EQ(screenTitles(), (QStringList{"数据字典", "项目32939"}));
    // The request still describes the screen opened last; its grid name is made of mf and the
    // command id.
    EXPECT_EQ(g_openScreenRequest.mainGridName, QStringLiteral("mf32939"));
}

// The special accounts' tools rest on the login that succeeded in this run, not on the name
// typed at the login; the system reset also on the server being on this computer (the login
// keeps the server's name in upper case).
TEST_F(FrameCommands, EnableStatesOfTheSpecialAccountsTools)
{
    // Keeps the typed name apart from the logged-in one, so a failed login is a row with the first
    // filled and the second empty.
    struct Case
    {
        const char *name;
        QString typed, loggedIn;
        bool console, designerScreens, reset;
    };
    const Case cases[] = {
        {"designer", DESIGNER_ACCOUNT, DESIGNER_ACCOUNT, true, true, true},
        {"admin", ADMIN_ACCOUNT, ADMIN_ACCOUNT, true, false, true},
        {"another user", QStringLiteral("张三"), QStringLiteral("张三"), false, false, false},
        {"admin typed at a failed login", ADMIN_ACCOUNT, QString(), false, false, false},
        {"designer typed at a failed login", DESIGNER_ACCOUNT, QString(), false, false, false},
    };
    const QString here = QStringLiteral("WORKPC");
    g_computerName = here;
    for (const Case &c : cases) {
        // Three servers: the computer itself, a named instance on it and another computer.
        for (const QString &server : {here, here + QStringLiteral("\\SQLEXPRESS"),
                                      QStringLiteral("OTHERPC")}) {
            SCOPED_TRACE(std::string(c.name) + " on " + server.toStdString());
            g_userName = c.typed;
            g_loggedInUser = c.loggedIn;
            g_serverName = server;
            // A name that begins with the computer's name counts as local: WORKPC and
            // WORKPC\SQLEXPRESS do, OTHERPC does not. So the admin gets the reset on the first two
            // and not on the third.
            const bool local = server.startsWith(here);
            CommandRouter *router = frame()->router();
            EXPECT_EQ(router->state(ID_DB_CONSOLE).enabled, c.console);
            EXPECT_EQ(router->state(ID_DATA_DICTIONARY).enabled, c.designerScreens);
            EXPECT_EQ(router->state(ID_RIGHTS_TABLE).enabled, c.designerScreens);
            EXPECT_EQ(router->state(ID_SYSTEM_RESET).enabled, c.reset && local);
        }
    }
    // These globals outlive the test, so the names used here are taken out again.
    g_loggedInUser.clear();
    g_computerName.clear();
    g_serverName.clear();
}

TEST_F(FrameCommands, PrintSetupShowsThePrinterDialogWithoutRangeSelectionOrFile)
{
    bool shown = false;
    // The checks run inside the dialog's modal loop; reject() ends it and lets routeCommand
    // return.
    whenShown<QPrintDialog>([&](QPrintDialog *dlg) {
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("打印设置"));
        EXPECT_FALSE(dlg->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_FALSE(dlg->testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_FALSE(dlg->testOption(QAbstractPrintDialog::PrintPageRange));
        dlg->reject();
    });
    // True although the dialog was rejected: the result says that the command was taken, not that
    // a printer was chosen.
    EXPECT_TRUE(frame()->routeCommand(ID_PRINT_SETUP));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(frame()->router()->state(ID_PRINT_SETUP).enabled);
}

TEST_F(FrameCommands, ParametersWithoutAScreenOpenTheProgramWideSettings)
{
    // Both start values are the opposite of what is expected, so the test fails if the dialog does
    // not appear.
    int mode = -1;
    bool owned = true;
    whenShown<pagset>([&](pagset *dlg) {
        mode = dlg->m_openMode;
        owned = dlg->m_owner != nullptr;
        dlg->reject();
    });
    EXPECT_TRUE(frame()->routeCommand(ID_FORM_PARAMS));
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(owned);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
