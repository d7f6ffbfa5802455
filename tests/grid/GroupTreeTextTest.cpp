// The texts of the two configured trees, without widgets or a database: the group tree's
// level queries and conditions as a table of paths, the placeholders filled in one pass, the
// pop-up tree's branch condition and level texts, and where the pop-up tree opens.

#include "AppFolder.h"

#include "grid/GroupTreeText.h"
#include "grid/Spopudlg.h"

#include <gtest/gtest.h>

namespace {

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Only the first two captions are set, so the groups end at two. The paths in the table below
// start at the second one, which makes a mix-up with group 1 show as kind=1 in the result.
GroupTreeSettings twoGroups()
{
    GroupTreeSettings s;
    // The number of p's falls with depth: five for the group's value, four for level 1, down to
    // one for level 4.
    s.treeTemplate = QStringLiteral("^ppppp^ and a^pppp^ and b^ppp^ and c^pp^ and d^p^");
    s.groupCaptions[0] = QStringLiteral("材料");
    s.groupValues[0] = QStringLiteral("kind=1");
    s.groupCaptions[1] = QStringLiteral("成品");
    s.groupValues[1] = QStringLiteral("kind=2");
    // The five queries differ only in the table name, t1 to t5, so a result tells which level's
    // query was picked.
    for (int i = 0; i < 5; ++i)
        s.levelSql[i] = QStringLiteral("select x from t%1 where ^ppppp^ and a^pppp^ and b^ppp^ "
                                       "and c^pp^ and d^p^")
                            .arg(i + 1);
    return s;
}

// What a condition holds for a level the path doesn't reach. Texts are compared exactly, so the
// blanks on both sides count: "a" followed by " and b" gives "a like '%'  and b" with two blanks.
const QString kLike = QStringLiteral(" like '%' ");

struct PathCase
{
    const char *name;
    // The group's caption first, then the item texts from level 1 downwards.
    QStringList path;
    QString filter; // the condition of a click; "previous" stays for level 5
    QString query;  // the children's query; empty for level 5
};

TEST(GroupTreeText, ConditionsAndQueriesByLevel)
{
    const GroupTreeSettings s = twoGroups();
    // A marker handed in as the condition in force, so that getting it back unchanged can be
    // recognised.
    const QString previous = QStringLiteral("previous");
    const auto f = [](const QString &a, const QString &b, const QString &c, const QString &d) {
        return QStringLiteral("kind=2 and a") + a + QStringLiteral(" and b") + b
               + QStringLiteral(" and c") + c + QStringLiteral(" and d") + d;
    };
    // n is the length of the path: the caption alone asks t1 for the level 1 items, and a caption
    // with two items asks t3.
    const auto q = [](int n, const QString &a, const QString &b, const QString &c,
                      const QString &d) {
        return QStringLiteral("select x from t%1 where kind=2 and a").arg(n) + a
               + QStringLiteral(" and b") + b + QStringLiteral(" and c") + c
               + QStringLiteral(" and d") + d;
    };
    // A children's query keeps the placeholders of levels not yet chosen as they stand, whereas
    // the condition for the same path puts like '%' there.
    const QString p4 = QStringLiteral("^pppp^"), p3 = QStringLiteral("^ppp^"),
                  p2 = QStringLiteral("^pp^"), p1 = QStringLiteral("^p^");
    // A chosen item becomes an equality with its quotes doubled, so O'Brien stays one SQL literal.
    const QString e1 = QStringLiteral("='v1'"), e2 = QStringLiteral("='O''Brien'"),
                  e3 = QStringLiteral("='v3'"), e4 = QStringLiteral("='v4'");
    const PathCase cases[] = {
        {"group", {"成品"}, f(kLike, kLike, kLike, kLike), q(1, p4, p3, p2, p1)},
        {"level 1", {"成品", "v1"}, f(e1, kLike, kLike, kLike), q(2, e1, p3, p2, p1)},
        {"level 2 with a quote", {"成品", "v1", "O'Brien"}, f(e1, e2, kLike, kLike),
         q(3, e1, e2, p2, p1)},
        {"level 3", {"成品", "v1", "O'Brien", "v3"}, f(e1, e2, e3, kLike), q(4, e1, e2, e3, p1)},
        {"level 4", {"成品", "v1", "O'Brien", "v3", "v4"}, f(e1, e2, e3, e4),
         q(5, e1, e2, e3, e4)},
        {"level 5", {"成品", "v1", "O'Brien", "v3", "v4", "v5"}, previous, QString()},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupTreeFilter(s, c.path, previous), c.filter);
        EXPECT_EQ(GroupTreeLevelQuery(s, c.path), c.query);
    }
}

TEST(GroupTreeText, GroupCaptionsAreReplacedEverywhere)
{
    GroupTreeSettings s;
    s.groupCaptions[0] = QStringLiteral("A");
    s.groupValues[0] = QStringLiteral("B");
    s.levelSql[0] = QStringLiteral("select x from t where g='^ppppp^' and note='A'");
    // The match is case-sensitive: the caption A changes 'A' to 'B' but leaves the a of "and"
    // alone.
    EXPECT_EQ(GroupTreeLevelQuery(s, {QStringLiteral("A")}),
              QStringLiteral("select x from t where g='B' and note='B'"));
    // Also inside an item's text: the caption is how a text names its group.
    s.treeTemplate = QStringLiteral("g=N'^ppppp^' and x^pppp^");
    // The item At arrives as 'Bt', so the replacement also reaches text that a placeholder brought
    // in.
    EXPECT_EQ(GroupTreeFilter(s, {QStringLiteral("A"), QStringLiteral("At")}, QString()),
              QStringLiteral("g=N'B' and x='Bt'"));
}

TEST(GroupTreeText, FirstConditionAndGroupCounts)
{
    GroupTreeSettings none;
    none.treeTemplate = QStringLiteral("g=^ppppp^ and a^pppp^ and b^ppp^ and c^pp^ and d^p^");
    EXPECT_EQ(none.GroupCount(), 0);
    // With no group the value is empty and leaves "g=" bare, while the four levels still get like
    // '%'.
    EXPECT_EQ(FirstGroupTreeFilter(none),
              QStringLiteral("g= and a") + kLike + QStringLiteral(" and b") + kLike
                  + QStringLiteral(" and c") + kLike + QStringLiteral(" and d") + kLike);
    // The first condition takes group 1's value itself; captions are not looked for.
    GroupTreeSettings s = twoGroups();
    s.treeTemplate = QStringLiteral("^ppppp^ or 成品");
    EXPECT_EQ(FirstGroupTreeFilter(s), QStringLiteral("kind=1 or 成品"));

    GroupTreeSettings nine;
    for (int i = 0; i < 9; ++i)
        nine.groupCaptions[i] = QStringLiteral("g%1").arg(i);
    EXPECT_EQ(nine.GroupCount(), 9);
    // Captions 5 to 8 are still set, yet only indexes 0 to 3 count.
    nine.groupCaptions[4].clear();
    EXPECT_EQ(nine.GroupCount(), 4); // the groups end at the first empty caption
}

TEST(GroupTreeText, PlaceholdersAreFilledInOnePass)
{
    // The index runs against the number of p's: fill[4] belongs to ^p^ and fill[3] to ^pp^. An
    // entry without a value leaves its placeholder in the text, as ^ppp^ shows.
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    fill[4] = QStringLiteral("='^pp^'"); // an item whose text holds a placeholder
    fill[3] = QStringLiteral("='x'");
    // Inserted text is not scanned again. Filling ^p^ first and then searching the result for ^pp^
    // would turn a='^pp^' into a='='x''. Runs of no p or six p's and a lone ^ are no placeholders
    // and stay.
    EXPECT_EQ(FillTreePlaceholders(QStringLiteral("a^p^ b^pp^ c^ppp^ ^^ ^pppppp^ ^"), fill),
              QStringLiteral("a='^pp^' b='x' c^ppp^ ^^ ^pppppp^ ^"));
}

class PopupTreeText : public AppFolderTest
{
};

TEST_F(PopupTreeText, BranchConditionAndLevelTexts)
{
    g_loggedInUser = ADMIN_ACCOUNT;
    g_branchFilter = QStringLiteral("A1");
    // The branch filter A1 has no effect for the two special accounts. The null test is needed
    // beside like '%', because in SQL a null matches no pattern.
    EXPECT_EQ(Spopudlg::BranchCondition(), QStringLiteral("( potext1 like '%' or potext1 is null )"));
    g_loggedInUser = DESIGNER_ACCOUNT;
    EXPECT_EQ(Spopudlg::BranchCondition(), QStringLiteral("( potext1 like '%' or potext1 is null )"));
    g_loggedInUser = QStringLiteral("zhang");
    // Other users get their own branch by equality, plus the rows that have no branch text.
    EXPECT_EQ(Spopudlg::BranchCondition(), QStringLiteral("( potext1='A1' or potext1 is null )"));
    g_branchFilter = QStringLiteral("A'1");
    EXPECT_EQ(Spopudlg::BranchCondition(), QStringLiteral("( potext1='A''1' or potext1 is null )"));
    g_branchFilter.clear();

    // Counting upwards from the item: ^p^ the item, ^pp^ its parent; no more than given.
    const QString sql = QStringLiteral("where a^p^ and b^pp^ and c^ppp^");
    EXPECT_EQ(Spopudlg::LevelQuery(sql, {QStringLiteral("X"), QStringLiteral("Y'z")}),
              QStringLiteral("where a='X' and b='Y''z' and c^ppp^"));
    // With no items nothing is filled, and the text comes back unchanged.
    EXPECT_EQ(Spopudlg::LevelQuery(sql, {}), sql);
}

// The expected points follow from the 200 by 150 size: x is the cursor's x less 200, y is the
// cursor's y plus 5 below it, or less 30 and the height above it.
TEST(PopupTreePlacement, BesideTheCursorInsideTheGrid)
{
    const QRect grid(100, 100, 600, 400); // left 100, top 100, bottom 500
    // At y 240, below would need 240 + 150 = 390, past 300, and above would start at 240 - 30 -
    // 150 = 60, over the grid's top of 100. The result is therefore the top itself.
    const QRect low(100, 100, 600, 200);  // bottom 300: 150 pixels fit neither way at y 240
    const QSize size(200, 150);
    struct Case
    {
        const char *name;
        QRect grid;
        QPoint cursor;
        // The expected top left corner. For the cursor at x 250, 250 - 200 = 50 lies left of the
        // grid's 100, which gives 100 + 5 = 105. At y 350, 350 + 150 just reaches 500 and already
        // counts as too low.
        QPoint at;
    } cases[] = {
        {"below, left of the cursor", grid, {400, 200}, {200, 205}},
        {"near the bottom: above", grid, {400, 450}, {200, 450 - 30 - 150}},
        {"exactly at the bottom's limit: above", grid, {400, 350}, {200, 170}},
        {"neither below nor above: the grid's top", low, {400, 240}, {200, 100}},
        {"near the left edge: left + 5", grid, {250, 200}, {105, 205}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopupTreePlacement(c.cursor, size, c.grid), c.at) << c.name;
}

} // namespace
