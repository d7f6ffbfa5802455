// The real main frame under the offscreen platform: menu titles and items from the settings,
// their padding, separators, ids and enable states; the three toolbars; the toolbar reset;
// the looks through the registry store; Ctrl+F11; the wait cursor; the command road.

#include "AppFolder.h"
#include "MessageBox.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "FormPane.h"
#include "Globals.h"
#include "Messages.h"
#include "ModalHelpers.h"
#include "TestSupport.h"
#include "VisualLooks.h"

#include "grid/pagset.h"
#include "registry/Registry.h"
#include "shell/Shell.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Spells out the padding in expected texts, where a run of literal blanks could not be counted by
// eye.
QString blanks(int n)
{
    return QString(n, u' ');
}

// An action without data gives 0, as the entries that open a submenu do.
int idOf(const QAction *a)
{
    return a->data().toInt();
}

// One line per action: "-" for a separator, else "<id>:<text>".
QStringList describe(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : QString::number(idOf(a)) + u':' + a->text());
    return out;
}

// Skips separators, which carry no id and would otherwise match 0. The first match wins and null
// means not found; many callers use the result directly, so a missing action ends in a crash
// rather than a failed check.
QAction *findAction(const QList<QAction *> &actions, int id)
{
    for (QAction *a : actions) {
        if (!a->isSeparator() && idOf(a) == id)
            return a;
    }
    return nullptr;
}

} // namespace

// Gives each test a main frame built on demand and helpers that read its menus the way a user
// would see them. Rights, edition and system flags are globals read by the frame, so they are set
// to known values before every test.
class MainFrameTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The screens' grid panes load at start; without a login their show step reports
        // the failure in a message box, which would wait for a click.
        SetMessageBoxHook([](const QString &) {});
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        // Clears the rights table as one run of 5 * 20 numbers: the first index is the menu, the
        // second the item, both used by the tests as in A1 = [0][1].
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_editionNo = 110;
        g_osIsVistaOr7 = false;
        g_uiBusy = false;
        g_pendingStockDocuments = true;
    }
    void TearDown() override
    {
        // The frame is destroyed before the globals and the registry key it works with are reset.
        m_frame.reset();
        shell::setOpener({});
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_uiBusy = false;
        SetMessageBoxHook({});
        AppFolderTest::TearDown();
    }

    // Loads the frame without showing it; tests that need focus, keys or an active screen call
    // show() themselves. A user name that should shape the menu titles must be set before the
    // first call.
    CMainFrame *frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CMainFrame>();
            EXPECT_TRUE(m_frame->LoadFrame());
        }
        return m_frame.get();
    }

    // Titles from left to right, including the blank one that stands between the configured menus
    // and the developer tools.
    QStringList menuTitles()
    {
        QStringList titles;
        for (QAction *a : frame()->menuBar()->actions())
            titles << a->text();
        return titles;
    }

    // Compares the whole title, access key included; null when there is no such menu.
    QMenu *topMenu(const QString &title)
    {
        for (QAction *a : frame()->menuBar()->actions()) {
            if (a->text() == title)
                return a->menu();
        }
        return nullptr;
    }

    // The items of top menu m as the user sees them when it opens.
    QList<QAction *> openMenu(int m)
    {
        // Menus count from 1 and hold 15 command ids each, starting at 32773: menu 2 starts at
        // 32788 and menu 3 at 32803.
        QMenu *menu = frame()->screenMenu(m);
        // The items are filled and their states set at opening, so the actions must be read after
        // this call.
        frame()->OnShowPopupMenu(menu);
        return menu->actions();
    }

    std::unique_ptr<CMainFrame> m_frame;
};

// topmenue3 is left out of the settings, and the expected titles go straight from the second menu
// to the fourth.
TEST_F(MainFrameTest, TopMenuTitlesComeFromTheSettingsAndAnEmptyTitleRemovesTheMenu)
{
    settings(QStringLiteral("[topmenue]\ntopmenue1=系统管理\ntopmenue2=人事管理\n"
                            "topmenue4=采购管理\ntopmenue5=库存管理\n"));
    // Set before menuTitles() builds the frame, because the titles depend on who the user is at
    // that moment.
    g_userName = QStringLiteral("张三");
    EXPECT_EQ(menuTitles(),
              (QStringList{"用户工具", "系统管理", "人事管理", "采购管理", "库存管理", " ",
                           "开发工具", "在线帮助(&H)"}));
}

// Same rule with the designer as user: the one configured title is kept, and the four missing ones
// appear as numbered placeholders so that they can be reached.
TEST_F(MainFrameTest, DesignerPresetSeesPlaceholderTitles)
{
    settings(QStringLiteral("[topmenue]\ntopmenue1=系统管理\n"));
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_EQ(menuTitles(), (QStringList{"用户工具", "系统管理", "待定项目2", "待定项目3",
                                         "待定项目4", "待定项目5", " ", "开发工具",
                                         "在线帮助(&H)"}));
}

// 32789 has a separator key but no text, so the menu starts with a separator whose item is not
// there.
TEST_F(MainFrameTest, MenuItemsArePaddedAndASeparatorFollowsItsKeyEvenWhenTheItemIsHidden)
{
    settings(QStringLiteral("[topmenue]\ntopmenue2=人事管理\n"
                            "[menue]\nmen32790=离职人员^\n"
                            "[tsep]\ns32789=y\n"));
    // Any name but the designer's will do; the designer would see placeholders for the missing
    // items.
    g_userName = QStringLiteral("张三");
    // "离职人员^" is 9 bytes: the pad of width 30 gives 21 blanks before the "^".
    EXPECT_EQ(describe(openMenu(2)),
              (QStringList{"-", QStringLiteral("32790:离职人员") + blanks(21) + u'^'}));
    // The menu is filled afresh at every opening: a change of the settings shows at once.
    settings(QStringLiteral("[topmenue]\ntopmenue2=人事管理\n[menue]\nmen32788=员工档案\n"));
    EXPECT_EQ(describe(openMenu(2)), (QStringList{"32788:员工档案"}));
}

TEST_F(MainFrameTest, DesignerSeesFifteenPlaceholderItemsInEveryMenu)
{
    settings(QStringLiteral("[menue]\nmen32805=工资计算^\n[tsep]\ns32803=y\n"));
    g_userName = QStringLiteral("张三");
    frame(); // built for a user who is not the designer: no menu titles
    g_userName = DESIGNER_ACCOUNT; // ... who then logs in as the designer
    const QList<QAction *> items = openMenu(3);
    // The expected list is worked out id by id. The placeholder text has four characters like the
    // configured one, 8 bytes plus 1 for the caret, so both get 30 - 9 = 21 blanks.
    QStringList expected;
    for (int i = 0; i < 15; ++i) {
        const int id = 32803 + i;
        expected << QString::number(id) + u':'
                        + (id == 32805 ? QStringLiteral("工资计算") + blanks(21) + u'^'
                                       : QStringLiteral("待定条目") + blanks(21) + u'^');
        if (id == 32803)
            expected << QStringLiteral("-");
    }
    EXPECT_EQ(describe(items), expected);
}

// Rights enable items by position: item k of menu A has the id 32772 + k, so A1 is 32773 and A12
// is 32784.
TEST_F(MainFrameTest, ItemsFollowTheRightsAndA12FollowsThePendingDocumentsInMaterials)
{
    QString keys = QStringLiteral("[menue]\n");
    for (int id = 32773; id <= 32787; ++id)
        keys += QStringLiteral("men%1=项%1\n").arg(id);
    settings(keys);
    g_menuRights[0][1] = 1;  // A1
    g_menuRights[0][12] = 1; // A12
    // Opens the menu anew for each question, so every answer reflects the globals as they are at
    // that moment.
    auto enabled = [this](int id) { return findAction(openMenu(1), id)->isEnabled(); };

    EXPECT_TRUE(enabled(32773));
    EXPECT_FALSE(enabled(32774));
    EXPECT_TRUE(enabled(32784));

    // With this edition A12 follows the pending documents instead of its right: it is disabled
    // while they are pending though the right is 1, and enabled afterwards though the right is 0.
    g_editionNo = 320;
    g_pendingStockDocuments = true;
    EXPECT_FALSE(enabled(32784));
    g_pendingStockDocuments = false;
    g_menuRights[0][12] = 0;
    EXPECT_TRUE(enabled(32784));
}

// Goes through the developer menu as three users, then through the user tools with a server
// elsewhere. Texts, ids and order are the same for each user; the enable states differ.
TEST_F(MainFrameTest, FixedMenusHoldTheirCommandsAndAccessRules)
{
    struct UserCase
    {
        QString user;
        bool console, dictionary, rights, reset;
    };
    // The server starts out on this computer; it is moved further down to show that this alone
    // disables the reset.
    g_computerName = QStringLiteral("WORKPC");
    g_serverName = QStringLiteral("WORKPC");
    const UserCase cases[] = {
        {QStringLiteral("张三"), false, false, false, false},
        {ADMIN_ACCOUNT, true, false, false, true},
        {DESIGNER_ACCOUNT, true, true, true, true},
    };
    QMenu *dev = topMenu(QStringLiteral("开发工具"));
    ASSERT_NE(dev, nullptr);
    for (const UserCase &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        g_userName = c.user;
        g_loggedInUser = c.user;
        // Refreshes the states for the user just set; the menu object itself stays the same
        // through the loop.
        frame()->OnShowPopupMenu(dev);
        const QList<QAction *> items = dev->actions();
        // The last entry has seven characters: 14 bytes plus the caret make 15, which leaves 15
        // blanks of the width 30.
        EXPECT_EQ(describe(items),
                  (QStringList{"32934:数据库工具", "-", "32933: 菜单及工具栏设置 ", "-",
                               "32938:网格控件参数设置", "32930:树控件参数设置",
                               "32942:网页参数设置", "-", "32939:权限表设置",
                               QStringLiteral("32936:数据字典型管理") + blanks(15) + u'^'}));
        EXPECT_EQ(findAction(items, ID_DB_CONSOLE)->isEnabled(), c.console);
        EXPECT_EQ(findAction(items, ID_DATA_DICTIONARY)->isEnabled(), c.dictionary);
        EXPECT_EQ(findAction(items, ID_RIGHTS_TABLE)->isEnabled(), c.rights);
        // The design commands belong to a screen: with none open nobody takes them.
        EXPECT_FALSE(findAction(items, ID_DESIGN_MENU)->isEnabled());
    }

    // The system reset needs the server on this computer.
    g_userName = ADMIN_ACCOUNT;
    g_loggedInUser = ADMIN_ACCOUNT;
    g_serverName = QStringLiteral("OTHERPC");
    QMenu *tools = topMenu(QStringLiteral("用户工具"));
    frame()->OnShowPopupMenu(tools);
    QStringList toolItems = describe(tools->actions());
    // Fixes the length first, because the two slices below cover 7 and 5 entries.
    ASSERT_EQ(toolItems.size(), 12);
    EXPECT_EQ(toolItems.mid(0, 7),
              (QStringList{"32918:在线客服", QString::number(ID_APP_ABOUT) + ":版本信息", "-",
                           "32951:默认配置", "32952:系统复位", "-",
                           QString::number(ID_VIEW_STATUS_BAR) + ":状态栏(&S)"}));
    // The first two open submenus and have no command id, hence the 0.
    EXPECT_EQ(toolItems.mid(7), (QStringList{"0:应用程序外观(&A)", "0:工具栏和停靠窗口(&T)", "-",
                                             QStringLiteral("32852:打印设置") + blanks(21) + u'^',
                                             "32850:主屏图片管理"}));
    EXPECT_FALSE(findAction(tools->actions(), ID_SYSTEM_RESET)->isEnabled());
    EXPECT_TRUE(findAction(tools->actions(), ID_DEFAULT_CONFIG)->isEnabled());
    EXPECT_TRUE(findAction(tools->actions(), ID_VIEW_STATUS_BAR)->isChecked());
    frame()->routeCommand(ID_VIEW_STATUS_BAR);
    // The check mark is brought up to date when the menu opens, so it is opened again after the
    // command.
    frame()->OnShowPopupMenu(tools);
    // isHidden() and not isVisible(): the frame has not been shown, so isVisible() would be false
    // with or without the command.
    EXPECT_TRUE(frame()->statusBar()->isHidden());
    EXPECT_FALSE(findAction(tools->actions(), ID_VIEW_STATUS_BAR)->isChecked());
}

// One row of the padding test: the configured width, the system flag, the raw text and the text
// expected from it.
struct PadCase
{
    const char *name;
    const char16_t *width; // [system] xpmenuew, nullptr: missing
    bool vistaOr7;
    const char16_t *text;
    // Written with '_' for each blank, which keeps the pad countable; the test turns them back.
    const char16_t *padded;
};

// Needs the application folder for the settings file but no main frame, since PadMenuText is
// called directly.
class PadMenuTextTest : public AppFolderTest, public ::testing::WithParamInterface<PadCase>
{
protected:
    void TearDown() override
    {
        // The flag is global and one row sets it; left on, it would change the padding in later
        // tests.
        g_osIsVistaOr7 = false;
        AppFolderTest::TearDown();
    }
};

TEST_P(PadMenuTextTest, PadsToTheWidthInBytes)
{
    const PadCase &c = GetParam();
    // Without a width no file is written, which leaves the built-in width in force. Otherwise both
    // keys get the same value, so a row works whichever of them the system flag selects.
    if (c.width)
        testsupport::writeCp936(inifo(QStringLiteral("cliuseinfo.ini")),
                                QStringLiteral("[system]\r\nxpmenuew=%1\r\nwi7menuew=%1\r\n")
                                    .arg(QString::fromUtf16(c.width)));
    g_osIsVistaOr7 = c.vistaOr7;
    QString expected = QString::fromUtf16(c.padded);
    expected.replace(u'_', u' ');
    EXPECT_EQ(PadMenuText(QString::fromUtf16(c.text)), expected);
}

// The pad is the width less the text's bytes, caret included: 30 - 9 = 21 for the first row, 66 -
// 2 * 9 = 48 where bytes count twice. "a.b^" has 4 bytes and gets 26. A width of 4 is less than 9,
// so no blank is added, and the same goes for a width that is no number. Width 200 would ask for
// 199 blanks and is cut to 106.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadMenuTextTest,
    ::testing::Values(
        PadCase{"four_characters", nullptr, false, u"库存查询^", u"库存查询_____________________^"},
        PadCase{"vista_or_7_counts_bytes_twice", u"66", true, u"库存查询^",
                u"库存查询________________________________________________^"},
        PadCase{"full_stops_become_blanks", nullptr, false, u"a.b^",
                u"a_b__________________________^"},
        PadCase{"no_caret_no_pad", nullptr, false, u"库存.查询", u"库存_查询"},
        PadCase{"too_long_keeps_its_caret", u"4", false, u"库存查询^", u"库存查询^"},
        PadCase{"width_not_a_number", u"abc", false, u"ab^", u"ab^"},
        PadCase{"pad_stops_at_106",
                u"200", false, u"^",
                u"__________________________________________________________________________"
                u"________________________________^"}),
    [](const auto &info) { return std::string(info.param.name); });

// A button needs its t key. 32788 has only a separator key and leaves no trace, 32900 has a t key
// but gets no button, and 32851 has no caption and shows an empty text.
TEST_F(MainFrameTest, MainToolbarHoldsTheConfiguredButtonsBeforeTheOnlineHelp)
{
    settings(QStringLiteral("[tool]\nt32790=y\nt32850=y\nt32851=y\nt32900=y\n"
                            "[tsep]\ns32790=y\ns32788=y\n"
                            "[caip]\nc32790=离职人员\nc32850=主屏图片\n"));
    // Menu B starts after 32787, so its item 3 is 32790; the button obeys the same right as the
    // menu item.
    g_menuRights[1][3] = 1; // B3 = 32790
    // Toolbars have no opening moment like menus; their states change when this is called.
    frame()->updateCommandStates();
    const QList<QAction *> buttons = frame()->mainToolBar()->actions();
    EXPECT_EQ(describe(buttons), (QStringList{"32790:离职人员", "-", "32850:主屏图片", "32851:",
                                              "32950:在线帮助"}));
    EXPECT_TRUE(findAction(buttons, 32790)->isEnabled());
    EXPECT_TRUE(findAction(buttons, ID_MAIN_PICTURE)->isEnabled());
    EXPECT_FALSE(findAction(buttons, 32851)->isEnabled()); // no handler takes it
    EXPECT_TRUE(findAction(buttons, ID_HELP_ONLINE_BUTTON)->isEnabled());

    g_menuRights[1][3] = 0;
    // The list taken above is still valid: the update changes the state of the existing actions
    // and does not replace them.
    frame()->updateCommandStates();
    EXPECT_FALSE(findAction(buttons, 32790)->isEnabled());
}

// Also fixes that the online help stands alone, without a separator in front of it.
TEST_F(MainFrameTest, MainToolbarWithoutToolKeysHasOnlyTheOnlineHelp)
{
    EXPECT_EQ(describe(frame()->mainToolBar()->actions()), (QStringList{"32950:在线帮助"}));
}

TEST_F(MainFrameTest, StandardAndExtraToolbarsHoldTheirPositions)
{
    const QList<QAction *> standard = frame()->standardToolBar()->actions();
    // 27 buttons and 17 separators.
    ASSERT_EQ(standard.size(), 44);
    QList<int> ids;
    int separators = 0;
    int image = 0;
    for (QAction *a : standard) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        ids << idOf(a);
        // Images are numbered by button, 0 to 26, and a separator uses up no number.
        EXPECT_EQ(a->property("imageIndex").toInt(), image++);
        EXPECT_FALSE(a->icon().isNull());
    }
    EXPECT_EQ(separators, 17);
    EXPECT_EQ(ids, (QList<int>{32854, 32856, 32858, 32859, 32861, 32862, 32864, 32865, 32868,
                               32869, 32870, 32872, 32873, 32874, 32875, 32877, 32878, 32882,
                               32883, 32885, 32888, 32890, 32891, 32892, 32893, 32918, 32920}));
    // More images than buttons: the rest can be chosen through the form settings, as the reset
    // test does with 36 and 37.
    EXPECT_EQ(frame()->standardImageCount(), 48);
    EXPECT_EQ(frame()->standardToolBar()->windowTitle(), QStringLiteral("标准"));
    EXPECT_EQ(frame()->extraToolBar()->windowTitle(), QStringLiteral("附加"));
    EXPECT_EQ(frame()->mainToolBar()->windowTitle(), QStringLiteral("主要"));
    EXPECT_EQ(describe(frame()->extraToolBar()->actions()),
              (QStringList{"32891:隐藏列", "32892:显示列", "32893:显示全部列", "-",
                           "32918:在线客服", "-", "32920:关闭窗口"}));

    // Without a screen only the main frame's commands are available.
    frame()->updateCommandStates();
    EXPECT_TRUE(findAction(standard, ID_FORM_PARAMS)->isEnabled());
    EXPECT_TRUE(findAction(standard, ID_ONLINE_SERVICE)->isEnabled());
    EXPECT_FALSE(findAction(standard, ID_FORM_SAVE)->isEnabled());
    EXPECT_FALSE(findAction(standard, ID_CLOSE_SCREEN)->isEnabled());
}

// The settings file names images for single buttons; the reset event carries the file's name
// without its extension.
TEST_F(MainFrameTest, ToolbarResetTakesTheImagesOfTheFormSettings)
{
    // Three kinds of entry: usable numbers, a text that is no number, and further down buttons
    // with no key in the file.
    testsupport::writeCp936(inifo(QStringLiteral("mf32790.ini")),
                            QStringLiteral("[grid]\r\nascimg=36\r\nsaveimg=37\r\naddimg=x\r\n"));
    const QList<QAction *> standard = frame()->standardToolBar()->actions();
    // Reads the index noted on the action, which the icon comparison below complements.
    auto image = [&](int id) { return findAction(standard, id)->property("imageIndex").toInt(); };

    // With 1 as its first argument the call leaves the button on image 19, even though the file
    // says 36.
    frame()->OnToolbarReset(1, QStringLiteral("mf32790"));
    EXPECT_EQ(image(ID_FORM_SORT_DIRECTION), 19);

    // Posted by a pane as AFX_WM_RESETTOOLBAR.
    QCoreApplication::postEvent(frame(), new ResetToolbarEvent(QStringLiteral("mf32790")));
    QCoreApplication::sendPostedEvents(frame());
    EXPECT_EQ(image(ID_FORM_SORT_DIRECTION), 36);
    // The property could change without the picture, so the drawn pixels are compared as well.
    EXPECT_EQ(findAction(standard, ID_FORM_SORT_DIRECTION)->icon().pixmap(25, 15).toImage(),
              frame()->standardImage(36).pixmap(25, 15).toImage());
    EXPECT_EQ(image(ID_FORM_SAVE), 37);
    EXPECT_EQ(image(ID_FORM_ADD), 0); // not a number
    // This button and the three after it have no key in the file and end on fixed images of their
    // own.
    EXPECT_EQ(image(ID_FORM_CANCEL), 5);
    EXPECT_EQ(image(ID_FORM_DELETE), 6);
    EXPECT_EQ(image(ID_FORM_SELECT_ALL), 10);
    EXPECT_EQ(image(ID_FORM_INSERT), 9);
}

// Images in the user's bitmap take the place of the standard ones from the left; positions it does
// not reach keep theirs.
TEST_F(MainFrameTest, ToolbarBitmapOfThePictureFolderReplacesTheStandardImages)
{
    // Two images of 25 x 15 side by side, so positions 0 and 1 are covered and position 2 is the
    // first one left alone.
    QImage user(50, 15, QImage::Format_RGB32);
    user.fill(Qt::red);
    QDir(dir.path()).mkpath(QStringLiteral("picture"));
    ASSERT_TRUE(user.save(dir.path() + QStringLiteral("/picture/TOOLBAR.BMP"), "BMP"));
    // A pixel in the middle of the image, away from the edges.
    const QImage first = frame()->standardImage(0).pixmap(25, 15).toImage();
    EXPECT_EQ(first.pixelColor(12, 7), QColor(Qt::red));
    EXPECT_NE(frame()->standardImage(2).pixmap(25, 15).toImage().pixelColor(12, 7),
              QColor(Qt::red));
    // A short bitmap must not shorten the list, as buttons refer to higher indexes.
    EXPECT_EQ(frame()->standardImageCount(), 48);
}

// The file begins like a bitmap but cannot be decoded; the full set of standard images has to be
// there all the same.
TEST_F(MainFrameTest, BrokenToolbarBitmapIsIgnored)
{
    testsupport::writeFile(dir.path() + QStringLiteral("/picture/Toolbar.bmp"), "BM not a bitmap");
    EXPECT_EQ(frame()->standardImageCount(), 48);
    EXPECT_FALSE(frame()->standardImage(0).isNull());
}

// Switches the look by command, checks the registry, the style sheet and the palette, then
// rebuilds the frame to show that the choice was read back.
TEST_F(MainFrameTest, LookSwitchesAndPersistsAcrossARecreatedFrame)
{
    EXPECT_EQ(frame()->applicationLook(), DEFAULT_APPLICATION_LOOK);
    frame()->routeCommand(ID_VIEW_APPLOOK_OFF_2007_BLACK);
    EXPECT_EQ(frame()->applicationLook(), ID_VIEW_APPLOOK_OFF_2007_BLACK);
    EXPECT_EQ(registry::numberValue(CcorvaneApp::WORKSPACE_KEY, QStringLiteral("ApplicationLook")),
              216);
    EXPECT_TRUE(frame()->styleSheet().contains(LookById(216).barBottom.name()));
    // The palette belongs to the application, not to the frame, so it is checked apart from the
    // style sheet.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), LookById(216).window);

    // The next frame() builds a new frame, which can know the look from the registry alone.
    m_frame.reset();
    EXPECT_EQ(frame()->applicationLook(), 216);
    QMenu *tools = topMenu(QStringLiteral("用户工具"));
    // Two entries of this menu have the id 0; the search returns the first, which is the one for
    // the looks.
    QMenu *looks = findAction(tools->actions(), 0)->menu();
    QMenu *office = looks->actions().last()->menu();
    ASSERT_NE(office, nullptr);
    // Check marks are set at opening, and the submenu is a menu of its own, so both are opened.
    frame()->OnShowPopupMenu(looks);
    frame()->OnShowPopupMenu(office);
    QStringList checked;
    // Collects the marks of both menus into one list, so a second mark in either would fail the
    // comparison.
    for (QMenu *m : {looks, office}) {
        for (QAction *a : m->actions()) {
            if (a->isChecked())
                checked << a->text();
        }
    }
    EXPECT_EQ(checked, QStringList{"黑色样式"});
    EXPECT_EQ(describe(looks->actions()).mid(0, 6),
              (QStringList{"205:Windows 2000", "206:Office XP", "207:Windows XP",
                           "208:Office 2003", "209:Visual Studio 2005",
                           "210:Visual Studio 2008"}));
    EXPECT_EQ(describe(office->actions()), (QStringList{"215:蓝色样式", "216:黑色样式",
                                                        "217:银色样式", "218:水绿色样式"}));

    // 211 to 214 stand for Office 2007 in its current style.
    frame()->OnChooseLook(213);
    // The current look is 216 at this point, so 213 must give the style sheet of 216.
    EXPECT_EQ(frame()->styleSheet(), LookStyleSheet(LookById(216)));
}

TEST_F(MainFrameTest, UnknownStoredLookGivesTheDefault)
{
    // Stored before the first frame() call, which is when the value is read.
    registry::setNumber(CcorvaneApp::WORKSPACE_KEY, QStringLiteral("ApplicationLook"), 999);
    EXPECT_EQ(frame()->applicationLook(), DEFAULT_APPLICATION_LOOK);
    // The unknown number is also replaced in the registry, not merely ignored for this run.
    EXPECT_EQ(registry::numberValue(CcorvaneApp::WORKSPACE_KEY, QStringLiteral("ApplicationLook")),
              DEFAULT_APPLICATION_LOOK);
}

// The keys go to the MDI area and not to the frame, so the frame must notice a key pressed in a
// widget inside it.
TEST_F(MainFrameTest, CtrlF11OpensTheErrorFileAndF11AloneIsPassedOn)
{
    QStringList opened;
    shell::setOpener([&opened](const QString &target) {
        opened << target;
        return true;
    });
    frame()->show();
    QTest::keyClick(frame()->mdiArea(), Qt::Key_F11);
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyClick(frame()->mdiArea(), Qt::Key_F11, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], dir.path() + QStringLiteral("/inifo/error.ini"));
}

// The cursor is read after updateCommandStates() each time, the call that carries the busy flag
// over to it, in both directions.
TEST_F(MainFrameTest, WaitCursorWhileBusy)
{
    frame()->updateCommandStates();
    EXPECT_EQ(frame()->cursor().shape(), Qt::ArrowCursor);
    g_uiBusy = true;
    frame()->updateCommandStates();
    EXPECT_EQ(frame()->cursor().shape(), Qt::WaitCursor);
    g_uiBusy = false;
    frame()->updateCommandStates();
    EXPECT_EQ(frame()->cursor().shape(), Qt::ArrowCursor);
}

// A pane and a child frame that record what reaches them.
class RecordingPane : public QWidget, public CommandTarget
{
public:
    // Shared with the other recorders of the test, so one list shows the order across panes and
    // child frame.
    QList<int> *log = nullptr;
    QList<int> handles;
    // Returning false for an id outside handles sends the command on to the next target.
    bool onCommand(int id) override
    {
        if (!handles.contains(id))
            return false;
        log->append(id);
        return true;
    }
    void updateCommand(int id, CommandState &state) override
    {
        // Marking the command as handled is enough for the router to report it as enabled.
        if (handles.contains(id))
            state.handled = true;
    }
};

// Takes the close command and nothing else, so everything else passes through it to the main
// frame.
class RecordingChildFrame : public QWidget, public CommandTarget
{
public:
    QList<int> *log = nullptr;
    bool onCommand(int id) override
    {
        if (id != ID_CLOSE_SCREEN)
            return false;
        // The minus sign tells its entries in the shared log from those of a pane.
        log->append(-id);
        return true;
    }
    void updateCommand(int id, CommandState &state) override
    {
        if (id == ID_CLOSE_SCREEN)
            state.handled = true;
    }
};

// Replaces the two handlers that would open a screen or a login by a list and a counter, while the
// routing and the timer stay real.
class CountingFrame : public CMainFrame
{
public:
    QList<int> menuItems;
    int logins = 0;

protected:
    void OnMenuItem(int id) override { menuItems << id; }
    void OnLoginTimer() override { ++logins; }
};

// Follows commands along the whole road with recorders in place of the real screen. Both panes
// take the save command but only pane 2 the parameters, so moving the focus to pane 1 changes who
// answers the latter.
TEST_F(MainFrameTest, CommandsGoToTheActivePaneThenTheChildFrameThenTheMainFrame)
{
    CountingFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.show();
    QList<int> log;

    auto *child = new RecordingChildFrame;
    child->log = &log;
    auto *pane1 = new RecordingPane;
    auto *pane2 = new RecordingPane;
    for (RecordingPane *p : {pane1, pane2}) {
        p->log = &log;
        // A plain QWidget does not accept the focus by default, and the router picks the active
        // pane by focus.
        p->setFocusPolicy(Qt::StrongFocus);
    }
    pane1->handles = {ID_FORM_SAVE};
    pane2->handles = {ID_FORM_SAVE, ID_FORM_PARAMS};
    auto *layout = new QVBoxLayout(child);
    layout->addWidget(pane1);
    layout->addWidget(pane2);
    QMdiSubWindow *screen = frame.mdiArea()->addSubWindow(child);
    screen->setWindowTitle(QStringLiteral("员工档案"));
    screen->show();
    frame.mdiArea()->setActiveSubWindow(screen);
    // setFocus() takes effect in the active window, so the frame is activated first and the events
    // are processed after it.
    QApplication::setActiveWindow(&frame);
    pane2->setFocus();
    QApplication::processEvents();
    // The caption of the active screen is put before the program's name.
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("员工档案 - Velmora软件"));

    // The pane that had the focus keeps answering while the focus is elsewhere in the frame.
    frame.menuBar()->setFocus();
    EXPECT_EQ(frame.router()->activePane(), pane2);
    EXPECT_TRUE(frame.routeCommand(ID_FORM_PARAMS));
    EXPECT_TRUE(frame.routeCommand(ID_CLOSE_SCREEN));
    pane1->setFocus();
    PostCommand(&frame, ID_FORM_SAVE);
    QCoreApplication::sendPostedEvents(&frame);
    // No pane, child frame or main frame takes this id, and routeCommand says so by returning
    // false.
    EXPECT_FALSE(frame.routeCommand(ID_FORM_REFRESH));
    // The negative entry stems from the child frame; the refresh command left nothing behind.
    EXPECT_EQ(log, (QList<int>{ID_FORM_PARAMS, -ID_CLOSE_SCREEN, ID_FORM_SAVE}));

    // Pane 1 does not take the parameters command: the main frame's own entry does.
    bool settingsShown = false;
    whenShown<pagset>([&](pagset *dlg) {
        settingsShown = dlg->m_openMode == 0;
        dlg->reject();
    });
    EXPECT_TRUE(frame.routeCommand(ID_FORM_PARAMS));
    EXPECT_TRUE(settingsShown);
    // Still three entries: the parameters command passed the recorders by.
    EXPECT_EQ(log.size(), 3);
    // An id from a configured menu ends in OnMenuItem, after the screen's targets have let it
    // pass.
    EXPECT_TRUE(frame.routeCommand(32790));
    EXPECT_EQ(frame.menuItems, QList<int>{32790});

    // Enable states come the same way.
    EXPECT_TRUE(frame.router()->state(ID_FORM_SAVE).enabled);
    EXPECT_TRUE(frame.router()->state(ID_CLOSE_SCREEN).enabled);
    EXPECT_FALSE(frame.router()->state(ID_FORM_REFRESH).enabled);
}

// Checks both halves: exactly one login call, and a timer that is no longer active afterwards.
TEST_F(MainFrameTest, LoginTimerFiresOnceAfterTheStart)
{
    CountingFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.StartLoginTimer();
    EXPECT_TRUE(frame.loginTimerActive());
    // Has to be longer than the timer's interval, or the count would still be 0.
    QTest::qWait(350);
    EXPECT_EQ(frame.logins, 1);
    EXPECT_FALSE(frame.loginTimerActive());
}

// The start in a copy of the delivered application folder, as `make run` does it; the
// screenshot of the main window goes to $CORVANE_SCREENSHOT (docs/main-frame.png) when set.
TEST_F(MainFrameTest, StartsInACopyOfTheDeliveredFolder)
{
    const QString appdir = testsupport::sourceDir() + QStringLiteral("/appdir");
    ASSERT_TRUE(QDir(appdir).exists());
    // Copies one level: each folder with its files, hidden ones included, but no folders within
    // them.
    for (const QString &folder : QDir(appdir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir(dir.path()).mkpath(folder);
        for (const QString &f : QDir(appdir + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(appdir + u'/' + folder + u'/' + f, dir.path() + u'/' + folder + u'/' + f);
    }
    const QString oldCurrent = QDir::currentPath();
    // Changes the folder of the whole process; the old one is kept and put back at the end.
    QDir::setCurrent(dir.path());

    // Emptied first, so that a font found after the start must come from this start.
    g_reportFonts[1].reset();
    {
        // The inner block ends the application object before the current folder is switched back.
        CcorvaneApp app{QString()};
        ASSERT_TRUE(app.InitInstance());
        EXPECT_NE(g_reportFonts[1], nullptr); // read from the delivered report\font.rpt
        CMainFrame *main = app.mainFrame();
        EXPECT_TRUE(main->isMaximized());
        EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/inifo/cliuseinfo.ini")));
        EXPECT_EQ(g_editionNo, 110);
        QStringList titles;
        for (QAction *a : main->menuBar()->actions())
            titles << a->text();
        EXPECT_EQ(titles, (QStringList{"用户工具", "系统管理", "人事管理", "生产计件", "工资管理",
                                       "报表查询", " ", "开发工具", "在线帮助(&H)"}));
        EXPECT_GT(main->mainToolBar()->actions().size(), 5);
        EXPECT_TRUE(main->router()->state(ID_APP_ABOUT).enabled);
        EXPECT_TRUE(main->loginTimerActive());

        const QString shot = qEnvironmentVariable("CORVANE_SCREENSHOT");
        // Without the variable the screenshot part is skipped, so ordinary runs write no picture.
        if (!shot.isEmpty()) {
            main->showNormal();
            main->resize(1280, 720);
            // Turns on B1, B2 and B4, so that the picture shows enabled and disabled entries side
            // by side.
            g_menuRights[1][1] = g_menuRights[1][2] = g_menuRights[1][4] = 1;
            main->updateCommandStates();
            QApplication::processEvents();
            QImage image = main->grab().toImage();
            // The drop-down of menu B, painted where it opens.
            QMenu *menu = main->screenMenu(2);
            const QRect title = main->menuBar()->actionGeometry(menu->menuAction());
            // The lower left corner of the menu's title in the frame's own coordinates. It serves
            // twice: mapped to the screen for the popup, and as it is for painting into the image.
            const QPoint at = main->menuBar()->mapTo(main, title.bottomLeft());
            menu->popup(main->mapToGlobal(at));
            QApplication::processEvents();
            QPainter painter(&image);
            // A popup is a window of its own and is missing from the frame's grab, so it is
            // grabbed apart and painted in.
            painter.drawPixmap(at, menu->grab());
            // Painting must be finished before the image is saved.
            painter.end();
            menu->hide();
            EXPECT_TRUE(image.save(shot));
        }
    }
    QDir::setCurrent(oldCurrent);
}

TEST_F(MainFrameTest, WindowsListActivatesTheChosenScreenAndAboutBoxShowsItsCaption)
{
    frame()->show();
    QList<QMdiSubWindow *> screens;
    for (const char16_t *title : {u"员工档案", u"库存查询"}) {
        QMdiSubWindow *s = frame()->mdiArea()->addSubWindow(new QWidget);
        s->setWindowTitle(QString::fromUtf16(title));
        s->show();
        screens << s;
    }
    // The second screen is made active so that choosing the first in the list is a visible change.
    frame()->mdiArea()->setActiveSubWindow(screens[1]);

    QStringList listed;
    // Queued before the command because the dialog blocks routeCommand; the lambda runs inside the
    // dialog's event loop.
    QTimer::singleShot(0, [&listed] {
        QWidget *dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        list->setCurrentRow(0);
        // The button is looked up by its text, access key included; clicking it ends the dialog.
        for (QPushButton *b : dlg->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("激活(&A)"))
                b->click();
        }
    });
    EXPECT_TRUE(frame()->routeCommand(ID_WINDOW_MANAGER));
    EXPECT_EQ(listed, (QStringList{"员工档案", "库存查询"}));
    EXPECT_EQ(frame()->mdiArea()->activeSubWindow(), screens[0]);

    CcorvaneApp app{QString()};
    // The about command is taken by the application object, which stands behind the main frame on
    // the command road.
    frame()->router()->setApplicationTarget(&app);
    QString caption;
    QTimer::singleShot(0, [&caption] {
        QWidget *dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        caption = dlg->windowTitle();
        static_cast<QDialog *>(dlg)->accept();
    });
    EXPECT_TRUE(frame()->routeCommand(ID_APP_ABOUT));
    EXPECT_EQ(caption, QStringLiteral("版本信息"));
    // The frame lives until TearDown but app ends with this function, so the router must let go of
    // the pointer first.
    frame()->router()->setApplicationTarget(nullptr);
}

// Uses a real child frame and pane instead of recorders. It is put together by hand in the order
// the screen needs: request, creation, adding to the MDI area, first update, showing.
TEST_F(MainFrameTest, AWorkingScreenTakesItsCommandsBeforeTheMainFrame)
{
    // The screen gets the delivered dtmodini.ini as its working copy, so it is built from real
    // settings.
    ASSERT_TRUE(testsupport::writeFile(
        inifo(QStringLiteral("dtmodini.ini")),
        testsupport::readFile(testsupport::sourceDir() + "/appdir/inifo1/dtmodini.ini")));
    // The request must be complete before Create(), since the new child frame takes no arguments
    // and learns from it which screen to become.
    g_openScreenRequest.caption = QStringLiteral("员工档案");
    g_openScreenRequest.commandId = 32788;
    g_openScreenRequest.mainGridName = QStringLiteral("mf32788");
    g_openScreenRequest.subGridName = QStringLiteral("ms32788");
    frame()->show();
    CChildFrame *child = CChildFrame::Create();
    ASSERT_NE(child, nullptr);
    QMdiSubWindow *screen = frame()->mdiArea()->addSubWindow(child);
    screen->setWindowTitle(g_openScreenRequest.caption);
    child->InitialUpdateFrame();
    screen->show();
    QApplication::setActiveWindow(frame());
    frame()->mdiArea()->setActiveSubWindow(screen);
    QApplication::processEvents();
    // Cleared once the screen stands, so that no later screen picks up these names.
    g_openScreenRequest.clear();

    // No pane was given the focus here; pane 1 is the answer after activation alone.
    EXPECT_EQ(frame()->router()->activePane(), static_cast<QWidget *>(child->m_pane1));
    // Between the two checks the user name is all that changes, so the state is worked out at each
    // question and not stored.
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_TRUE(frame()->router()->state(ID_DESIGN_MENU).enabled);
    g_userName = QStringLiteral("张三");
    EXPECT_FALSE(frame()->router()->state(ID_DESIGN_MENU).enabled);
    frame()->updateCommandStates();
    EXPECT_TRUE(findAction(frame()->extraToolBar()->actions(), ID_CLOSE_SCREEN)->isEnabled());

    // The close button of the additional toolbar closes the screen through its child frame.
    QPointer<QMdiSubWindow> watched(screen);
    findAction(frame()->extraToolBar()->actions(), ID_CLOSE_SCREEN)->trigger();
    QCoreApplication::processEvents();
    // processEvents() does not carry out deferred deletions, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome counts as closed: the window object is gone, or the MDI area no longer lists
    // any screen.
    EXPECT_TRUE(watched.isNull() || frame()->mdiArea()->subWindowList().isEmpty());
}
