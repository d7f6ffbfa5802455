// Cell edits, check marks and actions of a document form, driven by keys and mouse on its
// DataGrid: a refused save is put back with its message, a locked column and a row without
// its dotclik field cancel the edit, no be<field> guard stands before an edit, a check mark
// gives no row notice; a configured "save" writes the lines and its reload refills the header.

#include "DocumentFormFixture.h"

#include <QApplication>

namespace {

// Works on two small tables of its own: dedit holds the rows to edit, and editlog gets a row
// whenever the form's afteredit action runs, so its count shows whether an edit was accepted.
class DocumentEdit : public DocumentFormTest
{
protected:
    void SetUp() override
    {
        DocumentFormTest::SetUp();
        exec(QStringLiteral("if object_id('dedit') is not null drop table dedit "
                            "if object_id('editlog') is not null drop table editlog"));
        // The rows are shaped for the cases: name takes six characters, so a longer text is
        // refused by the server; owner is null in row 2, for the dotclik case; flag starts as
        // null, for the check mark.
        exec(QStringLiteral("create table dedit(k int not null primary key, name nvarchar(6) "
                            "null, owner nvarchar(10) null, flag nvarchar(2) null) "
                            "insert dedit values(1, N'b', N'o1', null) "
                            "insert dedit values(2, N'c', null, null) "
                            "create table editlog(t nvarchar(20) null)"));
    }
    void TearDown() override
    {
        // The frame goes before the tables, so that no form is still bound to dedit when it is
        // dropped.
        m_frame.reset();
        exec(QStringLiteral("drop table dedit drop table editlog"));
        DocumentFormTest::TearDown();
    }

    // The stock document of layout 12 over the rows of dedit, its afteredit logged.
    mcertif *openEditable(const QString &format)
    {
        // The caller's format lines directly follow startmsg=0 and so belong to [format].
        // startmsg=0 keeps the form from loading while it opens; the filter can then be set before
        // FA_SHOW is posted.
        auto *p = qobject_cast<mcertif *>(openForm(
            12, QStringLiteral("[format]\nstartmsg=0\n") + format
                    + QStringLiteral("[message]\nsemsg=2\n[order]\n"
                                     "fil=select * from dedit where 1=1 and %where%\n"
                                     "afteredittext1=insert editlog values('afteredit')\n"
                                     "aftereditpostnu=6\n"
                                     "beowner=select x from nosuch\n")));
        if (!p)
            return nullptr;
        // Fills %where% in the fil line; k>0 matches both rows.
        m_frame->m_treeFilter = QStringLiteral("k>0");
        // Clicks aim at the centre of a cell, so the cells must lie inside the visible part of the
        // grid.
        m_frame->resize(1400, 900);
        PostFormAction(p, FA_SHOW);
        settle();
        // The typed keys go to the focus widget, which the application has only while one of its
        // windows is active.
        if (!QTest::qWaitForWindowActive(m_frame.get()))
            return nullptr;
        return p;
    }

    // Row and column count from 0. The click goes to the viewport because visualRect gives
    // viewport coordinates.
    void clickCell(datagrid::DataGrid *grid, int row, int col)
    {
        const QPoint at = grid->visualRect(grid->model()->index(row, col)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        settle();
    }

    // The focus widget is looked up again for every key: the first character may open a cell
    // editor that takes the focus, and the rest of the text and Return must go there.
    static void typeAndEnter(datagrid::DataGrid *grid, const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : grid,
                             QString(ch));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid,
                        Qt::Key_Return);
        settle();
    }

    static QString dbText(const QString &sql)
    {
        auto rs = g_connection->Execute(sql);
        return rs->EndOfFile() ? QStringLiteral("<none>") : rs->Fields().Item(0).Value().toString();
    }
};

// Column 2 is owner, after k and name. The typed o9 replaces the old o1 in the row k=1, and a
// single editlog row shows that afteredit ran once.
TEST_F(DocumentEdit, AnEditIsSavedWithoutAGuardAndThenRunsAfteredit)
{
    mcertif *p = openEditable(QString());
    ASSERT_TRUE(p && p->m_recordset);
    // beowner would fail: the document forms have no such guard.
    clickCell(p->m_grid, 0, 2);
    typeAndEnter(p->m_grid, QStringLiteral("o9"));
    EXPECT_EQ(dbText(QStringLiteral("select owner from dedit where k=1")), QStringLiteral("o9"));
    EXPECT_EQ(dbText(QStringLiteral("select count(*) from editlog")), QStringLiteral("1"));
    EXPECT_EQ(messages, QStringList());
}

// "toolongtext" has 11 characters for a column of 6, so the server refuses it and the user gets a
// message. The locked column and the empty dotclik field stop the edit silently, hence their empty
// message lists.
TEST_F(DocumentEdit, EditsThatMayNotBeStoredAreUndoneWithoutAfteredit)
{
    const struct
    {
        const char *name;
        QString format;
        int row;
        int col;
        QString typed;
        QStringList shown;
    } cases[] = {
        {"refused by the database (too long)", QString(), 0, 1, QStringLiteral("toolongtext"),
         {QStringLiteral("不可以这样改哦。")}},
        {"locked column", QStringLiteral("lock1=1\n"), 0, 1, QStringLiteral("z"), {}},
        {"dotclik field null in the row", QStringLiteral("dotclik=owner\n"), 1, 1,
         QStringLiteral("z"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mcertif *p = openEditable(c.format);
        ASSERT_TRUE(p && p->m_recordset);
        // Grid rows count from 0 and k from 1, so row 1 of the grid is k=2.
        const QString before = dbText(QStringLiteral("select name from dedit where k=%1").arg(c.row + 1));
        clickCell(p->m_grid, c.row, c.col);
        typeAndEnter(p->m_grid, c.typed);
        EXPECT_EQ(dbText(QStringLiteral("select name from dedit where k=%1").arg(c.row + 1)), before);
        // The cell must show the old value again; the unchanged table alone would not prove that
        // the grid was put back.
        EXPECT_EQ(p->m_grid->model()->index(c.row, c.col).data().toString(), before);
        EXPECT_EQ(dbText(QStringLiteral("select count(*) from editlog")), QStringLiteral("0"));
        EXPECT_EQ(messages, c.shown);
        m_frame.reset();
        // SetUp runs once for the whole test, so the messages of one case would otherwise count
        // for the next.
        messages.clear();
    }
}

// rh3=1 turns column 3, flag, into a check mark column. The click alone stores the mark, without
// an editor or Return.
TEST_F(DocumentEdit, ACheckMarkIsStoredWithoutARowNotice)
{
    mcertif *p = openEditable(QStringLiteral("rh3=1\n"));
    ASSERT_TRUE(p && p->m_recordset);
    ASSERT_EQ(p->m_columns[3].checkMark, 1);
    // With semsg=2 the FA_SHOW that opened the form already gave a row notice; it has to leave the
    // log so that the check below speaks of the click.
    log2.entries.clear();
    clickCell(p->m_grid, 0, 3);
    EXPECT_EQ(dbText(QStringLiteral("select flag from dedit where k=1")), QStringLiteral("√"));
    EXPECT_EQ(p->m_dirtyCount, 1);
    EXPECT_FALSE(log2.entries.contains(QString::number(FA_TAKE_RECORD)));
}

// The save text raises the quantity of RK2013050002 from 1 to 2. The reload that follows runs
// puttext with the same filter and fills the header from its row.
TEST_F(DocumentEdit, ASaveActionWritesTheLinesAndItsReloadRefillsTheHeader)
{
    DocumentFormPane *p = openForm(
        12, QStringLiteral("[format]\nstartmsg=0\n[order]\n") + stockQuery()
                + QStringLiteral("savetext1=update inventory set quantity=quantity+1 "
                                 "where documno='RK2013050002'\n"
                                 "[form]\nputtext=select null as morderno, maname, documno, "
                                 "busday from inventory join mclitable on suppliers=clino "
                                 "where %where%\n"));
    ASSERT_TRUE(p);
    m_frame->m_treeFilter = QStringLiteral("documno='RK2013050002'");
    // A value that cannot come from the database, so finding the supplier's name afterwards proves
    // that the reload wrote the field.
    p->setControlText(mcertif::IDC_SUPPLIER, QStringLiteral("stale"));
    ASSERT_TRUE(p->RunAction(QStringLiteral("save")));
    settle(); // the follow-up FA_LOAD: source step with the header, arrange, show
    EXPECT_EQ(dbText(QStringLiteral("select quantity from inventory where documno='RK2013050002'")),
              QStringLiteral("2"));
    EXPECT_EQ(p->controlText(mcertif::IDC_SUPPLIER), QStringLiteral("O'Brien 公司"));
    EXPECT_EQ(p->controlText(mcertif::IDC_NUMBER), QStringLiteral("RK2013050002"));
    EXPECT_FALSE(p->control(mcertif::IDC_NEW_NUMBER)->isEnabled());
    ASSERT_TRUE(p->m_recordset);
    // The filter names a document with a single stock line.
    EXPECT_EQ(p->m_recordset->RecordCount(), 1);
}

} // namespace
