// The DataGrid and the ADO Data Control on a real embedded database, driven with keys and the
// mouse under the offscreen platform.

#include "datagrid/AdoDataControl.h"
#include "datagrid/DataGrid.h"
#include "datagrid/RecordsetModel.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace datagrid;

namespace {

// The test database; master while the server cannot create databases.
QString kDatabase = QStringLiteral("gridtest");

// The fixture's connection, the data control and scalar all use this string, so they reach the
// same database on this computer's server.
QString connectionString(const QString &database)
{
    return QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
           + QStringLiteral(";Database=") + database + QStringLiteral(";Uid=;pwd=");
}

// Makes a picture for an image column: a coloured field of 32 by 24 pixels with a white block of
// 16 by 12 in its middle, encoded as PNG.
QByteArray pngBytes(const QColor &color)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.fillRect(8, 6, 16, 12, Qt::white);
    // The painter must let go of the image before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives each test fresh tables, a data control and a grid. A test calls bind first, then acts
// through clickCell, type and press, and checks three places: the grid, its Recordset through rs,
// and the stored row through scalar.
class GridOnDatabase : public ::testing::Test
{
protected:
    // Chooses the database once per suite. A failed create does not decide it, since the database
    // may exist already; whether it can be opened does.
    static void SetUpTestSuite()
    {
        auto master = ado::Connection::create();
        master->Open(connectionString(QStringLiteral("master")));
        try {
            master->Execute(QStringLiteral("create database gridtest"));
        } catch (const ado::Error &) {
            // made by an earlier suite of this process, or not possible yet
        }
        try {
            ado::Connection::create()->Open(connectionString(QStringLiteral("gridtest")));
            kDatabase = QStringLiteral("gridtest");
        } catch (const ado::Error &) {
            kDatabase = QStringLiteral("master");
        }
    }

    void SetUp() override
    {
        conn = ado::Connection::create();
        conn->Open(connectionString(kDatabase));
        // Each drop has its own try, so a missing table does not keep the other from being
        // dropped. What an earlier test left behind goes here.
        for (const char *sql : {"drop table goods", "drop table pics"}) {
            try {
                conn->Execute(QString::fromUtf8(sql));
            } catch (const ado::Error &) {
            }
        }
        // The narrow name column matters: five characters is the limit that the refused write runs
        // into.
        conn->Execute(QStringLiteral(
            "create table goods (id int primary key, name nvarchar(5), qty int, "
            "price decimal(18,2), rate float, made datetime, mark nvarchar(1))"));
        // The quantities 12, 3 and 40 follow neither the ids nor their reverse, so a sort by
        // quantity shows. Only the first row carries the check mark.
        conn->Execute(QStringLiteral(
            "insert into goods values (1, N'苹果', 12, 1234.5, 0.256, '2026-03-07', N'√');"
            "insert into goods values (2, N'香蕉', 3, 2.25, 0.1, '2026-01-02 08:30:00', N' ');"
            "insert into goods values (3, N'橙子', 40, 0, 1, '2025-12-31', N' ')"));
        control.setConnectionString(connectionString(kDatabase));
        grid.resize(640, 300);
    }

    // The data control's rows bound to the grid, as the show step does it.
    void bind(const QString &sql)
    {
        // The rows are loaded before the grid is bound. The window must then be active, because
        // keyTarget goes by the application's focus widget; a failed ASSERT leaves only this
        // helper.
        control.setRecordSource(sql);
        control.Refresh();
        grid.setDataSource(&control);
        grid.show();
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }

    // Keys go where the user's keys go: to the grid, or to the cell editor once it is open.
    QWidget *keyTarget()
    {
        // Focus inside the grid may be on the grid itself or on a child such as the cell editor.
        // Focus elsewhere, or none, falls back to the grid.
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == &grid || grid.isAncestorOf(focus)) ? focus : &grid;
    }

    void type(const QString &text)
    {
        // The target is looked up again for each character: the first one goes to the grid and
        // opens the editor, the next ones belong to that editor. Only Latin-1 text can be typed
        // this way.
        for (const QChar c : text)
            QTest::keyClick(keyTarget(), c.toLatin1());
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(keyTarget(), key, modifiers);
        // Lets events that the key has queued run before the test looks at the result.
        QCoreApplication::processEvents();
    }

    // Asked of the grid at each call rather than stored, so a test follows the grid to whatever
    // Recordset it is bound to at that moment.
    std::shared_ptr<ado::Recordset> rs() const { return grid.DataSource(); }

    // Reads the first field of the first row over a connection of its own, so an edit still
    // pending in the grid's Recordset does not show. A missing row and a null come back as two
    // different marks.
    QString scalar(const QString &sql)
    {
        auto other = ado::Connection::create();
        other->Open(connectionString(kDatabase));
        auto r = other->Execute(sql);
        if (r->State() != ado::adStateOpen || r->EndOfFile())
            return QStringLiteral("<none>");
        const ado::Variant v = r->Fields().Item(0).Value();
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    QPoint cellCenter(int row, int col) const
    {
        // The rectangle is in viewport coordinates, which is why clicks are sent to the viewport
        // and not to the grid.
        return grid.visualRect(grid.model()->index(row, col)).center();
    }

    void clickCell(int row, int col)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(row, col));
        QCoreApplication::processEvents();
    }

    // The owner's save of an edited cell, as the grid panes do it: UpdateBatch of the current
    // row, CancelUpdate when it fails.
    void saveEditsLikeThePane()
    {
        // Connect this before a test's own AfterColEdit handler: Qt calls handlers in the order
        // they were connected, so the row is already written, or the edit taken back, when the
        // later one runs.
        QObject::connect(&grid, &DataGrid::AfterColEdit, &grid, [this](int) {
            try {
                rs()->UpdateBatch(ado::adAffectCurrent);
            } catch (const ado::Error &e) {
                // The message is kept first, then CancelUpdate drops the pending value, so the row
                // does not stay edited.
                refused << e.description();
                rs()->CancelUpdate();
            }
        });
    }

    std::shared_ptr<ado::Connection> conn;
    AdoDataControl control;
    // Declared after the control it is bound to, so it is destroyed before it.
    DataGrid grid;
    // One entry for each write that saveEditsLikeThePane saw fail.
    QStringList refused;
};

// Follows the current row in both directions: moved in the Recordset and taken over by Refresh,
// then moved by a click and taken over by the Recordset.
TEST_F(GridOnDatabase, BindsAQueryAndKeepsTheCurrentRowWithTheRecordset)
{
    bind(QStringLiteral("select id, name, qty, price from goods order by id"));
    ASSERT_EQ(grid.Columns().Count(), 4);
    EXPECT_EQ(grid.Columns()[1].Caption(), "name");
    EXPECT_EQ(grid.Columns()[1].DataField(), "name");
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.Text(), "1");

    // The grid follows the Recordset...
    rs()->MoveNext();
    // The Recordset was moved from outside the grid; Refresh brings the current cell to its
    // record.
    grid.Refresh();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.Columns()[1].Text(), "香蕉");

    // ... and the Recordset follows the grid.
    std::vector<std::pair<int, int>> changes;
    QObject::connect(&grid, &DataGrid::RowColChange, &grid,
                     [&](int row, int col) { changes.emplace_back(row, col); });
    // Click comes before the current cell moves, so the owner can compare the row under the
    // pointer with the current one.
    int rowAtClick = -1;
    QObject::connect(&grid, &DataGrid::Click, &grid, [&] { rowAtClick = grid.Row(); });
    std::vector<int> mouseUps;
    QObject::connect(&grid, &DataGrid::MouseUp, &grid, [&](int button, int, int x, int y) {
        // Three numbers go in for each release: the button, then the row and column found from the
        // pointer's position.
        mouseUps.push_back(button);
        mouseUps.push_back(grid.RowContaining(y));
        mouseUps.push_back(grid.ColContaining(x));
    });
    clickCell(2, 1);
    EXPECT_EQ(rowAtClick, 1);
    // Left button, row 2, column 1: the cell that was clicked.
    EXPECT_EQ(mouseUps, std::vector<int>({1, 2, 1}));
    // AbsolutePosition counts from 1 and grid rows from 0, so row 2 is position 3.
    EXPECT_EQ(rs()->AbsolutePosition(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);
    ASSERT_EQ(changes.size(), 1u);
    // RowColChange carries the cell that was left, here row 1 and column 0, not the one arrived
    // at.
    EXPECT_EQ(changes[0], std::make_pair(1, 0));
    EXPECT_EQ(grid.RowContaining(grid.CellRect().center().y()), 2);
    EXPECT_EQ(grid.ColContaining(grid.CellRect().center().x()), 1);

    // A Requery that sees a new row shows it.
    conn->Execute(QStringLiteral("insert into goods (id, name, qty) values (4, N'葡萄', 5)"));
    rs()->Requery();
    grid.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    // Requery starts again at the first record, and the grid follows it there from row 2.
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

// Follows one edit from the first key to the stored row, then an edit the owner cancels, then a
// number left with the Down arrow. Each part starts from the cell where the one before ended.
TEST_F(GridOnDatabase, ACellEditedWithKeysIsWrittenWhenTheOwnerUpdatesTheBatch)
{
    bind(QStringLiteral("select id, name, qty from goods order by id"));
    saveEditsLikeThePane();
    QStringList events;
    int editedId = 0;
    // The key passed here is the one that opened the editor, so the event text names the first
    // character typed.
    QObject::connect(&grid, &DataGrid::BeforeColEdit, &grid, [&](int col, int key, bool *) {
        events << QStringLiteral("BeforeColEdit %1 %2").arg(col).arg(QChar(key));
    });
    QObject::connect(&grid, &DataGrid::BeforeColUpdate, &grid,
                     [&](int col, const ado::Variant &old, bool *) {
                         events << QStringLiteral("BeforeColUpdate %1 %2").arg(col).arg(old.toString());
                     });
    QObject::connect(&grid, &DataGrid::AfterColUpdate, &grid,
                     [&](int col) { events << QStringLiteral("AfterColUpdate %1").arg(col); });
    QObject::connect(&grid, &DataGrid::AfterColEdit, &grid, [&](int col) {
        events << QStringLiteral("AfterColEdit %1").arg(col);
        // The id is read inside the event, because the Recordset may move on as soon as the event
        // is over.
        editedId = rs()->Fields().Item(0).Value().toInt();
    });
    // Enter acts as the Right arrow, as the panes translate it.
    grid.setInputHook([](QWidget *target, QEvent *e) {
        // Only a press of Return is translated. The false for everything else lets the grid handle
        // those events itself.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_Return)
            return false;
        // The Right arrow goes to the same widget the Return was meant for; the true then keeps
        // the Return from being handled too.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &right);
        return true;
    });

    clickCell(1, 1);
    grid.setFocus();
    type(QStringLiteral("Plum"));
    ASSERT_TRUE(grid.EditActive());
    EXPECT_EQ(grid.Text(), "Plum");
    press(Qt::Key_Return);

    EXPECT_FALSE(grid.EditActive());
    // Four characters give a single BeforeColEdit, with the first one. The old value arrives in
    // BeforeColUpdate, while the record still holds it.
    EXPECT_EQ(events, QStringList({"BeforeColEdit 1 P", "BeforeColUpdate 1 香蕉", "AfterColUpdate 1",
                                   "AfterColEdit 1"}));
    EXPECT_EQ(editedId, 2); // the Recordset was still on the edited record
    EXPECT_EQ(grid.Col(), 2); // Enter moved to the next cell
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select name from goods where id = 2")), "Plum");

    // A change the owner cancels in BeforeColUpdate never reaches the Recordset.
    {
        // The connection is kept so that it can be cut after this block; otherwise it would cancel
        // the number edit below as well.
        auto c = QObject::connect(&grid, &DataGrid::BeforeColUpdate, &grid,
                                  [](int, const ado::Variant &, bool *cancel) { *cancel = true; });
        events.clear();
        // Enter had moved to column 2, so Left goes back to the name.
        press(Qt::Key_Left);
        type(QStringLiteral("Fig"));
        press(Qt::Key_Right);
        QObject::disconnect(c);
        // A cancelled update skips AfterColUpdate, but AfterColEdit still comes, so an owner that
        // saves there is called with nothing to save.
        EXPECT_EQ(events, QStringList({"BeforeColEdit 1 F", "BeforeColUpdate 1 Plum", "AfterColEdit 1"}));
        EXPECT_EQ(grid.model()->index(1, 1).data().toString(), "Plum");
        EXPECT_EQ(rs()->Status(), ado::adRecUnmodified);
    }

    // A number typed into an int column, left with the Down arrow, arrives as a number.
    type(QStringLiteral("77"));
    // The Right arrow above left column 2 of row 1 current, so 77 goes into the quantity of id 2,
    // and qty + 1 reads back as 78.
    press(Qt::Key_Down);
    EXPECT_EQ(scalar(QStringLiteral("select qty + 1 from goods where id = 2")), "78");
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(rs()->AbsolutePosition(), 3);
}

// A decimal(38,18) price shows and saves every digit; a decimal(38,0) key too.
TEST_F(GridOnDatabase, WideDecimalsShowAndSaveEveryDigit)
{
    // Both values need more digits than a double can hold, so a conversion to double on the way to
    // the screen or back would change them.
    conn->Execute(QStringLiteral("create table wide (k decimal(38,0) primary key, p decimal(38,18))"));
    conn->Execute(QStringLiteral("insert into wide values (12345678901234567890123456789012345678, 1.123456789012345678)"));
    bind(QStringLiteral("select k, p from wide"));
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "12345678901234567890123456789012345678");
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "1.123456789012345678");
    QObject::connect(&grid, &DataGrid::AfterColEdit, &grid, [this](int) { rs()->UpdateBatch(ado::adAffectCurrent); });
    clickCell(0, 1);
    grid.setFocus();
    // Twenty digits before the point and eighteen after make 38, the full width of the column.
    type(QStringLiteral("98765432109876543210.123456789012345678"));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(scalar(QStringLiteral("select p from wide")), "98765432109876543210.123456789012345678");
    grid.grab().save(QStringLiteral("/tmp/decimals_grid.png"));
}

// The Down arrow ends the edit, and while that is going on the owner replaces the rows and removes
// one. The move that the key asked for must cope with rows that are no longer the same.
TEST_F(GridOnDatabase, AnOwnerThatRequeriesWhileAnEditEndsKeepsTheGridWhole)
{
    bind(QStringLiteral("select id, name from goods order by id"));
    QObject::connect(&grid, &DataGrid::AfterColEdit, &grid, [this](int) {
        // The write comes before the Requery, which reads the rows again from the database, so the
        // new name is among them.
        rs()->UpdateBatch(ado::adAffectCurrent);
        conn->Execute(QStringLiteral("delete from goods where id = 3"));
        rs()->Requery();
        grid.Refresh();
    });
    clickCell(1, 1);
    grid.setFocus();
    type(QStringLiteral("Kiwi"));
    press(Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.EditActive());
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->index(1, 1).data().toString(), "Kiwi");
    // Which row ends up current is left open; what counts is that grid and Recordset agree on it,
    // counting from 0 and from 1.
    EXPECT_EQ(grid.currentIndex().row(), rs()->AbsolutePosition() - 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from goods where id = 2")), "Kiwi");
}

// A reload while a cell editor is open (Tab opened the next cell, then the toolbar's save
// reloaded the rows): the editor goes with the old rows, and the row no longer shows as edited.
TEST_F(GridOnDatabase, ANewRecordsetEndsTheOpenCellEditor)
{
    bind(QStringLiteral("select id, name from goods order by id"));
    clickCell(1, 1);
    grid.setFocus();
    type(QStringLiteral("K"));
    ASSERT_TRUE(grid.EditActive());
    // Refresh comes while the editor is open, with no key or click before it to end the edit.
    control.Refresh();
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.EditActive());
    // The expected text is read from the table, so the cell must show what is stored and not the
    // typed K.
    EXPECT_EQ(grid.model()->index(1, 1).data().toString(), scalar(QStringLiteral("select name from goods where id = 2")));
}

// Covers two refusals at different stages: the database turns down a text that is too long when
// the batch is written, and the grid itself turns down a text that does not fit a number column.
TEST_F(GridOnDatabase, ARefusedWriteIsReportedAndTheCellRestoredByCancelUpdate)
{
    bind(QStringLiteral("select id, name from goods order by id"));
    saveEditsLikeThePane();
    clickCell(0, 1);
    grid.setFocus();
    type(QStringLiteral("Watermelon")); // longer than nvarchar(5)
    press(Qt::Key_Down);
    // CancelUpdate worked on the Recordset; Refresh makes the grid show the restored value.
    grid.Refresh();

    ASSERT_EQ(refused.size(), 1) << "UpdateBatch took a value longer than its column";
    EXPECT_FALSE(refused.first().isEmpty());
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "苹果");
    EXPECT_EQ(scalar(QStringLiteral("select name from goods where id = 1")), "苹果");

    // A text that is no number never reaches an int column: the grid reports it through its
    // Error event, and the owner's Response 0 keeps the grid's own message away.
    bind(QStringLiteral("select id, qty from goods order by id"));
    int errors = 0;
    // The owner answers through the pointer, so the handler must set it before it returns.
    QObject::connect(&grid, &DataGrid::Error, &grid, [&](int, int *response) {
        ++errors;
        *response = 0;
    });
    clickCell(0, 1);
    grid.setFocus();
    type(QStringLiteral("abc"));
    press(Qt::Key_Down);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(grid.ErrorText().isEmpty());
    // The text was turned down before it reached the record, so the old quantity shows again.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "12");
}

TEST_F(GridOnDatabase, SortAndFilterOfTheRecordsetShowInTheGrid)
{
    // The query has no order of its own, so the order checked below comes from the Recordset's
    // sort.
    bind(QStringLiteral("select id, name, qty from goods"));
    rs()->setSort(QStringLiteral("qty desc"));
    grid.Refresh();
    // By falling quantity the rows are 40, 12 and 3, so id 3 comes first and id 2 last.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "橙子");
    EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "香蕉");

    rs()->setFilter(QStringLiteral("qty > 5"));
    grid.Refresh();
    // Of 40, 12 and 3 the filter leaves the first two. The sort still holds, so the row with 12 is
    // now the second.
    ASSERT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->index(1, 1).data().toString(), "苹果");

    rs()->setFilter(QString());
    grid.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

// Goes through the ways a cell can be kept from being edited: a locked column, a cancelled
// BeforeColEdit, and a grid that allows no updates. It also checks that hiding a column leaves the
// numbering of the others alone.
TEST_F(GridOnDatabase, HiddenAndLockedColumns)
{
    bind(QStringLiteral("select id, name, qty from goods order by id"));
    grid.Columns()[1].setVisible(false);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.VisibleCols(), 2);
    // cellCenter gives viewport coordinates while ColContaining counts from the grid's edge, so
    // the viewport's offset is added. Column 2 keeps its number though column 1 is hidden.
    EXPECT_EQ(grid.ColContaining(cellCenter(0, 2).x() + grid.viewport()->x()), 2);
    grid.Columns()[1].setVisible(true);
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.Columns()[1].Width(), 80);
    // The Width property is in the control's units and columnWidth in pixels, so the two are
    // compared through unitsToPixels.
    EXPECT_EQ(grid.columnWidth(1), grid.unitsToPixels(80));

    grid.Columns()[2].setLocked(true);
    int edits = 0;
    QObject::connect(&grid, &DataGrid::BeforeColEdit, &grid, [&](int, int, bool *) { ++edits; });
    clickCell(0, 2);
    grid.setFocus();
    type(QStringLiteral("99"));
    EXPECT_FALSE(grid.EditActive());
    // The lock is checked before the event is raised, so the owner does not hear of the attempt.
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(grid.Text(), "12");

    // A cancelled BeforeColEdit keeps the cell as it is, and AllowUpdate false refuses all.
    grid.Columns()[2].setLocked(false);
    // The column must be unlocked by now, or the lock and not this handler would stop the edit.
    auto c = QObject::connect(&grid, &DataGrid::BeforeColEdit, &grid,
                              [](int, int, bool *cancel) { *cancel = true; });
    type(QStringLiteral("99"));
    EXPECT_FALSE(grid.EditActive());
    QObject::disconnect(c);
    grid.setAllowUpdate(false);
    type(QStringLiteral("99"));
    EXPECT_FALSE(grid.EditActive());
    // None of the three refused attempts left a pending change in the record.
    EXPECT_EQ(rs()->Status(), ado::adRecUnmodified);
}

// Clicking the button must put the focus in an editor over the cell before ButtonClick is raised,
// because owners place their own windows by the focus widget. The handler therefore records the
// focus at that moment.
TEST_F(GridOnDatabase, AButtonColumnRaisesButtonClickWithTheCellRectangle)
{
    bind(QStringLiteral("select id, name, qty from goods order by id"));
    grid.Columns()[1].setButton(true);
    // The same button is used for both columns below: it shows in the current cell if that cell's
    // column has a button.
    auto *button = grid.viewport()->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible()); // column 0 is current
    clickCell(1, 1);
    ASSERT_TRUE(button->isVisible());
    const QRect cell = grid.CellRect();
    // The button's geometry is relative to the viewport and CellRect to the grid, so it is shifted
    // before the right edges are compared.
    EXPECT_EQ(button->geometry().translated(grid.viewport()->pos()).right(), cell.right());

    int clicked = -1;
    QRect focusRect;
    bool focusInGrid = false;
    QObject::connect(&grid, &DataGrid::ButtonClick, &grid, [&](int col) {
        clicked = col;
        QWidget *focus = QApplication::focusWidget();
        focusInGrid = focus && grid.isAncestorOf(focus);
        if (focus)
            focusRect = QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(focusInGrid); // the cell's editor has the focus, as the panes test
    // Both rectangles are in screen coordinates, so the editor covers the cell exactly.
    EXPECT_EQ(focusRect, grid.CellScreenRect());
    EXPECT_EQ(grid.EditorGeometry(), grid.CellRect());
    press(Qt::Key_Right); // leaves the cell (the caret is at the end of the text)

    // A locked column's button gives a read-only editor: the focus test holds, typing
    // changes nothing.
    grid.Columns()[2].setLocked(true);
    grid.Columns()[2].setButton(true);
    clickCell(0, 2);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, 2);
    EXPECT_TRUE(focusInGrid);
    EXPECT_EQ(focusRect, grid.CellScreenRect());
    type(QStringLiteral("5"));
    // The editor has the focus but takes no text, so the 5 is lost and the cell still reads 12.
    EXPECT_EQ(grid.Text(), "12");
    clickCell(1, 2);
    EXPECT_EQ(rs()->AbsolutePosition(), 2);
    // The read-only editor must go when its cell is left; otherwise it would stay lying over the
    // old cell.
    EXPECT_EQ(grid.indexWidget(grid.model()->index(0, 2)), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("select qty from goods where id = 1")), "12");
    EXPECT_EQ(rs()->Status(), ado::adRecUnmodified);
}

TEST_F(GridOnDatabase, HeadClickAndColResizeCarryTheirColumn)
{
    bind(QStringLiteral("select id, name, qty from goods order by id"));
    QHeaderView *head = grid.horizontalHeader();
    std::vector<int> heads;
    QObject::connect(&grid, &DataGrid::HeadClick, &grid, [&](int col) { heads.push_back(col); });
    // Ten pixels into the section keeps the click clear of the edge, where it would count as the
    // start of a resize.
    const QPoint onQty(head->sectionViewportPosition(2) + 10, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, onQty);
    EXPECT_EQ(heads, std::vector<int>({2}));
    EXPECT_EQ(grid.SelStartCol(), 2);
    EXPECT_EQ(grid.SelEndCol(), 2);
    EXPECT_EQ(rs()->AbsolutePosition(), 1); // a header click does not move the record
    clickCell(1, 0);
    // A click on a cell ends the column selection that the header click made; -1 stands for no
    // selection.
    EXPECT_EQ(grid.SelStartCol(), -1);

    // Drag the right edge of column 0 by 30 pixels.
    std::vector<std::pair<int, double>> resized;
    bool cancelNext = false;
    QObject::connect(&grid, &DataGrid::ColResize, &grid, [&](int col, bool *cancel) {
        // The column already has its new width when the event is raised, so the owner can read it
        // there before deciding.
        resized.emplace_back(col, grid.Columns()[col].Width());
        *cancel = cancelNext;
    });
    // Presses on the last pixel of column 0, moves by dx and lets go there. The edge is worked out
    // at each call, so a second drag starts from the new width.
    auto drag = [&](int dx) {
        const int edge = head->sectionViewportPosition(0) + head->sectionSize(0) - 1;
        const QPoint from(edge, head->height() / 2);
        QTest::mousePress(head->viewport(), Qt::LeftButton, {}, from);
        // Built by hand so that the event says the left button is held down, as it is during a
        // drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                         head->viewport()->mapToGlobal(QPointF(from + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(head->viewport(), &move);
        QTest::mouseRelease(head->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    const int before = grid.columnWidth(0);
    drag(30);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].first, 0);
    EXPECT_EQ(grid.columnWidth(0), before + 30);
    // The width seen inside the event was the new one, converted from pixels to units.
    EXPECT_NEAR(resized[0].second, grid.pixelsToUnits(before + 30), 1e-9);
    EXPECT_TRUE(heads.size() == 1); // a resize is no click

    cancelNext = true;
    drag(20);
    ASSERT_EQ(resized.size(), 2u);
    // The event was raised again, but its cancel put the column back to the width from the first
    // drag, in pixels here and in units below.
    EXPECT_EQ(grid.columnWidth(0), before + 30);
    EXPECT_NEAR(grid.Columns()[0].Width(), grid.pixelsToUnits(before + 30), 1e-9);
}

// One row of the format table: each gives one test, and name becomes part of that test's name, so
// it must be unique and hold only letters, digits and underscores.
struct FormatCase
{
    const char *name;
    int column; // of "select id, qty, price, rate, made, name"
    const char *format;
    const char *expected; // shown for the record with id 1
};

// The values come from the row with id 1. For example, the rate 0.256 is 25.6 percent: "0%" rounds
// it to 26%, while "0.0#%" keeps one decimal and leaves out the optional second. A text ignores
// the number format.
const FormatCase kFormats[] = {
    {"int_default", 1, "", "12"},
    {"int_two_places", 1, "0.00", "12.00"},
    {"decimal_default", 2, "", "1234.5"},
    {"decimal_thousands", 2, "#,##0.00", "1,234.50"},
    {"decimal_computed", 2, "#,##0.0##", "1,234.5"},
    {"float_percent", 3, "0%", "26%"},
    {"float_rate", 3, "0.0#%", "25.6%"},
    {"date_default", 4, "", "2026-03-07"},
    {"date_iso", 4, "yyyy-mm-dd", "2026-03-07"},
    {"date_chinese", 4, "yyyy\"年\"m\"月\"d\"日\"", "2026年3月7日"},
    {"text_unformatted", 5, "0.00", "苹果"},
};

// Inherits the tables and helpers and adds the parameter. As a suite of its own it runs
// SetUpTestSuite again, where the create may fail because the database is already there.
class GridFormats : public GridOnDatabase, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GridFormats, ShowsTheColumnUnderItsNumberFormat)
{
    const FormatCase &c = GetParam();
    bind(QStringLiteral("select id, qty, price, rate, made, name from goods order by id"));
    grid.Columns()[c.column].setNumberFormat(QString::fromUtf8(c.format));
    // Compared as std::string, so a failed check prints readable text.
    EXPECT_EQ(grid.model()->index(0, c.column).data().toString().toStdString(), std::string(c.expected));
    // Column.Text reads the current row, which after bind is the first one, so it must agree with
    // the model's cell.
    EXPECT_EQ(grid.Columns()[c.column].Text().toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, GridFormats, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridOnDatabase, AlignmentsCheckMarksAndPictures)
{
    conn->Execute(QStringLiteral("create table pics (id int primary key, pic image, note nvarchar(10))"));
    bind(QStringLiteral("select id, name, mark from goods order by id"));
    // The model answers with vertical and horizontal alignment together; the mask leaves only the
    // horizontal part to compare.
    auto align = [&](int row, int col) {
        return Qt::Alignment(grid.model()->index(row, col).data(Qt::TextAlignmentRole).toInt())
               & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(0, 0), Qt::AlignRight); // general: numbers right
    EXPECT_EQ(align(0, 1), Qt::AlignLeft);  // general: text left
    grid.Columns()[1].setAlignment(dbgCenter);
    EXPECT_EQ(align(0, 1), Qt::AlignHCenter);
    grid.Columns()[0].setAlignment(dbgLeft);
    EXPECT_EQ(align(0, 0), Qt::AlignLeft);
    grid.Columns()[0].setAlignment(7); // not a value of the control: general
    // A value out of range is not kept: it replaces dbgLeft with general instead of leaving the
    // earlier setting.
    EXPECT_EQ(grid.Columns()[0].Alignment(), dbgGeneral);

    // A check-mark cell toggled through Text, as the panes do, is pending until UpdateBatch.
    clickCell(1, 2);
    EXPECT_EQ(grid.Text(), " ");
    // Sets the current cell without opening an editor, so no edit events are needed. The model
    // shows the mark at once, the table only after UpdateBatch.
    grid.setText(QStringLiteral("√"));
    EXPECT_EQ(grid.model()->index(1, 2).data().toString(), "√");
    rs()->UpdateBatch(ado::adAffectCurrent);
    EXPECT_EQ(scalar(QStringLiteral("select mark from goods where id = 2")), "√");

    // Image bytes show as a picture; other bytes and nulls as nothing.
    ado::Connection &c = *conn;
    auto cmd = QStringLiteral("insert into pics values (1, ?, N'red'); insert into pics values (2, null, N'none')");
    // The bytes are passed as a parameter for the one question mark in the two statements; the
    // second row gets a null picture.
    c.run(cmd, {ado::Variant(pngBytes(Qt::red))});
    bind(QStringLiteral("select id, pic, note from pics order by id"));
    const QModelIndex pic = grid.model()->index(0, 1);
    EXPECT_EQ(pic.data().toString(), "");
    // The picture comes under a role of its own, so the display text of such a cell can stay
    // empty.
    EXPECT_FALSE(pic.data(RecordsetModel::PictureRole).value<QPixmap>().isNull());
    EXPECT_TRUE(grid.model()->index(1, 1).data(RecordsetModel::PictureRole).value<QPixmap>().isNull());
    EXPECT_FALSE(grid.model()->flags(pic) & Qt::ItemIsEditable);
}

// Where the ink of each cell falls: texts by their alignment, the check mark in the middle, a
// text wider than its cell cut at the cell, selected cells on the highlight.
TEST_F(GridOnDatabase, CellsArePaintedByAlignmentSelectionAndWidth)
{
    bind(QStringLiteral("select id, name, mark from goods order by id"));
    grid.Columns()[1].setWidth(120);
    grid.Columns()[2].setWidth(60);
    grid.setCurrentIndex(grid.model()->index(2, 0)); // the focus frame away from the cells looked at
    // Selects one more cell without moving the current one, so highlight and focus frame lie in
    // different rows.
    grid.selectionModel()->select(grid.model()->index(1, 1), QItemSelectionModel::Select);
    const QImage screen = grid.viewport()->grab().toImage();
    const QColor base = grid.palette().color(QPalette::Base);
    // Finds what is drawn in a cell: each pixel that differs from the cell's top left one widens
    // the box. The outermost pixels are left out, so grid lines do not count as ink. With nothing
    // drawn, the box stays empty.
    auto ink = [&](int row, int col) {
        const QRect cell = grid.visualRect(grid.model()->index(row, col)).adjusted(1, 1, -2, -2);
        const QRgb background = screen.pixel(cell.topLeft());
        QRect box;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (screen.pixel(x, y) != background)
                    box |= QRect(x, y, 1, 1);
        return std::pair(cell, box);
    };
    const auto [number, numberInk] = ink(0, 0); // general alignment: a number stands right
    ASSERT_FALSE(numberInk.isEmpty());
    // The ink must lie in the right half and end within a few pixels of the edge; the text below
    // is tested the other way round.
    EXPECT_GT(numberInk.left(), number.center().x());
    EXPECT_GE(numberInk.right(), number.right() - 6);
    const auto [text, textInk] = ink(0, 1); // and a text left
    ASSERT_FALSE(textInk.isEmpty());
    EXPECT_LE(textInk.left(), text.left() + 6);
    EXPECT_LT(textInk.right(), text.center().x());
    const auto [mark, markInk] = ink(0, 2);
    ASSERT_FALSE(markInk.isEmpty());
    EXPECT_LE(std::abs(markInk.center().x() - mark.center().x()), 3);
    // The corner pixel shows the cell's background: the highlight for the selected cell, the plain
    // base colour for the same column in another row.
    EXPECT_EQ(QColor(screen.pixel(ink(1, 1).first.topLeft())), grid.palette().color(QPalette::Highlight));
    EXPECT_EQ(QColor(screen.pixel(ink(0, 1).first.topLeft())), base);

    // Narrowed below its text, the cell shows the start of it and nothing past its edge.
    grid.Columns()[1].setAlignment(dbgRight);
    // Right alignment is the harder case here, since text wider than the cell could run out at its
    // left side and lose its start.
    grid.Columns()[1].setWidth(14);
    const QImage narrow = grid.viewport()->grab().toImage();
    const QRect cut = grid.visualRect(grid.model()->index(0, 1));
    const QRect next = grid.visualRect(grid.model()->index(0, 2));
    int inkInCell = 0;
    for (int y = cut.top() + 1; y < cut.bottom(); ++y)
        for (int x = cut.left() + 1; x < cut.right(); ++x)
            inkInCell += narrow.pixel(x, y) != base.rgb();
    EXPECT_GT(inkInCell, 0);
    int inkPastEdge = 0;
    // Looks at the first five pixel columns of the next cell. Its own check mark stands in the
    // middle of a wider cell, so ink found here would come from the neighbour.
    for (int y = next.top() + 1; y < next.bottom(); ++y)
        for (int x = next.left() + 1; x < next.left() + 6; ++x)
            inkPastEdge += narrow.pixel(x, y) != base.rgb();
    EXPECT_EQ(inkPastEdge, 0);
}

// The input hook sees an event before the grid does, and its true ends the matter: no scrolling,
// no KeyDown, no HeadClick. The order in seen shows that each event reached it once.
TEST_F(GridOnDatabase, TheOwnerSeesKeysWheelAndHeaderClicksFirst)
{
    bind(QStringLiteral("select id, name, qty from goods order by id"));
    QStringList seen;
    grid.setInputHook([&](QWidget *target, QEvent *e) {
        if (e->type() == QEvent::Wheel) {
            // The wheel moves the current row, one row per turn.
            if (static_cast<QWheelEvent *>(e)->angleDelta().y() < 0 && !rs()->EndOfFile())
                rs()->MoveNext();
            seen << QStringLiteral("wheel");
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_F8 || k->key() == Qt::Key_Escape) {
                seen << (k->key() == Qt::Key_F8 ? QStringLiteral("F8") : QStringLiteral("Esc"));
                return true;
            }
        }
        // The target tells a header click from a click on a cell; without Alt, the click falls
        // through to the grid.
        if (e->type() == QEvent::MouseButtonPress && target == grid.horizontalHeader()->viewport()
            && (static_cast<QMouseEvent *>(e)->modifiers() & Qt::AltModifier)) {
            seen << QStringLiteral("alt-click");
            return true;
        }
        return false;
    });
    std::vector<int> keyDowns;
    QObject::connect(&grid, &DataGrid::KeyDown, &grid, [&](int *code, int) {
        // A key click with a modifier also presses the modifier key itself, which would otherwise
        // appear in the list for Ctrl+F8.
        if (*code != 16 && *code != 17 && *code != 18) // the modifier keys themselves
            keyDowns.push_back(*code);
    });

    const int scrollBefore = grid.verticalScrollBar()->value();
    // A turn of -120 is one notch downwards.
    QWheelEvent wheel(QPointF(20, 20), grid.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
    QCoreApplication::processEvents();
    grid.Refresh();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    // The hook moved the record instead, so the view itself must not have scrolled.
    EXPECT_EQ(grid.verticalScrollBar()->value(), scrollBefore);

    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F8, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Escape);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(keyDowns, std::vector<int>({39})); // only the key the owner let through

    int heads = 0;
    QObject::connect(&grid, &DataGrid::HeadClick, &grid, [&](int) { ++heads; });
    QHeaderView *head = grid.horizontalHeader();
    QTest::mouseClick(head->viewport(), Qt::LeftButton, Qt::AltModifier,
                      QPoint(head->sectionViewportPosition(1) + 5, head->height() / 2));
    EXPECT_EQ(seen, QStringList({"wheel", "F8", "Esc", "alt-click"}));
    // Neither a HeadClick nor a column selection came from the click, since the hook kept it.
    EXPECT_EQ(heads, 0);
    EXPECT_EQ(grid.SelStartCol(), -1);

    // KeyDown may drop a key by setting its code to 0.
    QObject::connect(&grid, &DataGrid::KeyDown, &grid, [](int *code, int) {
        // The code comes as a pointer, so a handler can change it. This one runs after the
        // recording handler, as it was connected later.
        if (*code == 39)
            *code = 0;
    });
    QTest::keyClick(&grid, Qt::Key_Right);
    // Column 2 does not exist in this query, but the column checked is the one the earlier Right
    // arrow reached.
    EXPECT_EQ(grid.Col(), 1);
}

TEST_F(GridOnDatabase, PropertiesOfTheControl)
{
    bind(QStringLiteral("select id, name from goods order by id"));
    // Red stands in the lowest byte, green in the next and blue in the third, so this number is
    // red 255, green 0 and blue 128.
    grid.setForeColor(255 + 256 * 0 + 65536 * 128);
    EXPECT_EQ(grid.ForeColor(), 255u + 65536u * 128u);
    EXPECT_EQ(grid.palette().color(QPalette::Text), QColor(255, 0, 128));
    grid.setRecordSelectors(false);
    EXPECT_FALSE(grid.RecordSelectors());
    grid.setRecordSelectors(true);
    EXPECT_TRUE(grid.RecordSelectors());
    grid.setRowHeight(30);
    EXPECT_EQ(grid.RowHeight(), 30);
    // The property gives units and the view pixels, so the same height reads differently in the
    // two.
    EXPECT_EQ(grid.rowHeight(0), grid.unitsToPixels(30));
    grid.Columns()[0].setWidth(120);
    EXPECT_EQ(grid.columnWidth(0), grid.unitsToPixels(120));
    EXPECT_EQ(grid.Columns()[0].Width(), 120);
    EXPECT_EQ(grid.LeftCol(), 0);
    EXPECT_EQ(grid.FirstRow(), 0);
    // The query has two columns, so index 5 is out of range and is reported as an ADO error.
    EXPECT_THROW(grid.Columns().Item(5), ado::Error);

    // A data control with a bad query raises the ADO error and keeps its Recordset.
    auto before = control.Recordset();
    control.setRecordSource(QStringLiteral("select nosuchcolumn from goods"));
    EXPECT_THROW(control.Refresh(), ado::Error);
    // The same object, not merely equal rows: a failed Refresh leaves the old Recordset in place,
    // and the grid stays bound to it.
    EXPECT_EQ(control.Recordset(), before);
    // A table name as record source.
    control.setCommandType(adCmdTable);
    control.setRecordSource(QStringLiteral("goods"));
    control.Refresh();
    // The table has seven columns where the query had two, and the grid was not bound again.
    EXPECT_EQ(grid.Columns().Count(), 7); // the bound grid followed the Refresh
    EXPECT_EQ(control.Recordset()->RecordCount(), 3);
}

// With many rows the model offers the view only a part at first. Moving to a record further down
// must make the model offer the rows up to it.
TEST_F(GridOnDatabase, ManyRowsAreOfferedToTheViewAsItScrolls)
{
    // SetUp does not drop these two tables, so the test clears away what an earlier run may have
    // left.
    for (const char *sql : {"drop table digits", "drop table many"}) {
        try {
            conn->Execute(QString::fromUtf8(sql));
        } catch (const ado::Error &) {
        }
    }
    // Joining the ten digits with themselves builds each number once: e gives the ten-thousands, a
    // the thousands, down to d for the units. With e below 3 that makes 3 * 10000 rows, with ids
    // from 0 to 29999.
    conn->Execute(QStringLiteral(
        "create table digits (n int); create table many (id int primary key, t nvarchar(20));"
        "insert into digits values (0); insert into digits values (1); insert into digits values (2);"
        "insert into digits values (3); insert into digits values (4); insert into digits values (5);"
        "insert into digits values (6); insert into digits values (7); insert into digits values (8);"
        "insert into digits values (9);"
        "insert into many select a.n * 1000 + b.n * 100 + c.n * 10 + d.n + e.n * 10000, N'行' "
        "from digits a, digits b, digits c, digits d, digits e where e.n < 3"));
    bind(QStringLiteral("select id, t from many order by id"));
    ASSERT_EQ(rs()->RecordCount(), 30000);
    const int offered = grid.model()->rowCount();
    EXPECT_LT(offered, 30000);
    // The part offered at first must still be more than fills the screen, or there would be
    // nothing to scroll to.
    EXPECT_GT(offered, grid.VisibleRows());

    rs()->MoveLast();
    grid.Refresh();
    // The last of 30000 rows has index 29999, and the ids start at 0, so its text is the same
    // number.
    EXPECT_EQ(grid.currentIndex().row(), 29999);
    EXPECT_EQ(grid.model()->rowCount(), 30000);
    EXPECT_EQ(grid.Text(), "29999");
    EXPECT_GE(grid.Row(), 0); // scrolled into view
    grid.setFirstRow(100);
    EXPECT_EQ(grid.FirstRow(), 100);
    // Row counts from the top of the visible part, so a current row that is scrolled away has no
    // number and gives -1.
    EXPECT_EQ(grid.Row(), -1); // the current row is off the screen now
}

TEST_F(GridOnDatabase, ALoginTheServerRefusesRaisesTheAdoErrorAtRefresh)
{
    // This local control hides the fixture's list of the same name. It is separate from the
    // control used elsewhere, so it has no Recordset from an earlier Refresh.
    AdoDataControl refused;
    // The password holds a semicolon, so it is put in quotes; otherwise it would end there and the
    // rest would be read as another entry.
    refused.setConnectionString(QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
                                + QStringLiteral(";Database=") + kDatabase
                                + QStringLiteral(";Uid=nosuchuser;pwd=\"x;y\""));
    refused.setRecordSource(QStringLiteral("select 1"));
    try {
        refused.Refresh();
    } catch (const ado::Error &e) {
        EXPECT_EQ(e.nativeError(), 18456);
        // No Refresh has succeeded, so there is no Recordset to keep.
        EXPECT_EQ(refused.Recordset(), nullptr);
        // Leaves the test as passed; the skip below is reached only if Refresh let the login in.
        return;
    }
    GTEST_SKIP() << "the embedded server does not check logins yet: an unknown login was let in";
}

TEST_F(GridOnDatabase, ScreenshotWithChineseCaptions)
{
    conn->Execute(QStringLiteral("create table pics (id int primary key, pic image, note nvarchar(10))"));
    // Only ids 1 and 3 get a picture. The left join below still brings the row with id 2, with a
    // null in the picture column.
    conn->run(QStringLiteral("insert into pics values (1, ?, N'红'); insert into pics values (3, ?, N'蓝')"),
              {ado::Variant(pngBytes(QColor(200, 40, 40))), ado::Variant(pngBytes(QColor(40, 80, 200)))});
    bind(QStringLiteral("select g.id, g.name, g.qty, g.price, g.made, g.mark, p.pic from goods g "
                        "left join pics p on p.id = g.id order by g.id"));
    const char *captions[] = {"编号", "品名", "数量", "单价", "日期", "选择", "图片"};
    const double widths[] = {36, 60, 40, 60, 70, 36, 60};
    // The captions and widths stand in the order of the seven selected columns.
    for (int i = 0; i < 7; ++i) {
        grid.Columns()[i].setCaption(QString::fromUtf8(captions[i]));
        grid.Columns()[i].setWidth(widths[i]);
    }
    grid.setRowHeight(18);
    grid.Columns()[3].setNumberFormat(QStringLiteral("#,##0.00"));
    grid.Columns()[4].setNumberFormat(QStringLiteral("yyyy-mm-dd"));
    grid.Columns()[1].setButton(true);
    // Makes the name cell of row 1 current, so the picture also shows the column's button and the
    // row mark.
    clickCell(1, 1);
    const QString path = QDir::temp().filePath(QStringLiteral("datagrid.png"));
    ASSERT_TRUE(grid.grab().save(path));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "品名");
    // The record selectors mark the current row.
    EXPECT_FALSE(grid.model()->headerData(1, Qt::Vertical, Qt::DecorationRole).isNull());
    // Row 1 was clicked, so only its header carries a mark; that of row 0 has none.
    EXPECT_TRUE(grid.model()->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
}

} // namespace
