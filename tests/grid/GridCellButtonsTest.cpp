// The buttons of grid cells on a real database: the calendar of a date column (a day picked by
// keys and one by the mouse, stored as datetime), the pick list with and without Shift on a
// %cur% list, a picture file stored and a broken one refused; and FA_CELL_PICKED where the
// cell may not be written.

#include "GridInputFixture.h"

#include "grid/ActionChooser.h"
#include "grid/datectrl.h"
#include "grid/gridlist.h"

#include <QCalendarWidget>
#include <QListWidget>
#include <QTableView>

namespace {

// Takes the place of the file and month dialogs, so that no test waits for a user. Just
// choosePicture has an answer to give: the path a test has put into picture, or an empty one.
class PictureChooser : public ActionChooser
{
public:
    QString picture;
    QString chooseFile(QWidget *, const QString &) override { return QString(); }
    bool chooseMonth(QWidget *, const QString &, const QString &, QString *) override
    {
        return false;
    }
    QString choosePicture(QWidget *) override
    {
        // A file dialog can leave the program in another folder. This imitates it, and the picture
        // test checks that the current folder is the program's again afterwards.
        QDir::setCurrent(QDir::tempPath());
        return picture;
    }
};

class CellButtons : public GridInputTest
{
protected:
    void SetUp() override
    {
        GridInputTest::SetUp();
        // Columns 1, 3, 4 and 5 get a button. The tests use 1 for the pick list, 3 for the
        // calendar, 4 for the picture and 5 for a column without a list.
        m_formatBase = QStringLiteral("button1=1\nbutton3=1\nbutton4=1\nbutton5=1\n");
        SetActionChooser(&chooser);
    }
    void TearDown() override
    {
        // The registered chooser is a member of this fixture, so it must be withdrawn before the
        // fixture is destroyed.
        SetActionChooser(nullptr);
        GridInputTest::TearDown();
    }

    // The cell made current and its button pressed.
    void pressButtonOf(int row, int col, Qt::KeyboardModifiers mods = {})
    {
        // The button belongs to the current cell, so the click on the cell has to come first.
        clickCell(row, col);
        pressCellButton(mods);
    }

    PictureChooser chooser;
};

TEST_F(CellButtons, ADatePickedByKeysAndOneByMouseAreStored)
{
    show();
    pressButtonOf(0, 3);
    datectrl *calendar = p->m_calendar;
    ASSERT_TRUE(calendar && calendar->isVisible());
    // The keys below are sent to the window and reach whatever has the focus in it, so the
    // calendar must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(calendar));
    EXPECT_FALSE(g_uiBusy);
    // Right edge on the cell's, top on its bottom.
    const QRect cell = grid->CellScreenRect();
    const QRect placed(calendar->mapToGlobal(QPoint(0, 0)), calendar->size());
    EXPECT_NEAR(placed.right(), cell.right(), 3);
    EXPECT_NEAR(placed.top(), cell.bottom() + 1, 3);
    screenshot(calendar, QStringLiteral("/tmp/gridinput-calendar.png"));
    // The selection starts on 4 March; Right moves it to the 5th and Return takes it, so
    // 2026-03-05 must be stored.
    calendar->calendar()->setSelectedDate(QDate(2026, 3, 4));
    QTest::keyClick(calendar->windowHandle(), Qt::Key_Right);
    QTest::keyClick(calendar->windowHandle(), Qt::Key_Return);
    settle();
    // Style 120 begins with year, month and day, and char(10) cuts off the time.
    EXPECT_EQ(dbText(QStringLiteral("select convert(char(10), busday, 120) from gin where k=1")),
              QStringLiteral("2026-03-05"));

    pressButtonOf(1, 3);
    calendar = p->m_calendar;
    ASSERT_TRUE(calendar && QTest::qWaitForWindowActive(calendar));
    calendar->calendar()->setSelectedDate(QDate(2026, 7, 1));
    // QCalendarWidget has no call for the place of a day, so its inner table is searched for the
    // cell to click.
    auto *view = calendar->calendar()->findChild<QTableView *>();
    ASSERT_TRUE(view);
    bool clicked = false;
    // The click closes the calendar: nothing of it is read after.
    for (int r = 0; !clicked && r < view->model()->rowCount(); ++r) {
        for (int c = 0; !clicked && c < view->model()->columnCount(); ++c) {
            bool number = false;
            // Weekday headings do not convert to a number and are passed over. The search runs row
            // by row and stops at the first 9, so a 9 of the following month further down cannot
            // be taken.
            if (view->model()->index(r, c).data().toInt(&number) == 9 && number) {
                // The cell's place is relative to the table's viewport, but the click goes to the
                // whole window, so the point is converted first.
                const QPoint at = view->viewport()->mapTo(
                    calendar, view->visualRect(view->model()->index(r, c)).center());
                QTest::mouseClick(calendar->windowHandle(), Qt::LeftButton, {}, at);
                clicked = true;
            }
        }
    }
    ASSERT_TRUE(clicked);
    settle();
    EXPECT_EQ(dbText(QStringLiteral("select convert(char(10), busday, 120) from gin where k=2")),
              QStringLiteral("2026-07-09"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Adds the table ginnames for a pick list to choose from. Its rows are inserted unsorted and two
// contain an apostrophe, so both the sorting and the quoting of %cur% can be seen.
class PickList : public CellButtons
{
protected:
    void SetUp() override
    {
        CellButtons::SetUp();
        exec(QStringLiteral("if object_id('ginnames') is not null drop table ginnames"));
        exec(QStringLiteral("create table ginnames(n nvarchar(6))"));
        exec(QStringLiteral("insert ginnames values(N'zeta') insert ginnames values(N'o''b') "
                            "insert ginnames values(N'alpha') insert ginnames values(N'o''bx')"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("drop table ginnames"));
        CellButtons::TearDown();
    }
    // The texts come in the order shown, so comparing the whole list also checks the sorting.
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < p->m_pickList->listBox()->count(); ++i)
            texts << p->m_pickList->listBox()->item(i)->text();
        return texts;
    }
    // charindex finds the cell text anywhere in the name. With o'b as the text, o'b and o'bx
    // match, while alpha and zeta do not.
    QString kList = QStringLiteral(
        "listtext1=select n from ginnames where charindex('%cur%', n)>0\n");
};

TEST_F(PickList, OpensSortedBelowTheCellAndFillsIt)
{
    settings(kList);
    show();
    pressButtonOf(0, 1);
    ASSERT_TRUE(p->m_pickList && p->m_pickList->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(p->m_pickList));
    EXPECT_FALSE(g_uiBusy);
    // Without Shift the condition on %cur% lists every row.
    EXPECT_EQ(entries(), (QStringList{"alpha", "o'b", "o'bx", "zeta"}));
    const QRect cell = grid->CellScreenRect();
    const QRect placed(p->m_pickList->mapToGlobal(QPoint(0, 0)), p->m_pickList->size());
    EXPECT_NEAR(placed.left(), cell.left(), 3);
    EXPECT_NEAR(placed.top(), cell.bottom() + 1, 3);
    EXPECT_EQ(placed.height(), 10 * grid->unitsToPixels(grid->RowHeight()));
    screenshot(p->m_pickList, QStringLiteral("/tmp/gridinput-picklist.png"));
    QListWidget *box = p->m_pickList->listBox();
    // Row 3 is the last entry of the sorted list, zeta, although it was inserted first.
    box->setCurrentRow(3);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    // Both sides are checked: the value has reached the database, and the grid shows it.
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("zeta"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("zeta"));
}

TEST_F(PickList, ShiftPutsTheCellTextInAsAValue)
{
    settings(kList);
    // Changed before show(), so the grid already loads the name with the apostrophe. Grid row 1 is
    // the record with k=2.
    exec(QStringLiteral("update gin set name=N'o''b' where k=2"));
    show();
    pressButtonOf(1, 1, Qt::ShiftModifier);
    ASSERT_TRUE(p->m_pickList && p->m_pickList->isVisible());
    EXPECT_EQ(entries(), (QStringList{"o'b", "o'bx"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // With an empty cell Shift changes nothing.
    p->m_pickList->hide();
    // The list was hidden just before, so the check that follows tells about this press and not
    // about the list left from the first one.
    pressButtonOf(2, 5, Qt::ShiftModifier); // no list for this column
    EXPECT_FALSE(p->m_pickList->isVisible());
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(PickList, AFailingGuardOpensNoList)
{
    // bename raises a server error by itself, so the guard fails whatever the row holds. The user
    // sees the program's own message, not the word busy.
    settings(kList + QStringLiteral("[order]\nbename=raiserror('busy', 16, 1)\n"));
    show();
    pressButtonOf(0, 1);
    // A list that was never created counts the same as one that is hidden.
    EXPECT_TRUE(!p->m_pickList || !p->m_pickList->isVisible());
    EXPECT_EQ(messages, QStringList{QStringLiteral("本单已有计件记录，此项不可修改。")});
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(CellButtons, NoButtonWorksOnAReadOnlyGridOrALockedRow)
{
    const struct
    {
        const char *name;
        QString lines;
        int row;
    } cases[] = {
        {"[grid] readonly yes", QStringLiteral("[grid]\nreadonly=yes\n"), 0},
        {"dotclik null", QStringLiteral("dotclik=owner\n"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings(QStringLiteral("listtext1=select name from gin\n") + c.lines);
        show();
        // Column 1 would open the pick list and column 3 the calendar, so both kinds of button are
        // tried on the same row.
        pressButtonOf(c.row, 1);
        EXPECT_TRUE(!p->m_pickList || !p->m_pickList->isVisible());
        pressButtonOf(c.row, 3);
        EXPECT_TRUE(!p->m_calendar || !p->m_calendar->isVisible());
    }
}

TEST_F(CellButtons, APictureFileIsStoredAndABrokenOneRefused)
{
    QTemporaryDir files;
    const QString jpg = files.filePath(QStringLiteral("p.jpg"));
    // The length is given because the data holds a zero byte, where a plain C string would end: 4
    // + 9 + 3 = 16 bytes.
    const QByteArray bytes("\xff\xd8\xff\xe0 picture \x00\x01\x02", 16);
    {
        // The inner block closes the file, so its bytes are on disk before the grid reads them.
        QFile f(jpg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    show();
    chooser.picture = jpg;
    pressButtonOf(0, 4);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("select pic from gin where k=1"), g_connection);
    EXPECT_EQ(rs->Fields().Item(0).Value().toBytes(), bytes);
    // choosePicture has moved to the temporary folder, so this holds only if the folder was set
    // back after the choice.
    EXPECT_EQ(QDir::currentPath(), QDir(g_appDir).absolutePath());
    EXPECT_FALSE(g_uiBusy);

    // A file that cannot be read: the message, and the row as it was.
    chooser.picture = files.filePath(QStringLiteral("gone.jpg"));
    pressButtonOf(1, 4);
    EXPECT_EQ(messages, QStringList{QStringLiteral("装载图片失败")});
    EXPECT_EQ(dbText(QStringLiteral("select count(*) from gin where k=2 and pic is null")),
              QStringLiteral("1"));
    EXPECT_FALSE(g_uiBusy);

    // Cancel: nothing.
    messages.clear();
    // An empty path is what a cancelled dialog gives; neither a message nor a change may follow.
    chooser.picture.clear();
    pressButtonOf(2, 4);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CellButtons, APickWhereTheCellMayNotBeWrittenStillRunsListUnlessTheRowIsLocked)
{
    // In all three cases the cell must keep its text. They differ in whether the statement in
    // listtext1 still runs, which shows in the owner of row 3.
    const struct
    {
        const char *name;
        QString lines;
        int row;
        QString listed; // owner of row 3 afterwards
    } cases[] = {
        {"read-only grid", QStringLiteral("[grid]\nreadonly=yes\n"), 0, "listed"},
        {"lock<i> 1", QStringLiteral("lock1=1\n"), 0, "listed"},
        {"dotclik null: no action", QStringLiteral("dotclik=owner\n"), 1, "o3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since an earlier one leaves "listed" there and would hide an action
        // that did not run.
        exec(QStringLiteral("update gin set owner=N'o3' where k=3"));
        settings(c.lines + QStringLiteral(
                     "[order]\nlisttext1=update gin set owner=N'listed' where k=3\n"));
        show();
        clickCell(c.row, 1);
        const QString before = cellText(c.row, 1);
        // The action is posted, not carried out on the spot, so settle() has to come before the
        // results are read.
        PostFormAction(p, FA_CELL_PICKED, QStringLiteral("new"));
        settle();
        EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=%1").arg(c.row + 1)),
                  before);
        EXPECT_EQ(dbText(QStringLiteral("select owner from gin where k=3")), c.listed);
    }
}

TEST_F(CellButtons, APickThatCannotBeSavedPutsTheOldTextBack)
{
    show();
    clickCell(0, 1);
    // The picked text is refused when it is saved. The grid must then fall back to the old text b,
    // so that it does not show a value the database lacks.
    PostFormAction(p, FA_CELL_PICKED, QStringLiteral("far too long"));
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("不可以这样改哦。")});
    EXPECT_EQ(cellText(0, 1), QStringLiteral("b"));
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("b"));
}

} // namespace
