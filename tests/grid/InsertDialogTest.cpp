// The row insert dialog with its group tree on the embedded server: the opening order with
// and without drop and mattable, the groups and their levels, a click in the tree, marks in
// the first cell with their sel numbers read back from the work table, "添加" and "放弃",
// values that stay values, the search filter, the header sort, and failures that are
// reported while the dialog goes on.

#include "GridPaneFixture.h"

#include "FieldDictionary.h"
#include "grid/InsertGroupTree.h"
#include "grid/insertdata.h"

#include "datagrid/DataGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

class OwnerLog : public QObject
{
public:
    QList<int> codes;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != WM_FORMACTION)
            return QObject::event(e);
        codes << static_cast<FormActionEvent *>(e)->code();
        return true;
    }
};

const QString kFile = QStringLiteral("mf3277301");

class InsertDialog : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        g_loggedInUser = ADMIN_ACCOUNT;
        savedCaptions = g_fieldCaptions;
        savedNames = g_fieldNames;
        // The dictionary knows mark, name and grp; sel ends in "h"; k is unknown.
        const char *dictionary[][2] = {{"mark", "选"}, {"name", "名称"}, {"grp", "类别"},
                                       {"sel", "序号h"}, {"owner", "所属"}};
        g_fieldNames.fill(QString());
        g_fieldCaptions.fill(QString());
        for (int i = 0; i < 5; ++i) {
            g_fieldNames[i] = QLatin1String(dictionary[i][0]);
            g_fieldCaptions[i] = QString::fromUtf8(dictionary[i][1]);
        }
        for (const char *t : {"cand", "candw", "target"})
            exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(QLatin1String(t)));
        exec(QStringLiteral("create table cand(k int not null primary key, name nvarchar(20), grp nvarchar(10))"));
        exec(QStringLiteral("insert into cand values(1, N'钢板', N'甲'), (2, N'O''Neil', N'乙'), "
                            "(3, N'铜线', N'甲')"));
        exec(QStringLiteral("create table target(k int, name nvarchar(20), owner nvarchar(40), sel int)"));
        key(QStringLiteral("drop"), QStringLiteral("drop table candw"));
        key(QStringLiteral("mattable"),
            QStringLiteral("create table candw(k int not null primary key, mark nvarchar(2) null, "
                           "sel int null, name nvarchar(20), grp nvarchar(10), owner nvarchar(20)) "
                           "insert into candw select k, null, null, name, grp, %pr0% from cand "
                           "where %where%"));
        key(QStringLiteral("addfil"),
            QStringLiteral("select mark, sel, name, grp, owner, k from candw where %inwhere% order by k"));
        key(QStringLiteral("insert"),
            QStringLiteral("insert into target select k, name, %pr1%, sel from candw where mark<>''"));
        key(QStringLiteral("cancel"), QStringLiteral("update candw set mark=null, sel=null"));
        key(QStringLiteral("treect"), QStringLiteral("^ppppp^ and grp^pppp^ and name^ppp^"));
        key(QStringLiteral("groupcaip1"), QStringLiteral("全部"));
        key(QStringLiteral("group1"), QStringLiteral("1=1"));
        key(QStringLiteral("groupcaip2"), QStringLiteral("甲类"));
        key(QStringLiteral("group2"), QStringLiteral("grp=N'甲'"));
        key(QStringLiteral("treeini1"), QStringLiteral("select distinct grp from cand where ^ppppp^ order by grp"));
        key(QStringLiteral("treeini2"), QStringLiteral("select name from cand where ^ppppp^ and grp^pppp^ order by k"));
        key(QStringLiteral("filt"), QStringLiteral("name like '*%cur%*'"));
        values[0] = QStringLiteral("O'Brien");
        values[1] = QStringLiteral("x'); drop table cand; --");
    }
    void TearDown() override
    {
        m_dialog.reset();
        for (const char *t : {"cand", "candw", "target"})
            exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(QLatin1String(t)));
        g_fieldCaptions = savedCaptions;
        g_fieldNames = savedNames;
        GridPaneTest::TearDown();
    }

    void key(const QString &k, const QString &v) { WriteIniString(kFile, QStringLiteral("insert"), k, v); }

    insertdata *openDialog()
    {
        m_dialog = std::make_unique<insertdata>();
        m_dialog->m_settingsName = kFile;
        m_dialog->m_ownerValues = &values;
        m_dialog->m_owner = &owner;
        m_dialog->OnInitDialog();
        m_dialog->show();
        settle();
        return m_dialog.get();
    }

    static QString scalar(const QString &sql)
    {
        auto rs = g_connection->Execute(sql);
        if (!rs || rs->BOF() || rs->EndOfFile())
            return QStringLiteral("<none>");
        const ado::Variant v = rs->Fields().Item(0).Value();
        return v.isNullOrEmpty() ? QStringLiteral("<null>") : v.toString();
    }

    // A left click on the cell (row, col) of the dialog's grid, as the user gives it.
    void clickCell(int row, int col)
    {
        datagrid::DataGrid *g = m_dialog->grid();
        const QPoint at = g->visualRect(g->model()->index(row, col)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    void clickHeader(int col, Qt::KeyboardModifiers keys = {})
    {
        QHeaderView *h = m_dialog->grid()->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, keys, at);
        settle();
    }
    void clickTreeItem(QTreeWidgetItem *item)
    {
        InsertGroupTree *t = m_dialog->tree();
        const QRect r = t->visualItemRect(item);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
        settle();
    }

    std::array<QString, 20> values;
    OwnerLog owner;
    std::unique_ptr<insertdata> m_dialog;
    std::array<QString, FIELD_DICTIONARY_SIZE> savedCaptions, savedNames;
};

TEST_F(InsertDialog, OpensWithTheTreeAndTheCandidates)
{
    insertdata *d = openDialog();
    InsertGroupTree *t = d->tree();
    ASSERT_EQ(t->topLevelItemCount(), 2);
    QTreeWidgetItem *all = t->topLevelItem(0);
    EXPECT_EQ(all->text(0), QStringLiteral("全部"));
    ASSERT_EQ(all->childCount(), 2); // 甲, 乙
    EXPECT_EQ(all->child(0)->childCount(), 2); // the names of 甲: loaded at opening
    EXPECT_EQ(InsertGroupTree::ItemLevel(all->child(0)->child(0)), 2);
    EXPECT_EQ(t->topLevelItem(1)->childCount(), 1); // 甲类: grp=N'甲' through its caption
    EXPECT_TRUE(all->isExpanded());
    EXPECT_EQ(t->currentItem(), all);
    EXPECT_EQ(d->m_filter, QStringLiteral("1=1 and grp like '%'  and name like '%' "));

    ASSERT_TRUE(d->m_gridRecordset);
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 3);
    // The owner value with a quote went into the work table as one value.
    EXPECT_EQ(scalar(QStringLiteral("select owner from candw where k=1")), QStringLiteral("O'Brien"));
    // Captions from the dictionary; "h" or unknown fields hidden; column 0 locked.
    datagrid::DataGridColumns &c = d->grid()->Columns();
    EXPECT_EQ(c.Item(0).Caption(), QStringLiteral("选"));
    EXPECT_TRUE(c.Item(0).Locked());
    EXPECT_TRUE(c.Item(0).Visible());
    EXPECT_FALSE(c.Item(1).Visible()); // sel: "序号h"
    EXPECT_TRUE(c.Item(2).Visible());
    EXPECT_FALSE(c.Item(5).Visible()); // k: not in the dictionary
    EXPECT_FALSE(d->grid()->RecordSelectors());
    EXPECT_TRUE(d->discardButton()->isEnabled());
    d->grab().save(QStringLiteral("/tmp/popdialogs-insert-dialog.png"));

    // A click on a level-1 item: the condition of its path, the grid reloaded.
    clickTreeItem(all->child(1)); // 乙
    EXPECT_EQ(d->m_filter, QStringLiteral("1=1 and grp='乙' and name like '%' "));
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 1);
    // The keyboard changes no condition.
    t->setCurrentItem(all->child(0));
    settle();
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 1);
}

TEST_F(InsertDialog, WithoutDropOrMattableTheGridWaitsForTheTree)
{
    exec(QStringLiteral("create table candw(k int not null primary key, mark nvarchar(2) null, "
                        "sel int null, name nvarchar(20), grp nvarchar(10), owner nvarchar(20))"));
    exec(QStringLiteral("insert into candw select k, null, null, name, grp, null from cand"));
    // The drop text runs without a mattable, and its failure is ignored.
    key(QStringLiteral("drop"), QStringLiteral("drop table nosuchtable"));
    for (const QString &empty : {QStringLiteral("mattable"), QStringLiteral("drop")}) {
        SCOPED_TRACE(empty.toStdString());
        key(empty, QString());
        insertdata *d = openDialog();
        EXPECT_FALSE(d->m_gridRecordset);
        EXPECT_EQ(d->grid()->model()->rowCount(), 0);
        clickTreeItem(d->tree()->topLevelItem(0)->child(0)); // 甲
        ASSERT_TRUE(d->m_gridRecordset);
        EXPECT_EQ(d->m_gridRecordset->RecordCount(), 2);
    }
    // No tree: no search box, an empty condition.
    key(QStringLiteral("notree"), QStringLiteral("yes"));
    key(QStringLiteral("addfil"), QStringLiteral("select mark, sel, name from candw %inwhere%"));
    insertdata *d = openDialog();
    EXPECT_FALSE(d->tree()->isVisible());
    EXPECT_FALSE(d->searchBox()->isVisible());
    EXPECT_TRUE(d->m_filter.isEmpty());
}

TEST_F(InsertDialog, MarksAddAndDiscard)
{
    insertdata *d = openDialog();
    clickCell(0, 0);
    EXPECT_EQ(d->grid()->Columns().Item(0).Text(), QStringLiteral("√"));
    EXPECT_EQ(scalar(QStringLiteral("select sel from candw where k=1")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select mark from candw where k=1")), QStringLiteral("√"));
    clickCell(0, 0);
    EXPECT_TRUE(d->grid()->Columns().Item(0).Text().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select sel from candw where k=1")), QStringLiteral("2"));
    // A click on another column marks nothing.
    clickCell(1, 2);
    EXPECT_EQ(scalar(QStringLiteral("select sel from candw where k=2")), QStringLiteral("<null>"));
    clickCell(1, 0);
    clickCell(2, 0);
    EXPECT_EQ(scalar(QStringLiteral("select sel from candw where k=3")), QStringLiteral("4"));

    // "添加": insert with the owner's value as a value, then cancel, then the owner is told.
    QTest::mouseClick(d->addButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(owner.codes, QList<int>{FA_ROWS_INSERTED}) << GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from target")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select owner from target where k=2")),
              QStringLiteral("x'); drop table cand; --"));
    EXPECT_EQ(scalar(QStringLiteral("select sel from target where k=3")), QStringLiteral("4"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from candw where mark<>''")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cand")), QStringLiteral("3"));
    EXPECT_TRUE(d->grid()->Columns().Item(0).Text().isEmpty()); // requeried
    EXPECT_TRUE(messages.isEmpty());

    // "放弃": the marks cleared, nothing posted.
    clickCell(0, 0);
    QTest::mouseClick(d->discardButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from candw where sel is not null")), QStringLiteral("0"));
    EXPECT_EQ(owner.codes, QList<int>{FA_ROWS_INSERTED});

    // A failing insert: the message, the error file, nothing posted, the marks stay.
    key(QStringLiteral("insert"), QStringLiteral("insert into nosuchtable select k from candw"));
    clickCell(0, 0);
    QTest::mouseClick(d->addButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("添加失败，请注意添加规则")});
    EXPECT_EQ(GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()),
              QStringLiteral("insert into nosuchtable select k from candw"));
    EXPECT_EQ(owner.codes, QList<int>{FA_ROWS_INSERTED});
    EXPECT_EQ(scalar(QStringLiteral("select mark from candw where k=1")), QStringLiteral("√"));
    // Esc does not close the dialog.
    QTest::keyClick(d, Qt::Key_Escape);
    QTest::keyClick(d->grid(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(InsertDialog, EnterMovesRightAndTheWheelMovesOneRecord)
{
    insertdata *d = openDialog();
    datagrid::DataGrid *g = d->grid();
    clickCell(0, 2);
    ASSERT_EQ(g->Col(), 2);
    QTest::keyClick(g, Qt::Key_Return);
    settle();
    EXPECT_EQ(g->Col(), 3);
    EXPECT_TRUE(d->isVisible()); // no button takes Enter

    const auto wheel = [&](int delta) {
        const QPointF at(20, 20);
        QWheelEvent e(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(g->viewport(), &e);
        settle();
    };
    EXPECT_EQ(d->m_gridRecordset->AbsolutePosition(), 1);
    wheel(120); // up at the beginning: stays
    EXPECT_EQ(d->m_gridRecordset->AbsolutePosition(), 1);
    wheel(-120);
    wheel(-120);
    wheel(-120); // down at the end: stays
    EXPECT_EQ(d->m_gridRecordset->AbsolutePosition(), 3);
    wheel(120);
    EXPECT_EQ(d->m_gridRecordset->AbsolutePosition(), 2);
    EXPECT_EQ(g->Row(), 1);
}

TEST_F(InsertDialog, AMarkThatCannotBeSavedIsUndone)
{
    insertdata *d = openDialog();
    // Another user took the row away: the save finds nothing to update.
    exec(QStringLiteral("delete from candw where k=1"));
    clickCell(0, 0);
    EXPECT_TRUE(d->grid()->Columns().Item(0).Text().isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], DB_ERROR_AGAIN);
}

TEST_F(InsertDialog, SearchSortAndFailuresKeepTheOldState)
{
    insertdata *d = openDialog();
    d->searchBox()->setText(QStringLiteral("  O'Neil "));
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    EXPECT_EQ(d->m_gridRecordset->Filter().toString(), QStringLiteral("name like '*O''Neil*'"));
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 1);
    // An empty search leaves the filter; a rejected one is reported and leaves it too.
    d->searchBox()->setText(QStringLiteral("   "));
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 1);
    key(QStringLiteral("filt"), QStringLiteral("name like"));
    d->searchBox()->setText(QStringLiteral("x"));
    g_userName = DESIGNER_ACCOUNT;
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("name like")});
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 1);
    g_userName = ADMIN_ACCOUNT;
    messages.clear();
    d->m_gridRecordset->setFilter(QString());

    // Header sort: descending first, then ascending.
    clickHeader(2);
    EXPECT_EQ(d->m_gridRecordset->Sort(), QStringLiteral("name desc"));
    clickHeader(2);
    EXPECT_EQ(d->m_gridRecordset->Sort(), QStringLiteral("name asc"));
    // Alt with a header: the special accounts hide the column.
    clickHeader(3, Qt::AltModifier);
    EXPECT_EQ(GetIniString(kFile, QStringLiteral("insert"), QStringLiteral("fh3"), QString()),
              QStringLiteral("0"));
    EXPECT_FALSE(d->grid()->Columns().Item(3).Visible());
    EXPECT_EQ(d->m_gridRecordset->Sort(), QStringLiteral("name asc"));
    // A column the user widens keeps its width in whole units.
    QHeaderView *h = d->grid()->horizontalHeader();
    const QPoint edge(h->sectionViewportPosition(2) + h->sectionSize(2) - 1, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, edge);
    h->resizeSection(2, d->grid()->unitsToPixels(150.6));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, edge);
    EXPECT_EQ(GetIniString(kFile, QStringLiteral("insert"), QStringLiteral("gw2"), QString()),
              QStringLiteral("150"));
    // Ctrl+F8 shows every column again.
    QTest::keyClick(d->grid(), Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(GetIniString(kFile, QStringLiteral("insert"), QStringLiteral("fh3"), QString()).isEmpty());
    EXPECT_TRUE(d->grid()->Columns().Item(3).Visible());

    // A failing addfil: reported, the rows shown stay.
    key(QStringLiteral("addfil"), QStringLiteral("select * from nosuchtable"));
    clickTreeItem(d->tree()->topLevelItem(0)->child(1));
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 3);
    EXPECT_EQ(GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()),
              QStringLiteral("select * from nosuchtable"));
}

TEST_F(InsertDialog, AFailingTreeQueryLeavesTheProgramRunning)
{
    bool ended = false;
    SetEndProgramHook([&ended](int) {
        ended = true;
        throw std::runtime_error("ended");
    });
    key(QStringLiteral("treeini2"), QStringLiteral("select name from nosuchtable where grp^pppp^"));
    for (int i = 3; i <= 10; ++i) {
        key(QStringLiteral("groupcaip%1").arg(i), QStringLiteral("组%1").arg(i));
        key(QStringLiteral("group%1").arg(i), QStringLiteral("1=0"));
    }
    insertdata *d = nullptr;
    EXPECT_NO_THROW(d = openDialog());
    SetEndProgramHook(nullptr);
    EXPECT_FALSE(ended);
    ASSERT_TRUE(d);
    // Nine groups, never a tenth; the loading went on after each failure.
    EXPECT_EQ(d->tree()->topLevelItemCount(), 9);
    EXPECT_EQ(d->tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(d->tree()->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(d->tree()->topLevelItem(0)->child(0)->childCount(), 0);
    EXPECT_EQ(messages, QStringList({DB_ERROR_AGAIN, DB_ERROR_AGAIN, DB_ERROR_AGAIN}));
    EXPECT_EQ(d->m_gridRecordset->RecordCount(), 3);
}

} // namespace
