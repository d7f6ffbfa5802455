// The grid pane's insert and pop-up tree entries in a real child frame on the embedded
// server: vartext's first row into the insert values (the dialog looked at while it runs),
// page 27 without vartext, a failing vartext reported; the pop-up tree in settings mode with
// the branch condition, its level texts run as values, picks of a level-1 and a level-5 leaf,
// reopening at the same place and a failing level query.

#include "GridPaneFixture.h"

#include "grid/insertdata.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

namespace {

// Receives what a pop-up or dialog posts to its owner.
class OwnerLog : public QObject
{
public:
    QList<int> codes;
    FormTexts texts;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != WM_FORMACTION)
            return QObject::event(e);
        const auto *fa = static_cast<FormActionEvent *>(e);
        codes << fa->code();
        texts = fa->texts();
        return true;
    }
};

class PopupEntries : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        g_loggedInUser = ADMIN_ACCOUNT;
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        exec(QStringLiteral("if object_id('vartab') is not null drop table vartab"));
        exec(QStringLiteral("create table vartab(k int not null primary key, a nvarchar(10) null)"));
        ASSERT_TRUE(open(2));
        log1.entries.clear();
    }
    void TearDown() override
    {
        m_frame.reset();
        exec(QStringLiteral("drop table vartab"));
        GridPaneTest::TearDown();
    }

    // Runs the insert entry; the values the dialog was given, or none when no dialog opened.
    std::optional<std::array<QString, 20>> runInsertEntry(GridFormPane *p)
    {
        std::optional<std::array<QString, 20>> seen;
        QString settingsName;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<insertdata *>(QApplication::activeModalWidget())) {
                seen = *d->m_ownerValues;
                settingsName = d->m_settingsName;
                d->reject();
            }
        });
        p->onCommand(1155);
        if (seen) {
            EXPECT_EQ(settingsName, p->FormIni());
        }
        QCoreApplication::processEvents(); // the timer, when no dialog took it
        return seen;
    }
};

TEST_F(PopupEntries, InsertEntryWithoutVartextOpensPage27)
{
    GridFormPane *p = pane(1);
    EXPECT_FALSE(runInsertEntry(p));
    EXPECT_EQ(p->m_page, QStringLiteral("27"));
    EXPECT_EQ(p->m_pageNo, 27);
    settle();
    EXPECT_EQ(log1.entries, QStringList{"2"});
}

TEST_F(PopupEntries, InsertEntryTakesTheFirstRowOfVartext)
{
    GridFormPane *p = pane(1);
    exec(QStringLiteral("insert into vartab values(1, N'甲'), (2, N'乙')"));
    // Three columns: values 0 to 2, the rest empty, 18 and 19 the table names.
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("insert"), QStringLiteral("vartext"),
                   QStringLiteral("select k, a, 12.5 from vartab order by k"));
    p->m_insertValues[5] = QStringLiteral("left over");
    auto values = runInsertEntry(p);
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[0], QStringLiteral("1"));
    EXPECT_EQ((*values)[1], QStringLiteral("甲"));
    EXPECT_EQ((*values)[2], QStringLiteral("12.50"));
    for (int i = 3; i < 18; ++i)
        EXPECT_TRUE((*values)[i].isEmpty()) << i;
    EXPECT_EQ((*values)[18], p->m_tableName);
    EXPECT_EQ((*values)[19], p->m_arrangeName);
    EXPECT_EQ(p->m_page, QStringLiteral("1"));

    // Twenty-five columns: 0 to 17 from the row, the rest has no place.
    QStringList columns;
    for (int i = 0; i < 25; ++i)
        columns << QString::number(100 + i);
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("insert"), QStringLiteral("vartext"),
                   QStringLiteral("select ") + columns.join(u','));
    values = runInsertEntry(p);
    ASSERT_TRUE(values);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ((*values)[i], QString::number(100 + i));
    EXPECT_EQ((*values)[18], p->m_tableName);
    EXPECT_EQ((*values)[19], p->m_arrangeName);

    // No row: no dialog.
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("insert"), QStringLiteral("vartext"),
                   QStringLiteral("select k from vartab where k > 5"));
    EXPECT_FALSE(runInsertEntry(p));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PopupEntries, FailingVartextIsReported)
{
    GridFormPane *p = pane(1);
    const QString sql = QStringLiteral("select k from nosuchtable");
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("insert"), QStringLiteral("vartext"), sql);
    EXPECT_FALSE(runInsertEntry(p));
    EXPECT_EQ(messages, QStringList{DB_ERROR_RETRY});
    EXPECT_EQ(GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()),
              sql);
    messages.clear();
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_FALSE(runInsertEntry(p));
    EXPECT_EQ(messages, QStringList{sql});
    EXPECT_EQ(p->m_page, QStringLiteral("1"));
}

// ---- the pop-up tree ------------------------------------------------------------------

class PopupTree : public PopupEntries
{
protected:
    void SetUp() override
    {
        PopupEntries::SetUp();
        exec(QStringLiteral("if object_id('pt') is not null drop table pt"));
        exec(QStringLiteral("create table pt(lvl int, name nvarchar(20), p1 nvarchar(20) null, "
                            "p2 nvarchar(20) null, potext1 nvarchar(10) null)"));
        // A > B > C > D > E; Y (branch A1) > X'q > Z; W (branch B2) without children.
        exec(QStringLiteral(
            "insert into pt values(1, N'A', null, null, null), (1, N'W', null, null, N'B2'), "
            "(1, N'Y', null, null, N'A1'), (2, N'B', N'A', null, null), "
            "(2, N'X''q', N'Y', null, null), (3, N'C', N'B', N'A', null), "
            "(3, N'Z', N'X''q', N'Y', null), (4, N'D', N'C', N'B', null), "
            "(5, N'E', N'D', N'C', null)"));
        const QString file = QStringLiteral("mf3277301");
        const auto key = [&](const QString &k, const QString &v) {
            WriteIniString(file, QStringLiteral("poptree"), k, v);
        };
        key(QStringLiteral("first"), QStringLiteral("全部"));
        key(QStringLiteral("treeini1"), QStringLiteral("select name from pt where lvl=1 and ^ppppp^ order by name"));
        key(QStringLiteral("treeini2"), QStringLiteral("select name from pt where lvl=2 and p1^p^ order by name"));
        key(QStringLiteral("treeini3"), QStringLiteral("select name from pt where lvl=3 and p1^p^ and p2^pp^"));
        key(QStringLiteral("treeini4"), QStringLiteral("select name from pt where lvl=4 and p1^p^ and p2^pp^"));
        key(QStringLiteral("treeini5"), QStringLiteral("select name from pt where lvl=5 and p1^p^ and p2^pp^ and ^ppppp^"));
        tree.m_resultTexts[0] = file;
        tree.m_owner = &owner;
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        exec(QStringLiteral("drop table pt"));
        PopupEntries::TearDown();
    }

    static QStringList children(const QTreeWidgetItem *item)
    {
        QStringList texts;
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    static QTreeWidgetItem *child(QTreeWidgetItem *item, const QString &text)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        return nullptr;
    }
    QTreeWidgetItem *root() const { return tree.tree()->topLevelItem(0); }

    // A double-click on the item, as the user gives it.
    void doubleClick(QTreeWidgetItem *item)
    {
        tree.window()->show();
        tree.tree()->scrollToItem(item);
        const QPoint at = tree.tree()->visualItemRect(item).center();
        QTest::mouseClick(tree.tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.tree()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }

    Spopudlg tree;
    OwnerLog owner;
};

TEST_F(PopupTree, BranchConditionAndTheFirstTwoLevels)
{
    tree.Create();
    ASSERT_TRUE(tree.tree());
    EXPECT_FALSE(g_uiBusy);
    EXPECT_EQ(root()->text(0), QStringLiteral("全部"));
    EXPECT_EQ(children(root()), QStringList({"A", "W", "Y"}));
    EXPECT_EQ(children(child(root(), "A")), QStringList{"B"});
    EXPECT_TRUE(children(child(root(), "A")->child(0)).isEmpty()); // level 3 not yet
    EXPECT_TRUE(tree.m_levelSql[4].endsWith(QStringLiteral("( potext1 like '%' or potext1 is null )")));

    // A user of branch A1 sees the rows of A1 and those of no branch, also in treeini5.
    g_loggedInUser = g_userName = QStringLiteral("zhang");
    g_branchFilter = QStringLiteral("A1");
    tree.Create();
    g_branchFilter.clear();
    EXPECT_EQ(children(root()), QStringList({"A", "Y"}));
    EXPECT_TRUE(tree.m_levelSql[4].endsWith(QStringLiteral("( potext1='A1' or potext1 is null )")));

    // treeini3 below Y > X'q: the item and its parent go in as values.
    QTreeWidgetItem *x = child(child(root(), "Y"), "X'q");
    ASSERT_TRUE(x);
    EXPECT_TRUE(tree.FillTreeChildren(x));
    EXPECT_EQ(children(x), QStringList{"Z"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(PopupTree, PicksOfALevel1AndALevel5LeafAndReopening)
{
    tree.Create();
    doubleClick(child(root(), "W"));
    EXPECT_EQ(owner.codes, QList<int>{FA_TREE_PICKED});
    EXPECT_EQ(owner.texts[9], QStringLiteral("1"));
    for (int k = 1; k < 9; ++k)
        EXPECT_TRUE(owner.texts[k].isEmpty()) << k;
    EXPECT_FALSE(tree.window()); // the pick closes the pop-up

    // Down A > B > C > D > E, loading each level on the way.
    tree.Create();
    QTreeWidgetItem *item = child(root(), "A");
    for (const char *name : {"B", "C", "D"}) {
        item = child(item, QLatin1String(name));
        ASSERT_TRUE(item) << name;
        tree.FillTreeChildren(item);
        tree.FillGrandchildren(item);
        item->setExpanded(true);
    }
    QTreeWidgetItem *e = child(item, "E");
    ASSERT_TRUE(e);
    // A double-click on an item with children only toggles it.
    owner.codes.clear();
    doubleClick(item);
    EXPECT_TRUE(owner.codes.isEmpty());
    ASSERT_TRUE(tree.window());
    item->setExpanded(true);
    doubleClick(e);
    ASSERT_EQ(owner.codes, QList<int>{FA_TREE_PICKED});
    EXPECT_EQ(owner.texts[0], QStringLiteral("mf3277301"));
    EXPECT_TRUE(owner.texts[1].isEmpty());
    EXPECT_EQ(owner.texts[2], QStringLiteral("B"));
    EXPECT_EQ(owner.texts[3], QStringLiteral("C"));
    EXPECT_EQ(owner.texts[4], QStringLiteral("D"));
    EXPECT_EQ(owner.texts[5], QStringLiteral("E"));
    EXPECT_EQ(owner.texts[9], QStringLiteral("5"));
    EXPECT_EQ(tree.m_pathTexts[0], QStringLiteral("全部"));
    EXPECT_EQ(tree.m_pathTexts[5], QStringLiteral("E"));

    // Reopening finds the same item along the stored path.
    tree.Create();
    ASSERT_TRUE(tree.tree()->currentItem());
    EXPECT_EQ(tree.tree()->currentItem()->text(0), QStringLiteral("E"));
    EXPECT_EQ(tree.m_foundItem, tree.tree()->currentItem());
    tree.window()->resize(260, 300);
    tree.window()->show();
    settle();
    tree.window()->grab().save(QStringLiteral("/tmp/popdialogs-popup-tree.png"));
}

TEST_F(PopupTree, AFailingLevelQueryKeepsTheTreeUsable)
{
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("poptree"), QStringLiteral("treeini2"),
                   QStringLiteral("select name from nosuchtable where p1^p^"));
    tree.Create();
    EXPECT_EQ(messages, QStringList({DB_ERROR_AGAIN, DB_ERROR_AGAIN, DB_ERROR_AGAIN}));
    EXPECT_EQ(children(root()), QStringList({"A", "W", "Y"}));
    EXPECT_TRUE(children(child(root(), "A")).isEmpty());
    EXPECT_FALSE(g_uiBusy);
    // The designer is shown the server's message.
    messages.clear();
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_FALSE(tree.FillTreeChildren(child(root(), "A")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("  有错误。")));
    EXPECT_NE(messages[0], QStringLiteral("  有错误。"));
    // A level-1 item without children is a leaf: the pick works.
    doubleClick(child(root(), "A"));
    EXPECT_EQ(owner.codes, QList<int>{FA_TREE_PICKED});
}

TEST_F(PopupTree, AClickOutsideClosesItWithoutAPick)
{
    tree.m_resultTexts[3] = QStringLiteral("earlier");
    tree.Create();
    tree.window()->setGeometry(10, 10, 200, 200);
    tree.window()->show();
    settle();
    QWidget outside;
    outside.setGeometry(400, 400, 200, 200);
    outside.show();
    QTest::mouseClick(&outside, Qt::LeftButton, {}, QPoint(50, 50));
    settle();
    EXPECT_FALSE(tree.window());
    EXPECT_TRUE(owner.codes.isEmpty());
    EXPECT_EQ(tree.m_resultTexts[3], QStringLiteral("earlier"));
}

TEST_F(PopupTree, ThePaneShowsItBesideTheCursorWhenBoundAndNotBusy)
{
    GridFormPane *p = pane(1);
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("popw"),
                   QStringLiteral("180"));
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("format"), QStringLiteral("poph"),
                   QStringLiteral("210"));
    p->ShowPopupTree(); // unbound: nothing
    EXPECT_FALSE(p->m_popupTree.window());
    bind(p, QStringLiteral("select k from vartab"));
    g_uiBusy = true;
    p->ShowPopupTree();
    EXPECT_FALSE(p->m_popupTree.window());
    g_uiBusy = false;
    p->m_blank = true;
    p->ShowPopupTree();
    EXPECT_FALSE(p->m_popupTree.window());
    p->m_blank = false;
    p->ShowPopupTree();
    ASSERT_TRUE(p->m_popupTree.window());
    EXPECT_TRUE(p->m_popupTree.IsWindowVisible());
    EXPECT_EQ(p->m_popupTree.window()->size(), QSize(180, 210));
    EXPECT_EQ(p->m_popupTree.m_resultTexts[0], p->FormIni());
    EXPECT_EQ(p->m_popupTree.m_owner, p);
    // Shown again: the old window goes first.
    QPointer<QWidget> first = p->m_popupTree.window();
    p->onCommand(1156);
    EXPECT_FALSE(first);
    ASSERT_TRUE(p->m_popupTree.window());
    // The pick reaches the pane as FA_TREE_PICKED, and its action reads the path as values:
    // B, a level-2 item whose children were never loaded, is a leaf.
    WriteIniString(QStringLiteral("mf3277301"), QStringLiteral("order"), QStringLiteral("poputreetext1"),
                   QStringLiteral("insert into vartab values(9, ^pppp^)"));
    log1.entries.clear();
    QTreeWidget *t = p->m_popupTree.tree();
    QTreeWidgetItem *b = child(t->topLevelItem(0)->child(0), "B");
    ASSERT_TRUE(b);
    t->setCurrentItem(b);
    p->m_popupTree.OnTreeDblClk();
    settle();
    EXPECT_TRUE(log1.entries.contains(QStringLiteral("13")));
    EXPECT_EQ(p->m_popupTree.m_resultTexts[2], QStringLiteral("B"));
    EXPECT_EQ(p->m_popupTree.m_resultTexts[9], QStringLiteral("2"));
    auto rs = g_connection->Execute(QStringLiteral("select a from vartab where k=9"));
    ASSERT_TRUE(rs && !rs->EndOfFile()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QStringLiteral("B"));
}

} // namespace
