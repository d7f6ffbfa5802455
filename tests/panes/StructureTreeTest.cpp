// The organisation structure helpers: codes and paths as a table without a database; the
// loader on the embedded server (order, levels, persons without copies of sub-departments,
// failing person queries); the pop-up tree's organisation mode with a test owner.

#include "StructureFixture.h"

#include "grid/Spopudlg.h"

#include <QTest>

#include <vector>

namespace {

// ---- codes and paths without a database -----------------------------------------------------

struct Step
{
    // Label of the tree item. Blanks at its end are allowed and matter: several rows use them to
    // show what the path does with them.
    QString text;
    // The item's number within its parent. It gives the item's part of the code, while the text
    // gives its part of the path.
    int number;
};

// One row of the table: the branch globals, a chain of items, and the code and path expected for
// the last item of the chain.
struct CodeCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char *name;
    QString branchCode;
    QString branchName;
    std::vector<Step> chain; // from the top item down to the item
    QString code;
    QString path;
};

// Does not derive from StructureTest, so no server is needed, but the branch globals have to be
// reset here. Otherwise a branch row would change the result of the next company row.
class StructureCodeTest : public ::testing::TestWithParam<CodeCase>
{
protected:
    void TearDown() override
    {
        g_branchCode.clear();
        g_branchName.clear();
    }
};

TEST_P(StructureCodeTest, CodeAndPathOfTheLastItem)
{
    const CodeCase &c = GetParam();
    g_branchCode = c.branchCode;
    g_branchName = c.branchName;
    QTreeWidget tree;
    QTreeWidgetItem *item = nullptr;
    // Each item becomes the child of the one before it, so after the loop item is the deepest one.
    // An empty chain would leave it null.
    for (const Step &s : c.chain) {
        item = item ? new QTreeWidgetItem(item, QStringList(s.text))
                    : new QTreeWidgetItem(&tree, QStringList(s.text));
        item->setData(0, STRUCTURE_NUMBER_ROLE, s.number);
    }
    EXPECT_EQ(GetStructureCode(item), c.code);
    EXPECT_EQ(GetStructurePath(item), c.path);
}

const QString kCompany = QStringLiteral("公司");

// Codes join one number per level, at least two digits each: 0, 1, 12, 3 gives 00 01 12 03. Number
// 100 takes three digits, so such a code no longer splits into pairs. Paths leave out the company
// unless it is the chosen item, and drop blanks at the end of each text. With a branch set, the
// root stands for the whole branch code: 0003, then 1 and 2, gives 00030102. The path then
// includes the branch, and the branch root chosen by itself keeps its trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Table, StructureCodeTest,
    ::testing::Values(
        CodeCase{"company", "", "", {{kCompany, 0}}, "00", kCompany},
        CodeCase{"companyTrailingBlanks", "", "", {{"公司  ", 0}}, "00", kCompany},
        CodeCase{"fifthTopLevel", "", "", {{kCompany, 0}, {"五部", 5}}, "0005", "五部"},
        CodeCase{"number100", "", "", {{kCompany, 0}, {"大部", 100}}, "00100", "大部"},
        CodeCase{"threeLevels", "", "",
                 {{kCompany, 0}, {"生产部 ", 1}, {"一车间", 12}, {"甲班  ", 3}},
                 "00011203", "生产部 一车间 甲班"},
        CodeCase{"branchTwoBelow", "0003", "三分厂", {{"三分厂", 3}, {"a", 1}, {"b", 2}},
                 "00030102", "三分厂 a b"},
        CodeCase{"branchRootUnchanged", "0003", "三分厂", {{"三分厂 ", 3}}, "0003", "三分厂 "},
        // The branch's path stops at the first ancestor named as the branch.
        CodeCase{"branchStopsAtItsName", "0003", "x", {{"x", 3}, {"x", 4}, {"y", 1}},
                 "00030401", "x y"},
        CodeCase{"branchNameMissing", "0003", "other", {{"x", 3}, {"y", 1}}, "000301", "x y"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StructureNumbers, TwoDigitsAndTheNumberOfACode)
{
    EXPECT_EQ(StructureNumberText(0), QStringLiteral("00"));
    EXPECT_EQ(StructureNumberText(9), QStringLiteral("09"));
    EXPECT_EQ(StructureNumberText(99), QStringLiteral("99"));
    EXPECT_EQ(StructureNumberText(100), QStringLiteral("100"));
    // Just the last level's digits count: 000142 gives 42, not 142. Text that is no number gives
    // 0, the same number the company item has.
    EXPECT_EQ(StructureNumberOf(QStringLiteral("0005")), 5);
    EXPECT_EQ(StructureNumberOf(QStringLiteral("000142")), 42);
    EXPECT_EQ(StructureNumberOf(QStringLiteral("00ab")), 0);
    EXPECT_EQ(GetStructureCode(nullptr), QString());
    EXPECT_EQ(GetStructurePath(nullptr), QString());
}

// ---- the loader on the embedded server ------------------------------------------------------

class StructureLoader : public StructureTest
{
protected:
    // Clearing the tree deletes the items of an earlier call, so pointers taken from it must not
    // be used afterwards. Tests call this again before each new load to start from a childless
    // root.
    QTreeWidgetItem *top(const QString &text = QStringLiteral("公司"), int number = 0)
    {
        tree.clear();
        auto *item = new QTreeWidgetItem(&tree, QStringList(text));
        item->setData(0, STRUCTURE_NUMBER_ROLE, number);
        return item;
    }
    QTreeWidget tree;
};

TEST_F(StructureLoader, DepartmentsInCodeOrderDownToLevelSix)
{
    QTreeWidgetItem *company = top();
    // An empty mode loads departments without persons. An empty table counts as success, not as a
    // failed load.
    EXPECT_TRUE(LoadStructureTree(company, QString()));
    EXPECT_EQ(company->childCount(), 0); // empty strust

    // Inserted out of order; a level-6 department and a row below it (the table, not the
    // loader, is limited by the editor).
    department(QStringLiteral("0005"), QStringLiteral("五部"));
    department(QStringLiteral("0002"), QStringLiteral("二部"));
    department(QStringLiteral("000201"), QStringLiteral("L2"));
    department(QStringLiteral("00020101"), QStringLiteral("L3"));
    department(QStringLiteral("0002010101"), QStringLiteral("L4"));
    department(QStringLiteral("000201010101"), QStringLiteral("L5"));
    department(QStringLiteral("00020101010101"), QStringLiteral("L6"));
    department(QStringLiteral("0002010101010101"), QStringLiteral("L7"));
    department(QStringLiteral("0001"), QStringLiteral("一部'"));
    // A fresh root is needed here; the departments are then expected exactly once, sorted by code
    // although they were inserted in another order.
    company = top();
    EXPECT_TRUE(LoadStructureTree(company, QString()));
    EXPECT_EQ(outline(company),
              QStringList({"公司", "  一部'", "  二部", "    L2", "      L3", "        L4",
                           "          L5", "            L6", "              L7", "  五部"}));
    QTreeWidgetItem *fifth = company->child(2);
    // The number comes from the code, not from the position: 0005 is the third child, at index 2,
    // yet carries 5. Codes built from the tree stay right when numbers are missing in between.
    EXPECT_EQ(fifth->data(0, STRUCTURE_NUMBER_ROLE).toInt(), 5);
    EXPECT_EQ(GetStructureCode(fifth), QStringLiteral("0005"));
    EXPECT_EQ(GetStructureCode(find(company, QStringLiteral("L6"))),
              QStringLiteral("00020101010101"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StructureLoader, PersonsComeOnceAndCarryNoDepartments)
{
    organisation();
    // 生产部 (number 1) has an employee of its own: his number 2 reads as 二车间's code.
    person(QStringLiteral("P01"), QStringLiteral("钱七"), QStringLiteral("0001"));
    personSettings();
    QTreeWidgetItem *company = top();
    EXPECT_TRUE(LoadStructureTree(company, STRUCTURE_WITH_PERSONS));
    // A department's own employees stand before its sub-departments, and each employee appears
    // once, under the department whose code matches in full.
    EXPECT_EQ(outline(company),
              QStringList({"公司", "  生产部", "    P01 钱七", "    一车间", "      甲班",
                           "        A01 张三", "        A02 李四", "    二车间", "      B01 王五",
                           "  行政部", "    C01 赵六"}));
    QTreeWidgetItem *p = find(company, QStringLiteral("P01 钱七"));
    // Numbers alone cannot tell the two kinds apart, since 00, 01, 02 is both this employee's
    // position and a section's code. Code that acts on departments has to ask IsPersonItem first.
    EXPECT_TRUE(IsPersonItem(p));
    EXPECT_EQ(p->data(0, STRUCTURE_NUMBER_ROLE).toInt(), 2);
    EXPECT_FALSE(IsPersonItem(find(company, QStringLiteral("一车间"))));

    // Without the mode: departments only.
    company = top();
    EXPECT_TRUE(LoadStructureTree(company, QStringLiteral("6")));
    // Six lines are the company and its five departments.
    EXPECT_EQ(outline(company).size(), 6);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StructureLoader, AFailingPersonQueryEndsTheLoad)
{
    organisation();
    // No pertreeadd: the first person query fails.
    QTreeWidgetItem *company = top();
    EXPECT_FALSE(LoadStructureTree(company, STRUCTURE_WITH_PERSONS));
    EXPECT_EQ(messages, QStringList{DB_ERROR_AGAIN});
    // The first department is already in the tree when its person query fails. The load stops
    // there and leaves the partial tree, so a caller has to look at the return value.
    EXPECT_EQ(outline(company), QStringList({"公司", "  生产部"}));

    // Without this the second failure would add to the list, and the comparison with a single
    // message would fail.
    messages.clear();
    settings(QStringLiteral("[system]\npertreeadd=select workno,name from nosuchtable "
                            "where wheelcord='%wheel%'\n"));
    company = top();
    EXPECT_FALSE(LoadStructureTree(company, STRUCTURE_WITH_PERSONS));
    EXPECT_EQ(messages, QStringList{DB_ERROR_AGAIN});
}

TEST_F(StructureLoader, ABranchTreeStartsAtTheBranch)
{
    organisation();
    // The root item stands for this code, so the load brings just the departments below 0001; 行政部
    // with 0002 stays out. The base class clears the globals in TearDown.
    g_branchCode = QStringLiteral("0001");
    g_branchName = QStringLiteral("生产部");
    QTreeWidgetItem *branch = top(g_branchName, 1);
    EXPECT_TRUE(LoadStructureTree(branch, QString()));
    EXPECT_EQ(outline(branch), QStringList({"生产部", "  一车间", "    甲班", "  二车间"}));
    QTreeWidgetItem *team = find(branch, QStringLiteral("甲班"));
    EXPECT_EQ(GetStructureCode(team), QStringLiteral("00010101"));
    EXPECT_EQ(GetStructurePath(team), QStringLiteral("生产部 一车间 甲班"));
}

// ---- the pop-up tree's organisation mode ----------------------------------------------------

// Receives the pop-up's WM_TREEDONE.
class TreeDoneOwner : public QObject
{
public:
    // Keeps counting over the whole test, so a second pick is expected to bring it to 2.
    int done = 0;

protected:
    // Counts the notice and reports it as handled; other events go on to QObject.
    bool event(QEvent *e) override
    {
        if (e->type() != WM_TREEDONE)
            return QObject::event(e);
        ++done;
        return true;
    }
};

class OrganisationPopup : public StructureTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it empties both tables, and would delete the organisation if it came
        // after the inserts.
        StructureTest::SetUp();
        organisation();
        personSettings(); // never used: the pop-up shows no persons
        popup.m_owner = &owner;
    }

    // Valid only while the pop-up is open. Items have to be fetched anew after each Create().
    QTreeWidgetItem *root() const { return popup.tree()->topLevelItem(0); }

    // Sends real mouse events, which need a visible target: the window is shown, the ancestors are
    // opened and the item is scrolled into view, because an item under a closed parent has no
    // rectangle to click.
    void doubleClick(QTreeWidgetItem *item)
    {
        popup.window()->show();
        for (QTreeWidgetItem *i = item->parent(); i; i = i->parent())
            i->setExpanded(true);
        popup.tree()->scrollToItem(item);
        const QPoint at = popup.tree()->visualItemRect(item).center();
        // The view accepts a double click only on the item that was pressed before, so a plain
        // click goes first.
        QTest::mouseClick(popup.tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(popup.tree()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }

    Spopudlg popup;
    TreeDoneOwner owner;
};

TEST_F(OrganisationPopup, HeadOfficePicksALeafAndReopensThere)
{
    g_uiBusy = true; // a personnel form may be busy: the pop-up leaves the flag alone
    popup.Create();
    // The flag was set before Create() to prove that it is not cleared. It is then reset, so that
    // the check after the pick proves that it is not set either.
    EXPECT_TRUE(g_uiBusy);
    g_uiBusy = false;
    ASSERT_TRUE(popup.tree());
    EXPECT_EQ(outline(root()), QStringList({g_companyName, "  生产部", "    一车间", "      甲班",
                                            "    二车间", "  行政部"}));
    EXPECT_TRUE(root()->isExpanded());

    // Neither the root nor a department with sub-departments can be picked.
    doubleClick(root());
    doubleClick(find(root(), QStringLiteral("一车间")));
    EXPECT_EQ(owner.done, 0);
    ASSERT_TRUE(popup.window());

    doubleClick(find(root(), QStringLiteral("甲班")));
    EXPECT_EQ(owner.done, 1);
    // A pick leaves the path in slot 1 and the code in slot 2, notifies the owner once and closes
    // the window.
    EXPECT_EQ(popup.m_resultTexts[1], QStringLiteral("生产部 一车间 甲班"));
    EXPECT_EQ(popup.m_resultTexts[2], QStringLiteral("00010101"));
    EXPECT_FALSE(popup.window());
    EXPECT_FALSE(g_uiBusy);

    // The same object is opened again, and the department picked before is found: it becomes the
    // current item and its parent is open.
    popup.Create();
    ASSERT_TRUE(popup.tree()->currentItem());
    EXPECT_EQ(popup.tree()->currentItem()->text(0), QStringLiteral("甲班"));
    EXPECT_EQ(popup.m_foundItem, popup.tree()->currentItem());
    EXPECT_TRUE(popup.m_foundItem->parent()->isExpanded());
    popup.window()->resize(240, 260);
    popup.window()->show();
    settle();
    // A picture to look at; the result of saving is not checked, so the test does not depend on
    // it.
    popup.window()->grab().save(QStringLiteral("/tmp/treepane-popup-organisation.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(OrganisationPopup, ABranchUserMayTakeTheBranchItself)
{
    g_branchCode = QStringLiteral("0002");
    g_branchName = QStringLiteral("行政部");
    popup.Create();
    EXPECT_EQ(outline(root()), QStringList{"行政部"});
    // Unlike the company root above, this root can be picked: it is the branch, and it has no
    // sub-departments. Path and code are those of the branch itself.
    doubleClick(root());
    EXPECT_EQ(owner.done, 1);
    EXPECT_EQ(popup.m_resultTexts[1], QStringLiteral("行政部"));
    EXPECT_EQ(popup.m_resultTexts[2], QStringLiteral("0002"));

    // Create() reads the branch globals each time, so the same pop-up now shows another branch.
    // The earlier pick does not lie in this tree and does no harm.
    g_branchCode = QStringLiteral("0001");
    g_branchName = QStringLiteral("生产部");
    popup.Create();
    doubleClick(find(root(), QStringLiteral("二车间")));
    EXPECT_EQ(owner.done, 2);
    EXPECT_EQ(popup.m_resultTexts[1], QStringLiteral("生产部 二车间"));
    EXPECT_EQ(popup.m_resultTexts[2], QStringLiteral("000102"));
}

TEST_F(OrganisationPopup, AStalePathLeavesTheRootOpen)
{
    // The remembered path has to be set before Create(), which searches for it. The company
    // matches and the department does not exist, so the search ends at the last match, the root.
    popup.m_pathTexts[0] = g_companyName;
    popup.m_pathTexts[1] = QStringLiteral("旧部门");
    popup.Create();
    EXPECT_EQ(popup.m_foundItem, root());
    EXPECT_TRUE(root()->isExpanded());
}

} // namespace
