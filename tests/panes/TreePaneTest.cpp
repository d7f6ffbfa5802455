// Group trees in real child frames: the start item by startsele and what the panes receive,
// a [tree1] pane storing its condition silently, the one-level-ahead fill after clicks and
// keys, the refresh (a renamed row, nothing selected, a check tree's Cancel), the check boxes
// with their texts read back, the failures of madtable and of a level for admin and the
// designer, the designer command, and the grid of pane 1 reloaded through %where%.

#include "TreePaneFixture.h"

#include "CommandIds.h"
#include "DbHelpers.h"
#include "design/ScreenDesigners.h"

#include "panes/tarntree1.h"

namespace {

// Drives group trees over the rows of grp3 with real clicks, keys and commands in a live frame. A
// test writes the screen's settings before openTree, because the pane takes its levels, start item
// and message behaviour from them. What comes out is read in four places: the tree's items, the
// condition in m_treeFilter, the codes logged for panes 1 and 2, and the messages with the close
// requests. Logs are cleared after the start where only a later action counts, and settle lets
// posted work finish before anything is compared.
const QString kFilterChanged = QString::number(FA_FILTER_CHANGED);
const QString kLoadBlank = QString::number(FA_LOAD_BLANK);

// Direct children only, in tree order. A null item gives an empty list just as a leaf does, so a
// caller that must tell them apart checks the pointer first.
QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// One start of the tree: the setting, the text of the item it should select and the condition the
// frame should then hold.
struct StartCase
{
    const char *name;
    QString startsele;
    QString selected;
    // Also decides the expected m_partialSelection: a level without a choice appears as "like
    // '%'", so any "like" in the text means a partial choice.
    QString condition;
};

class TreeStart : public TreePaneTest, public ::testing::WithParamInterface<StartCase>
{
};

// Starts from the top item and takes the first child startsele times: 1 gives A, while 5 runs 全部 >
// A > A1 > x and stops there after three steps.
TEST_P(TreeStart, SelectsAlongTheFirstChildrenAndTellsPaneOne)
{
    const StartCase &c = GetParam();
    ini(screenFile(), groupSection(QStringLiteral("tree"), QStringLiteral("startsele=") + c.startsele));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    ASSERT_TRUE(selected(t));
    EXPECT_EQ(selected(t)->text(0), c.selected);
    EXPECT_EQ(m_frame->m_treeFilter, c.condition);
    EXPECT_EQ(m_frame->m_partialSelection, c.condition.contains(QLatin1String("like")));
    // The start itself announces the choice once, to pane 1 and not to pane 2; the section has no
    // message key here.
    EXPECT_EQ(countOf(log1.entries, kFilterChanged), 1);
    EXPECT_EQ(countOf(log2.entries, kFilterChanged), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The spacing in the conditions is exact: an open level is written as " like '%' " with a space at
// its end, so two spaces stand before the next "and", whereas a chosen level such as a='A' leaves
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeStart,
    ::testing::Values(
        StartCase{"zero", "0", "全部", "a like '%'  and b like '%'  and c like '%' "},
        StartCase{"one", "1", "A", "a='A' and b like '%'  and c like '%' "},
        // Three levels below the top: the chain ends at the first leaf.
        StartCase{"five", "5", "x", "a='A' and b='A1' and c='x'"},
        StartCase{"negativeCountsAsZero", "-1", "全部", "a like '%'  and b like '%'  and c like '%' "}),
    [](const auto &info) { return std::string(info.param.name); });

// Both sections live in the same settings file and both trees share the frame's single
// m_treeFilter, so whichever stores last wins.
TEST_F(TreePaneTest, TheSecondTreeStoresItsConditionWithoutTellingAnyPane)
{
    ini(screenFile(), groupSection(QStringLiteral("tree"), QStringLiteral("startsele=1\n"))
                          + groupSection(QStringLiteral("tree1"),
                                         QStringLiteral("startsele=2\n")));
    tarntree *first = openTree(10);
    ASSERT_TRUE(first);
    auto *second = qobject_cast<tarntree1 *>(m_frame->m_pane3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_section, QStringLiteral("tree1"));
    ASSERT_TRUE(selected(second));
    EXPECT_EQ(selected(second)->text(0), QStringLiteral("A1"));
    // The tree1 pane starts after the tree pane: its condition is the one stored.
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("a='A' and b='A1' and c like '%' "));
    // This one announcement belongs to the first tree; a second entry would mean that the tree1
    // pane had told pane 1 as well.
    EXPECT_EQ(countOf(log1.entries, kFilterChanged), 1);
}

TEST_F(TreePaneTest, ExpandButtonsShowExactlyWhereChildrenExist)
{
    ini(screenFile(), groupSection(QStringLiteral("tree")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    QTreeWidgetItem *all = top(t);
    // Five rows give three children because treeini1 selects distinct values of a; the three rows
    // with 'A' become one item.
    EXPECT_EQ(childTexts(all), QStringList({"A", "B", "W'"}));
    QTreeWidgetItem *a = all->child(0);
    QTreeWidgetItem *b = all->child(1);
    EXPECT_EQ(childTexts(a), QStringList({"A1", "A2"}));
    EXPECT_EQ(childTexts(a->child(0)), QStringList()); // one level ahead only
    EXPECT_FALSE(a->isExpanded());

    // A click on A's button fills the level below its children before A opens.
    click(t, a, tarntree::Hit::ExpandButton);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(childTexts(a->child(0)), QStringList({"x", "y"}));
    // A2 stays a leaf: its only row has a null c, which treeini3 leaves out. Without children it
    // has no button, so the spot where one would be hits nothing.
    EXPECT_EQ(a->child(1)->childCount(), 0);
    EXPECT_EQ(t->HitTest(t->ExpandButtonRect(a->child(1)).center()), tarntree::Hit::Nowhere);
    // The fill must leave the busy flag down, or the clicks and keys that follow would be ignored.
    EXPECT_FALSE(g_uiBusy);

    // A double-click opens an item the same way.
    const QRect bRect = t->tree()->visualItemRect(b);
    // visualItemRect begins after the indentation, so 10 pixels further in is on the item itself
    // and not on its expand button.
    QTest::mouseDClick(t->tree()->viewport(), Qt::LeftButton, {},
                       QPoint(bRect.left() + 10, bRect.center().y()));
    settle();
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(childTexts(b->child(0)), QStringList{"z"});

    // And so do keys, after a refresh has made the tree anew.
    t->onCommand(ID_FORM_REFRESH);
    settle();
    // The refresh has replaced the items, so the pointers taken before it must not be used again
    // and all three are looked up anew.
    all = top(t);
    a = all->child(0);
    b = all->child(1);
    EXPECT_EQ(childTexts(a->child(0)), QStringList());
    t->tree()->setFocus();
    // Key_Right opens the current item, so A has to be made current first.
    t->tree()->setCurrentItem(a);
    QTest::keyClick(t->tree(), Qt::Key_Right);
    settle();
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(childTexts(a->child(0)), QStringList({"x", "y"}));
    t->tree()->setCurrentItem(b);

    // Nothing happens while another operation runs.
    QTreeWidgetItem *w = all->child(2);
    // The flag is global and outlives the test, so it is put back below; the checks in between are
    // EXPECTs, which do not return early.
    g_uiBusy = true;
    click(t, w, tarntree::Hit::ExpandButton);
    QTest::keyClick(t->tree(), Qt::Key_Down);
    EXPECT_FALSE(w->isExpanded());
    // Key_Down would normally move the current item away from B; that it stays there shows the key
    // was swallowed too.
    EXPECT_EQ(t->tree()->currentItem(), b);
    g_uiBusy = false;
    t->grab().save(QStringLiteral("/tmp/treepane-group.png"));
}

// Opens a new screen for each message and screen pair, then makes a partial choice (the top item)
// and an exact one (the leaf x) and compares what each sends to the pane.
TEST_F(TreePaneTest, AChoiceIsAnnouncedByTheMessageKey)
{
    struct Case {
        const char *message;
        const char *screen;
        QStringList top;  // a partial choice
        QStringList leaf; // an exact one
        bool toPane2;
    };
    // In these rows a first digit of 1 or 2 picks the pane. With a second digit 0 both choices
    // follow the screen key: "yes" sends the filter change, "no" the blank load. With "11" and
    // screen "no" the partial choice loads blank and the leaf filters; with "12" and "22" the
    // partial choice is silent. "0" and "7" send nothing.
    const Case cases[] = {
        {"10", "yes", {kFilterChanged}, {kFilterChanged}, false},
        {"10", "no", {kLoadBlank}, {kLoadBlank}, false},
        {"20", "yes", {kFilterChanged}, {kFilterChanged}, true},
        {"11", "no", {kLoadBlank}, {kFilterChanged}, false},
        {"12", "yes", {}, {kFilterChanged}, false},
        {"22", "yes", {}, {kFilterChanged}, true},
        {"0", "yes", {}, {}, false},
        {"7", "yes", {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        ini(screenFile(), groupSection(QStringLiteral("tree"),
                                       QStringLiteral("message=%1\n[grid]\nscreen=%2\n")
                                           .arg(QLatin1String(c.message), QLatin1String(c.screen))));
        tarntree *t = openTree(2);
        ASSERT_TRUE(t);
        PaneLog &log = c.toPane2 ? log2 : log1;
        // The start has already announced its own choice, which must not be counted with the
        // clicks.
        log1.entries.clear();
        log2.entries.clear();
        click(t, top(t), tarntree::Hit::Label);
        // Needed before the second click: the chain of child(0) calls is evaluated before click
        // runs, so x must exist by then or click would get a null item.
        top(t)->child(0)->setExpanded(true); // x comes to exist
        const QStringList afterTop = log.entries;
        click(t, top(t)->child(0)->child(0)->child(0), tarntree::Hit::Label); // A > A1 > x
        // The log only grows between the two clicks, so skipping the entries seen after the first
        // leaves those of the leaf.
        const QStringList afterLeaf = log.entries.mid(afterTop.size());
        // Keeps only the two codes a tree choice can send, so that other entries in the pane's log
        // do not disturb the comparison.
        auto tree = [](const QStringList &e) {
            QStringList own;
            for (const QString &s : e)
                if (s == kFilterChanged || s == kLoadBlank)
                    own << s;
            return own;
        };
        EXPECT_EQ(tree(afterTop), c.top);
        EXPECT_EQ(tree(afterLeaf), c.leaf);
        // Holds for every row, the silent ones included: the message key governs who is told, not
        // whether the condition is stored.
        EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("a='A' and b='A1' and c='x'"));
        ASSERT_TRUE(selected(t));
        EXPECT_EQ(selected(t)->text(0), QStringLiteral("x"));
        // openTree creates its new frame before the old one is released, so the old one is dropped
        // here to keep two screens from existing together.
        m_frame.reset();
    }
}

TEST_F(TreePaneTest, RefreshKeepsTheDeepestPathThatStillMatches)
{
    ini(screenFile(), groupSection(QStringLiteral("tree"), QStringLiteral("startsele=3\n")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    ASSERT_TRUE(selected(t));
    ASSERT_EQ(selected(t)->text(0), QStringLiteral("x"));
    // Breaks the selected path at its last level: A > A1 > x no longer matches, A > A1 still does,
    // so the refresh should settle on A1.
    exec(QStringLiteral("update grp3 set c='x2' where k=1"));
    log1.entries.clear();
    t->onCommand(ID_FORM_REFRESH);
    settle();
    QTreeWidgetItem *a1 = selected(t);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->text(0), QStringLiteral("A1"));
    EXPECT_EQ(t->m_foundItem, a1);
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_EQ(childTexts(a1), QStringList({"x2", "y"}));
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("a='A' and b='A1' and c like '%' "));
    // Falling back from x to A1 changes the condition, and pane 1 hears of it exactly once.
    EXPECT_EQ(countOf(log1.entries, kFilterChanged), 1);

    // Nothing selected: the first top item, and no pane is told.
    t->tree()->clearSelection();
    log1.entries.clear();
    t->onCommand(ID_FORM_REFRESH);
    settle();
    EXPECT_EQ(selected(t), top(t));
    EXPECT_EQ(countOf(log1.entries, kFilterChanged), 0);
    EXPECT_EQ(closeLog.closes, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(TreePaneTest, CheckBoxesRunTheirTextsAndSetTheirNeighbours)
{
    // addtext and deltext end in "where" because the condition of the clicked item completes them;
    // cleartable is a whole statement.
    ini(screenFile(), groupSection(QStringLiteral("tree"),
                                   QStringLiteral("ischeck=yes\n"
                                                  "addtext=insert picked select k,a,b,c from grp3 where\n"
                                                  "deltext=delete picked where\n"
                                                  "cleartable=delete picked\n")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->hasCheckBoxes());
    QTreeWidgetItem *all = top(t);
    QTreeWidgetItem *a = all->child(0);
    QTreeWidgetItem *b = all->child(1);
    const QString startFilter = m_frame->m_treeFilter;

    // Only items that exist can take a check, so x and y are brought in first to show that the
    // check on A reaches two levels down.
    click(t, a, tarntree::Hit::ExpandButton); // x and y under A1 come to exist
    QTreeWidgetItem *a1 = a->child(0);
    QTreeWidgetItem *x = a1->child(0);
    QTreeWidgetItem *y = a1->child(1);
    log1.entries.clear();
    click(t, a, tarntree::Hit::CheckBox);
    // The condition for A is a='A' with b and c like '%'. Row 3 (A2) matches a but has a null c,
    // and null is not like '%', so only keys 1 and 2 are picked.
    EXPECT_EQ(pickedKeys(), QStringList({"1", "2"}));
    for (QTreeWidgetItem *i : {a, a1, a->child(1), x, y})
        EXPECT_TRUE(tarntree::IsChecked(i)) << i->text(0).toStdString();
    EXPECT_FALSE(tarntree::IsChecked(b));
    EXPECT_EQ(countOf(log1.entries, kFilterChanged), 1);
    EXPECT_TRUE(m_frame->m_partialSelection);
    EXPECT_EQ(m_frame->m_treeFilter, startFilter); // a check stores no condition

    click(t, b, tarntree::Hit::CheckBox);
    EXPECT_EQ(pickedKeys(), QStringList({"1", "2", "4"}));

    // Off: only deltext; the ancestors lose their checks, the sibling keeps its own.
    click(t, x, tarntree::Hit::CheckBox);
    // x stands for a='A' and b='A1' and c='x', which removes key 1 alone; y keeps key 2 and B
    // keeps key 4.
    EXPECT_EQ(pickedKeys(), QStringList({"2", "4"}));
    EXPECT_FALSE(tarntree::IsChecked(x));
    EXPECT_TRUE(tarntree::IsChecked(y));
    EXPECT_FALSE(tarntree::IsChecked(a1));
    EXPECT_FALSE(tarntree::IsChecked(a));
    EXPECT_FALSE(tarntree::IsChecked(all));
    EXPECT_TRUE(tarntree::IsChecked(b));
    // x fixes all three levels, so this time the condition is exact, unlike the one for A above.
    EXPECT_FALSE(m_frame->m_partialSelection);

    // A label neither selects nor announces.
    QTreeWidgetItem *before = selected(t);
    log1.entries.clear();
    click(t, b, tarntree::Hit::Label);
    EXPECT_EQ(selected(t), before);
    EXPECT_FALSE(b->isSelected());
    EXPECT_TRUE(log1.entries.isEmpty());
    EXPECT_EQ(m_frame->m_treeFilter, startFilter);

    // Busy: the click changes nothing.
    g_uiBusy = true;
    click(t, y, tarntree::Hit::CheckBox);
    g_uiBusy = false;
    EXPECT_TRUE(tarntree::IsChecked(y));
    EXPECT_EQ(pickedKeys(), QStringList({"2", "4"}));
    t->grab().save(QStringLiteral("/tmp/treepane-checks.png"));

    // A refresh answered with Cancel keeps everything; with OK the tree is new, cleartable
    // has run and pane 1 loads blank.
    QStringList asked;
    // The hook's return value is the user's answer. It holds the local list by reference, so it
    // must be replaced before the test ends, which the OK hook below does.
    SetQuestionBoxHook([&](const QString &text) {
        asked << text;
        return IDCANCEL;
    });
    log1.entries.clear();
    t->onCommand(ID_FORM_REFRESH);
    settle();
    EXPECT_EQ(asked, QStringList{"此页面刷新需要重新选择查询条件, 继续吗?"});
    // The same item pointer as before shows that the tree was not rebuilt, not merely that it
    // looks the same.
    EXPECT_EQ(top(t), all);
    EXPECT_TRUE(tarntree::IsChecked(y));
    EXPECT_EQ(pickedKeys(), QStringList({"2", "4"}));
    EXPECT_TRUE(log1.entries.isEmpty());
    SetQuestionBoxHook([](const QString &) { return IDOK; });
    t->onCommand(ID_FORM_REFRESH);
    settle();
    EXPECT_FALSE(tarntree::IsChecked(top(t)->child(1)));
    EXPECT_EQ(pickedKeys(), QStringList());
    EXPECT_EQ(countOf(log1.entries, kLoadBlank), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Checking an item runs deltext as well as addtext. Here deltext fails but addtext still runs, so
// the failure is reported while the row and the check mark are kept.
TEST_F(TreePaneTest, AFailingCheckTextAsksTheFrameToCloseAndTheClickGoesOn)
{
    ini(screenFile(), groupSection(QStringLiteral("tree"),
                                   QStringLiteral("ischeck=yes\nmessage=11\n"
                                                  "addtext=insert picked select k,a,b,c from grp3 where\n"
                                                  "deltext=delete nosuchtable where\n")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    QTreeWidgetItem *b = top(t)->child(1);
    log1.entries.clear();
    click(t, b, tarntree::Hit::CheckBox);
    EXPECT_EQ(messages, QStringList{"  数据库异常，请稍后重试。"});
    EXPECT_EQ(closeLog.closes, 1);
    // Key 4 is B's only row. In the test above the picked rows survive a working deltext, so
    // deltext must run before addtext, or it would delete what was just inserted.
    EXPECT_EQ(pickedKeys(), QStringList{"4"});
    EXPECT_TRUE(tarntree::IsChecked(b));
    EXPECT_TRUE(log1.entries.isEmpty()); // "11" tells no pane of checks

    messages.clear();
    g_userName = DESIGNER_ACCOUNT;
    click(t, b, tarntree::Hit::CheckBox);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("  执行错误。")));
    // The ending alone is 7 characters, so a longer text than 8 means that the designer also gets
    // some detail in front of it.
    EXPECT_GT(messages[0].size(), 8);
    // Unchecking runs only deltext, and its failure does not hold the check mark back.
    EXPECT_FALSE(tarntree::IsChecked(b));
}

// Spoils one key per case and compares messages, close requests and remaining items for two
// accounts.
TEST_F(TreePaneTest, StartFailuresCloseTheScreenExceptForTheDesigner)
{
    struct Case {
        const char *name;
        QString account;
        QString key; // written over the group tree's settings
        QString value;
        QStringList messageEnds; // the endings of the messages shown
        int closes;
        bool treeItems;
    };
    const QString treeini2 = QStringLiteral("treeini2");
    const QString failingLevel = QStringLiteral("select b from nosuchtable where a^pppp^");
    const QString madtable = QStringLiteral("madtable");
    const QString failingStart = QStringLiteral("update nosuchtable set a=1");
    // A failing madtable stops the start before any item exists, whereas a failing second level
    // leaves the top item standing. In both cases the designer's screen gets no close request, and
    // for the level the designer sees one message more.
    const Case cases[] = {
        {"madtableAdmin", ADMIN_ACCOUNT, madtable, failingStart, {DB_ERROR_AGAIN}, 1, false},
        {"madtableDesigner", DESIGNER_ACCOUNT, madtable, failingStart, {DB_ERROR_AGAIN}, 0, false},
        {"levelAdmin", ADMIN_ACCOUNT, treeini2, failingLevel, {DB_ERROR_AGAIN}, 1, true},
        {"levelDesigner", DESIGNER_ACCOUNT, treeini2, failingLevel, {" 有错误。", DB_ERROR_AGAIN}, 0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_userName = c.account;
        ini(screenFile(), groupSection(QStringLiteral("tree")));
        // The line above puts the working settings back, so each case has only its own key
        // spoiled.
        WriteIniString(screenFile(), QStringLiteral("tree"), c.key, c.value);
        messages.clear();
        closeLog.closes = 0;
        tarntree *t = openTree(2);
        ASSERT_TRUE(t);
        // Must be an ASSERT: the loop below indexes messageEnds by the position in messages and
        // needs equal sizes.
        ASSERT_EQ(messages.size(), c.messageEnds.size()) << messages.join(u'|').toStdString();
        for (int i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(messages[i].endsWith(c.messageEnds[i])) << messages[i].toStdString();
        EXPECT_EQ(closeLog.closes, c.closes);
        EXPECT_EQ(t->tree()->topLevelItemCount() > 0, c.treeItems);
        EXPECT_FALSE(selected(t));
        // A failed start has to release the busy flag too, or the next screen would ignore its
        // input.
        EXPECT_FALSE(g_uiBusy);
        EXPECT_EQ(countOf(log1.entries, kFilterChanged), 0);
        m_frame.reset();
    }

    // A build that fails at a refresh closes the screen for the designer too.
    g_userName = ADMIN_ACCOUNT;
    ini(screenFile(), groupSection(QStringLiteral("tree")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    messages.clear();
    closeLog.closes = 0;
    // The account changes while the screen is open, so the start succeeds as admin and only the
    // refresh meets the designer.
    g_userName = DESIGNER_ACCOUNT;
    // The open pane notices this change because a refresh reads the level's text from the settings
    // again.
    WriteIniString(screenFile(), QStringLiteral("tree"), QStringLiteral("treeini2"),
                   QStringLiteral("select b from nosuchtable where a^pppp^"));
    t->onCommand(ID_FORM_REFRESH);
    settle();
    EXPECT_EQ(closeLog.closes, 1);
    // The re-selection still runs after the message and meets the failing level again.
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[1], DB_ERROR_RETRY);
    EXPECT_EQ(messages.count(DB_ERROR_RETRY), 1);
}

TEST_F(TreePaneTest, TheDesignerCommandOpensTheDesignerForTheDesignerOnly)
{
    QStringList runs;
    // Replaces the designer window by a recorder of its arguments, so nothing opens during the
    // test.
    SetTreeDesignerRun([&](const QString &file, const QString &section, QWidget *) {
        runs << file + u' ' + section;
    });
    ini(screenFile(), groupSection(QStringLiteral("tree")) + groupSection(QStringLiteral("tree1")));
    openTree(10);
    ASSERT_TRUE(m_frame);
    auto *second = qobject_cast<tarntree *>(m_frame->m_pane3);
    CommandState state;
    second->updateCommand(ID_DESIGN_TREE, state);
    // For other accounts the command counts as handled but disabled, so the pane still answers for
    // it.
    EXPECT_TRUE(state.handled);
    EXPECT_FALSE(state.enabled);
    // A posted command reaches the handler all the same: it asks again.
    PostCommand(second, ID_DESIGN_TREE);
    settle();
    EXPECT_TRUE(runs.isEmpty());

    g_userName = DESIGNER_ACCOUNT;
    // A fresh state, so that the answers of the first query cannot pass for those of the second.
    state = CommandState();
    second->updateCommand(ID_DESIGN_TREE, state);
    EXPECT_TRUE(state.enabled);
    PostCommand(second, ID_DESIGN_TREE);
    settle();
    // The section is that of the pane which got the command, tree1, although the same file also
    // holds tree.
    EXPECT_EQ(runs, QStringList{"dtmf32773 tree1"});
    // The hook refers to the local list runs and must be gone before the test returns.
    SetTreeDesignerRun(nullptr);
}

// End to end: a choice reloads pane 1's grid through %where%.
TEST_F(TreePaneTest, AChoiceReloadsTheGridOfPaneOne)
{
    ini(screenFile(), groupSection(QStringLiteral("tree")));
    // The grid of pane 1 gets its own settings; %where% in fil is where the tree's condition
    // enters its query.
    ini(QStringLiteral("mf%1").arg(kCommand) + QStringLiteral("01"),
        QStringLiteral("[order]\nfil=select k from grp3 where %where% order by k\n"
                       "[message]\nremsg=11\n"));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    const auto shownKeys = [this] {
        QStringList keys;
        const auto rs = pane(1)->m_recordset;
        // The order matters: the state is asked only of an existing recordset and BOF only of an
        // open one. The empty case must leave here, because MoveFirst raises an error on a
        // recordset without rows.
        if (!rs || rs->State() != ado::adStateOpen || (rs->BOF() && rs->EndOfFile()))
            return keys;
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
            keys << VariantToText(rs->Fields().Item(QStringLiteral("k")).Value());
        return keys;
    };
    settle();
    EXPECT_EQ(shownKeys(), QStringList({"1", "2", "4"})); // c like '%': rows with a c
    click(t, top(t)->child(0)->child(0), tarntree::Hit::Label); // A > A1
    settle();
    EXPECT_EQ(shownKeys(), QStringList({"1", "2"}));
    m_frame->grab().save(QStringLiteral("/tmp/treepane-screen.png"));
    // W1 exists although W' was never opened, thanks to the fill one level ahead; click opens the
    // parents itself.
    click(t, top(t)->child(2)->child(0), tarntree::Hit::Label); // W' > W1
    settle();
    // The quote in W' is doubled inside the SQL literal, so the condition stays valid and still
    // names the value W'.
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("a='W''' and b='W1' and c like '%' "));
    // Row 5 has a null c, which like '%' does not match. The empty grid together with no message
    // shows a query that ran and found nothing, not one that failed.
    EXPECT_EQ(shownKeys(), QStringList());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
