// The text intake of a grid pane (command 32915) in a real child frame after a real login on a
// personnel database: the tree condition (or the message text) changes, the pane posts 32915
// to itself, and the look-ups over inputview and personview fill its rows or its arrange
// table, read back from the database.

#include "GridPaneFixture.h"

#include "datagrid/DataGrid.h"

namespace {

// Drives a pane with texts of the kind the tree sends and compares what lands in the database with
// the pane's own state. SetUp builds lkin and lkmark, writes the pane's settings under kForm and
// binds pane 1; lookup() then sets a text, posts the change and lets the queued messages run. The
// static readers go to the database on a Recordset of their own, while position() and m_editFlag
// show the pane's side. GridArrangeLookup adds the arrange table and binds the pane to it instead
// of lkin.
const QString kForm = QStringLiteral("mf3277301");
const QString kArrange = QStringLiteral("[admin].mf32773a");
const QString kDate = QStringLiteral("2024-05-10");
// Closes the text in the message box only; error.ini holds the same text without it, so the tests
// compare the two separately.
const QString kNote = QStringLiteral(" 有错误。");

// Orders and workers that the two views show; the pane's own rows are in lkin.
const char *const kPersonnelRows[] = {
    "insert strust(itemcord, itemname, cord1) values('01', N'车间', N'一车间')",
    "insert persontable(workno, name, sex, wheelcord, inday, wagesort, idno) "
    "values('W1', N'张三', N'男', '01', '2020-01-01', N'计件', 'ID1')",
    "insert persontable(workno, name, sex, wheelcord, inday, wagesort, idno) "
    "values('W2', N'李四', N'女', '01', '2020-01-01', N'计件', 'ID2')",
    "insert persontable(workno, name, sex, wheelcord, inday, wagesort, idno) "
    "values('W3', N'O''Brien', N'男', '01', '2020-01-01', N'计时', 'ID3')",
    "insert persontable(workno, name, sex, wheelcord, inday, wagesort, idno) "
    "values('W4', N'王五', N'男', '01', '2020-01-01', N'计件', 'ID4')",
    "insert production(nuber, proname, pronet, guestname, gustorder, proamount, prounit, otext1, "
    "otext2) values('P1', N'上衣', N'M', N'O''Neil', 'G1', 100, N'件', N'红', N'12a')",
    "insert process(nuber, gustorder, processnuber, processname, processunit, price) "
    "values('P1', 'G1', 1, N'裁剪', N'件', 1.5)",
    "insert process(nuber, gustorder, processnuber, processname, processunit, price) "
    "values('P1', 'G1', 2, N'缝制', N'件', 2.5)",
    "insert process(nuber, gustorder, processnuber, processname, processunit, price) "
    "values('P1', 'G1', 3, N'包装', N'箱', 0.5)",
};
// Rows that refer to others go first: process carries the nuber and gustorder of production,
// persontable the wheelcord of strust.
const char *const kPersonnelTables[] = {"process", "production", "persontable", "strust"};

// "$P" over inputview for step n of order G1.
QString stepLookup(int n)
{
    // The look-up takes its result by position, not by name, so the order of these nine columns is
    // part of the contract: column 0 goes to gustorder, column 5 to processnuber, column 8 to
    // prounit.
    return QStringLiteral("$Pselect gustorder, guestname, nuber, proname, pronet, processnuber, "
                          "processname, processunit, prounit from inputview where processnuber=%1")
        .arg(n);
}

// Gives a test three lkin rows bound in the order of k, with the first one current. The row
// look-ups write to the current row, so a test has to know the position before it posts a text.
class GridLookup : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        g_loggedInUser = ADMIN_ACCOUNT;
        for (const char *t : kPersonnelTables)
            exec(QStringLiteral("delete ") + QLatin1String(t));
        // The rows hold Chinese text, so they must be read as UTF-8; the Latin-1 conversion used
        // for the plain table names would garble them.
        for (const char *sql : kPersonnelRows)
            exec(QString::fromUtf8(sql));
        // Clears what a run that ended before its TearDown left behind; otherwise the create
        // statements below would fail.
        for (const char *t : {"lkin", "lkmark"})
            exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(QLatin1String(t)));
        exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(kArrange));
        // The column types take part in the tests: processnuber is an int and refuses 'abc', and
        // prounit holds 10 characters, so a value of 20 is refused only when the row is saved.
        exec(QStringLiteral(
            "create table lkin(k int not null primary key, proddate datetime null, "
            "gustorder nvarchar(80) null, guestname nvarchar(80) null, nuber nvarchar(80) null, "
            "proname nvarchar(80) null, pronet nvarchar(200) null, processnuber int null, "
            "processname nvarchar(50) null, processunit nvarchar(30) null, "
            "prounit nvarchar(10) null, workno nvarchar(8) null, name nvarchar(10) null, "
            "idno nvarchar(40) null, pdata6 int null, worktime decimal(8,2) null)"));
        // The pronet values r1 to r3 tag the rows. They show in a read-back that a row was not
        // touched, or, once a look-up or reload has replaced them, that it was.
        exec(QStringLiteral("insert lkin(k, pronet) values(1, N'r1') insert lkin(k, pronet) "
                            "values(2, N'r2') insert lkin(k, pronet) values(3, N'r3')"));
        // Tells who ran: 1 comes from the configured tree action, 9 from a test text that was
        // itself executed as SQL, and an empty table means neither ran.
        exec(QStringLiteral("create table lkmark(v int not null)"));
        // The screen's action on a tree change writes a row; an ordinary filter runs only it.
        ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from lkin order by k\n"
                                  "treemsgtext1=insert lkmark values(1)\ntreemsgpostnu=999\n"));
        open(0);
        p = pane(1);
        ASSERT_TRUE(p);
        // The look-ups write this date into proddate of the rows they fill, so a NULL proddate
        // marks a row that was not filled.
        m_frame->m_date = kDate;
        PostFormAction(p, FA_SHOW);
        settle();
        ASSERT_TRUE(p->m_recordset);
        // Drops the messages of opening and showing, so that the log holds only what the test
        // itself causes.
        log1.entries.clear();
    }

    void TearDown() override
    {
        // The frame goes first, so that its pane no longer holds a Recordset over lkin when the
        // table is dropped.
        m_frame.reset();
        for (const char *t : kPersonnelTables)
            exec(QStringLiteral("delete ") + QLatin1String(t));
        exec(QStringLiteral("drop table lkin drop table lkmark"));
        exec(QStringLiteral("if object_id('%1') is not null drop table %1").arg(kArrange));
        GridPaneTest::TearDown();
    }

    // The tree pane's selection changed to text: the pane posts 32915 to itself.
    void lookup(const QString &text)
    {
        // The text must be in place before the message is handled, because the message carries no
        // text of its own. settle() has to cover two steps: the posted change and the 32915 that
        // the pane posts in answer.
        m_frame->m_treeFilter = text;
        PostFormAction(p, FA_FILTER_CHANGED);
        settle();
    }

    // The values of one row of a table, '|' between them, NULL as "-".
    static QString row(const QString &sql)
    {
        // A fresh Recordset reads what is stored, so a value that only sits unsaved in the pane's
        // row does not show up here.
        auto rs = ado::Recordset::create();
        rs->Open(sql, g_connection);
        if (rs->EndOfFile())
            return QStringLiteral("<none>");
        QStringList values;
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            const ado::Variant v = rs->Fields().Item(i).Value();
            // NULL and the empty string both come out as "-", so these readers cannot tell one
            // from the other.
            values << (v.isNullOrEmpty() ? QStringLiteral("-") : v.toString());
        }
        return values.join(u'|');
    }

    static QString stepRow(int k)
    {
        // Style 120 cut to 10 characters leaves the date as yyyy-mm-dd. An untouched row 1 reads
        // "-|-|-|-|-|r1|-|-|-|-", with the pronet tag in sixth place.
        return row(QStringLiteral("select convert(varchar(10), proddate, 120), gustorder, guestname, "
                                  "nuber, proname, pronet, processnuber, processname, processunit, "
                                  "prounit from lkin where k=%1")
                       .arg(k));
    }

    static QString personRow(int k)
    {
        // pronet stands last because the worker look-ups do not write it: it still shows r1 to r3,
        // or "reloaded" once the source step has run.
        return row(QStringLiteral("select convert(varchar(10), proddate, 120), workno, name, idno, "
                                  "pdata6, worktime, pronet from lkin where k=%1")
                       .arg(k));
    }

    static QList<int> marks()
    {
        QList<int> out;
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("select v from lkmark order by v"), g_connection);
        for (; !rs->EndOfFile(); rs->MoveNext())
            out << rs->Fields().Item(0).Value().toInt();
        return out;
    }

    QString errorText() const
    {
        return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                               QStringLiteral("errortext"), QString());
    }

    // Counts from 1, so 1 after a look-up means that the pane stayed on its first row.
    qint64 position() const { return p->m_recordset->AbsolutePosition(); }

    GridFormPane *p = nullptr;
};

// A row look-up fills the current row, saves it and moves on, so three texts in a row fill rows 1,
// 2 and 3 and leave the pane past the end.
TEST_F(GridLookup, RowLookupsFillSuccessiveRowsAndStopAfterTheLast)
{
    EXPECT_FALSE(p->m_editFlag);
    lookup(stepLookup(1));
    EXPECT_TRUE(log1.entries.contains(QStringLiteral("c32915")));
    EXPECT_EQ(stepRow(1), QStringLiteral("2024-05-10|G1|O'Neil|P1|上衣|M|1|裁剪|件|件"));
    EXPECT_EQ(stepRow(2), QStringLiteral("-|-|-|-|-|r2|-|-|-|-"));
    EXPECT_TRUE(p->m_editFlag);
    EXPECT_EQ(position(), 2);
    // The shared Recordset has to be closed again after the look-up, since other code opens it
    // too.
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);

    lookup(stepLookup(2));
    lookup(stepLookup(3));
    EXPECT_EQ(stepRow(2), QStringLiteral("2024-05-10|G1|O'Neil|P1|上衣|M|2|缝制|件|件"));
    EXPECT_EQ(stepRow(3), QStringLiteral("2024-05-10|G1|O'Neil|P1|上衣|M|3|包装|箱|件"));
    EXPECT_TRUE(p->m_recordset->EndOfFile());
    // Keeps a picture of the filled grid for a person to look at; nothing is checked against it.
    p->m_grid->grab().save(QStringLiteral("/tmp/lookup-rows.png"));

    // After the last row there is no current row: nothing more is written.
    lookup(stepLookup(1));
    // Step 1 would have put 裁剪 here, so finding step 3 unchanged shows that the extra look-up did
    // not fall back on the last row.
    EXPECT_EQ(stepRow(3), QStringLiteral("2024-05-10|G1|O'Neil|P1|上衣|M|3|包装|箱|件"));
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GridLookup, RowLookupOverPersonviewFillsTheWorkerColumns)
{
    // The literal 2 is the fourth result column and lands in pdata6. There is no fifth column, so
    // worktime stays NULL, and that is no error for this form.
    lookup(QStringLiteral("$Pselect workno, name, idno, 2 from personview where workno='W2'"));
    EXPECT_EQ(personRow(1), QStringLiteral("2024-05-10|W2|李四|ID2|2|-|r1"));
    EXPECT_EQ(position(), 2);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(GridLookup, RowLookupWithoutAResultLeavesRowAndEditFlag)
{
    // Starting on row 2 makes both wrong moves visible: stepping on would give 3, and a reload
    // would give 1.
    p->m_recordset->MoveNext();
    lookup(QStringLiteral("$Pselect workno, name, idno, 2 from personview where workno='none'"));
    EXPECT_EQ(position(), 2);
    EXPECT_FALSE(p->m_editFlag);
    EXPECT_EQ(personRow(2), QStringLiteral("-|-|-|-|-|-|r2"));
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridLookup, OnlyAMarkedTextNamingAViewIsALookup)
{
    // The texts that run the tree action are never run themselves: each would add a mark 9.
    struct Case
    {
        const char *name;
        const char *text;
        bool runsTreeAction;
    };
    // The view name has to match in lower case, and a text that starts with "from personview" does
    // not count. Once a view is named, the tree action no longer runs, whatever the marker; but
    // only a capital P or T after the "$" starts a look-up, so the last three cases do nothing at
    // all.
    const Case cases[] = {
        {"ordinary filter", "insert lkmark values(9)", true},
        {"empty", "", true},
        {"view name in capitals", "$Pinsert lkmark values(9) select * FROM INPUTVIEW", true},
        {"view only at the first position", "from personview insert lkmark values(9)", true},
        {"view without a marker", "insert lkmark values(9) select * from inputview", false},
        {"lower-case marker", "$pinsert lkmark values(9) select * from personview", false},
        {"other marker", "$Xinsert lkmark values(9) select * from inputview", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without marks, so a 1 left by the case before cannot pass for its own.
        exec(QStringLiteral("delete lkmark"));
        lookup(QString::fromUtf8(c.text));
        EXPECT_EQ(marks(), c.runsTreeAction ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(personRow(1), QStringLiteral("-|-|-|-|-|-|r1"));
        EXPECT_EQ(position(), 1);
        EXPECT_FALSE(p->m_editFlag);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GridLookup, TableLookupOverPersonviewReloadsThenFillsRowsUntilEitherEnds)
{
    // The reload's source step marks the rows in the database, so a row the look-up leaves
    // shows it.
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from lkin order by k\n"
                              "source=update lkin set pronet=N'reloaded'\n"));
    // The placeholder takes an optional where clause. Columns 3 and 4 are constants, so 3 in
    // pdata6 and 7.5 in worktime are the same in every filled row.
    const QString select = QStringLiteral(
        "$Tselect workno, name, idno, 3, cast(7.5 as decimal(8,2)) from personview %1 order by workno");

    // Two workers for three rows: W1 and W2 fill rows 1 and 2, and row 3 shows only the mark of
    // the reload.
    lookup(select.arg(QStringLiteral("where workno<'W3'")));
    EXPECT_EQ(personRow(1), QStringLiteral("2024-05-10|W1|张三|ID1|3|7.5|reloaded"));
    EXPECT_EQ(personRow(2), QStringLiteral("2024-05-10|W2|李四|ID2|3|7.5|reloaded"));
    EXPECT_EQ(personRow(3), QStringLiteral("-|-|-|-|-|-|reloaded"));
    EXPECT_TRUE(p->m_editFlag);
    EXPECT_FALSE(g_uiBusy);
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);

    // Four workers, three rows: every row is filled, the fourth worker goes nowhere.
    lookup(select.arg(QString()));
    // The second look-up reloads and starts again at the first row; had it gone on from row 3, W1
    // would stand here instead of W3.
    EXPECT_EQ(personRow(3), QStringLiteral("2024-05-10|W3|O'Brien|ID3|3|7.5|reloaded"));
    EXPECT_EQ(row(QStringLiteral("select count(*) from lkin where workno='W4'")), QStringLiteral("0"));
    EXPECT_FALSE(g_uiBusy);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GridLookup, TableLookupOverPersonviewRefusesWhileBusyAndKeepsTheFlag)
{
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from lkin order by k\n"
                              "source=update lkin set pronet=N'reloaded'\n"));
    // Stands for other work in progress. The look-up has to give up before its reload, so pronet
    // keeps r1, and must leave a flag that it did not set itself.
    g_uiBusy = true;
    lookup(QStringLiteral("$Tselect workno, name, idno, 3, 1 from personview"));
    EXPECT_TRUE(g_uiBusy);
    // The flag is global, so the test puts it back itself before later code sees it.
    g_uiBusy = false;
    EXPECT_EQ(personRow(1), QStringLiteral("-|-|-|-|-|-|r1"));
    EXPECT_FALSE(p->m_editFlag);
}

class GridArrangeLookup : public GridLookup
{
protected:
    void SetUp() override
    {
        // Must come first: it drops an arrange table left from an earlier run and opens the pane
        // that is rebound below.
        GridLookup::SetUp();
        exec(QStringLiteral(
            "create table %1(d1 int not null primary key, d3 nvarchar(30) null, "
            "d4 nvarchar(30) null, d5 nvarchar(30) null, d6 nvarchar(30) null, "
            "d7 nvarchar(30) null, d8 nvarchar(30) null, d9 nvarchar(10) null, "
            "d11 decimal(18,2) null, d31 nvarchar(30) null, d32 nvarchar(30) null)")
                 .arg(kArrange));
        // d9 decides which rows take part: 'x' and 'y' in rows 1 and 4 do, the NULL in row 2 and
        // the empty string in row 3 do not.
        exec(QStringLiteral("insert %1(d1, d9) values(1, 'x') insert %1(d1, d9) values(2, null) "
                            "insert %1(d1, d9) values(3, '') insert %1(d1, d9) values(4, 'y')")
                 .arg(kArrange));
        ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from %arrange% "
                                  "order by d1\n"));
        PostFormAction(p, FA_SHOW);
        settle();
        // Four rows prove that %arrange% was resolved to the table made above; the three rows of
        // lkin would give 3.
        ASSERT_EQ(p->m_recordset->RecordCount(), 4);
    }

    // The look-up with the text as result column 5 (d11's value).
    static QString arrangeLookup(const QString &number)
    {
        // The order differs from the row look-up: column 5 is the number for d11, and processname,
        // otext1 and otext2 follow for d8, d31 and d32. Step 2 picks a single result row.
        return QStringLiteral("$Tselect gustorder, guestname, nuber, proname, pronet, %1, "
                              "processname, otext1, otext2 from inputview where processnuber=2")
            .arg(number);
    }

    static QString arrangeRow(int d1)
    {
        // Lists the columns in the order of the look-up's result, with d11 before d8, so the
        // expected string reads like the result row.
        return row(QStringLiteral("select d3, d4, d5, d6, d7, d11, d8, d31, d32 from %1 where d1=%2")
                       .arg(kArrange)
                       .arg(d1));
    }

    // Row k of the pane as the pane shows it (read from its Recordset).
    QString shown(int k, const QString &field)
    {
        // This moves the pane's current row, so a check of the position has to come before it.
        p->m_recordset->setAbsolutePosition(k);
        return p->m_recordset->Fields().Item(field).Value().toString();
    }
};

TEST_F(GridArrangeLookup, UpdatesTheRowsWithD9AndShowsThem)
{
    // One result row is written to all rows that have d9, unlike the "$T" form over personview,
    // which pairs result rows with pane rows one by one. The edit flag stays off here.
    lookup(arrangeLookup(QStringLiteral("cast(12.5 as decimal(8,2))")));
    const QString filled = QStringLiteral("G1|O'Neil|P1|上衣|M|12.5|缝制|红|12a");
    EXPECT_EQ(arrangeRow(1), filled);
    EXPECT_EQ(arrangeRow(4), filled);
    EXPECT_EQ(arrangeRow(2), QStringLiteral("-|-|-|-|-|-|-|-|-"));
    EXPECT_EQ(arrangeRow(3), QStringLiteral("-|-|-|-|-|-|-|-|-"));
    EXPECT_EQ(shown(1, QStringLiteral("d4")), QStringLiteral("O'Neil"));
    EXPECT_EQ(shown(4, QStringLiteral("d11")), QStringLiteral("12.5"));
    EXPECT_FALSE(p->m_editFlag);
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GridArrangeLookup, WithoutANumberForD11NothingIsUpdatedButTheRowsAreResynced)
{
    // A NULL, a text that only begins like a number, and a text that would clear d9 if it were
    // pasted into the update. The check of d9 in row 4 covers the last one.
    const char *const numbers[] = {"cast(null as decimal(8,2))", "'12a'", "'0,d9=null'"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(numbers[i]);
        // Another connection changes a row: the pane shows it after the look-up.
        const QString changed = QStringLiteral("c%1").arg(i);
        exec(QStringLiteral("update %1 set d3=N'%2' where d1=2").arg(kArrange, changed));
        lookup(arrangeLookup(QLatin1String(numbers[i])));
        EXPECT_EQ(arrangeRow(1), QStringLiteral("-|-|-|-|-|-|-|-|-"));
        EXPECT_EQ(shown(2, QStringLiteral("d3")), changed);
        EXPECT_EQ(row(QStringLiteral("select d9 from %1 where d1=4").arg(kArrange)),
                  QStringLiteral("y"));
    }
}

TEST_F(GridLookup, MessageTextFilledFromASenderRowRunsItsValueAsAValue)
{
    // %pf1% is the second field of the sender's row, as the fields count from 0. With msgctrl set,
    // the filled text replaces the tree condition.
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select * from lkin order by k\n"
                              "[message]\nmsgctrl=$Pselect workno, name, idno, 1 from personview "
                              "where name='%pf1%'\n"));
    auto sender = ado::Recordset::create();
    // The apostrophe is the point of this row: the name must reach the query as one quoted value,
    // or it would end the string early and W3 would not be found.
    sender->Open(QStringLiteral("select 'x' as a, N'O''Brien' as b"), g_connection);
    PostFormAction(p, FA_TAKE_RECORD, sender);
    settle();
    // The tree changes: the condition source is the message text.
    lookup(QStringLiteral("insert lkmark values(9)"));
    EXPECT_EQ(personRow(1), QStringLiteral("2024-05-10|W3|O'Brien|ID3|1|-|r1"));
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GridLookup, AFailingLookupIsShownToTheDesignerAndLoggedForEveryAccount)
{
    // The login's password in the text is masked in the box and in the file.
    const QString text = QStringLiteral("$Pselect nosuch, '%1' from personview").arg(g_password);
    // Each character of the password becomes one asterisk, so a password of four characters gives
    // '****'. The "$P" marker is gone as well, because the report shows the statement that was
    // run.
    const QString masked = QStringLiteral("select nosuch, '%1' from personview")
                               .arg(QString(g_password.size(), u'*'));
    for (const QString &account : {DESIGNER_ACCOUNT, QStringLiteral("clerk")}) {
        SCOPED_TRACE(account.toStdString());
        messages.clear();
        // Without this, the entry written for the first account would also satisfy the check for
        // the second.
        QFile::remove(inifo(QStringLiteral("error.ini")));
        g_userName = account;
        lookup(text);
        EXPECT_EQ(errorText(), masked);
        if (account == DESIGNER_ACCOUNT)
            EXPECT_EQ(messages, QStringList{masked + kNote});
        else
            EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(position(), 1);
        EXPECT_FALSE(p->m_editFlag);
        EXPECT_TRUE(marks().isEmpty());
    }
    // The "$T" form over personview lets the busy state go before it reports.
    g_userName = DESIGNER_ACCOUNT;
    messages.clear();
    // Starts as true, so the test also fails if no box appears and the hook is not called.
    bool busyAtReport = true;
    SetMessageBoxHook([&](const QString &) { busyAtReport = g_uiBusy; });
    lookup(QStringLiteral("$Tselect nosuch from personview"));
    EXPECT_FALSE(busyAtReport);
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(GridLookup, ARowThePaneCannotTakeIsReportedAndNothingOfItIsWritten)
{
    g_userName = DESIGNER_ACCOUNT;
    struct Case
    {
        const char *name;
        const char *fil;
        const char *lookup;
        const char *column;
    };
    // The last field names the column at which filling stopped, and the report adds it to the
    // statement. In the third case columns 0 to 2 exist, so proname is the first one missing. In
    // the fourth, every column takes its value and the save of the whole row fails, so no column
    // is named.
    const Case cases[] = {
        {"pane query without guestname", "select k, proddate, gustorder, nuber from lkin order by k",
         "$Pselect gustorder, guestname, nuber, proname, pronet, processnuber, processname, "
         "processunit, prounit from inputview where processnuber=1",
         "guestname"},
        {"value the column refuses", "select * from lkin order by k",
         "$Pselect gustorder, guestname, nuber, proname, pronet, 'abc', processname, "
         "processunit, prounit from inputview where processnuber=1",
         "processnuber"},
        {"result without column 8", "select * from lkin order by k",
         "$Pselect gustorder, guestname, nuber from inputview where processnuber=1", "proname"},
        {"save the database refuses", "select * from lkin order by k",
         "$Pselect gustorder, guestname, nuber, proname, pronet, processnuber, processname, "
         "processunit, replicate('x', 20) from inputview where processnuber=1",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The new query takes effect with the FA_SHOW below, which binds the pane afresh on row 1
        // for each case.
        ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=") + QLatin1String(c.fil)
                       + u'\n');
        PostFormAction(p, FA_SHOW);
        settle();
        lookup(QLatin1String(c.lookup));
        QString logged = QLatin1String(c.lookup).mid(2);
        if (*c.column)
            logged += u' ' + QLatin1String(c.column);
        EXPECT_EQ(messages, QStringList{logged + kNote});
        EXPECT_EQ(errorText(), logged);
        // In the first case gustorder comes before the missing guestname, yet it is NULL here too:
        // a row is stored as a whole or not at all.
        EXPECT_EQ(stepRow(1), QStringLiteral("-|-|-|-|-|r1|-|-|-|-"));
        EXPECT_EQ(position(), 1);
    }
}

} // namespace
