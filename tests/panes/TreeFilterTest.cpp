// The tree pane's texts without a database or a pane: the condition of a choice by tree type,
// level and template, the partial test, the level SQL of a group tree and folder paths.

#include "Globals.h"

#include "panes/StructureTree.h"
#include "panes/TreeFilter.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

// GoogleTest finds this function through the namespace of its argument. QString is a global type,
// so it has to stand outside the unnamed namespace below. It makes failed comparisons show
// readable text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A group tree: 全部 > A'1 > B > C > D > E (levels 0 to 5), and 全部 > x全部 (level 1).
class GroupTree
{
public:
    GroupTree()
    {
        // add() returns the new item, so each text becomes the child of the one before. The extra
        // item is added last and is therefore the top's second child, which keeps the main chain
        // on child 0 throughout.
        QTreeWidgetItem *item = add(nullptr, QStringLiteral("全部"));
        for (const char *text : {"A'1", "B", "C", "D", "E"})
            item = add(item, QString::fromUtf8(text));
        add(tree.topLevelItem(0), QStringLiteral("x全部"));
    }
    // The item at a level on the main chain.
    QTreeWidgetItem *at(int level) const
    {
        // Levels 0 to 5 exist. Level 6 would give null, and anything above that would go through a
        // null pointer.
        QTreeWidgetItem *item = tree.topLevelItem(0);
        for (int i = 0; i < level; ++i)
            item = item->child(0);
        return item;
    }
    QTreeWidgetItem *captionInText() const { return tree.topLevelItem(0)->child(1); }

private:
    QTreeWidgetItem *add(QTreeWidgetItem *parent, const QString &text)
    {
        auto *item = parent ? new QTreeWidgetItem(parent, QStringList(text))
                            : new QTreeWidgetItem(&tree, QStringList(text));
        // Stores the depth with the item: 0 for the top, the parent's value plus one below it.
        item->setData(0, Qt::UserRole, parent ? parent->data(0, Qt::UserRole).toInt() + 1 : 0);
        return item;
    }
    QTreeWidget tree;
};

// Fills one caption pair: wherever 全部 is left in a finished text, G1 takes its place. The other
// pairs keep their defaults.
TreeBuildSettings groupSettings(const QString &conditionTemplate)
{
    TreeBuildSettings s;
    s.treeTemplate = conditionTemplate;
    s.groupCaptions[0] = QStringLiteral("全部");
    s.groupValues[0] = QStringLiteral("G1");
    return s;
}

// The number of p's falls with the level: five for the top item, one for level 4. The column names
// stand right before their placeholders because the operator comes with the replacement.
const QString kAllLevels = QStringLiteral("g^ppppp^ a^pppp^ b^ppp^ c^pp^ d^p^");

struct FilterCase
{
    // Used as the test's name suffix, so letters and digits only, and unique.
    const char *name;
    QString treeMod;
    int level; // on the main chain; -1: the item whose text holds the caption
    QString conditionTemplate;
    QString condition;
    // True when the condition contains a lower-case like or is null, whether it was filled in or
    // stood in the template.
    bool partial;
};

class TreeFilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(TreeFilterTest, ConditionOfTheChoice)
{
    const FilterCase &c = GetParam();
    GroupTree tree;
    const QTreeWidgetItem *item = c.level < 0 ? tree.captionInText() : tree.at(c.level);
    const QString condition = MakeTreeFilter(groupSettings(c.conditionTemplate), c.treeMod, item);
    EXPECT_EQ(condition, c.condition);
    EXPECT_EQ(IsPartialCondition(condition), c.partial);
}

// Type 0, level 2: the chain 全部, A'1, B fills the three longest placeholders. Bare ones become
// a='A''1' and b='B', with the quote doubled, and the two left over become like '%'. Types 3 and 5
// do the same, while types 2 and 4 put is null there. A placeholder already inside quotes receives
// just the text, so a='^pppp^' does not get a second operator. The top's text goes in without
// operator or quotes and then turns into G1.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeFilterTest,
    ::testing::Values(
        FilterCase{"type0Top", "0", 0, kAllLevels,
                   "gG1 a like '%'  b like '%'  c like '%'  d like '%' ", true},
        FilterCase{"type0Level2", "0", 2, kAllLevels,
                   "gG1 a='A''1' b='B' c like '%'  d like '%' ", true},
        FilterCase{"type0Level4", "0", 4, kAllLevels, "gG1 a='A''1' b='B' c='C' d='D'", false},
        // No placeholder is left for level 5: the parent's condition.
        FilterCase{"type0Level5", "0", 5, kAllLevels, "gG1 a='A''1' b='B' c='C' d='D'", false},
        FilterCase{"type5LikeType0", "5", 1, kAllLevels,
                   "gG1 a='A''1' b like '%'  c like '%'  d like '%' ", true},
        FilterCase{"type4Top", "4", 0, kAllLevels,
                   "gG1 a is null  b is null  c is null  d is null ", true},
        FilterCase{"type4Level2", "4", 2, kAllLevels,
                   "gG1 a='A''1' b='B' c is null  d is null ", true},
        FilterCase{"type2Bare", "2", 2, QStringLiteral("a='^pppp^' and b='^ppp^' and c^pp^"),
                   "a='A''1' and b='B' and c is null ", true},
        FilterCase{"type3Bare", "3", 1, QStringLiteral("a='^pppp^' and b^ppp^"),
                   "a='A''1' and b like '%' ", true},
        // The caption inside an item text is replaced too: it comes after the texts.
        FilterCase{"captionInItemText", "0", -1, QStringLiteral("a^pppp^"), "a='xG1'", false},
        // Only the lower-case words make a choice partial.
        FilterCase{"upperCaseLike", "0", 4, QStringLiteral("n LIKE 'x%' and d^p^"),
                   "n LIKE 'x%' and d='D'", false},
        FilterCase{"templateLike", "0", 4, QStringLiteral("n like 'x%' and d^p^"),
                   "n like 'x%' and d='D'", true},
        FilterCase{"templateIsNull", "0", 4, QStringLiteral("(n is null) and d^p^"),
                   "(n is null) and d='D'", true},
        // Person trees put the item's text, folder trees its path, at "^p^" alone.
        FilterCase{"type7Text", "7", 1, QStringLiteral("name='^p^' ^pp^"), "name='A''1' ^pp^",
                   false},
        FilterCase{"type1Path", "1", 2, QStringLiteral("path='^p^'"), "path='G1\\A''1\\B'",
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

// Trees 6 and 8 compare as many characters as the chosen code has: 00, 01, 02 gives 000102 and a
// length of 6. Employees of deeper departments share that left part and are selected too. Longer
// placeholders such as ^pp^ stay as they are.
TEST(TreeFilter, OrganisationTreesSelectByTheCodesLeftPart)
{
    QTreeWidget tree;
    auto *company = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("公司")));
    company->setData(0, STRUCTURE_NUMBER_ROLE, 0);
    auto *dept = new QTreeWidgetItem(company, QStringList(QStringLiteral("生产部")));
    dept->setData(0, STRUCTURE_NUMBER_ROLE, 1);
    auto *section = new QTreeWidgetItem(dept, QStringList(QStringLiteral("二车间")));
    section->setData(0, STRUCTURE_NUMBER_ROLE, 2);
    TreeBuildSettings s;
    s.treeTemplate = QStringLiteral("^p^ and ^pp^");
    for (const char *mod : {"6", "8"}) {
        EXPECT_EQ(MakeTreeFilter(s, QLatin1String(mod), company),
                  QStringLiteral("left(wheelcord,2) ='00' and ^pp^"));
        EXPECT_EQ(MakeTreeFilter(s, QLatin1String(mod), section),
                  QStringLiteral("left(wheelcord,6) ='000102' and ^pp^"));
    }
    // With a branch set, the same top item stands for the branch, so its condition uses all four
    // characters of 0003 instead of 00.
    g_branchCode = QStringLiteral("0003");
    company->setData(0, STRUCTURE_NUMBER_ROLE, 3);
    EXPECT_EQ(MakeTreeFilter(s, QStringLiteral("6"), company),
              QStringLiteral("left(wheelcord,4) ='0003' and ^pp^"));
    // There is no fixture to reset the global here. The checks above are EXPECT, which go on after
    // a failure; an ASSERT could return before this line and leave the branch set for later tests.
    g_branchCode.clear();
}

TEST(TreeFilter, LevelTextsFillTheirPlaceholdersAndThenTheCaptions)
{
    GroupTree tree;
    // levelSql[n] is the text for an item of level n. Index 3 is left empty on purpose, to show
    // that a level without a text gives an empty query.
    TreeBuildSettings s = groupSettings(QString());
    s.levelSql[0] = QStringLiteral("select a from t where g=^ppppp^ ^pppp^");
    s.levelSql[1] = QStringLiteral("select b from t where g=^ppppp^ and a^pppp^ ^ppp^");
    s.levelSql[2] = QStringLiteral("select c from t where a^pppp^ and b^ppp^ and x='全部'");
    s.levelSql[4] = QStringLiteral("select e from t where ^pppp^ ^ppp^ ^pp^ ^p^");
    // The top caption goes in as written, then the caption replacement turns it into G1.
    EXPECT_EQ(TreeLevelQuery(s, tree.at(0)), QStringLiteral("select a from t where g=G1 ^pppp^"));
    // At level 1 the top fills ^ppppp^ and A'1 fills ^pppp^. The placeholder of level 2 stays in
    // the text, unlike in MakeTreeFilter, which gives open levels a wildcard or a null test.
    EXPECT_EQ(TreeLevelQuery(s, tree.at(1)),
              QStringLiteral("select b from t where g=G1 and a='A''1' ^ppp^"));
    // The caption is replaced in the whole text, including the literal x='全部' that came from the
    // template and not from an item.
    EXPECT_EQ(TreeLevelQuery(s, tree.at(2)),
              QStringLiteral("select c from t where a='A''1' and b='B' and x='G1'"));
    EXPECT_EQ(TreeLevelQuery(s, tree.at(3)), QString()); // treeini4 empty
    EXPECT_EQ(TreeLevelQuery(s, tree.at(4)),
              QStringLiteral("select e from t where ='A''1' ='B' ='C' ='D'"));
    EXPECT_EQ(TreeLevelQuery(s, tree.at(5)), QString()); // no sixth level
    // Also level 1, so it uses the same text as A'1. Its own text holds the caption, and the later
    // replacement turns x全部 into xG1.
    EXPECT_EQ(TreeLevelQuery(s, tree.captionInText()),
              QStringLiteral("select b from t where g=G1 and a='xG1' ^ppp^"));
}

TEST(TreeFilter, FolderPathsKeepTheirBackslashes)
{
    QTreeWidget tree;
    auto *top = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("\\data")));
    auto *sub = new QTreeWidgetItem(top, QStringList(QStringLiteral("v1")));
    auto *file = new QTreeWidgetItem(sub, QStringList(QStringLiteral("o'k.txt")));
    EXPECT_EQ(SelectedFolderPath(top), QStringLiteral("\\data"));
    // Texts are joined with one backslash from the top down. The top's leading backslash stays,
    // and the quote is not doubled, because this is a plain path and not yet SQL.
    EXPECT_EQ(SelectedFolderPath(file), QStringLiteral("\\data\\v1\\o'k.txt"));
    TreeBuildSettings s;
    s.treeTemplate = QStringLiteral("f='^p^'");
    // Inside the condition the quote is doubled, while the backslashes stay single.
    EXPECT_EQ(MakeTreeFilter(s, QStringLiteral("1"), file), QStringLiteral("f='\\data\\v1\\o''k.txt'"));
    // The caption can also be the start of a path: it is replaced after the path was put in, so
    // \data\v1 becomes D:\v1.
    s.groupCaptions[0] = QStringLiteral("\\data");
    s.groupValues[0] = QStringLiteral("D:");
    EXPECT_EQ(MakeTreeFilter(s, QStringLiteral("1"), file), QStringLiteral("f='D:\\v1\\o''k.txt'"));
}

} // namespace
