// Organisation and folder trees in real child frames: types 6, 7 and 8 for head office and a
// branch user, persons without copies of departments, an empty pertreeadd failing the start,
// the value edit of type 8 with Enter as Tab, and a folder tree of a temporary folder
// (filsort, a folder named with a point, a link loop).

#include "TreePaneFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

class OrganisationTree : public TreePaneTest
{
protected:
    void SetUp() override
    {
        TreePaneTest::SetUp();
        organisation();
        person(QStringLiteral("P01"), QStringLiteral("钱七"), QStringLiteral("0001"));
    }
    tarntree *openKind(const QString &treeMod, const QString &extra = QString())
    {
        ini(screenFile(), QStringLiteral("[tree]\ntreemod=%1\ntrectrl=^p^\n").arg(treeMod) + extra);
        return openTree(2);
    }
};

TEST_F(OrganisationTree, TypesSixSevenAndEightForHeadOffice)
{
    tarntree *t = openKind(QStringLiteral("6"), QStringLiteral("startsele=2\n"));
    ASSERT_TRUE(t);
    const QStringList departments{g_companyName, "  生产部", "    一车间", "      甲班", "    二车间",
                                  "  行政部"};
    EXPECT_EQ(outline(top(t)), departments);
    ASSERT_TRUE(selected(t));
    EXPECT_EQ(selected(t)->text(0), QStringLiteral("一车间"));
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("left(wheelcord,6) ='000101'"));
    EXPECT_EQ(countOf(log1.entries, QString::number(FA_FILTER_CHANGED)), 1);
    // Complete after the build: opening an item reads nothing and adds nothing.
    click(t, find(top(t), QStringLiteral("二车间")), tarntree::Hit::Label);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("left(wheelcord,6) ='000102'"));
    click(t, top(t), tarntree::Hit::Label);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("left(wheelcord,2) ='00'"));
    EXPECT_EQ(outline(top(t)), departments);
    m_frame.reset();

    personSettings();
    t = openKind(QStringLiteral("7"));
    ASSERT_TRUE(t);
    EXPECT_EQ(outline(top(t)),
              QStringList({g_companyName, "  生产部", "    P01 钱七", "    一车间", "      甲班",
                           "        A01 张三", "        A02 李四", "    二车间", "      B01 王五",
                           "  行政部", "    C01 赵六"}));
    click(t, find(top(t), QStringLiteral("A02 李四")), tarntree::Hit::Label);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("A02 李四"));
    t->grab().save(QStringLiteral("/tmp/treepane-persons.png"));
    m_frame.reset();

    t = openKind(QStringLiteral("8"), QStringLiteral("caip=计件数量\n"));
    ASSERT_TRUE(t);
    EXPECT_EQ(outline(top(t)), departments);
    EXPECT_TRUE(t->valueEdit()->isVisible());
    EXPECT_TRUE(t->captionLabel()->isVisible());
    EXPECT_EQ(t->captionLabel()->text(), QStringLiteral("计件数量"));
    EXPECT_EQ(t->valueEdit()->geometry().left(), 80);
    EXPECT_EQ(t->valueEdit()->geometry().right(), t->width() - 1);
    EXPECT_EQ(t->tree()->geometry().top(), t->valueEdit()->height());
    EXPECT_EQ(t->tree()->geometry().bottom(), t->height() - 1);
    // The value goes to %to% when the edit loses the focus; Enter moves the focus on.
    m_frame->activateWindow();
    t->valueEdit()->setFocus();
    QTest::keyClicks(t->valueEdit(), QStringLiteral("120"));
    EXPECT_TRUE(m_frame->m_toText.isEmpty());
    QTest::keyClick(t->valueEdit(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(t->valueEdit()->hasFocus());
    EXPECT_EQ(m_frame->m_toText, QStringLiteral("120"));
    t->grab().save(QStringLiteral("/tmp/treepane-value.png"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(OrganisationTree, TextColourComesFromTheGridKeysModulo256)
{
    settings(QStringLiteral("[font]\ngrir=300\ngrig=x\ngrib=255\n"));
    tarntree *t = openKind(QStringLiteral("8"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tree()->palette().color(QPalette::Text), QColor(44, 0, 255));
    EXPECT_EQ(t->captionLabel()->palette().color(QPalette::WindowText), QColor(44, 0, 255));
}

TEST_F(OrganisationTree, ABranchUserSeesTheBranch)
{
    g_branchCode = QStringLiteral("0001");
    g_branchName = QStringLiteral("生产部");
    personSettings();
    tarntree *t = openKind(QStringLiteral("7"));
    ASSERT_TRUE(t);
    // Persons come with the departments below the top: the branch's own employee is not shown.
    EXPECT_EQ(outline(top(t)), QStringList({"生产部", "  一车间", "    甲班",
                                            "      A01 张三", "      A02 李四", "  二车间",
                                            "    B01 王五"}));
    m_frame.reset();
    t = openKind(QStringLiteral("6"), QStringLiteral("startsele=1\n"));
    ASSERT_TRUE(t);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("left(wheelcord,6) ='000101'"));
    click(t, top(t), tarntree::Hit::Label);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("left(wheelcord,4) ='0001'"));
}

TEST_F(OrganisationTree, AnEmptyPersonTextFailsTheStart)
{
    tarntree *t = openKind(QStringLiteral("7"));
    ASSERT_TRUE(t);
    // The loader's message, then the start's.
    EXPECT_EQ(messages, QStringList({DB_ERROR_AGAIN, DB_ERROR_AGAIN}));
    EXPECT_EQ(closeLog.closes, 1);
    EXPECT_FALSE(selected(t));
}

// ---- folder trees ---------------------------------------------------------------------------

class FolderTree : public TreePaneTest
{
protected:
    void SetUp() override
    {
        TreePaneTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        QDir root(folder.path());
        root.mkpath(QStringLiteral("v1.2/deep"));
        root.mkpath(QStringLiteral("plain"));
        for (const char *name : {"a.txt", "b.TXT", "c.tar.txt", "txt", ".txt", "v1.2/d.txt",
                                 "v1.2/deep/e.txt", "plain/f.doc"}) {
            QFile f(root.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // A link back to the top: listed, not entered.
        ASSERT_TRUE(QFile::link(folder.path(), root.filePath(QStringLiteral("plain/loop"))));
    }

    // The folder as the settings write it: with backslashes.
    QString settingsPath() const
    {
        QString p = folder.path();
        p.replace(u'/', u'\\');
        return p;
    }

    tarntree *openFolder(const QString &filsort)
    {
        ini(screenFile(), QStringLiteral("[tree]\ntreemod=1\npath=%1\nfilsort=%2\ntrectrl=f='^p^'\n")
                              .arg(settingsPath(), filsort));
        return openTree(2);
    }

    // The outline without the top's text, sorted per level: the file system gives its own order.
    static QStringList sortedOutline(const QTreeWidgetItem *item, int depth = 0)
    {
        QStringList lines;
        QList<QStringList> children;
        for (int i = 0; i < item->childCount(); ++i) {
            QStringList child = sortedOutline(item->child(i), depth + 1);
            child.prepend(QString(depth * 2, u' ') + item->child(i)->text(0));
            children << child;
        }
        std::sort(children.begin(), children.end());
        for (const QStringList &c : children)
            lines << c;
        return lines;
    }

    QTemporaryDir folder;
};

TEST_F(FolderTree, FilsortComparesFromTheFirstPointAndLinksAreNotEntered)
{
    tarntree *t = openFolder(QStringLiteral(".txt"));
    ASSERT_TRUE(t);
    QTreeWidgetItem *root = top(t);
    EXPECT_EQ(root->text(0), settingsPath());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(sortedOutline(root),
              QStringList({".txt", "a.txt", "plain", "  loop", "v1", "  d.txt", "  deep",
                           "    e.txt"}));
    QTreeWidgetItem *e = find(root, QStringLiteral("e.txt"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data(0, Qt::UserRole).toInt(), 3);
    EXPECT_EQ(t->SelectedFolderPath(e), settingsPath() + QStringLiteral("\\v1\\deep\\e.txt"));
    click(t, e, tarntree::Hit::Label);
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("f='") + settingsPath()
                                         + QStringLiteral("\\v1\\deep\\e.txt'"));
    EXPECT_EQ(find(root, QStringLiteral("loop"))->childCount(), 0);
    m_frame.reset();

    // Without filsort every file is listed.
    t = openFolder(QString());
    ASSERT_TRUE(t);
    EXPECT_EQ(sortedOutline(top(t)),
              QStringList({".txt", "a.txt", "b.TXT", "c.tar.txt", "plain", "  f.doc", "  loop",
                           "txt", "v1", "  d.txt", "  deep", "    e.txt"}));
    m_frame.reset();

    // A file without a point is listed when its whole name is the type.
    t = openFolder(QStringLiteral("txt"));
    ASSERT_TRUE(t);
    EXPECT_EQ(sortedOutline(top(t)),
              QStringList({"plain", "  loop", "txt", "v1", "  deep"}));
}

TEST_F(FolderTree, TypeOneWithoutAPathIsAGroupTree)
{
    ini(screenFile(), groupSection(QStringLiteral("tree"), QStringLiteral("treemod=1\n")));
    tarntree *t = openTree(2);
    ASSERT_TRUE(t);
    EXPECT_EQ(top(t)->text(0), QStringLiteral("全部"));
    EXPECT_EQ(top(t)->childCount(), 3);
    // The condition is still the folder kind's: the path at "^p^".
    EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("a^pppp^ and b^ppp^ and c^pp^"));
}

} // namespace
