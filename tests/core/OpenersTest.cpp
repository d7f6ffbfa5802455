// The openers of the help pages, the online service, the login's help button and Ctrl+F11:
// when nothing can open the target the user reads "无法打开：" and the target; the help and
// service pages open http(s) and file addresses and file paths only; the maker's pages share
// one host.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "Globals.h"
#include "MessageBox.h"
#include "Openers.h"
#include "innter.h"

#include "registry/Registry.h"
#include "shell/Shell.h"

#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Both ways out of the program, the message box and the shell opener, are replaced by lambdas that
// only record, so a test runs a command and then compares what was tried with what was said.
class Openers : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        SetMessageBoxHook([this](const QString &text) { messages << text; });
        shell::setOpener([this](const QString &target) {
            tried << target;
            return opens;
        });
    }
    void TearDown() override
    {
        // The frame is destroyed while the hooks are still set, so what it reports on the way down
        // still reaches the lists. The lambdas hold this and are cleared before the fixture ends.
        m_frame.reset();
        shell::setOpener({});
        SetMessageBoxHook({});
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        AppFolderTest::TearDown();
    }

    // Made on first use, so a test can set opens or write its settings before the frame exists.
    // Later calls return the same frame.
    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
            m_frame->show();
            QCoreApplication::processEvents();
        }
        return m_frame.get();
    }

    std::unique_ptr<CMainFrame> m_frame;
    QStringList messages;
    QStringList tried;
    // The answer of the fake opener; false plays a system that can open nothing.
    bool opens = false;
};

TEST_F(Openers, EveryOpenerSaysWhatItCouldNotOpen)
{
    const struct
    {
        const char *name;
        std::function<void()> run;
        QString target;
    } cases[] = {
        {"help", [this] { frame()->routeCommand(ID_HELP_ONLINE); },
         MAKER_SITE + QStringLiteral("/khelp/khelp.asp")},
        {"help button", [this] { frame()->routeCommand(ID_HELP_ONLINE_BUTTON); },
         MAKER_SITE + QStringLiteral("/khelp/khelp.asp")},
        {"online service", [this] { frame()->routeCommand(ID_ONLINE_SERVICE); },
         MAKER_SITE + QStringLiteral("/kservice/kservice.asp?edit=server")},
        {"login help",
         [] {
             innter login;
             // The login window is not shown; click() fires the button's signal all the same.
             static_cast<QPushButton *>(login.control(innter::IDC_HELP))->click();
         },
         MAKER_SITE + QStringLiteral("/corvane/help.htm")},
        {"Ctrl+F11",
         [this] { QTest::keyClick(frame()->mdiArea(), Qt::Key_F11, Qt::ControlModifier); },
         dir.path() + QStringLiteral("/inifo/error.ini")},
    };
    for (const auto &c : cases) {
        // Creating the frame before the lists are cleared keeps anything recorded during start-up
        // out of the first case.
        frame();
        tried.clear();
        messages.clear();
        c.run();
        // Whole lists are compared, so a second attempt or a repeated message fails too.
        EXPECT_EQ(tried, QStringList{c.target}) << c.name;
        EXPECT_EQ(messages, QStringList{QStringLiteral("无法打开：") + c.target}) << c.name;
    }

    // When the opener succeeds nothing is said.
    opens = true;
    messages.clear();
    frame()->routeCommand(ID_ONLINE_SERVICE);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Openers, HelpOpensOnlyWebAndFileAddresses)
{
    opens = true;
    const struct
    {
        const char *help;
        bool opened;
    } cases[] = {
        {"https://intra.example/help.htm", true},
        {"HTTP://intra.example/help.htm", true},
        {"file:///srv/help/index.htm", true},
        {"javascript:alert(1)", false},
        {"mailto:help@example.com", false},
        {"smb://server/share/help.htm", false},
        {"vbscript:run", false},
    };
    for (const auto &c : cases) {
        // The frame of the first case lives on while the address changes, so the test passes only
        // if the address is looked up at each command.
        settings(QStringLiteral("[system]\nhelp=%1\n").arg(QString::fromLatin1(c.help)));
        tried.clear();
        messages.clear();
        frame()->routeCommand(ID_HELP_ONLINE);
        // The second way to the same page needs no frame, hence two entries in each list.
        innter::OpenHelpPage();
        const QString help = QString::fromLatin1(c.help);
        if (c.opened) {
            EXPECT_EQ(tried, (QStringList{help, help})) << c.help;
            EXPECT_TRUE(messages.isEmpty()) << c.help;
        } else {
            // The opener would have succeeded here, so an empty list shows that the address was
            // refused before the opener was asked.
            EXPECT_TRUE(tried.isEmpty()) << c.help;
            EXPECT_EQ(messages, (QStringList{QStringLiteral("无法打开：") + help,
                                             QStringLiteral("无法打开：") + help}))
                << c.help;
        }
    }
}

} // namespace
