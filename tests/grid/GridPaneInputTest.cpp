// A grid pane's answers to keys and mouse on its DataGrid, on a real database: a cell edit
// saved when the cell is left, refused or undone; the guard before an edit; header clicks
// that sort or hide; F8 and Ctrl+F8; the wheel; check-mark cells; the right-click menu.

#include "GridInputFixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Sends key and mouse events to the pane's grid and checks the cell text, the gin table, the
// settings file and the pane's counters afterwards. Settings are mostly written before show(),
// which formats the grid from them. Until the rows are sorted, row r of the grid holds k = r + 1,
// so an edit in row 0 is looked up as k=1. Edits are compared in the grid and in the table,
// because a cell can show a value that was never stored.
class GridPaneInput : public GridInputTest
{
};

TEST_F(GridPaneInput, AnEditIsSavedWhenTheCellIsLeftAndThenAfteredit)
{
    // The statement changes row 2 while the edit is in row 1, so its effect cannot be mistaken for
    // the edit.
    settings(QStringLiteral("[order]\nafteredittext1=update gin set owner=N'edited' where k=2\n"));
    show();
    clickCell(0, 1);
    key(Qt::Key_Return); // Enter moves on like the Right arrow
    EXPECT_EQ(grid->Col(), 2);
    clickCell(0, 1);
    type(QStringLiteral("xy"));
    key(Qt::Key_Return);
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("xy"));
    // "afteredit" ran, and its follow-up (FA_LOAD by default) loaded the pane again.
    EXPECT_EQ(dbText(QStringLiteral("select owner from gin where k=2")), QStringLiteral("edited"));
    EXPECT_EQ(log1.entries.count(QString::number(FA_LOAD)), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(GridPaneInput, ARefusedEditIsUndoneWithItsMessage)
{
    show();
    clickCell(0, 1);
    // Eleven characters do not fit, so the database refuses the row when Enter leaves the cell;
    // the old name b has to come back in the grid.
    type(QStringLiteral("toolongtext")); // name holds 6 characters
    key(Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("不可以这样改哦。")});
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("b"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("b"));
    // The Recordset holds nothing pending that a later save would write.
    clickCell(1, 1);
    type(QStringLiteral("z"));
    key(Qt::Key_Return);
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("b"));
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=2")), QStringLiteral("z"));
}

TEST_F(GridPaneInput, EditsThatMayNotBeStoredAreUndone)
{
    // Each case blocks the edit by another route. The third uses row 1 because its owner is null.
    const struct
    {
        const char *name;
        QString lines;
        int row;
        bool lockLater;
    } cases[] = {
        {"lock<i> 1", "lock1=1\n", 0, false},
        {"lock<i> 1 set after the grid was formatted", "", 0, true},
        {"dotclik field null in the row", "dotclik=owner\n", 1, false},
        {"read-only grid", "[grid]\nreadonly=yes\n", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.lines);
        show();
        // show() formatted the column without the lock, so the refusal cannot come from the
        // formatting; the setting has to be read when the edit is tried or saved.
        if (c.lockLater)
            WriteIniString(kForm, QStringLiteral("format"), QStringLiteral("lock1"),
                           QStringLiteral("1"));
        const QString before = cellText(c.row, 1);
        clickCell(c.row, 1);
        type(QStringLiteral("q"));
        key(Qt::Key_Return);
        EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=%1").arg(c.row + 1)),
                  before);
        EXPECT_EQ(cellText(c.row, 1), before);
        // These edits are dropped without a word, unlike one that the database refuses.
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(GridPaneInput, AFailingGuardKeepsTheCellFromEditing)
{
    exec(QStringLiteral("if object_id('ginlog') is not null drop table ginlog"));
    exec(QStringLiteral("create table ginlog(n int)"));
    // bename runs before a cell of the name column opens, with %f0% replaced by k. On row k=1 it
    // raises an error, so beername is shown as 行1不可修改; on k=2 it inserts 2 into ginlog and editing
    // goes on.
    settings(QStringLiteral("[order]\nbename=if %f0% = 1 raiserror('no', 16, 1) "
                            "else insert ginlog values(%f0%)\nbeername=行%f0%不可修改\n"));
    show();
    clickCell(0, 1);
    type(QStringLiteral("q"));
    EXPECT_FALSE(grid->EditActive());
    key(Qt::Key_Return);
    EXPECT_EQ(messages.value(0), QStringLiteral("行1不可修改"));
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=1")), QStringLiteral("b"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("b"));

    // Another row passes the guard and is edited.
    messages.clear();
    clickCell(1, 1);
    type(QStringLiteral("w"));
    EXPECT_TRUE(grid->EditActive());
    key(Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dbText(QStringLiteral("select name from gin where k=2")), QStringLiteral("w"));
    EXPECT_EQ(dbText(QStringLiteral("select n from ginlog")), QStringLiteral("2"));
    exec(QStringLiteral("drop table ginlog"));
}

class HeaderClicks : public GridInputTest
{
protected:
    void clickHeader(int col, Qt::KeyboardModifiers mods = {})
    {
        QHeaderView *head = grid->horizontalHeader();
        // The middle of the section is hit, since a press close to its edge starts a resize. A
        // section at 80 that is 60 wide is clicked at x = 110.
        const QPoint at(head->sectionViewportPosition(col) + head->sectionSize(col) / 2,
                        head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, mods, at);
        settle();
    }
    QStringList names() const
    {
        QStringList list;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            list << cellText(r, 1);
        return list;
    }
    // Gives an empty text for an absent key, which the tests take as not written or removed.
    QString format(const QString &key) const
    {
        return GetIniString(kForm, QStringLiteral("format"), key, QString());
    }
    QString ascimg() const
    {
        return GetIniString(kForm, QStringLiteral("grid"), QStringLiteral("ascimg"), QString());
    }
};

TEST_F(HeaderClicks, TwoClicksSortAscendingThenDescending)
{
    // The rows come unsorted (b, c, a): the first click on a header sorts it ascending, each
    // further click on the same header turns the direction.
    show();
    clickHeader(1);
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(format(QStringLiteral("sosort")), QStringLiteral("name"));
    EXPECT_EQ(ascimg(), QStringLiteral("36"));
    EXPECT_EQ(g_activeFormIni, kForm);
    clickHeader(1);
    EXPECT_EQ(names(), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(ascimg(), QStringLiteral("19"));
    clickHeader(1);
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ascimg(), QStringLiteral("36"));
    // Ctrl held: no sort.
    clickHeader(1, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
}

TEST_F(HeaderClicks, AClickOnTheSortedColumnTurnsItsDirection)
{
    // Shown sorted by name ascending (sosort): the first click already turns it.
    settings(QStringLiteral("sosort=name\n"));
    show();
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    clickHeader(1);
    EXPECT_EQ(names(), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(ascimg(), QStringLiteral("19"));
}

TEST_F(HeaderClicks, NosortNoKeepsTheOrderButAltByAdminStillHides)
{
    // nosort=no turns header sorting off, so the click neither reorders the rows nor stores
    // sosort. Alt with a click is handled apart from it: it hides the column.
    settings(QStringLiteral("nosort=no\n"));
    show();
    clickHeader(1);
    EXPECT_EQ(names(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(format(QStringLiteral("sosort")), QString());
    clickHeader(2, Qt::AltModifier);
    EXPECT_EQ(format(QStringLiteral("fh2")), QStringLiteral("1"));
    EXPECT_EQ(p->m_columns[2].forcedHidden, 1);
    EXPECT_FALSE(grid->Columns().Item(2).Visible());
}

TEST_F(HeaderClicks, AltClickByAnotherUserSorts)
{
    g_loggedInUser = QStringLiteral("clerk");
    show();
    clickHeader(1, Qt::AltModifier);
    EXPECT_EQ(format(QStringLiteral("fh1")), QString());
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
}

TEST_F(HeaderClicks, ResizingStoresEveryWidth)
{
    show();
    QHeaderView *head = grid->horizontalHeader();
    const int edge = head->sectionViewportPosition(1) + head->sectionSize(1) - 1;
    QTest::mousePress(head->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    // The event is built by hand to carry the pressed left button: QHeaderView gives up a drag
    // when a move arrives with no button down.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, 5), head->viewport()->mapToGlobal(QPointF(edge + 40, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(head->viewport(), &move);
    QTest::mouseRelease(head->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, 5));
    settle();
    // One drag stores the widths of all columns, so each is compared between the settings, the
    // pane and the grid.
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        const int width = int(grid->Columns().Item(i).Width());
        EXPECT_EQ(format(QStringLiteral("with%1").arg(i)), QString::number(width)) << i;
        EXPECT_EQ(p->m_columns[i].width, width) << i;
    }
    EXPECT_GT(grid->Columns().Item(1).Width(), 80);
}

TEST_F(HeaderClicks, F8NeverReachesTheGridAndCtrlF8ShowsAllForAdminOnly)
{
    // Two settings hide a column: hi1=0 hides column 1 and fh2=1 column 2. Ctrl+F8 has to undo
    // both and leave neither key with a value.
    settings(QStringLiteral("hi1=0\nfh2=1\n"));
    show();
    ASSERT_FALSE(grid->Columns().Item(1).Visible());
    ASSERT_FALSE(grid->Columns().Item(2).Visible());
    QList<int> keys; // the keys the grid saw
    // The keys are recorded as Windows key codes, so 119 is F8 and 27 is Escape in the checks at
    // the end.
    QObject::connect(grid, &datagrid::DataGrid::KeyDown, grid,
                     [&keys](int *code, int) { keys << *code; });
    clickCell(0, 0);

    // The other user comes first, while the columns are still hidden; after admin's turn there
    // would be nothing left to refuse.
    g_loggedInUser = QStringLiteral("clerk");
    key(Qt::Key_F8, Qt::ControlModifier);
    EXPECT_FALSE(grid->Columns().Item(1).Visible());
    EXPECT_EQ(format(QStringLiteral("hi1")), QStringLiteral("0"));

    g_loggedInUser = ADMIN_ACCOUNT;
    key(Qt::Key_F8); // without Ctrl: nothing
    EXPECT_FALSE(grid->Columns().Item(1).Visible());
    key(Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(grid->Columns().Item(1).Visible());
    EXPECT_TRUE(grid->Columns().Item(2).Visible());
    EXPECT_EQ(format(QStringLiteral("hi1")), QString());
    EXPECT_EQ(format(QStringLiteral("fh2")), QString());
    EXPECT_EQ(int(grid->Columns().Item(1).Width()), p->m_columns[1].width);
    key(Qt::Key_Escape);
    EXPECT_FALSE(keys.contains(119));
    EXPECT_FALSE(keys.contains(27));
}

class WheelAndMarks : public GridInputTest
{
protected:
    void wheel(int delta)
    {
        const QPoint at = cellCenter(0, 0);
        QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &e);
        settle();
    }
    // Counts since log1 was last cleared, so results add up within a test. The settle() first lets
    // notices still in the queue arrive.
    int notices()
    {
        settle();
        return int(log1.entries.count(QString::number(FA_TAKE_RECORD)));
    }
};

TEST_F(WheelAndMarks, TheWheelMovesOneRowAndStopsAtTheEnds)
{
    settings(QStringLiteral("[message]\nsemsg=1\n"));
    show();
    log1.entries.clear();
    wheel(120); // on the first row
    EXPECT_EQ(p->m_recordset->AbsolutePosition(), 1);
    EXPECT_EQ(notices(), 0);
    wheel(-360); // one row, whatever the delta
    EXPECT_EQ(p->m_recordset->AbsolutePosition(), 2);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(notices(), 1);
    // The first turn goes from row 2 to 3 and gives the second notice; the next finds no further
    // row and gives none.
    wheel(-120);
    wheel(-120); // on the last row
    EXPECT_EQ(p->m_recordset->AbsolutePosition(), 3);
    EXPECT_EQ(notices(), 2);
    EXPECT_FALSE(p->m_recordset->EndOfFile());

    show(QStringLiteral("select * from gin where k > 9"));
    log1.entries.clear();
    wheel(-120);
    EXPECT_EQ(notices(), 0);
}

TEST_F(WheelAndMarks, AClickOnAnotherRowGivesTheRowNotice)
{
    settings(QStringLiteral("[message]\nsemsg=1\n"));
    show();
    // This click settles which row is current before the log is cleared; the notice depends on the
    // row changing, not the column.
    clickCell(0, 1);
    log1.entries.clear();
    clickCell(0, 0); // the same row
    EXPECT_EQ(notices(), 0);
    clickCell(2, 0);
    EXPECT_EQ(notices(), 1);
}

TEST_F(WheelAndMarks, ACheckMarkIsSetClearedAndAFailingOnePutBack)
{
    // rh2=1 makes column 2 a check-mark column, where a click toggles the mark and saves it at
    // once. m_dirtyCount goes up with a set mark and down with a cleared one.
    settings(QStringLiteral("rh2=1\n"));
    show();
    EXPECT_EQ(p->m_dirtyCount, 0);
    clickCell(0, 2);
    EXPECT_EQ(cellText(0, 2), QStringLiteral("√"));
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=1")), QStringLiteral("√"));
    EXPECT_EQ(p->m_dirtyCount, 1);
    clickCell(0, 2);
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=1")), QStringLiteral(" "));
    EXPECT_EQ(p->m_dirtyCount, 0);
    // A mark cleared with the counter at 0 leaves it at 0.
    clickCell(1, 2);
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=2")), QStringLiteral(" "));
    EXPECT_EQ(p->m_dirtyCount, 0);
    // Row 3 refuses the mark: the cell and the counter are as before.
    clickCell(2, 2);
    EXPECT_EQ(cellText(2, 2), QString());
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=3")), QString());
    EXPECT_EQ(p->m_dirtyCount, 0);
    // A click on another column toggles nothing.
    clickCell(0, 1);
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=1")), QStringLiteral(" "));
}

TEST_F(WheelAndMarks, CheckMarksRefusedOnALockedRowOrWhileBlank)
{
    settings(QStringLiteral("dotclik=owner\nrh2=1\n"));
    show();
    clickCell(1, 2); // owner is null
    // Row 2 already has its mark, so an accepted click would have cleared it to a blank.
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=2")), QStringLiteral("√"));
    p->m_blank = true;
    clickCell(0, 2);
    // On this row an accepted click would set a mark, so an empty flag shows the refusal.
    EXPECT_EQ(dbText(QStringLiteral("select flag from gin where k=1")), QString());
    EXPECT_EQ(p->m_dirtyCount, 0);
}

TEST_F(WheelAndMarks, TheRightButtonSelectsTheCellAndShowsTheCaptions)
{
    show();
    p->m_popupCaptions.fill(QString());
    // Slot i gets command 1129 + i, so slot 4 gives 1133 although slot 3 is empty and adds
    // nothing. A leading dash is not part of the caption shown, and a dash alone gives no item to
    // choose.
    p->m_popupCaptions[0] = QStringLiteral("第一页");
    p->m_popupCaptions[1] = QStringLiteral("-第二页");
    p->m_popupCaptions[2] = QStringLiteral("-");
    p->m_popupCaptions[4] = QStringLiteral("帮助");
    QStringList shown;
    // The menu waits in its own event loop inside the click, so the look at it is queued
    // beforehand. Closing it lets mouseClick return; without a menu the list stays empty and the
    // check fails.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("|")
                                       : a->text() + u'=' + a->data().toString());
        menu->close();
    });
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cellCenter(2, 1));
    settle();
    EXPECT_EQ(shown, (QStringList{"第一页=1129", "第二页=1130", "|", "|", "帮助=1133"}));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);
}

} // namespace
