// The menu and layout designer: the keys it reads and writes, its refusal of an empty top
// menu name, the screen settings file, and what the main frame and the dispatcher make of a
// save.

#include "AppFolder.h"
#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "ModalHelpers.h"
#include "design/desig.h"

#include "registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Runs the desig dialog on a command id and checks the two files it writes: menu texts, toolbar
// and separator marks go to cliuseinfo.ini, the layout number to the screen's own dtmf file. The
// tests of the Desig fixture use the dialog alone through save(); those of DesigScreens add a main
// frame and follow a change from the dialog into menus and newly opened screens. The user name,
// the menu rights and the message hook are shared globals, so the fixtures set them up first and
// undo the rights and the hook afterwards. The overload here prints a QString readably in
// failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Template for a screen file that does not exist yet: the empty id receives the file's name, and
// [date] sort shows later that the other sections were taken over.
const QString kTemplate = QStringLiteral("[fileini]\r\nid=\r\n[child]\r\nchilsort=0\r\n"
                                         "[date]\r\nsort=0\r\n");

class Desig : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The design dialogs are for the designer; DesigScreens has a test with the administrator
        // in this place.
        g_userName = DESIGNER_ACCOUNT;
        ASSERT_TRUE(testsupport::writeCp936(inifo("dtmodini.ini"), kTemplate));
        // The keys are built from a short prefix and the command id: men32790 is the menu text,
        // c32790 the caption and t32790 the toolbar mark. The title of the menu is stored once for
        // a whole block of commands.
        settings(QStringLiteral("[topmenue]\ntopmenue1=人事管理\ntopmenue2=生产管理\n"
                                "[menue]\nmen32790=计件录入\n[caip]\nc32790=计件\n"
                                "[tool]\nt32790=y\n"));
        // Collects the message texts, since a real box would wait for a click. The hook refers to
        // this fixture, so TearDown has to remove it.
        SetMessageBoxHook([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        AppFolderTest::TearDown();
    }

    QString cliuseinfo(const char *section, const QString &key)
    {
        return GetIniStringRaw(QStringLiteral("cliuseinfo"), QString::fromLatin1(section), key,
                               QStringLiteral("<none>"));
    }

    // Opens the dialog for a command, lets edit change its fields, then presses "保存".
    void save(int id, const std::function<void(desig &)> &edit)
    {
        desig dialog;
        // The id selects the keys and the screen file, so it has to be set before OnInitDialog
        // loads the fields.
        dialog.m_commandId = id;
        dialog.OnInitDialog();
        dialog.show();
        edit(dialog);
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog.control(desig::IDC_OK)),
                          Qt::LeftButton);
        // A refused save leaves the dialog open and its result at Rejected, so the flag turns
        // false.
        saved = dialog.result() == QDialog::Accepted;
    }

    static QLineEdit *edit(desig &d, int id) { return qobject_cast<QLineEdit *>(d.control(id)); }
    static QComboBox *layout(desig &d)
    {
        return qobject_cast<QComboBox *>(d.control(desig::IDC_LAYOUT));
    }
    static QCheckBox *check(desig &d, int id) { return qobject_cast<QCheckBox *>(d.control(id)); }

    QStringList messages;
    // Outcome of the latest save() call: true if the dialog accepted, false if it refused.
    bool saved = false;
};

// Fifteen ids share one title, counted from 32773. For 32788 that is (32788 - 32773) / 15 + 1 = 2,
// and for 32847 it is 74 / 15 + 1 = 5. Ids below the first block or beyond the fifth give
// topmenue6: 32772 and 32920 alike.
TEST_F(Desig, TheTopMenuKeyFollowsTheCommandsBlockOfFifteen)
{
    const struct
    {
        int id;
        const char *key;
    } cases[] = {
        {32773, "topmenue1"}, {32787, "topmenue1"}, {32788, "topmenue2"}, {32790, "topmenue2"},
        {32847, "topmenue5"}, {32848, "topmenue6"}, {32772, "topmenue6"}, {32920, "topmenue6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desig::TopMenuKey(c.id), QString::fromLatin1(c.key)) << c.id;

    // 32790 shows and saves the title of the second menu.
    save(32790, [](desig &d) {
        EXPECT_EQ(edit(d, desig::IDC_TOPMENU)->text(), QStringLiteral("生产管理"));
        EXPECT_EQ(edit(d, desig::IDC_ITEM)->text(), QStringLiteral("计件录入"));
        EXPECT_EQ(edit(d, desig::IDC_CAPTION)->text(), QStringLiteral("计件"));
        EXPECT_EQ(layout(d)->currentText(), QStringLiteral("0"));
        EXPECT_TRUE(check(d, desig::IDC_TOOL)->isChecked());
        EXPECT_FALSE(check(d, desig::IDC_SEPARATOR)->isChecked());
        edit(d, desig::IDC_TOPMENU)->setText(QStringLiteral(" 生产 "));
    });
    // The blanks around the typed title are trimmed, and the title of the neighbouring menu is not
    // touched.
    EXPECT_EQ(cliuseinfo("topmenue", "topmenue2"), QStringLiteral("生产"));
    EXPECT_EQ(cliuseinfo("topmenue", "topmenue1"), QStringLiteral("人事管理"));

    // A tools-menu screen keeps its title under topmenue6, which no menu shows.
    save(32920, [](desig &d) { edit(d, desig::IDC_TOPMENU)->setText(QStringLiteral("工具")); });
    EXPECT_EQ(cliuseinfo("topmenue", "topmenue6"), QStringLiteral("工具"));
}

TEST_F(Desig, AnEmptyTopMenuNameIsRefusedAndNothingIsWritten)
{
    // The whole file is compared byte for byte, so a partial write of another field would show as
    // well.
    const QByteArray before = testsupport::readFile(inifo("cliuseinfo.ini"));
    // The item text and the layout are changed to valid values too: the check of the title has to
    // come before the first write, or one of them would reach a file. Three blanks count as an
    // empty name.
    save(32790, [](desig &d) {
        edit(d, desig::IDC_TOPMENU)->setText(QStringLiteral("   "));
        edit(d, desig::IDC_ITEM)->setText(QStringLiteral("新的"));
        layout(d)->setEditText(QStringLiteral("3"));
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(messages, QStringList{QStringLiteral("顶层菜单名称不可为空")});
    EXPECT_EQ(testsupport::readFile(inifo("cliuseinfo.ini")), before);
    EXPECT_FALSE(QFile::exists(inifo("dtmf32790.ini")));
}

TEST_F(Desig, FieldsAreSavedAsTypedAndEmptyOnesDeleteTheirKeys)
{
    g_userName = DESIGNER_ACCOUNT;
    save(32790, [](desig &d) {
        QComboBox *box = layout(d);
        box->showPopup(); // the list offers 0 to 10 only
        box->hidePopup();
        EXPECT_EQ(box->count(), 11);
        EXPECT_EQ(box->itemText(10), QStringLiteral("10"));
        // The list only suggests values: 12 is outside of it and is still saved as typed.
        box->setEditText(QStringLiteral("12"));
        // An emptied text deletes its key instead of leaving it with an empty value.
        edit(d, desig::IDC_ITEM)->clear();
        // The trailing blank is trimmed, but the macro has to be stored as typed and not as the
        // current user's name.
        edit(d, desig::IDC_CAPTION)->setText(QStringLiteral("%user%的 "));
        // A box that is not ticked has no key at all, and a ticked one is stored as y.
        check(d, desig::IDC_TOOL)->setChecked(false);
        check(d, desig::IDC_SEPARATOR)->setChecked(true);
    });
    EXPECT_TRUE(saved);
    // The layout goes to the screen's own file, while the other fields are kept in cliuseinfo.ini.
    EXPECT_EQ(GetIniStringRaw("dtmf32790", "child", "chilsort", ""), QStringLiteral("12"));
    EXPECT_EQ(cliuseinfo("menue", "men32790"), QStringLiteral("<none>"));
    EXPECT_EQ(cliuseinfo("caip", "c32790"), QStringLiteral("%user%的"));
    EXPECT_EQ(cliuseinfo("tool", "t32790"), QStringLiteral("<none>"));
    EXPECT_EQ(cliuseinfo("tsep", "s32790"), QStringLiteral("y"));

    // Loaded again: the macro stays as typed; the separator unticked deletes its key.
    save(32790, [](desig &d) {
        EXPECT_EQ(edit(d, desig::IDC_CAPTION)->text(), QStringLiteral("%user%的"));
        EXPECT_EQ(layout(d)->currentText(), QStringLiteral("12"));
        EXPECT_TRUE(check(d, desig::IDC_SEPARATOR)->isChecked());
        check(d, desig::IDC_SEPARATOR)->setChecked(false);
        check(d, desig::IDC_TOOL)->setChecked(true);
    });
    EXPECT_EQ(cliuseinfo("caip", "c32790"), QStringLiteral("%user%的"));
    EXPECT_EQ(cliuseinfo("tsep", "s32790"), QStringLiteral("<none>"));
    EXPECT_EQ(cliuseinfo("tool", "t32790"), QStringLiteral("y"));
}

TEST_F(Desig, TheScreenFileIsMadeFromTheTemplateOnlyWhenMissing)
{
    // No dtmf32773.ini exists, so the save makes one: the id is filled in, [date] sort comes from
    // the template, and the typed 4 replaces the template's chilsort of 0.
    save(32773, [](desig &d) { layout(d)->setEditText(QStringLiteral("4")); });
    EXPECT_EQ(GetIniStringRaw("dtmf32773", "fileini", "id", ""), QStringLiteral("dtmf32773"));
    EXPECT_EQ(GetIniStringRaw("dtmf32773", "date", "sort", ""), QStringLiteral("0"));
    EXPECT_EQ(GetIniStringRaw("dtmf32773", "child", "chilsort", ""), QStringLiteral("4"));

    // A file without its id keeps the screen's tree and web settings.
    ASSERT_TRUE(testsupport::writeCp936(
        inifo("dtmf32774.ini"),
        QStringLiteral("[tree]\r\ntreemod=2\r\n[htm1]\r\nurl=/a.htm\r\n[child]\r\nchilsort=1\r\n")));
    save(32774, [](desig &d) {
        EXPECT_EQ(layout(d)->currentText(), QStringLiteral("1"));
        layout(d)->setEditText(QStringLiteral("2"));
    });
    // The missing id is added to the existing file, and the layout goes from 1 to 2. Copying the
    // template over the file would have lost treemod and url.
    EXPECT_EQ(GetIniStringRaw("dtmf32774", "fileini", "id", ""), QStringLiteral("dtmf32774"));
    EXPECT_EQ(GetIniStringRaw("dtmf32774", "tree", "treemod", ""), QStringLiteral("2"));
    EXPECT_EQ(GetIniStringRaw("dtmf32774", "htm1", "url", ""), QStringLiteral("/a.htm"));
    EXPECT_EQ(GetIniStringRaw("dtmf32774", "child", "chilsort", ""), QStringLiteral("2"));
}

TEST_F(Desig, EnterMovesToTheNextFieldInEveryField)
{
    desig dialog;
    dialog.m_commandId = 32790;
    dialog.OnInitDialog();
    dialog.show();
    // Without an active window there is no focus widget to compare.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget *top = dialog.control(desig::IDC_TOPMENU);
    top->setFocus();
    // Each Enter has to leave the current field. Three of them lead from the top menu name to the
    // toolbar box, which the check after the loop confirms.
    for (int i = 0; i < 3; ++i) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), before) << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), dialog.control(desig::IDC_TOOL));
    EXPECT_TRUE(dialog.isVisible()); // Enter never saves
}

// Adds what a main frame needs to open screens: menu rights and a size for the area of the child
// windows.
class DesigScreens : public Desig
{
protected:
    void SetUp() override
    {
        Desig::SetUp();
        // Grants all 5 * 20 rights, filling the two-dimensional table as one run of 100 entries.
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 1);
        g_mdiClientRect = QRect(0, 0, 1000, 600);
    }
    void TearDown() override
    {
        // The frame goes first, while the globals it works with still hold their values; the
        // registry is cleared after it, so nothing stored on closing remains.
        frame.reset();
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_openScreenRequest.clear();
        registry::deleteTree(QStringLiteral("Software"));
        Desig::TearDown();
    }
    // Held by the fixture so that TearDown can destroy it at the right moment, also when an
    // assertion ends the test early.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(DesigScreens, AfterASaveMenusShowTheNewTextsAndANewScreenItsLayout)
{
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(1100, 700);
    frame->show();

    // 32933 of the screen opens the dialog for the screen's own command.
    ASSERT_TRUE(frame->routeCommand(32790));
    auto *child = qobject_cast<CChildFrame *>(frame->mdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(child);
    // The starting point: without a screen file the layout is 0, so the 2 found later must come
    // from the save.
    EXPECT_EQ(child->m_layout, 0);
    int shownFor = 0;
    // Has to be registered before the command below, which opens the dialog and does not come back
    // until it is closed.
    whenShown<desig>([&](desig *d) {
        shownFor = d->m_commandId;
        edit(*d, desig::IDC_TOPMENU)->setText(QStringLiteral("车间"));
        edit(*d, desig::IDC_ITEM)->setText(QStringLiteral("计件日报"));
        layout(*d)->setEditText(QStringLiteral("2"));
        QTest::mouseClick(qobject_cast<QPushButton *>(d->control(desig::IDC_OK)), Qt::LeftButton);
    });
    EXPECT_TRUE(child->onCommand(CChildFrame::ID_DESIGN_MENU));
    EXPECT_EQ(shownFor, 32790);

    // The items show the change when their menu opens next, the titles at the next start.
    QMenu *menu = frame->screenMenu(2);
    // Called directly in place of opening the menu with the mouse; this step brings the item texts
    // up to date.
    frame->OnShowPopupMenu(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text().trimmed();
    EXPECT_TRUE(items.contains(QStringLiteral("计件日报"))) << items.join(u'|').toStdString();

    // The old window is closed and the pending events are handled, so that the same command opens
    // a new screen, which reads the saved layout, and does not find the old one.
    frame->mdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->routeCommand(32790));
    child = qobject_cast<CChildFrame *>(frame->mdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->m_layout, 2);

    // The first frame is destroyed before the second is made, as at a real restart; child must not
    // be used after this line.
    frame.reset();
    // Stands for the next program start. The titles are set while the frame loads, so it need not
    // be shown.
    CMainFrame next;
    ASSERT_TRUE(next.LoadFrame());
    QStringList titles;
    for (QAction *a : next.menuBar()->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("车间"))) << titles.join(u'|').toStdString();
}

// The user check must also hold for commands that arrive as messages and not through a menu: one
// is posted to the screen, the other to the main frame.
TEST_F(DesigScreens, DesignCommandsPostedForTheAdministratorDoNothing)
{
    g_userName = ADMIN_ACCOUNT;
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->LoadFrame());
    frame->show();
    ASSERT_TRUE(frame->routeCommand(32790));
    auto *child = qobject_cast<CChildFrame *>(frame->mdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(child);
    // Should a dialog open, it is closed again, so that the test ends either way.
    bool shown = false;
    // Fires after 100 ms, within the wait of 200 ms below. A modal dialog runs its own event loop,
    // so the timer would still reach it, note it and close it.
    QTimer::singleShot(100, child, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
                shown = true;
                d->reject();
            }
        }
    });
    PostCommand(child, ID_DESIGN_MENU);
    PostCommand(frame.get(), ID_DESIGN_GRID);
    // Posted commands are delivered by the event loop, so without this wait neither would have
    // been handled when the checks run.
    QTest::qWait(200);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(QFile::exists(inifo("dtmf32790.ini")));
}

} // namespace
