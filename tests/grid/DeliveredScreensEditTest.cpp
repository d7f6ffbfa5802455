// Every delivered screen of edition 110 opens on a first-run database without a message, and
// each editable one adds, saves, reloads and deletes a row, read back from the database: the
// departments, the production orders with their steps, the piece-work records and the month's
// list, the fixed pay items, the tax, the wage trial and the kept wages, the data dictionary.

#include "DeliveredScreensFixture.h"

#include "FieldDictionary.h"
#include "grid/insertdata.h"
#include "DropdownCombo.h"
#include "panes/perchang.h"
#include "panes/personin.h"
#include "panes/Sreportfrm.h"
#include "report/Layout.h"
#include "report/ReportViewer.h"

namespace {

// The month that chooseMonth() sets on the monthly screens. The seeded rows and expected results
// spell 2026-11 out again as text, so a change here must be made there too.
constexpr auto kMonth = "2026-11";

TEST_F(DeliveredScreens, EveryConfiguredScreenOpensWithoutAnError)
{
    const QList<int> ids = configuredScreens();
    // The floor of 16 keeps an empty or shortened configuration from passing, since the loop below
    // would then have nothing to check.
    ASSERT_GE(ids.size(), 16);
    for (int id : ids) {
        // Adds the screen's id to each failure reported inside this pass of the loop, which
        // otherwise would not tell which screen was open.
        SCOPED_TRACE(id);
        CChildFrame *frame = openScreen(id);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        // The cast gives null when the pane is not an Sdateform, and the condition after the
        // semicolon then skips the block. So a month is chosen just on screens whose date pane is
        // of kind 3, and the message check is repeated because the choice can raise messages of
        // its own.
        if (auto *dates = qobject_cast<Sdateform *>(frame->m_pane4); dates && dates->kind() == 3) {
            chooseMonth(frame, QString::fromLatin1(kMonth));
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        }
        // Panes of another class cast to null and are passed over, so a screen without a grid is
        // checked for messages alone.
        for (QWidget *pane : {frame->m_pane1, frame->m_pane2}) {
            if (auto *p = qobject_cast<GridFormPane *>(pane)) {
                EXPECT_TRUE(p->m_recordset) << "a grid pane without rows";
                // Every column shown, the designer's screens' too, has its caption in the
                // field dictionary.
                for (int i = 0; p->m_recordset && i < p->m_grid->Columns().Count(); ++i) {
                    // Hidden columns need no entry in the dictionary, so they are left out of the
                    // caption check.
                    if (!p->m_grid->Columns().Item(i).Visible())
                        continue;
                    // Grid column i and recordset field i are paired by their position. A column
                    // added to one and not to the other would compare captions with the wrong
                    // fields from there on.
                    const QString field = p->m_recordset->Fields().Item(i).Name();
                    QString dictionary;
                    int decimals = 0;
                    EXPECT_TRUE(LookUpField(field, &dictionary, &decimals)) << field.toStdString();
                    EXPECT_EQ(caption(p, i), dictionary) << field.toStdString();
                }
            }
        }
        // The list of messages grows across screens, so it is emptied here. Without this, one
        // screen's message would fail the checks of the screens opened after it.
        messages.clear();
        EXPECT_TRUE(frame->CloseScreen());
        settle();
    }
}

// The screens whose rows the user adds with the add button and types into.
struct EditCase
{
    // The id is also the suffix of the generated test name, and GoogleTest wants those names
    // distinct, so one screen can have one case in the suite.
    int id;
    // An empty string means that nothing is run before the screen opens.
    const char *setup;       // rows the screen needs first
    bool monthly;            // a month is chosen first
    // The row is looked up by this field twice, after the add and again after the save, so the
    // typed cells must not change it.
    const char *key;         // field that tells the new row
    const char *keyValue;    // its value after the add ("" for a blank new row)
    // Each pair is a field name and the text typed into that field.
    QList<std::pair<QString, QString>> cells; // typed into the new row
    // It runs after the save and again after the delete, and must give exactly one row and then
    // none. The setup rows must therefore stay out of what it selects.
    const char *readBack;    // the database after the save
    // Decimal values are cast to whole numbers in the query, so that this text does not depend on
    // how the database writes its decimals.
    const char *saved;       // its one row, fields joined by |
};

// Joins the fixture of the plain tests with GoogleTest's parameter access, so that the cases below
// run with the same set-up and helpers.
class DeliveredEditScreens : public DeliveredScreens, public ::testing::WithParamInterface<EditCase>
{
};

// One pass through a row's life on the screen that the parameter names. Each step is checked for
// messages, and the row count is compared with the one taken before the add.
TEST_P(DeliveredEditScreens, AddSaveReloadDelete)
{
    const EditCase &c = GetParam();
    // Looks at the first character, so an empty setup text is skipped and a null pointer is not
    // allowed.
    if (*c.setup)
        exec(QString::fromUtf8(c.setup));
    CChildFrame *frame = openScreen(c.id);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    if (c.monthly)
        chooseMonth(frame, QString::fromLatin1(kMonth));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Counted after the month is chosen, because the choice can change which rows are listed; a
    // count taken earlier would upset both comparisons below.
    const int before = p->m_recordset->RecordCount();

    command(p, ID_FORM_ADD);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(p->m_recordset->RecordCount(), before + 1);
    // The add itself must supply the key, as nothing has been typed yet: 0001 for the first
    // department, P1 for the one seeded employee on the pay and tax screens.
    ASSERT_TRUE(moveTo(p, QString::fromLatin1(c.key), QString::fromUtf8(c.keyValue)));
    edit(p, c.cells);
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QString::fromUtf8(c.readBack)), QStringList{QString::fromUtf8(c.saved)});

    // The save reloaded the rows from the database.
    ASSERT_EQ(p->m_recordset->RecordCount(), before + 1);
    // The reload may leave another row current, and the delete works on the current row, so the
    // row is found again first.
    ASSERT_TRUE(moveTo(p, QString::fromLatin1(c.key), QString::fromUtf8(c.keyValue)));
    command(p, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // No save follows the delete, so the command itself must have removed the row from the
    // database.
    EXPECT_TRUE(rows(QString::fromUtf8(c.readBack)).isEmpty());
    EXPECT_EQ(p->m_recordset->RecordCount(), before);
}

// One department and one employee in it, joined by the code 0001 in itemcord and wheelcord. Both
// inserts go to the server as one batch, parted only by the space at the end of each literal.
const char *const kEmployee =
    "insert into strust (itemcord, itemname) values ('0001', N'生产部') "
    "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort) "
    "values ('P1', 'A001', N'张三', N'男', '0001', '2026-01-05', N'计时')";

// The apostrophe in the department's name checks that the save quotes text properly for SQL. The
// field cord1 is not typed, yet must come back equal to the name. In the tax case 45.5 is read
// back as 45.5 x 10 = 455, which keeps the decimal visible in a whole number.
INSTANTIATE_TEST_SUITE_P(
    Screens, DeliveredEditScreens,
    ::testing::Values(
        EditCase{32792, "", false, "itemcord", "0001",
                 {{"itemname", "生产'部"}},
                 "select itemcord, itemname, cord1 from strust", "0001|生产'部|生产'部"},
        EditCase{32818, kEmployee, false, "idno", "P1",
                 {{"basepay", "3000"}, {"fixjust1", "200"}},
                 "select idno, cast(basepay as int), cast(fixjust1 as int) from fixtable",
                 "P1|3000|200"},
        EditCase{32821, kEmployee, true, "idno", "P1",
                 {{"taxdata", "45.5"}},
                 "select taxmonth, idno, cast(taxdata * 10 as int) from taxdata", "2026-11|P1|455"}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::to_string(info.param.id); });

// The department column's pick list offers "code  name"; the code alone stays. The tree's
// condition (%where%) narrows the list to a department and those below it.
TEST_F(DeliveredScreens, TheEmployeeListTakesADepartmentFromItsPickListAndTheTree)
{
    exec(QString::fromUtf8(kEmployee));
    // A department's code starts with the code of the one above it, so 000201 lies below 0002. P2
    // belongs to the lower one, which lets the conditions further down tell a whole branch from a
    // single department.
    exec(QStringLiteral(
        "insert into strust (itemcord, itemname) values ('0002', N'行政部') "
        "insert into strust (itemcord, itemname) values ('000201', N'人事组') "
        "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort) "
        "values ('P2', 'A002', N'李四', N'女', '000201', '2026-01-05', N'月薪')"));
    CChildFrame *frame = openScreen(32788);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    ASSERT_EQ(p->m_recordset->RecordCount(), 2);

    ASSERT_TRUE(moveTo(p, QStringLiteral("idno"), QStringLiteral("P1")));
    // The picked text goes into the current cell, so row and column are both set beforehand.
    // Column 4 has to be the department's; reading wheelcord back afterwards confirms it.
    p->m_grid->setCol(4);
    PostFormAction(p, FA_CELL_PICKED, QStringLiteral("0002  行政部"));
    // The action is posted and not called directly, so it needs settle() to take effect before the
    // row is read.
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(moveTo(p, QStringLiteral("idno"), QStringLiteral("P1")));
    EXPECT_EQ(column(p, QStringLiteral("wheelcord")), QStringLiteral("0002"));
    command(p, ID_FORM_SAVE);
    EXPECT_EQ(rows(QStringLiteral("select wheelcord from persontable where idno = 'P1'")),
              QStringList{QStringLiteral("0002")});

    // The organisation tree's condition of department 0002, as the tree pane makes it.
    const auto choose = [&](const QString &condition) {
        // The action carries no condition itself, so the filter must stand in the frame before the
        // action is posted.
        frame->m_treeFilter = condition;
        PostFormAction(p, FA_FILTER_CHANGED);
        settle();
        QStringList names;
        for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext())
            names << column(p, QStringLiteral("name"));
        return names;
    };
    // After the save above, P1 is in 0002 and P2 in 000201. The first four characters of both
    // codes are 0002, so both employees are listed.
    EXPECT_EQ(choose(QStringLiteral("left(wheelcord,4) ='0002'")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    // P1's code 0002 is shorter than six characters and cannot equal 000201, so P2 alone remains.
    EXPECT_EQ(choose(QStringLiteral("left(wheelcord,6) ='000201'")), QStringList{QStringLiteral("李四")});
    // Department 0001 lost its one employee when P1 was moved and saved. The filter must cope with
    // an empty result, and the loop then collects no names.
    EXPECT_EQ(choose(QStringLiteral("left(wheelcord,4) ='0001'")), QStringList());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Follows an order from entry to deletion. The lower grid depends on the upper one's current saved
// line, so the steps below build on each other and cannot be reordered.
TEST_F(DeliveredScreens, AProductionOrderTakesItsProcessStepsInTheLowerGrid)
{
    CChildFrame *frame = openScreen(32803);
    ASSERT_TRUE(frame);
    GridFormPane *orders = grid(frame);
    auto *steps = qobject_cast<GridFormPane *>(frame->m_pane2);
    ASSERT_TRUE(orders && orders->m_recordset && steps && steps->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Steps need a saved order line.
    command(steps, ID_FORM_ADD);
    // The database holds no order yet, so the add is refused with a request to select a saved
    // order line above first.
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先在上面选定一个已保存的订单产品行。")});
    // The refusal was expected; it is removed so that the later checks for an empty list see new
    // messages alone.
    messages.clear();

    command(orders, ID_FORM_ADD);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(orders->m_recordset->RecordCount(), 1);
    ASSERT_TRUE(moveTo(orders, QStringLiteral("gustorder"), QString()));
    edit(orders, {{QStringLiteral("gustorder"), QStringLiteral("SO-1")},
                  {QStringLiteral("nuber"), QStringLiteral("T100")},
                  {QStringLiteral("proname"), QStringLiteral("T恤")},
                  {QStringLiteral("proamount"), QStringLiteral("500")}});
    command(orders, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The query turns null into the word open, so an unfinished line must be stored as null and
    // not as an empty text. The later query on inputview relies on the same difference.
    EXPECT_EQ(rows(QStringLiteral("select gustorder, nuber, proname, cast(proamount as int), "
                                  "case when finish is null then 'open' else finish end from production")),
              QStringList{QStringLiteral("SO-1|T100|T恤|500|open")});
    settle();

    // The reload made the saved line current and the lower grid took it.
    command(steps, ID_FORM_ADD);
    // Two adds in a row, before anything is typed, must give the steps the numbers 1 and 2; the
    // lookups below find the rows by those numbers.
    command(steps, ID_FORM_ADD);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(steps->m_recordset->RecordCount(), 2);
    ASSERT_TRUE(moveTo(steps, QStringLiteral("processnuber"), QStringLiteral("1")));
    edit(steps, {{QStringLiteral("processname"), QStringLiteral("裁剪")}, {QStringLiteral("price"), QStringLiteral("0.25")}});
    ASSERT_TRUE(moveTo(steps, QStringLiteral("processnuber"), QStringLiteral("2")));
    edit(steps, {{QStringLiteral("processname"), QStringLiteral("缝制")}, {QStringLiteral("price"), QStringLiteral("1.2")}});
    command(steps, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Used again after each deletion. Prices are read in hundredths, so 0.25 gives 25 and 1.2
    // gives 120.
    const QString stepRows = QStringLiteral(
        "select gustorder, nuber, processnuber, processname, cast(price * 100 as int) from process "
        "order by processnuber");
    // Order number and product number were never typed into the steps; they must come from the
    // order line above.
    EXPECT_EQ(rows(stepRows), (QStringList{QStringLiteral("SO-1|T100|1|裁剪|25"),
                                           QStringLiteral("SO-1|T100|2|缝制|120")}));
    ASSERT_EQ(steps->m_recordset->RecordCount(), 2);

    // The piece-work entry offers the open order's steps.
    EXPECT_EQ(rows(QStringLiteral("select procn from inputview order by processnuber")),
              (QStringList{QStringLiteral("001  裁剪"), QStringLiteral("002  缝制")}));

    // A step with piece-work recorded stays; one without goes.
    exec(QStringLiteral("insert into prodamount (idno, proddate, nuber, pronuber, amount, gustorder) "
                        "values ('P1', '2026-11-03', 'T100', 1, 10, 'SO-1')"));
    // The seeded record has pronuber 1, so it belongs to step 1 and leaves step 2 free to be
    // deleted.
    ASSERT_TRUE(moveTo(steps, QStringLiteral("processnuber"), QStringLiteral("1")));
    command(steps, ID_FORM_DELETE);
    // The text says that this step already has piece-work records and cannot be deleted. The query
    // after the next deletion shows that step 1 is still there.
    EXPECT_EQ(messages, QStringList{QStringLiteral("这道工序已经有计件记录，不能删除。")});
    messages.clear();
    ASSERT_TRUE(moveTo(steps, QStringLiteral("processnuber"), QStringLiteral("2")));
    command(steps, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(stepRows), QStringList{QStringLiteral("SO-1|T100|1|裁剪|25")});

    // The order line is finished with its check mark; then, without its piece-work, it goes
    // with its steps.
    ASSERT_TRUE(moveTo(orders, QStringLiteral("gustorder"), QStringLiteral("SO-1")));
    edit(orders, {{QStringLiteral("finish"), QStringLiteral("√")}});
    command(orders, ID_FORM_SAVE);
    EXPECT_EQ(rows(QStringLiteral("select finish from production")), QStringList{QStringLiteral("√")});
    // Once the order is finished, its remaining step is no longer found among the open ones
    // offered for piece-work.
    EXPECT_TRUE(rows(QStringLiteral("select procn from inputview where finish is null")).isEmpty());
    exec(QStringLiteral("delete from prodamount"));
    ASSERT_TRUE(moveTo(orders, QStringLiteral("gustorder"), QStringLiteral("SO-1")));
    command(orders, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(rows(QStringLiteral("select * from production")).isEmpty());
    EXPECT_TRUE(rows(stepRows).isEmpty());
    // The picture is for looking at; nothing is checked in it.
    frame->grab().save(QStringLiteral("/tmp/screens-orders.png"));
}

// The steps of a new product line are copied from another product through the pop-up entry's
// row insert dialog: the marked steps join the lower grid in the order they were marked.
TEST_F(DeliveredScreens, AProductLineCopiesTheStepsOfAnotherProduct)
{
    // T100 has two steps and T200 has none, so whatever T200 shows later must have been copied.
    exec(QStringLiteral(
        "insert into production (gustorder, nuber, proname, proamount) values ('SO-1', 'T100', N'T恤', 500) "
        "insert into production (gustorder, nuber, proname, proamount) values ('SO-1', 'T200', N'长袖', 300) "
        "insert into process (gustorder, nuber, processnuber, processname, price) values ('SO-1', 'T100', 1, N'裁剪', 0.25) "
        "insert into process (gustorder, nuber, processnuber, processname, price) values ('SO-1', 'T100', 2, N'缝制', 1.2)"));
    CChildFrame *frame = openScreen(32803);
    ASSERT_TRUE(frame);
    GridFormPane *orders = grid(frame);
    auto *steps = qobject_cast<GridFormPane *>(frame->m_pane2);
    ASSERT_TRUE(orders && orders->m_recordset && steps && steps->m_recordset);
    ASSERT_TRUE(moveTo(orders, QStringLiteral("nuber"), QStringLiteral("T200")));
    // Announces the new current line, so that the lower grid turns to T200. The count of zero
    // tells it apart from T100, which has two steps.
    orders->NotifyRowChanged();
    settle();
    ASSERT_EQ(steps->m_recordset->RecordCount(), 0);

    // What the pop-up entry hands the dialog: the order line and the work tables.
    std::array<QString, insertdata::OWNER_VALUE_COUNT> values;
    // Four places are filled and the others stay null: order number, product number, and the names
    // of the lower grid's table and arrangement. The positions are fixed, so they must agree with
    // what the dialog reads.
    values[0] = QStringLiteral("SO-1");
    values[1] = QStringLiteral("T200");
    values[18] = steps->m_tableName;
    values[19] = steps->m_arrangeName;
    insertdata dialog;
    dialog.m_settingsName = steps->FormIni();
    // The dialog gets the address of the array, not a copy. The array is declared before the
    // dialog and so is destroyed after it.
    dialog.m_ownerValues = &values;
    dialog.m_owner = steps;
    // Called directly, so no modal loop starts and the test can work on the dialog's rows itself.
    // The settings above must be in place by now.
    dialog.OnInitDialog();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(dialog.m_gridRecordset);
    auto &candidates = *dialog.m_gridRecordset;
    ASSERT_EQ(candidates.RecordCount(), 2);
    // Numbers the marks in the order they are made. 缝制 gets 1 and 裁剪 gets 2, the reverse of their
    // step numbers in T100, so a copy that simply followed the old numbers would fail.
    int mark = 0;
    for (const char *name : {"缝制", "裁剪"}) {
        for (candidates.MoveFirst(); !candidates.EndOfFile(); candidates.MoveNext()) {
            if (candidates.Fields().Item(QStringLiteral("processname")).Value().toString() == QString::fromUtf8(name)) {
                candidates.Update(QStringLiteral("prin"), ado::Variant(QStringLiteral("√")));
                candidates.Update(QStringLiteral("sel"), ado::Variant(QString::number(++mark)));
                // Writes the changes of the current row alone, so it has to come before the cursor
                // moves on.
                candidates.UpdateBatch(ado::adAffectCurrent);
                break;
            }
        }
    }
    // The marked rows join the lower grid here; the save that follows is what the database query
    // depends on.
    dialog.OnAddRows();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(steps->m_recordset->RecordCount(), 2);
    command(steps, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The copies are numbered afresh by mark: 缝制, step 2 in T100, becomes 1 with price 1.2 read as
    // 120, and 裁剪 becomes 2 with 0.25 read as 25.
    EXPECT_EQ(rows(QStringLiteral("select processnuber, processname, cast(price * 100 as int) from process "
                                  "where nuber = 'T200' order by processnuber")),
              (QStringList{QStringLiteral("1|缝制|120"), QStringLiteral("2|裁剪|25")}));
}

// Piece-work of one order: two steps, two workers, one of them in another month.
const char *const kPieceWork =
    "insert into strust (itemcord, itemname) values ('0001', N'生产部') "
    "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort) "
    "values ('P1', 'A001', N'张三', N'男', '0001', '2026-01-05', N'计件') "
    "insert into persontable (idno, workno, name, sex, wheelcord, inday, wagesort) "
    "values ('P2', 'A002', N'李四', N'女', '0001', '2026-01-05', N'计时') "
    "insert into production (gustorder, nuber, proname, proamount) values ('SO-1', 'T100', N'T恤', 500) "
    "insert into process (gustorder, nuber, processnuber, processname, price) values ('SO-1', 'T100', 1, N'裁剪', 0.25) "
    "insert into process (gustorder, nuber, processnuber, processname, price) values ('SO-1', 'T100', 2, N'缝制', 1.2) "
    "insert into prodamount (idno, proddate, changtim, nuber, pronuber, amount, gustorder) values ('P1', '2026-11-03', getdate(), 'T100', 1, 100, 'SO-1') "
    "insert into prodamount (idno, proddate, changtim, nuber, pronuber, amount, gustorder) values ('P1', '2026-11-04', getdate(), 'T100', 2, 50, 'SO-1') "
    "insert into prodamount (idno, proddate, changtim, nuber, pronuber, amount, gustorder) values ('P2', '2026-10-30', '2026-10-30', 'T100', 1, 20, 'SO-1')";

TEST_F(DeliveredScreens, TheMonthsPieceWorkListPricesEachRecord)
{
    exec(QString::fromUtf8(kPieceWork));
    CChildFrame *frame = openScreen(32805);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    chooseMonth(frame, QString::fromLatin1(kMonth));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The record of 2026-10-30 lies outside the chosen month, which leaves two of the three.
    ASSERT_EQ(p->m_recordset->RecordCount(), 2);
    QStringList money;
    // The amount is formatted from a double, so trailing zeros from the database do not matter: 50
    // x 1.2 reads 60 and 100 x 0.25 reads 25.
    for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext())
        money << column(p, QStringLiteral("name")) + u' ' + column(p, QStringLiteral("processname")) + u' '
                     + QString::number(p->m_recordset->Fields().Item(QStringLiteral("monemamount")).Value().toDouble());
    // Sorted because the order of the list is not what is tested. The sort goes by character code,
    // which puts 缝制 before 裁剪.
    money.sort();
    EXPECT_EQ(money, (QStringList{QStringLiteral("张三 缝制 60"), QStringLiteral("张三 裁剪 25")}));
    EXPECT_EQ(caption(p, 10), QStringLiteral("金额"));
    frame->grab().save(QStringLiteral("/tmp/screens-piecework-month.png"));

    // The entry screen's grid shows what was typed in today, and a record can go again.
    CChildFrame *entry = openScreen(32804);
    ASSERT_TRUE(entry);
    GridFormPane *today = grid(entry);
    ASSERT_TRUE(today && today->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The entry time in changtim decides here, not the work date. Two records were seeded with
    // getdate(), while the October one carries an old time and stays out.
    ASSERT_EQ(today->m_recordset->RecordCount(), 2);
    ASSERT_TRUE(moveTo(today, QStringLiteral("pronuber"), QStringLiteral("2")));
    command(today, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Of the three seeded records, the deletion takes one; the October record is not listed on
    // this screen but still counts in the table.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from prodamount")), QStringList{"2"});
    EXPECT_EQ(today->m_recordset->RecordCount(), 1);
}

// The month's list prints each worker's records under his number and name with their
// subtotal, and the month's total; the report menu's summary gives one row per worker.
TEST_F(DeliveredScreens, TheMonthsPieceWorkPrintsWorkerSubtotalsAndSumsPerWorker)
{
    exec(QString::fromUtf8(kPieceWork));
    // Gives the second worker a record in the chosen month, 40 x 0.25 = 10, so that the list has
    // two groups to total.
    exec(QStringLiteral("insert into prodamount (idno, proddate, changtim, nuber, pronuber, amount, gustorder) "
                        "values ('P2', '2026-11-05', getdate(), 'T100', 1, 40, 'SO-1')"));
    CChildFrame *frame = openScreen(32805);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    chooseMonth(frame, QString::fromLatin1(kMonth));
    ASSERT_EQ(p->m_recordset->RecordCount(), 3);
    command(p, ID_FORM_PREVIEW);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(p->m_reportFrame);
    const auto &pages = p->m_reportFrame->viewer()->pages();
    ASSERT_FALSE(pages.isEmpty());
    // Gathers the text items of the first page, where all the expected lines must appear. They are
    // compared whole below, so 10 is not satisfied by 100.
    QStringList texts;
    for (const report::Primitive &item : pages.first().items) {
        if (item.kind == report::Primitive::Kind::Text)
            texts << item.text;
    }
    // 张三: 100 x 0.25 and 50 x 1.2; 李四: 40 x 0.25.
    for (const char *t : {"工号：A001    姓名：张三", "工号：A002    姓名：李四", "小  计", "总  计",
                          "150", "85", "40", "10", "190", "95"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << "\n" << texts.join(u'|').toStdString();
    p->m_reportFrame->resize(1000, 800);
    p->m_reportFrame->grab().save(QStringLiteral("/tmp/screens-piecework-print.png"));
    p->m_reportFrame->close();

    CChildFrame *summary = openScreen(32835);
    ASSERT_TRUE(summary);
    GridFormPane *s = grid(summary);
    ASSERT_TRUE(s && s->m_recordset);
    chooseMonth(summary, QString::fromLatin1(kMonth));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    QStringList perWorker;
    // The summary must add up each worker's records: 张三 has 100 + 50 = 150 pieces for 25 + 60 =
    // 85, and 李四 has 40 for 10. His October record of 20 pieces must not be counted.
    for (s->m_recordset->MoveFirst(); !s->m_recordset->EndOfFile(); s->m_recordset->MoveNext())
        perWorker << column(s, QStringLiteral("workno")) + u' ' + column(s, QStringLiteral("name")) + u' '
                         + QString::number(s->m_recordset->Fields().Item(QStringLiteral("amount")).Value().toDouble())
                         + u' '
                         + QString::number(s->m_recordset->Fields().Item(QStringLiteral("monemamount")).Value().toDouble());
    perWorker.sort();
    EXPECT_EQ(perWorker, (QStringList{QStringLiteral("A001 张三 150 85"), QStringLiteral("A002 李四 40 10")}));
}

TEST_F(DeliveredScreens, AWageTrialOfTheMonthIsChosenAndKept)
{
    exec(QString::fromUtf8(kPieceWork));
    // The attendance row names its employee by workno A002, whereas pay and tax use the idno P2,
    // so the trial has to link the two through the employee table.
    exec(QStringLiteral(
        "insert into fixtable (idno, basepay, fixjust1) values ('P1', 0, 100) "
        "insert into fixtable (idno, basepay, fixjust1) values ('P2', 3480, 0) "
        "insert into attendance (card, attmonth, workno, nortime, absent, ottime1) values ('', '2026-11', 'A002', 166, 8, 10) "
        "insert into taxdata (taxmonth, idno, taxdata) values ('2026-11', 'P2', 30)"));
    CChildFrame *frame = openScreen(32819);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    chooseMonth(frame, QString::fromLatin1(kMonth));
    command(p, ID_FORM_ADD);
    // Asks the grid's model and not the recordset, so it checks what is shown on the screen.
    EXPECT_EQ(p->m_grid->model()->rowCount(), 2) << "the first run shows at once";
    command(p, ID_FORM_ADD);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_EQ(p->m_recordset->RecordCount(), 4); // two runs of two employees
    // Piece rate: 100 x 0.25 + 50 x 1.2 = 85 plus 100 fixed. Time rate: 3480 a month is 20 an
    // hour (21.75 days of 8 hours): 8 hours absent -160, 10 hours overtime at 1.5 is +300.
    const QString runs = QStringLiteral(
        "select idno, sort, cast(realwage as int), isnull(pay, '') from wagetry order by idno, sort");
    // P2 comes to 3480 - 160 + 300 = 3620, less the seeded tax of 30, which gives 3590. P1 has no
    // tax row and keeps 185. The empty last field means that no run has been chosen yet.
    EXPECT_EQ(rows(runs), (QStringList{QStringLiteral("P1|1|185|"), QStringLiteral("P1|2|185|"),
                                      QStringLiteral("P2|1|3590|"), QStringLiteral("P2|2|3590|")}));

    // The second run is the one to pay: checked and saved.
    for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
        // Each employee has one row in run 2, so both rows get the mark and run 1 stays unmarked.
        if (column(p, QStringLiteral("sort")) == u"2")
            edit(p, {{QStringLiteral("pay"), QStringLiteral("√")}});
    }
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The grid takes the check mark √, but the table keeps the letter l for it, and queries on pay
    // must use that letter.
    EXPECT_EQ(rows(QStringLiteral("select idno from wagetry where pay = 'l' and sort = '2' order by idno")),
              (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    // With one run chosen, each employee has one row here with that run's wage; P1's two runs are
    // not added up to 370.
    EXPECT_EQ(rows(QStringLiteral("select idno, cast(realwage as int) from wagetrytotal order by idno")),
              (QStringList{QStringLiteral("P1|185"), QStringLiteral("P2|3590")}));

    CChildFrame *kept = openScreen(32820);
    ASSERT_TRUE(kept);
    GridFormPane *k = grid(kept);
    ASSERT_TRUE(k && k->m_recordset);
    chooseMonth(kept, QString::fromLatin1(kMonth));
    command(k, ID_FORM_ADD);
    command(k, ID_FORM_ADD); // a second add keeps nothing twice
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const QString keptRows = QStringLiteral(
        "select wagemonth, idno, cast(realwage as int), isnull(payed, '') from keepwage order by idno");
    EXPECT_EQ(rows(keptRows), (QStringList{QStringLiteral("2026-11|P1|185|"), QStringLiteral("2026-11|P2|3590|")}));
    ASSERT_EQ(k->m_recordset->RecordCount(), 2);
    ASSERT_TRUE(moveTo(k, QStringLiteral("idno"), QStringLiteral("P2")));
    edit(k, {{QStringLiteral("payed"), QStringLiteral("√")}});
    command(k, ID_FORM_SAVE);
    // Unlike pay in the trial table, payed is stored as the check mark itself.
    EXPECT_EQ(rows(keptRows), (QStringList{QStringLiteral("2026-11|P1|185|"), QStringLiteral("2026-11|P2|3590|√")}));
    ASSERT_TRUE(moveTo(k, QStringLiteral("idno"), QStringLiteral("P1")));
    command(k, ID_FORM_DELETE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select idno from keepwage")), QStringList{QStringLiteral("P2")});
    kept->grab().save(QStringLiteral("/tmp/screens-keptwages.png"));

    // Two runs chosen for one employee cannot both be kept.
    exec(QStringLiteral("delete from keepwage update wagetry set pay = 'l' where idno = 'P1'"));
    command(k, ID_FORM_ADD);
    // The message says that an employee has more than one trial checked this month and asks for
    // just one to be checked. The refusal covers the whole month: P2's single choice is not kept
    // either.
    EXPECT_EQ(messages, QStringList{QStringLiteral("有员工在本月勾选了不止一次试算，请在“工资试算”里只勾选一次。")});
    EXPECT_TRUE(rows(QStringLiteral("select idno from keepwage")).isEmpty());
}

TEST_F(DeliveredScreens, TheDesignerRenamesAColumnInTheDataDictionary)
{
    CChildFrame *frame = openScreen(32936);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("数据字典"));
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The dictionary is keyed by the field's name in engl; chna holds the caption shown for it.
    ASSERT_TRUE(moveTo(p, QStringLiteral("engl"), QStringLiteral("workno")));
    edit(p, {{QStringLiteral("chna"), QStringLiteral("员工编号")}});
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select chna from contrast where engl = 'workno'")),
              QStringList{QStringLiteral("员工编号")});
    // Puts the caption back, so that the renamed column does not carry over to whatever uses this
    // database next. The checks after the edit are EXPECTs, which do not end the test, so a
    // failure there does not skip this line.
    exec(QStringLiteral("update contrast set chna = N'工号' where engl = 'workno'"));
}

TEST_F(DeliveredScreens, ThePersonnelListsGiveTheFormsTheirColumnOrder)
{
    exec(QString::fromUtf8(kEmployee));
    // The order matters: the first screen registers P9, and the second then counts two employees.
    for (int id : {32789, 32790}) {
        SCOPED_TRACE(id);
        CChildFrame *frame = openScreen(id);
        ASSERT_TRUE(frame) << messages.join(u'|').toStdString();
        auto *list = qobject_cast<GridFormPane *>(frame->m_pane2);
        ASSERT_TRUE(list && list->m_recordset);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        // The change screen also lists the employee registered on the first.
        ASSERT_EQ(list->m_recordset->RecordCount(), id == 32789 ? 1 : 2);
        const auto &fields = list->m_recordset->Fields();
        ASSERT_EQ(fields.Count(), 36);
        // The fields are checked by position, so a column inserted or moved in the list's query
        // shows up here. Places 5 to 10, 17 and 27 to 30 are not listed and may hold other fields.
        const QList<std::pair<int, QString>> places = {
            {0, "workno"}, {1, "name"}, {2, "sex"}, {3, "daty"}, {4, "wagesort"}, {11, "inday"},
            {12, "safety"}, {13, "degree"}, {14, "school"}, {15, "province"}, {16, "address"},
            {18, "birthday"}, {19, "tel"}, {20, "just1"}, {21, "just2"}, {22, "just21"},
            {23, "just22"}, {24, "idno"}, {25, "card"}, {26, "wheelcord"}, {31, "political"},
            {32, "nation"}, {33, "health"}, {34, "photo"}, {35, "worknote"}};
        for (const auto &[i, name] : places)
            EXPECT_EQ(fields.Item(i).Name(), name) << i;
        // Nothing has moved the cursor yet, so P1 must be the current row as soon as the screen
        // opens.
        EXPECT_EQ(column(list, QStringLiteral("idno")), QStringLiteral("P1"));
        if (id == 32790) {
            // The change form above shows the list's current employee.
            auto *card = qobject_cast<perchang *>(frame->m_pane1);
            ASSERT_TRUE(card);
            EXPECT_EQ(card->edit(personin::IDC_IDNO)->text(), QStringLiteral("P1"));
            EXPECT_EQ(card->edit(personin::IDC_NAME)->text(), QStringLiteral("张三"));
            // The rest registers a new employee and applies to screen 32789 alone.
            continue;
        }
        // A new employee registered on the form joins the list below.
        auto *form = qobject_cast<personin *>(frame->m_pane1);
        ASSERT_TRUE(form);
        const auto choose = [&](int control, const QString &text) {
            DropdownCombo *c = form->dropList(control);
            c->showPopup();
            // For a text that is not in the list findText() gives -1, which clears the choice, so
            // a wrong entry shows up in the row read back below.
            c->setCurrentIndex(c->findText(text));
            c->hidePopup();
        };
        form->edit(personin::IDC_WORKNO)->setText(QStringLiteral("A009"));
        // The apostrophe checks that the form's save quotes names properly for SQL.
        form->edit(personin::IDC_NAME)->setText(QStringLiteral("王'五"));
        form->edit(personin::IDC_IDNO)->setText(QStringLiteral("P9"));
        choose(personin::IDC_SEX, QStringLiteral("女"));
        choose(personin::IDC_WAGESORT, QStringLiteral("计件"));
        form->edit(personin::IDC_WHEELCORD)->setText(QStringLiteral("0001"));
        PostCommand(form, ID_FORM_SAVE);
        // The save is posted to the form, so it must be let through before the messages and the
        // table are read.
        settle();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        EXPECT_EQ(rows(QStringLiteral("select workno, name, sex, wagesort, wheelcord from persontable where idno = 'P9'")),
                  QStringList{QStringLiteral("A009|王'五|女|计件|0001")});
        // The list below takes in the new employee without the screen being reopened: the one
        // seeded row and P9.
        EXPECT_EQ(list->m_recordset->RecordCount(), 2);
        frame->grab().save(QStringLiteral("/tmp/screens-register.png"));
    }
}

} // namespace
