// The pick list on a fixture table of the embedded server: what it lists and in which order,
// what Enter, a click and the loss of the focus post, and a failing select.

#include "Database.h"
#include "IniFiles.h"
#include "PopupOwner.h"
#include "grid/gridlist.h"

#include <QListWidget>
#include <QTest>

namespace {

// The fixture fills a table with names, nulls, a duplicate and an empty text, then drives one
// gridlist object with real key and mouse events. Create runs the select and fills the list box;
// choosing an entry posts a code and its text to the owner, and the pop-up hides. The same object
// is opened several times in a test, so entries or a selection left from an earlier opening would
// show up. A last test sorts texts with ListOrder alone, without a server.
class GridlistTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        dropTable(QStringLiteral("picks"));
        exec(QStringLiteral("create table picks (id int primary key, amount decimal(10,2), "
                            "busday datetime, name nvarchar(20), pic image)"));
        // Row 1 has a value in each column, including a time of day and trailing blanks that the
        // list is expected to leave out.
        exec(QStringLiteral(
            "insert picks values (1, 12.5, '2024-03-05 10:30', N'Banana  ', 0x0102)"));
        exec(QStringLiteral("insert picks values (2, null, null, N'张三', null)"));
        exec(QStringLiteral("insert picks values (3, 3, '2023-12-31', N'apple', null)"));
        exec(QStringLiteral("insert picks values (4, null, null, N'阿明', null)"));
        exec(QStringLiteral("insert picks values (5, null, null, N'10', null)"));
        exec(QStringLiteral("insert picks values (6, null, null, N'2', null)"));
        exec(QStringLiteral("insert picks values (7, null, null, N'', null)"));
        // The second "apple", so a list that merged equal entries would come out one short.
        exec(QStringLiteral("insert picks values (8, null, null, N'apple', null)"));
        list.m_owner = &owner;
    }

    // Opens the pick list as an owner does: members, create, place, show.
    void open(const QString &sql, bool cellMode = false, int resultCode = 0)
    {
        // The members are set before Create, which reads them when it runs the select.
        list.m_listSql = sql;
        list.m_cellMode = cellMode;
        list.m_resultCode = resultCode;
        list.Create(&owner);
        list.setGeometry(150, 150, 160, 200);
        list.show();
        // Waiting for the window to become active gives the keys a target and makes a later loss
        // of focus a real change.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    }

    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < list.listBox()->count(); ++i)
            texts << list.listBox()->item(i)->text();
        return texts;
    }

    // With duplicates, the first match is clicked.
    void clickEntry(const QString &text)
    {
        QListWidget *box = list.listBox();
        const QList<QListWidgetItem *> items = box->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        // The item's rectangle is in viewport coordinates, while the click goes to the pop-up's
        // window, so the point is mapped first.
        const QPoint at = box->viewport()->mapTo(&list, box->visualItemRect(items.first()).center());
        QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, at);
    }

    // Declared before the list and so destroyed after it, which keeps the list's m_owner pointer
    // valid.
    PopupOwner owner;
    gridlist list;
};

TEST_F(GridlistTest, ListsColumnZeroAsTextInTheListsOwnOrder)
{
    // Entries are sorted as text, not by value: 12.50 stands before 3.00. A null, like an image,
    // gives an empty entry that sorts first.
    const struct
    {
        const char *name;
        QString sql;
        QStringList entries;
    } cases[] = {
        {"decimals with two places, null empty", "select amount from picks where id <= 3",
         {"", "12.50", "3.00"}},
        {"dates without their time", "select busday from picks where id = 1", {"2024-03-05"}},
        {"images and null empty", "select pic from picks where id <= 2", {"", ""}},
        {"descending select shown ascending; Latin before Chinese; duplicates and empty kept",
         "select name from picks order by name desc",
         {"", "10", "2", "apple", "apple", "Banana", "阿明", "张三"}},
        {"no rows", "select name from picks where id > 100", {}},
    };
    for (const auto &c : cases) {
        list.m_listSql = c.sql;
        // Create alone fills the list, so these cases need no visible window.
        list.Create(&owner);
        EXPECT_EQ(entries(), c.entries) << c.name;
        EXPECT_EQ(g_recordset->State(), ado::adStateClosed) << c.name;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridlistTest, EnterInListModePostsTheFirstEntryWithTheOwnersCode)
{
    // The select's own first row would be id 8, "apple". Posting "10" shows that the first entry
    // of the sorted list is meant.
    open(QStringLiteral("select name from picks where name <> '' order by id desc"), false,
         PICK_WORKER);
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(owner.received(), (QList<PostedAction>{{PICK_WORKER, "10"}}));
    EXPECT_FALSE(list.isVisible());
    // The text stays in the list object as well, for an owner that reads it there.
    EXPECT_EQ(list.m_text, QStringLiteral("10"));

    // Code 0 stands for FA_LIST_PICKED; the reused list moves with the keys.
    open(QStringLiteral("select name from picks where name <> ''"));
    // The reopened list starts again at "10", so one step down reaches "2".
    QTest::keyClick(list.windowHandle(), Qt::Key_Down);
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(owner.received().last(), (PostedAction{FA_LIST_PICKED, "2"}));
}

TEST_F(GridlistTest, InCellModeOnlyAChosenEntryIsPosted)
{
    open(QStringLiteral("select name from picks"), true);
    // No entry is preselected here, so Enter closes the pop-up without posting, unlike list mode.
    EXPECT_EQ(list.listBox()->selectedItems().size(), 0);
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(owner.received().isEmpty());
    EXPECT_FALSE(list.isVisible());

    open(QStringLiteral("select name from picks"), true);
    clickEntry(QStringLiteral("阿明"));
    // The whole list is compared, which also confirms that the Enter before posted nothing.
    EXPECT_EQ(owner.received(), (QList<PostedAction>{{FA_CELL_PICKED, "阿明"}}));
    EXPECT_FALSE(list.isVisible());
}

TEST_F(GridlistTest, AnEmptyListAndTheLossOfTheFocusPostNothing)
{
    const QString none = QStringLiteral("select name from picks where id > 100");
    open(none);
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(list.isVisible());
    open(none);
    // A click where there is no entry closes the empty pop-up as Enter does.
    QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(list.isVisible());

    open(QStringLiteral("select name from picks"));
    QWidget elsewhere;
    // Placed to the right of the pop-up, which ends at x = 310, so the two windows do not overlap.
    elsewhere.setGeometry(500, 100, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_FALSE(list.isVisible());
    // Checked once at the end for all three ways of closing.
    EXPECT_TRUE(owner.received().isEmpty());
}

TEST_F(GridlistTest, TheListAlwaysFillsThePopup)
{
    open(QStringLiteral("select name from picks"));
    // One size is wider and lower than the 160 by 200 the pop-up opens with, the other narrower
    // and taller.
    for (const QSize size : {QSize(300, 120), QSize(90, 400)}) {
        list.resize(size);
        EXPECT_EQ(list.listBox()->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST_F(GridlistTest, AFailingSelectIsReportedOnceToEveryAccountAndThePopupStays)
{
    g_password = QStringLiteral("geheim");
    // Both accounts expect the same message; the designer is not shown the statement here.
    for (const QString &user : {DESIGNER_ACCOUNT, QStringLiteral("o'neil")}) {
        g_userName = user;
        messages.clear();
        open(QStringLiteral("select name from picks"));
        // The list must really hold entries before the failing select, or the empty list
        // afterwards would prove nothing.
        ASSERT_EQ(list.listBox()->count(), 8);
        const QString failing =
            QStringLiteral("select nosuch from picks where name <> 'geheim'");
        open(failing);
        EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试.")});
        // The password in the statement is masked before the text reaches the ini file.
        EXPECT_EQ(GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                                  QStringLiteral("errortext"), QString()),
                  QStringLiteral("select nosuch from picks where name <> '******'"));
        // Nothing of the previous opening is left; the pop-up is open with what it listed.
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(list.listBox()->count(), 0);
        // With nothing listed, Enter has no first entry to post.
        QTest::keyClick(list.windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(owner.received().isEmpty());
    }
}

TEST(GridlistOrder, ChineseByPinyinAfterDigitsAndLatinWithoutRegardToCase)
{
    QStringList texts{"张三", "b", "阿明", "A", "9", "李四", "a", ""};
    // "A" and "a" rank equal when case is ignored, so the stable sort keeps them in input order
    // and the expected list is definite.
    std::stable_sort(texts.begin(), texts.end(), gridlist::ListOrder);
    // The three Chinese names follow their pinyin initials a, l and z.
    EXPECT_EQ(texts, QStringList({"", "9", "A", "a", "b", "阿明", "李四", "张三"}));
}

} // namespace
