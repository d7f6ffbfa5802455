// The loading steps of a grid pane in a real child frame after a real login: the default
// query, a configured source, arrange and show, failing steps by account, a load dropped while
// another runs, and the requery and resync of the rows against a change made on another
// connection.

#include "GridPaneFixture.h"

#include "grid/ActionChooser.h"

#include "datagrid/DataGrid.h"

namespace {

// Posts load, show, requery and resync actions to the first pane of a child frame, then checks its
// recordset, its grid, the message texts and the settings files. Settings written with ini()
// before openPane() take part in the pane's start; tests that need earlier rows to survive write
// them afterwards. Posted actions are handled by the event loop, so settle() has to run before
// anything is checked. The glsrc table is rebuilt for each test through the login's connection,
// while the pane reads it through its data control.
const QString kForm = QStringLiteral("mf3277301");

class GridLoad : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        // The table lives in the database and survives a run that stopped before TearDown, so a
        // leftover has to go before the create.
        exec(QStringLiteral("if object_id('glsrc') is not null drop table glsrc"));
        exec(QStringLiteral("create table glsrc (k int not null primary key, v nvarchar(20) null)"));
        exec(QStringLiteral("insert into glsrc values (1, N'甲') insert into glsrc values (2, N'乙') "
                            "insert into glsrc values (3, N'丙') insert into glsrc values (4, N'丁')"));
        // %arrange% and %tabl% expand to these names for pane 1. Tests check whether the tables
        // exist, so one left by an earlier test would falsify the result.
        for (const char *t : {"[admin].mf32773a", "[admin].mf32773t"})
            exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(QLatin1String(t)));
    }
    void TearDown() override
    {
        // The frame goes first so that no pane still holds rows of glsrc when the table is
        // dropped. The reset in the base TearDown then finds nothing left to do.
        m_frame.reset();
        exec(QStringLiteral("drop table glsrc"));
        GridPaneTest::TearDown();
    }

    // Opens layout 2 with pane 2 idle; pane 1 runs its start code.
    GridFormPane *openPane()
    {
        ini(QStringLiteral("ms3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        if (!open(2))
            return nullptr;
        settle();
        return pane(1);
    }

    QString errorText() const
    {
        return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                               QStringLiteral("errortext"), QString());
    }

    // Reads the recordset's current row, so the caller must stand on one. Fields count from 0: for
    // select k, v field 1 is v.
    static QString field(GridFormPane *p, int i)
    {
        return p->m_recordset->Fields().Item(i).Value().toString();
    }

    // object_id gives null for an unknown table; the case turns that into 0 or 1, so there is a
    // definite value to compare.
    static bool tableExists(const QString &name)
    {
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("select case when object_id('%1') is null then 0 else 1 end").arg(name),
                 g_connection);
        return rs->Fields().Item(0).Value().toString() == QLatin1String("1");
    }
};

// Pane 1 has no settings here, so the default query supplies 199 rows with columns d1 to d15. The
// two tables are made by hand first: finding them afterwards shows that no loading step dropped
// them.
TEST_F(GridLoad, WithoutAFormFileTheBlankRowsShowAndNothingIsDropped)
{
    exec(QStringLiteral("create table [admin].mf32773a (a int)"));
    exec(QStringLiteral("create table [admin].mf32773t (a int)"));
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_EQ(p->m_recordset->RecordCount(), 199);
    ASSERT_EQ(p->m_grid->Columns().Count(), 15);
    EXPECT_EQ(p->m_grid->Columns().Item(0).DataField(), QStringLiteral("d1"));
    EXPECT_EQ(p->m_grid->Columns().Item(14).DataField(), QStringLiteral("d15"));
    EXPECT_FALSE(p->m_empty);
    EXPECT_EQ(p->m_editable, QStringLiteral("1"));
    EXPECT_TRUE(p->m_grid->AllowUpdate());
    EXPECT_TRUE(tableExists(QStringLiteral("[admin].mf32773a")));
    EXPECT_TRUE(tableExists(QStringLiteral("[admin].mf32773t")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_FALSE(g_uiBusy);
    // The show step wrote the sort button's image into a form file that was not there.
    EXPECT_EQ(GetIniStringRaw(kForm, QStringLiteral("grid"), QStringLiteral("ascimg"), QString()),
              QStringLiteral("36"));
    EXPECT_EQ(g_activeFormIni, kForm);
    exec(QStringLiteral("drop table [admin].mf32773a"));
    exec(QStringLiteral("drop table [admin].mf32773t"));
}

TEST_F(GridLoad, SourceArrangeAndShowBuildTheirTablesAndShowTheRows)
{
    // Of the rows 1 to 4 the source keeps 1 to 3 in mf32773a, arrange passes 2 and 3 through #1
    // into mf32773t, and fil shows both. The trailing "and where" of fil is not valid SQL, so
    // getting rows at all means the show step removed it.
    ini(kForm, QStringLiteral(
                   "[order]\n"
                   "source=select k, v into %arrange% from glsrc where k<=3\n"
                   "arrange=select k, v into #1 from %arrange% select k, v into %tabl% from #1 where k>=2\n"
                   "fil=select k, v from %tabl% where k>0 and where\n"
                   "[grid]\nreadonly=yes\n[format]\nwith1=150\n"));
    exec(QStringLiteral("create table [admin].mf32773a (a int)")); // the source drops it first
    GridFormPane *p = openPane();
    ASSERT_TRUE(p);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(p->m_recordset);
    EXPECT_TRUE(tableExists(QStringLiteral("[admin].mf32773a")));
    EXPECT_TRUE(tableExists(QStringLiteral("[admin].mf32773t")));
    ASSERT_EQ(p->m_recordset->RecordCount(), 2);
    // fil has no order by, so the order of the two rows is not fixed. Sorted by k, row 2 with 乙
    // comes first.
    p->m_recordset->setSort(QStringLiteral("k"));
    EXPECT_EQ(field(p, 1), QStringLiteral("乙"));
    EXPECT_EQ(p->m_grid->Columns().Item(1).Width(), 150);
    EXPECT_EQ(p->m_editable, QStringLiteral("0"));
    EXPECT_FALSE(p->m_grid->AllowUpdate());
    // The data control's own connection ran the query.
    EXPECT_NE(p->m_recordset->ActiveConnection(), g_connection);
    p->m_grid->resize(400, 200);
    p->m_grid->grab().save(QStringLiteral("/tmp/gridload-configured.png"));
    exec(QStringLiteral("drop table [admin].mf32773a"));
    exec(QStringLiteral("drop table [admin].mf32773t"));
}

TEST_F(GridLoad, AFailingSourceKeepsThePreviousRowsAndLogsTheExpandedText)
{
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    // Kept to compare the object itself, since a fresh default load would also have 199 rows.
    const auto before = p->m_recordset;
    // fil is valid here: if the load went on after the failing source, the four rows of glsrc
    // would replace the old ones.
    ini(kForm, QStringLiteral("[order]\nsource=select * into %arrange% from nosuch\n"
                              "fil=select k from glsrc\n"));
    PostFormAction(p, FA_LOAD);
    settle();
    EXPECT_EQ(messages, QStringList{DB_ERROR_RETRY});
    EXPECT_EQ(errorText(), QStringLiteral("select * into [admin].mf32773a from nosuch"));
    EXPECT_EQ(p->m_recordset, before);
    EXPECT_EQ(p->m_recordset->RecordCount(), 199);
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(GridLoad, AFailingShowQueryLeavesThePaneUsable)
{
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    const auto before = p->m_recordset;
    // The account decides the text: admin gets the general message, the designer gets the failing
    // statement itself.
    const struct
    {
        QString user;
        QString shown;
    } cases[] = {
        {ADMIN_ACCOUNT, DB_ERROR_RETRY},
        // the cut leaves the blank before "and"
        {DESIGNER_ACCOUNT, QStringLiteral("select k from nosuch ") + QStringLiteral("   语句有错。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        g_userName = c.user;
        messages.clear();
        ini(kForm, QStringLiteral("[order]\nfil=select k from nosuch and\n"));
        PostFormAction(p, FA_SHOW);
        settle();
        EXPECT_EQ(messages, QStringList{c.shown});
        EXPECT_EQ(errorText(), QStringLiteral("select k from nosuch")); // read back trimmed
        EXPECT_EQ(p->m_recordset, before);
        EXPECT_EQ(p->m_grid->DataSource(), before);
        EXPECT_FALSE(g_uiBusy);
    }
    g_userName = ADMIN_ACCOUNT;
    ini(kForm, QStringLiteral("[order]\nfil=select k, v from glsrc\n"));
    PostFormAction(p, FA_SHOW);
    settle();
    ASSERT_NE(p->m_recordset, before);
    EXPECT_EQ(p->m_recordset->RecordCount(), 4);
}

TEST_F(GridLoad, AfterEveryShowTheSortIsAscendingTheCounterZeroAndTheImageThirtySix)
{
    ini(kForm, QStringLiteral("[order]\nfil=select k, v from glsrc\n[format]\nsosort=k\n"
                              "[grid]\nascimg=19\n"));
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    // Opening the pane has already run a show, which set the image to 36. The values are planted
    // afresh so that the checks depend on this next show resetting all three.
    p->m_sortDir = QStringLiteral("desc");
    p->m_dirtyCount = 5;
    WriteIniString(kForm, QStringLiteral("grid"), QStringLiteral("ascimg"), QStringLiteral("19"));
    PostFormAction(p, FA_SHOW);
    settle();
    EXPECT_EQ(p->m_sortDir, QStringLiteral("asc"));
    EXPECT_EQ(p->m_dirtyCount, 0);
    EXPECT_EQ(GetIniStringRaw(kForm, QStringLiteral("grid"), QStringLiteral("ascimg"), QString()),
              QStringLiteral("36"));
    // The rows follow the direction shown.
    p->m_recordset->MoveFirst();
    EXPECT_EQ(field(p, 0), QStringLiteral("1"));
    EXPECT_EQ(p->m_recordset->Sort(), QStringLiteral("k asc"));
}

// The month choice of the "startmsg" action runs while the load holds the busy state; a load
// posted then is handled at once by the chooser's event loop, and dropped.
class ReloadingChooser : public ActionChooser
{
public:
    QObject *pane = nullptr;
    QString chooseFile(QWidget *, const QString &) override { return QString(); }
    bool chooseMonth(QWidget *, const QString &, const QString &, QString *chosen) override
    {
        // The post alone would wait in the queue until the outer load had ended. Processing events
        // here delivers it while that load is still inside this call, which is the moment under
        // test.
        PostFormAction(pane, FA_LOAD);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        *chosen = QStringLiteral("2026-12");
        return true;
    }
};

TEST_F(GridLoad, ALoadPostedWhileALoadRunsIsDropped)
{
    exec(QStringLiteral("if object_id('glcount') is not null drop table glcount"));
    exec(QStringLiteral("create table glcount (n int)"));
    // Each load that reaches the source adds one row to glcount, so the count tells how many ran.
    // startmsg=0 keeps the opening from adding one; a load let through from the chooser would make
    // it 2.
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nsource=insert into glcount values (1)\n"
                              "startmsgsele=yes\nfil=select k from glsrc\n"));
    GridFormPane *p = openPane();
    ASSERT_TRUE(p);
    ReloadingChooser chooser;
    chooser.pane = p;
    SetActionChooser(&chooser);
    PostFormAction(p, FA_LOAD);
    settle();
    // The chooser is a local object, so it is taken out before the test can return.
    SetActionChooser(nullptr);
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("select count(*) from glcount"), g_connection);
    EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QStringLiteral("1"));
    ASSERT_TRUE(p->m_recordset);
    EXPECT_EQ(p->m_recordset->RecordCount(), 4);
    EXPECT_FALSE(g_uiBusy);
    exec(QStringLiteral("drop table glcount"));
}

TEST_F(GridLoad, RequeryShowsAnotherConnectionsChangeOnTheSameRow)
{
    ini(kForm, QStringLiteral("[order]\nfil=select k, v from glsrc\n[format]\nsosort=v\n"
                              "[message]\nsemsg=1\n"));
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    // Sorted by v: 丙 3, 丁 4, 甲 1, 乙 2. Row k=1 is current.
    p->m_recordset->MoveFirst();
    // k=1 is third in this order, so a requery that fell back to the first row would show up as
    // k=3.
    while (!p->m_recordset->EndOfFile() && field(p, 0) != QLatin1String("1"))
        p->m_recordset->MoveNext();
    ASSERT_FALSE(p->m_recordset->EndOfFile());
    p->m_dirtyCount = 3;
    exec(QStringLiteral("update glsrc set v=N'甲改' where k=1"));
    // Notices from the opening would otherwise satisfy the check for 9.
    log1.entries.clear();
    PostFormAction(p, FA_REQUERY);
    settle();
    EXPECT_EQ(field(p, 0), QStringLiteral("1"));
    EXPECT_EQ(field(p, 1), QStringLiteral("甲改"));
    EXPECT_EQ(p->m_grid->Columns().Item(1).Text(), QStringLiteral("甲改"));
    EXPECT_EQ(p->m_dirtyCount, 0);
    EXPECT_TRUE(log1.entries.contains(QStringLiteral("9"))); // the row notice to pane 1

    // A requery that fails leaves the rows as they were.
    exec(QStringLiteral("exec sp_rename 'glsrc', 'glsrc2'"));
    PostFormAction(p, FA_REQUERY);
    settle();
    // The name goes back before the checks, because TearDown drops the table as glsrc.
    exec(QStringLiteral("exec sp_rename 'glsrc2', 'glsrc'"));
    EXPECT_EQ(messages, QStringList{DB_ERROR_RETRY});
    EXPECT_EQ(p->m_recordset->RecordCount(), 4);
    EXPECT_EQ(field(p, 1), QStringLiteral("甲改"));
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(GridLoad, ResyncGivesTheRowNoticeOnlyWhenItWorked)
{
    ini(kForm, QStringLiteral("[order]\nfil=select k, v from glsrc order by k\n[message]\nsemsg=1\n"));
    GridFormPane *p = openPane();
    ASSERT_TRUE(p && p->m_recordset);
    p->m_recordset->MoveFirst();
    exec(QStringLiteral("update glsrc set v=N'新' where k=1"));
    log1.entries.clear();
    PostFormAction(p, FA_RESYNC);
    settle();
    EXPECT_EQ(field(p, 1), QStringLiteral("新"));
    EXPECT_TRUE(log1.entries.contains(QStringLiteral("9")));

    // With its row gone the resync has nothing to read again. The log must then hold just the
    // posted action itself, code 7, and no 9.
    exec(QStringLiteral("delete from glsrc where k=1"));
    log1.entries.clear();
    PostFormAction(p, FA_RESYNC);
    settle();
    EXPECT_EQ(log1.entries, QStringList{QStringLiteral("7")});
}

} // namespace
