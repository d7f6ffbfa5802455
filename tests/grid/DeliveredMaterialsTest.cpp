// The delivered screens of edition 320 (appdir-materials/inifo1) on a database that the first
// run of that edition made: every configured screen loads without a message, the editable ones
// add, save, reload and delete a row, read back from the database, and the stock, alert, order
// and cost screens compute what the stock lines say.

#define GRID_FIXTURE_EDITION 320
// The fixture macros stand above the include because the preprocessor applies a definition only to
// text that follows it.
#define GRID_FIXTURE_DATABASE "materialstest"
#define GRID_FIXTURE_APPDIR "appdir-materials"
#include "DeliveredFixture.h"

#include "IniFiles.h"
#include "QuestionBox.h"
#include "grid/mcertif.h"
#include "grid/morder.h"
#include "panes/tarntree.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <QTreeWidget>

#include <QScopeGuard>

#include <functional>

namespace {

// The lines that name a material or supplier are deleted before material and mclitable, so no step
// leaves a line naming a row that is gone. The statements form one batch, which T-SQL accepts
// without separators.
const QString kClearData = QStringLiteral(
    "delete from inventory delete from morder delete from matprice delete from alert "
    "delete from prodnub delete from material delete from mclitable");

// The menu places that run something else than a screen in this edition.
bool isFixedPlace(int id)
{
    // The menu test skips these ids even when they have a caption, so they do not count towards
    // its number of screens.
    return id == 32773 || id == 32774 || id == 32775 || id == 32785 || id == 32786;
}

class DeliveredMaterials : public DeliveredFolderTest
{
protected:
    // Settings are copied in after the base set-up, and the tables are emptied because the tests
    // compare whole tables and exact row counts.
    void SetUp() override
    {
        DeliveredFolderTest::SetUp();
        // The copy fails on a name that already exists in the target, as QFile::copy does not
        // overwrite, so the folder must not hold these files yet.
        deliver(QStringLiteral("appdir-materials"));
        exec(kClearData);
    }
    void TearDown() override
    {
        // The main window goes first, so that no open screen still holds rows of the tables being
        // cleared. The base class resets the same pointer again, which does nothing once it is
        // null.
        m_main.reset();
        exec(kClearData);
        DeliveredFolderTest::TearDown();
    }

    // A supplier, a material and a product for the screens that name them.
    static void basicData()
    {
        // The three materials differ on purpose: M001 has a class but no category, M002 has both,
        // and P001 has neither. P001 therefore shows up in the whole list but under no class of
        // the tree.
        exec(QStringLiteral(
            "insert into mclitable (clino, clisort, maname) values ('S001', N'供应商', N'华南五金') "
            "insert into material (mcoding, matname, matsort, matunit) values ('M001', N'纯棉布', N'面料', N'米') "
            "insert into material (mcoding, matname, matsort, mcategory, matunit) values ('M002', N'纽扣', N'辅料', N'扣件', N'个') "
            "insert into material (mcoding, matname, matunit) values ('P001', N'衬衫', N'件')"));
    }

    // A stock line: material, variant, batch, day, kind, quantity in, money in, quantity out,
    // product and production number.
    static void stockLine(const QString &mcoding, const QString &style, const QString &batch,
                          const QString &day, int kind, int in, int money, int out,
                          const QString &product = QString(), const QString &number = QString())
    {
        // The document number is "D" plus year and month, so 2026-12-05 gives D202612 and all
        // lines of a month share one document. Kind 1 is used for receipts and 5 for issues.
        // Order, supplier and price stay unset, so a test that needs them writes its own insert.
        exec(QStringLiteral("insert into inventory (documno, mcoding, mstyle, matintext4, busday, "
                            "matindata5, quantity, mmoney, matindata1, matintext1, matintext2) "
                            "values ('D%1', '%2', '%3', '%4', '%5', %6, %7, %8, %9, '%10', '%11')")
                 .arg(day.left(7).remove(u'-'), mcoding, style, batch, day)
                 .arg(kind)
                 .arg(in)
                 .arg(money)
                 .arg(out)
                 .arg(product, number));
    }

    // The items of the screen's tree as "text" lines indented by level, every level loaded.
    static QStringList treeItems(tarntree *t)
    {
        QStringList out;
        // Held in a std::function because the lambda calls itself for the children.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            // Expanding and then settling comes before the children are counted, since a level may
            // be filled only once its parent is opened.
            item->setExpanded(true);
            settle();
            out << QString(depth * 2, u' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < t->tree()->topLevelItemCount(); ++i)
            walk(t->tree()->topLevelItem(i), 0);
        return out;
    }

    // The item of the path of texts, top item first; null when there is none.
    static QTreeWidgetItem *treeItem(tarntree *t, const QStringList &path)
    {
        // A null item stands for the top level, so the same loop serves both the root and the
        // deeper levels. An empty path therefore returns null.
        QTreeWidgetItem *item = nullptr;
        for (const QString &text : path) {
            QTreeWidgetItem *next = nullptr;
            const int n = item ? item->childCount() : t->tree()->topLevelItemCount();
            // Stops at the first child with the text, so among equal texts the upper one wins.
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem *c = item ? item->child(i) : t->tree()->topLevelItem(i);
                if (c->text(0) == text)
                    next = c;
            }
            if (!next)
                return nullptr;
            item = next;
            // Opens the item just found so that its children are there when the next text of the
            // path is looked up.
            item->setExpanded(true);
            settle();
        }
        return item;
    }

    // A click on the item's label, as the user gives it.
    static void clickTree(tarntree *t, QTreeWidgetItem *item)
    {
        // The item is scrolled into view first because the rectangle read next is in viewport
        // coordinates and is of no use for a click while the item is out of sight.
        t->tree()->scrollToItem(item);
        const QRect r = t->tree()->visualItemRect(item);
        const QPoint at(r.left() + r.width() / 2, r.center().y());
        // Makes sure the middle of the row counts as the label, so that a changed layout fails
        // here and not as a puzzling wrong list later.
        ASSERT_EQ(t->HitTest(at), tarntree::Hit::Label) << item->text(0).toStdString();
        // Sent to the viewport, whose coordinates the point is in, and not to the tree widget
        // around it.
        QTest::mouseClick(t->tree()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }

    // Shows the rows of the dates on the open screen as the date pane does.
    void chooseDates(CChildFrame *frame, const QString &date, const QString &from, const QString &to)
    {
        // The dates are stored on the frame before the action is posted, because the action itself
        // carries none. Stock screens are given the single day, the order and cost screens the
        // range, and the unused ones are passed empty.
        frame->m_date = date;
        frame->m_dateFrom = from;
        frame->m_dateTo = to;
        PostFormAction(frame->m_pane1, FA_DATE_CHANGED);
        settle();
    }
};

TEST_F(DeliveredMaterials, EveryMenuItemOfTheEditionOpensItsScreenWithoutAMessage)
{
    int screens = 0;
    for (int id = ID_SCREEN_FIRST; id <= ID_SCREEN_LAST; ++id) {
        // A place without a caption in [caip] is not used by this edition and is skipped.
        const QString title = GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("caip"),
                                           QStringLiteral("c%1").arg(id), QString());
        if (title.isEmpty() || isFixedPlace(id))
            continue;
        SCOPED_TRACE(id);
        ASSERT_TRUE(QFile::exists(inifo(QStringLiteral("dtmf%1.ini").arg(id))));
        CChildFrame *frame = openScreen(id);
        ASSERT_TRUE(frame);
        ++screens;
        EXPECT_EQ(frame->windowTitle(), title);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        // Emptied after the check so that one screen's message is not reported again for the next
        // id.
        messages.clear();
        // The purchase order and the stock documents are document panes of their own.
        if (frame->m_layout == 11)
            EXPECT_TRUE(qobject_cast<morder *>(frame->m_pane1));
        if (frame->m_layout == 12)
            EXPECT_TRUE(qobject_cast<mcertif *>(frame->m_pane1));
        // The document panes have to pass this cast too, so the checks below hold for every
        // layout.
        GridFormPane *p = grid(frame);
        ASSERT_TRUE(p && p->m_recordset);
        // The set-up emptied the tables and this test adds nothing, so any row here would come
        // from somewhere else.
        EXPECT_EQ(p->m_recordset->RecordCount(), 0);
        // Every column shown has its caption in the field dictionary.
        for (int i = 0; i < p->m_grid->Columns().Count(); ++i) {
            // Hidden columns are left out because they may go without a caption.
            if (p->m_grid->Columns().Item(i).Visible()) {
                EXPECT_FALSE(caption(p, i).isEmpty())
                    << p->m_recordset->Fields().Item(i).Name().toStdString();
            }
        }
        // A picture for looking at. The result of save() is ignored, so a folder that cannot be
        // written does not fail the test.
        frame->grab().save(QStringLiteral("/tmp/materials-%1.png").arg(id));
        closeScreens();
    }
    // Guards the loop itself: if the captions could not be read, every id would be skipped and the
    // test would pass without having opened anything.
    EXPECT_EQ(screens, 16);
}

// One screen's round trip. The two find fields exist because keyno does not always hold the typed
// code, so some cases look for a joined name instead, such as 华南五金 for a price of S001.
struct EditCase
{
    int id;
    QString refusal;                           // the message of a save with the new row blank
    QList<std::pair<QString, QString>> cells;  // what the user types into the new row
    QString readBack;                          // the saved row, read from the database
    QString expected;
    QString keyField, keyValue;                // the field that finds the row after the reload
    // -1 stands for no pick, as 0 is a real column and is the one used for the supplier.
    int pickedColumn = -1;                     // a value chosen from the cell's pick list first
    QString picked;
};

TEST_F(DeliveredMaterials, EachEditableScreenAddsSavesReloadsAndDeletesARow)
{
    basicData();
    // Some expected values were never typed: 供应商 or 客户 as the class and admin as the changing user
    // are filled in on the way to the database. The quote in 东莞'五金 checks that such a text is
    // stored whole. The price is read times 100 as an integer, 12.5 as 1250, so its decimal places
    // do not matter.
    const QList<EditCase> cases = {
        {32788, QStringLiteral("供应商编号和名称都要填写。"),
         {{"clino", "S100"}, {"maname", "东莞'五金"}, {"mtelno", "0769-1"}},
         "select clino, maname, clisort, mtelno, changname from mclitable where clino = 'S100'",
         "S100|东莞'五金|供应商|0769-1|admin", "keyno", "S100"},
        {32789, QStringLiteral("客户编号和名称都要填写。"),
         {{"clino", "C100"}, {"maname", "东方服饰"}},
         "select clino, maname, clisort from mclitable where clino = 'C100'", "C100|东方服饰|客户",
         "keyno", "C100"},
        {32790, QStringLiteral("物料编码和名称都要填写。"),
         {{"mcoding", "M100"}, {"matname", "涤纶线"}, {"matsort", "辅料"}, {"msize", "40S"}, {"matunit", "卷"}},
         "select mcoding, matname, matsort, msize, matunit from material where mcoding = 'M100'",
         "M100|涤纶线|辅料|40S|卷", "keyno", "M100"},
        {32791, QStringLiteral("请填写已登记的供应商编号和物料编码（按单元格里的按钮可以选择）。"),
         {{"mcoding", "M001"}, {"mstyle", "A"}, {"matprice", "12.5"}, {"sele", "√"}},
         "select suppliers, mcoding, mstyle, cast(matprice * 100 as int), sele from matprice",
         "S001|M001|A|1250|√", "maname", "华南五金", 0, "S001"},
        {32792, QStringLiteral("请填写已登记的物料编码（按单元格里的按钮可以选择）。"),
         {{"materno", "M001"}, {"alerttext1", "A"}, {"alertdata", "20"}},
         "select materno, alerttext1, cast(alertdata as int) from alert", "M001|A|20", "matname", "纯棉布"},
        {32793, QStringLiteral("生产批号要填写，产品要填已登记的产品编码（以 P 开头，按单元格里的按钮可以选择）。"),
         {{"prodnuber", "PN001"}, {"materno", "P001"}, {"proddata1", "100"}},
         "select prodnuber, materno, cast(proddata1 as int) from prodnub", "PN001|P001|100", "matname", "衬衫"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.id);
        CChildFrame *frame = openScreen(c.id);
        ASSERT_TRUE(frame);
        GridFormPane *p = grid(frame);
        ASSERT_TRUE(p && p->m_recordset);
        // Counts are compared with this value and not with fixed numbers, because basicData
        // already fills some of the screens.
        const int before = p->m_recordset->RecordCount();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

        command(p, ID_FORM_ADD);
        ASSERT_EQ(p->m_recordset->RecordCount(), before + 1);
        // A row that was never saved has an empty keyno, which is how the new row is told from the
        // stored ones.
        ASSERT_TRUE(moveTo(p, QStringLiteral("keyno"), QString()));
        command(p, ID_FORM_SAVE);
        // Comparing the whole list also proves that the refusal was shown once and with nothing
        // else.
        EXPECT_EQ(messages, QStringList{c.refusal});
        messages.clear();

        // The row must still be there after the refused save, or what the user had entered would
        // be lost.
        ASSERT_TRUE(moveTo(p, QStringLiteral("keyno"), QString()));
        if (c.pickedColumn >= 0) {
            // The picked action carries the value but no column, so the current column has to be
            // set before it is posted.
            p->m_grid->setCol(c.pickedColumn);
            PostFormAction(p, FA_CELL_PICKED, c.picked);
            settle();
            // Looks the row up again so that the check does not depend on where the pick left the
            // cursor.
            ASSERT_TRUE(moveTo(p, QStringLiteral("keyno"), QString()));
            EXPECT_EQ(p->m_recordset->Fields().Item(c.pickedColumn).Value().toString(), c.picked);
        }
        QList<std::pair<QString, QString>> cells;
        for (const auto &[field, value] : c.cells)
            cells.append({field, value});
        edit(p, cells);
        command(p, ID_FORM_SAVE);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        messages.clear();
        // Read through a recordset of its own, so it shows what was stored and not what the grid
        // still holds.
        EXPECT_EQ(rows(c.readBack), QStringList{c.expected});

        // The save reloaded the rows from the database: the new row is a saved one now.
        ASSERT_EQ(p->m_recordset->RecordCount(), before + 1);
        // Also makes the saved row the current one, which is the row the delete below acts on.
        // Without it a row of basicData could be removed.
        ASSERT_TRUE(moveTo(p, c.keyField, c.keyValue));
        EXPECT_FALSE(column(p, QStringLiteral("keyno")).isEmpty());
        frame->grab().save(QStringLiteral("/tmp/materials-edit-%1.png").arg(c.id));

        command(p, ID_FORM_DELETE);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        messages.clear();
        EXPECT_TRUE(rows(c.readBack).isEmpty());
        // Together with the empty read-back this shows that one row went, and that it was the
        // right one.
        EXPECT_EQ(p->m_recordset->RecordCount(), before);
        closeScreens();
    }
}

TEST_F(DeliveredMaterials, ASupplierOrMaterialInUseIsNotDeletedAndAChangedCodeKeepsItsRow)
{
    basicData();
    // Puts S001 and M001 in use but leaves M002 free, so the code change further down does not
    // touch a material with records.
    exec(QStringLiteral("insert into matprice (suppliers, mcoding, matprice) values ('S001', 'M001', 9)"));
    CChildFrame *frame = openScreen(32788);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(moveTo(p, QStringLiteral("clino"), QStringLiteral("S001")));
    command(p, ID_FORM_DELETE);
    EXPECT_EQ(messages, QStringList{QStringLiteral("这个供应商已有报价、订单或入库记录，不能删除。")});
    messages.clear();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from mclitable where clino = 'S001'")), QStringList{"1"});

    // A new supplier under a number that is taken is refused, and nothing is written.
    command(p, ID_FORM_ADD);
    ASSERT_TRUE(moveTo(p, QStringLiteral("keyno"), QString()));
    edit(p, {{QStringLiteral("clino"), QStringLiteral("S001")}, {QStringLiteral("maname"), QStringLiteral("重号")}});
    command(p, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList{QStringLiteral("供应商编号已经登记过，请换一个编号。")});
    messages.clear();
    // Reads the whole table: a second row would mean the duplicate was added, and 重号 would mean
    // the old supplier was overwritten.
    EXPECT_EQ(rows(QStringLiteral("select maname from mclitable")), QStringList{QStringLiteral("华南五金")});
    closeScreens();

    frame = openScreen(32790);
    ASSERT_TRUE(frame);
    p = grid(frame);
    ASSERT_TRUE(moveTo(p, QStringLiteral("mcoding"), QStringLiteral("M001")));
    command(p, ID_FORM_DELETE);
    EXPECT_EQ(messages, QStringList{QStringLiteral("这种物料已有报价、警戒量、订单或出入库记录，不能删除。")});
    messages.clear();

    // Renaming a material's code updates its row instead of adding one.
    ASSERT_TRUE(moveTo(p, QStringLiteral("mcoding"), QStringLiteral("M002")));
    edit(p, {{QStringLiteral("mcoding"), QStringLiteral("M003")}});
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Still three materials. An insert in place of an update would have left M002 beside M003.
    EXPECT_EQ(rows(QStringLiteral("select mcoding from material order by mcoding")),
              (QStringList{"M001", "M003", "P001"}));
}

TEST_F(DeliveredMaterials, TheMaterialListFollowsTheTreesClassAndItsPickListsListTheClasses)
{
    basicData();
    CChildFrame *frame = openScreen(32790);
    ASSERT_TRUE(frame);
    GridFormPane *p = grid(frame);
    EXPECT_EQ(p->m_recordset->RecordCount(), 3);

    // The conditions that the tree makes of its items: one class, then the whole list.
    frame->m_treeFilter = QStringLiteral("and isnull(matsort, '') ='面料' and isnull(mcategory, '')  like '%' ");
    PostFormAction(frame->m_pane1, FA_FILTER_CHANGED);
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(shown(p, {QStringLiteral("mcoding")}), QStringList{"M001"});
    frame->m_treeFilter = QStringLiteral("and isnull(matsort, '')  like '%'  and isnull(mcategory, '')  like '%' ");
    PostFormAction(frame->m_pane1, FA_FILTER_CHANGED);
    settle();
    EXPECT_EQ(p->m_recordset->RecordCount(), 3);

    // The pick list of the class column, as the cell button runs it without a typed text.
    QString list = GetIniString(QStringLiteral("mf3279001"), QStringLiteral("format"),
                                QStringLiteral("listtext3"), QString());
    list.remove(QStringLiteral("%cur%")).replace(QStringLiteral(")>0"), QStringLiteral(")=0"));
    // Two entries for three materials, because P001 has no class to offer.
    EXPECT_EQ(rows(list), (QStringList{QStringLiteral("辅料"), QStringLiteral("面料")}));
}

TEST_F(DeliveredMaterials, AClickOnTheTreeNarrowsTheMaterialsAndChoosesADocument)
{
    basicData();
    exec(QStringLiteral(
        "insert into morder (morderno, morderday, mcoding, quantity, matprice, suppliers) "
        "values ('PO2612001', '2026-12-03', 'M001', 10, 2, 'S001') "
        "insert into morder (morderno, morderday, mcoding, quantity, matprice, suppliers) "
        "values ('PO2611001', '2026-11-20', 'M002', 5, 1, 'S001')"));
    // Both lines fall in December and so share the number D202612, yet one is a receipt of M001
    // and the other an issue of M002. The two document screens can show the right material only if
    // they tell the kinds apart.
    stockLine(QStringLiteral("M001"), QString(), QString(), QStringLiteral("2026-12-05"), 1, 10, 20, 0);
    stockLine(QStringLiteral("M002"), QString(), QString(), QStringLiteral("2026-12-06"), 5, 0, 0, 2);

    struct Case
    {
        int id;
        QStringList tree;                 // the items, indented by level
        QStringList path;                 // the item clicked
        QString field;                    // a field of the rows that the click shows
        QStringList shown;
    };
    // An empty tree list means the tree was already checked by an earlier case of the same screen.
    // Months are expected newest first. The screen is opened afresh for each case, so no click
    // builds on an earlier one.
    const QList<Case> cases = {
        {32790, {"全部物料", "  辅料", "    扣件", "  面料"}, {"全部物料", "面料"}, "mcoding", {"M001"}},
        {32790, {}, {"全部物料", "辅料", "扣件"}, "mcoding", {"M002"}},
        {32790, {}, {"全部物料"}, "mcoding", {"M001", "M002", "P001"}},
        {32803, {"采购订单", "  2026-12", "    PO2612001", "  2026-11", "    PO2611001"},
         {"采购订单", "2026-11", "PO2611001"}, "mcoding", {"M002"}},
        {32818, {"新入库单", "入库单", "  2026-12", "    D202612"}, {"入库单", "2026-12", "D202612"},
         "mcoding", {"M001"}},
        {32819, {"新出库单", "出库单", "  2026-12", "    D202612"}, {"出库单", "2026-12", "D202612"},
         "mcoding", {"M002"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        CChildFrame *frame = openScreen(c.id);
        ASSERT_TRUE(frame);
        auto *t = qobject_cast<tarntree *>(frame->m_pane3);
        ASSERT_TRUE(t);
        if (!c.tree.isEmpty())
            EXPECT_EQ(treeItems(t), c.tree);
        // Opens the path level by level itself, so it also works for the cases that did not walk
        // the whole tree before.
        QTreeWidgetItem *item = treeItem(t, c.path);
        ASSERT_TRUE(item) << c.path.join(u'>').toStdString();
        clickTree(t, item);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        GridFormPane *p = grid(frame);
        ASSERT_TRUE(p && p->m_recordset);
        // The rows are the proof that the click went through: PO2611001 holds M002 alone, and the
        // class 面料 holds M001 alone.
        EXPECT_EQ(shown(p, {c.field}), c.shown);
        frame->grab().save(QStringLiteral("/tmp/materials-tree-%1.png").arg(c.id));
        closeScreens();
        messages.clear();
    }
}

TEST_F(DeliveredMaterials, StockScreensShowQuantityMoneyAndUnitCostUpToTheChosenDay)
{
    basicData();
    // Variant A has two batches and B has one, and the issue of 4 is booked on A and L1. Each
    // grouping below therefore splits the same stock differently.
    stockLine("M001", "A", "L1", "2026-11-02", 1, 10, 100, 0);
    stockLine("M001", "B", "L2", "2026-11-03", 1, 10, 100, 0);
    stockLine("M001", "A", "L1", "2026-11-05", 5, 0, 0, 4);
    stockLine("M001", "A", "L3", "2026-12-01", 1, 5, 60, 0);

    // Opens one stock screen, moves it to the day and returns its rows, the extra fields first.
    // Quantities go through a double so that 16 does not read 16.0000, and the unit cost is fixed
    // at four decimals.
    const auto stock = [&](int id, const QString &day, const QStringList &extra) {
        CChildFrame *frame = openScreen(id);
        EXPECT_TRUE(frame);
        // A gtest ASSERT cannot be used in a lambda that returns a value, so the null frame is
        // reported above and left by hand here.
        if (!frame)
            return QStringList();
        chooseDates(frame, day, QString(), QString());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        GridFormPane *p = grid(frame);
        QStringList out;
        for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
            QStringList cells;
            for (const QString &f : extra)
                cells << column(p, f);
            cells << QString::number(p->m_recordset->Fields().Item(QStringLiteral("stockqty")).Value().toDouble())
                  << QString::number(p->m_recordset->Fields().Item(QStringLiteral("stockmoney")).Value().toDouble())
                  << QString::number(p->m_recordset->Fields().Item(QStringLiteral("unitcost")).Value().toDouble(), 'f', 4);
            out << cells.join(u'|');
        }
        frame->grab().save(QStringLiteral("/tmp/materials-stock-%1.png").arg(id));
        closeScreens();
        return out;
    };
    // By the end of November: 16 in stock at 10 each; the issue of 4 went out at 10.
    EXPECT_EQ(stock(32820, "2026-11-30", {"mcoding"}), QStringList{"M001|16|160|10.0000"});
    // With December's receipt of 5 for 60 the average is (200 + 60 - 40) / 21.
    EXPECT_EQ(stock(32820, "2026-12-31", {"mcoding"}), QStringList{"M001|21|220|10.4762"});
    // Per variant the issue burdens A alone: 10 - 4 = 6 pieces and 100 - 40 = 60 in money, while B
    // is untouched.
    EXPECT_EQ(stock(32821, "2026-11-30", (QStringList{"mcoding", "mstyle"})),
              (QStringList{"M001|A|6|60|10.0000", "M001|B|10|100|10.0000"}));
    // Per batch L3 keeps its own cost, 60 / 5 = 12, and is not mixed with L1, although both belong
    // to variant A.
    EXPECT_EQ(stock(32822, "2026-12-31", (QStringList{"mstyle", "matintext4"})),
              (QStringList{"A|L1|6|60|10.0000", "A|L3|5|60|12.0000", "B|L2|10|100|10.0000"}));
}

TEST_F(DeliveredMaterials, AlertsOrdersAndCostsComeFromTheirViews)
{
    basicData();
    exec(QStringLiteral(
        "insert into alert (materno, alerttext1, alerttext2, alerttext3, alertdata) values ('M001', 'A', '', '', 20) "
        "insert into alert (materno, alerttext1, alerttext2, alerttext3, alertdata) values ('M002', '', '', '', 5) "
        "insert into prodnub (prodnuber, materno, proddata1) values ('PN001', 'P001', 2) "
        "insert into morder (morderno, morderday, mcoding, quantity, matprice, suppliers) "
        "values ('B2026110001', '2026-11-01', 'M001', 10, 10, 'S001')"));
    // Written out here because stockLine does not fill the order number, supplier and price, and
    // the order number is what ties this receipt to its order.
    exec(QStringLiteral("insert into inventory (documno, mcoding, mstyle, busday, matindata5, quantity, "
                        "matprice, mmoney, morder, suppliers) values ('20261101', 'M001', 'A', '2026-11-02', "
                        "1, 10, 10, 100, 'B2026110001', 'S001')"));
    // The issue names both product and production number, so the cost screens can charge it: 4
    // pieces at 10 make 40.
    stockLine("M001", "A", "", "2026-11-05", 5, 0, 0, 4, "P001", "PN001");
    stockLine("M002", "", "", "2026-11-05", 1, 50, 25, 0);

    CChildFrame *frame = openScreen(32823);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // M002 has 50 in stock against an alert quantity of 5 and must stay out of the list.
    EXPECT_EQ(shown(grid(frame), {QStringLiteral("materno"), QStringLiteral("alerttext1")}),
              QStringList{"M001|A"});
    // The shortage is 20 - (10 - 4) = 14. The value belongs to the first row, where shown() has
    // left the cursor.
    EXPECT_EQ(grid(frame)->m_recordset->Fields().Item(QStringLiteral("shortqty")).Value().toDouble(), 14);
    closeScreens();

    frame = openScreen(32804);
    ASSERT_TRUE(frame);
    chooseDates(frame, QString(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    GridFormPane *p = grid(frame);
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    EXPECT_EQ(column(p, QStringLiteral("morderno")), QStringLiteral("B2026110001"));
    // The receipt brought 10 × 10 = 100, as much as was ordered, hence the rate of 1 below.
    EXPECT_EQ(p->m_recordset->Fields().Item(QStringLiteral("remoney")).Value().toDouble(), 100);
    EXPECT_EQ(p->m_recordset->Fields().Item(QStringLiteral("okrate")).Value().toDouble(), 1);
    // The same screen moved to a month without orders has to become empty, so the range really
    // limits the rows.
    chooseDates(frame, QString(), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"));
    EXPECT_EQ(p->m_recordset->RecordCount(), 0);
    closeScreens();

    frame = openScreen(32833);
    ASSERT_TRUE(frame);
    chooseDates(frame, QString(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(shown(grid(frame), {QStringLiteral("pmcoding"), QStringLiteral("pmatname")}),
              QStringList{QStringLiteral("P001|衬衫")});
    // The cost is what was issued for the product, 4 × 10, and not the 100 that was received.
    EXPECT_EQ(grid(frame)->m_recordset->Fields().Item(QStringLiteral("costmoney")).Value().toDouble(), 40);
    closeScreens();

    frame = openScreen(32834);
    ASSERT_TRUE(frame);
    chooseDates(frame, QString(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    p = grid(frame);
    EXPECT_EQ(shown(p, {QStringLiteral("prodnuber"), QStringLiteral("pmcoding")}), QStringList{"PN001|P001"});
    EXPECT_EQ(p->m_recordset->Fields().Item(QStringLiteral("costmoney")).Value().toDouble(), 40);
    // The production number is for 2 pieces, so the 40 come to 20 each.
    EXPECT_EQ(p->m_recordset->Fields().Item(QStringLiteral("pcscost")).Value().toDouble(), 20);
}

// The chain as the office does it: an order placed on its form, received in two parts on
// receipt notes that take the order's open lines, the stock and its average unit cost, and the
// order's progress.
TEST_F(DeliveredMaterials, AnOrderIsPlacedOnItsFormAndReceivedOnReceiptNotesIntoStock)
{
    // A screen left with unsaved changes asks before it closes: the answer is kept in the
    // failures and the screen closes unsaved.
    SetQuestionBoxHook([this](const QString &text) {
        // The question joins the other messages, so an unexpected one breaks the next check on the
        // list. IDNO lets the screen close without a dialog that nobody would answer.
        messages << text;
        return IDNO;
    });
    // The hook holds this test object, so it has to be removed on every way out, including the
    // early return of a failed ASSERT.
    const auto resetHook = qScopeGuard([] { SetQuestionBoxHook(nullptr); });
    basicData();
    // The two prices feed the order lines below, which are typed without a price.
    exec(QStringLiteral(
        "insert into matprice (suppliers, mcoding, matprice, sele) values ('S001', 'M001', 12.5, N'√') "
        "insert into matprice (suppliers, mcoding, matprice) values ('S001', 'M002', 0.35)"));
    const auto number = [](GridFormPane *p, const QString &field) {
        return QString::number(p->m_recordset->Fields().Item(field).Value().toDouble());
    };
    // Gives each line as material, quantity, price and amount. It leaves the cursor past the last
    // row, so the code after it has to find its row again.
    const auto lines = [&](GridFormPane *p) {
        QStringList out;
        for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext())
            out << column(p, QStringLiteral("mcoding")) + u'|' + number(p, QStringLiteral("quantity"))
                       + u'|' + number(p, QStringLiteral("matprice")) + u'|'
                       + number(p, QStringLiteral("mmoney"));
        return out;
    };

    CChildFrame *frame = openScreen(32803);
    ASSERT_TRUE(frame);
    auto *order = qobject_cast<morder *>(frame->m_pane1);
    ASSERT_TRUE(order);
    PostFormAction(order, FA_LIST_PICKED, QStringLiteral("华南五金"));
    settle();
    // The date is set before the number is made because the number contains it: B, then 202611,
    // then 0001 as the first of that month.
    order->control<QDateEdit>(morder::IDC_DATE)->setDate(QDate(2026, 11, 20));
    ASSERT_TRUE(order->MakeOrderNo());
    EXPECT_EQ(order->controlText(morder::IDC_NUMBER), QStringLiteral("B2026110001"));
    for (const auto &[code, quantity] : {std::pair{"M002", "1000"}, std::pair{"M001", "200"}}) {
        command(order, ID_FORM_ADD);
        // The line just added is the one without a material code. The previous round filled its
        // own line, so there is a single match.
        ASSERT_TRUE(moveTo(order, QStringLiteral("mcoding"), QString()));
        // The code is typed before the quantity, so the supplier's price can be in place when the
        // amount is worked out: 1000 × 0.35 = 350.
        edit(order, {{QStringLiteral("mcoding"), QString::fromLatin1(code)},
                     {QStringLiteral("quantity"), QString::fromLatin1(quantity)}});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The price is the supplier's for the material, the amount quantity times price.
    EXPECT_EQ(lines(order), (QStringList{"M001|200|12.5|2500", "M002|1000|0.35|350"}));
    command(order, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select morderno, convert(nvarchar(10), morderday, 120), suppliers, "
                                  "mcoding, cast(quantity as int), cast(mmoney as int) from morder "
                                  "order by mcoding")),
              (QStringList{"B2026110001|2026-11-20|S001|M001|200|2500",
                           "B2026110001|2026-11-20|S001|M002|1000|350"}));
    closeScreens();

    // Receives an order's open lines on a new receipt note of the day; the quantity of M001 is
    // changed to what came, and its price when given.
    const auto receive = [&](const QDate &day, const QString &received, const QString &price,
                             const QStringList &offered) {
        CChildFrame *f = openScreen(32818);
        ASSERT_TRUE(f);
        auto *note = qobject_cast<mcertif *>(f->m_pane1);
        ASSERT_TRUE(note);
        // As with the order, the day comes before the number, and RK2026110001 carries its year
        // and month.
        note->control<QDateEdit>(mcertif::IDC_DATE)->setDate(day);
        ASSERT_TRUE(note->MakeDocumentNumber());
        // The order is chosen from the list the combo offers.
        note->FillOptionList(false);
        auto *combo = note->control<QComboBox>(mcertif::IDC_OPTION);
        // One order is open, so the first entry must be it. An empty list would otherwise leave
        // the add without an order to take.
        ASSERT_EQ(combo->count(), 1);
        combo->setCurrentIndex(0);
        command(note, ID_FORM_ADD);
        // A second add takes no line twice.
        command(note, ID_FORM_ADD);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        EXPECT_EQ(lines(note), offered);
        // Finds the line again because listing the lines has moved the cursor to the end.
        ASSERT_TRUE(moveTo(note, QStringLiteral("mcoding"), QStringLiteral("M001")));
        EXPECT_EQ(column(note, QStringLiteral("morder")), QStringLiteral("B2026110001"));
        // An empty price leaves the cell alone, so the note keeps the price it took over from the
        // order.
        QList<std::pair<QString, QString>> cells{{QStringLiteral("quantity"), received}};
        if (!price.isEmpty())
            cells.append({QStringLiteral("matprice"), price});
        edit(note, cells);
        command(note, ID_FORM_SAVE);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        messages.clear();
        closeScreens();
    };
    receive(QDate(2026, 11, 25), QStringLiteral("150"), QString(),
            {"M001|200|12.5|2500", "M002|1000|0.35|350"});
    // M002 was not edited and is stored as offered, all 1000. The money is read in hundredths, so
    // 150 × 12.5 = 1875 appears as 187500.
    EXPECT_EQ(rows(QStringLiteral("select documno, bussort, suppliers, morder, mcoding, cast(quantity as int), "
                                  "cast(mmoney * 100 as int), convert(nvarchar(10), busday, 120) "
                                  "from inventory order by mcoding")),
              (QStringList{"RK2026110001|采购入库|S001|B2026110001|M001|150|187500|2026-11-25",
                           "RK2026110001|采购入库|S001|B2026110001|M002|1000|35000|2026-11-25"}));
    // The second note is offered only what is still open: 50 of M001.
    receive(QDate(2026, 11, 28), QStringLiteral("50"), QStringLiteral("13.5"), {"M001|50|12.5|625"});

    // With every line received, the order offers nothing more.
    frame = openScreen(32818);
    ASSERT_TRUE(frame);
    auto *note = qobject_cast<mcertif *>(frame->m_pane1);
    note->control<QDateEdit>(mcertif::IDC_DATE)->setDate(QDate(2026, 11, 29));
    ASSERT_TRUE(note->MakeDocumentNumber());
    // The order number is put in directly because this step is about the add, which has to refuse
    // a completed order by itself whatever the list offers.
    note->setControlText(mcertif::IDC_OPTION, QStringLiteral("B2026110001"));
    command(note, ID_FORM_ADD);
    EXPECT_EQ(messages, QStringList{QStringLiteral("这张采购订单已经全部到货。")});
    messages.clear();
    // The refusal must not leave a blank line on the note either.
    EXPECT_EQ(note->m_recordset->RecordCount(), 0);
    closeScreens();

    // Stock at the end of November: 200 of M001 for 150 × 12.5 + 50 × 13.5, 12.75 each.
    frame = openScreen(32820);
    ASSERT_TRUE(frame);
    chooseDates(frame, QStringLiteral("2026-11-30"), QString(), QString());
    GridFormPane *p = grid(frame);
    QStringList stock;
    for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext())
        stock << column(p, QStringLiteral("mcoding")) + u'|' + number(p, QStringLiteral("stockqty")) + u'|'
                     + number(p, QStringLiteral("stockmoney")) + u'|' + number(p, QStringLiteral("unitcost"));
    // M001 is 1875 + 675 = 2550 for 200 pieces, so the second note's changed price went into the
    // average.
    EXPECT_EQ(stock, (QStringList{"M001|200|2550|12.75", "M002|1000|350|0.35"}));
    closeScreens();

    // The order's progress counts each ordered line once however many notes received it.
    frame = openScreen(32804);
    ASSERT_TRUE(frame);
    chooseDates(frame, QString(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    p = grid(frame);
    ASSERT_EQ(p->m_recordset->RecordCount(), 1);
    // 2500 + 350 for the two ordered lines. If M001 were counted once per receipt note, its 2500
    // would appear twice and give 5350.
    EXPECT_EQ(number(p, QStringLiteral("ormoney")), QStringLiteral("2850"));
    // Received are 2550 for M001 and 350 for M002, slightly more than ordered because of the
    // raised price.
    EXPECT_EQ(number(p, QStringLiteral("remoney")), QStringLiteral("2900"));
    // The rate is ordered over received money, about 0.983. It has no short decimal form, so it is
    // compared within a tolerance.
    EXPECT_NEAR(p->m_recordset->Fields().Item(QStringLiteral("okrate")).Value().toDouble(), 2850.0 / 2900, 1e-6);
}

} // namespace
