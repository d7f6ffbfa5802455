// The piece-work save against the database of a real login: the checks in their order with
// their messages and focus, both ways of entry, the over-quantity rules and the values that
// must stay values.

#include "PieceworkFixture.h"
#include "panes/inrecordsql.h"

#include <vector>

namespace {

// One row of the check table. The messages are compared as a whole list, so an extra message fails
// a case just as a missing one does.
struct SaveCase
{
    const char *label;
    EntryTexts fields;
    QStringList messages;
    // EntryField::None is the answer of a refusal that names no field; the empty quantity is the
    // one row here that expects it.
    EntryField focus;
};

// An entry that passes the checks, filled by position: date, worker, order, job sheet, process,
// quantity. A change in the order of the EntryTexts members would shift these texts without a
// compile error.
const EntryTexts kGood{"2013-05-06", "1001", "AB12", "07", "3", "5"};

// Takes the entry by value, so kGood itself stays as it is, and replaces the one member the
// pointer names. with(kGood, &EntryTexts::quantity, "12,5") is a good entry whose only flaw is its
// quantity, so the message that follows can be put down to that field.
EntryTexts with(EntryTexts t, QString EntryTexts::*field, const char *value)
{
    t.*field = QString::fromUtf8(value);
    return t;
}

} // namespace

// Each test gets a new saver, but the cases looped over inside a test share one. What an earlier
// case left in its members must therefore not change the result of a later one.
class InrecordSave : public PieceworkTest
{
protected:
    inrecordsave::Outcome save(const EntryTexts &fields, int arrangement = 0)
    {
        // The list is emptied before the call, so what a test finds in it afterwards comes from
        // this save alone. Tests that call the saver's methods directly have to clear it
        // themselves.
        messages.clear();
        return saver.SaveRecord(fields, arrangement);
    }

    // Built together with the fixture, before SetUp and the test body run. The settings that tests
    // write later must still take effect, so the saver has to read them after its construction.
    inrecordsave saver{QLatin1String(kScreenIni)};
};

TEST_F(InrecordSave, EachCheckStopsWithItsMessageAndFocus)
{
    // The configured label is the first part of the message for a missing order: 款号 gives 款号不能为空
    // in the case below.
    ini(QLatin1String(kScreenIni), QStringLiteral("[inrecord]\ngustorder=款号\n"));
    // Nearly every row spoils one field of kGood; the finished production needs an entry of its
    // own. A well-formed process that finds nothing, 4, and one that is no number, x, both put the
    // focus on the order but differ in their message.
    const std::vector<SaveCase> cases = {
        {"no date", with(kGood, &EntryTexts::date, "  "), {"日期不能为空"}, EntryField::Date},
        {"month 13", with(kGood, &EntryTexts::date, "2013/13/01"),
         {"日期格式不对,请按 2013/05/06 格式录入日期"}, EntryField::Date},
        {"no worker", with(kGood, &EntryTexts::worker, ""), {"工号不能为空"}, EntryField::Worker},
        {"unknown worker", with(kGood, &EntryTexts::worker, "9999"), {"无效工号，请重新输入"},
         EntryField::Worker},
        {"worker who left", with(kGood, &EntryTexts::worker, "1002"), {"无效工号，请重新输入"},
         EntryField::Worker},
        {"no order, its label", with(kGood, &EntryTexts::order, " "), {"款号不能为空"},
         EntryField::Order},
        {"no process", with(kGood, &EntryTexts::process, ""), {"工序不能为空"},
         EntryField::Process},
        {"no quantity keeps the focus", with(kGood, &EntryTexts::quantity, ""), {"数量不能为空"},
         EntryField::None},
        {"comma", with(kGood, &EntryTexts::quantity, "12,5"), {"数据不合规"},
         EntryField::Quantity},
        {"inner blank", with(kGood, &EntryTexts::quantity, "1 2"), {"数据不合规"},
         EntryField::Quantity},
        {"two points", with(kGood, &EntryTexts::quantity, "1.2.3"), {"数据不合规"},
         EntryField::Quantity},
        {"point alone", with(kGood, &EntryTexts::quantity, "."), {"数据不合规"},
         EntryField::Quantity},
        {"full-width digits", with(kGood, &EntryTexts::quantity, "１２"), {"数据不合规"},
         EntryField::Quantity},
        {"unknown process", with(kGood, &EntryTexts::process, "4"),
         {"产品/工序 信息无效，请检查后重试。"}, EntryField::Order},
        {"finished production", EntryTexts{"2013-05-06", "1001", "F1", "01", "1", "1"},
         {"产品/工序 信息无效，请检查后重试。"}, EntryField::Order},
        {"process not a number", with(kGood, &EntryTexts::process, "x"),
         {"数据库异常，请稍后再试。"}, EntryField::Order},
        {"injection in the process", with(kGood, &EntryTexts::process, "1;delete prodamount"),
         {"数据库异常，请稍后再试。"}, EntryField::Order},
    };
    // One row is there from the start, so the count of 1 after each case shows two things: 2 would
    // mean that a refused entry was stored, 0 that the delete in the process text was run.
    entered(QStringLiteral("AB12"), QStringLiteral("07"), 3, 1);
    for (const SaveCase &c : cases) {
        const inrecordsave::Outcome out = save(c.fields);
        QStringList expected;
        for (const QString &m : c.messages)
            expected << m;
        EXPECT_EQ(messages, expected) << c.label;
        EXPECT_EQ(int(out.focus), int(c.focus)) << c.label;
        EXPECT_FALSE(out.saved) << c.label;
        EXPECT_EQ(count(), QStringLiteral("1")) << c.label;
    }
}

TEST_F(InrecordSave, KeyboardRowAsEnteredWithEveryDateForm)
{
    // Slashes without and with leading zeros, and dashes: all three must be stored as 2013-05-06.
    for (const char *date : {"2013/5/6", "2013/05/06", "2013-05-06"}) {
        // The comparison below expects exactly one row, so the row of the previous date form has
        // to go.
        exec(QStringLiteral("delete from prodamount"));
        const inrecordsave::Outcome out = save(with(kGood, &EntryTexts::date, date), 0);
        EXPECT_TRUE(messages.isEmpty()) << date << messages.join(u'|').toStdString();
        EXPECT_TRUE(out.saved) << date;
        // The worker is stored by the ID1001 behind work number 1001, and 5 comes back as 5.00.
        // The three bars at the end stand for amdate, pay and mark, which stay empty.
        EXPECT_EQ(rows(QStringLiteral("select idno, proddate, nuber, pronuber, amount, "
                                      "gustorder, changname, amdate, pay, mark "
                                      "from prodamount")),
                  QStringList{QStringLiteral("ID1001|2013-05-06|07|3|5.00|AB12|admin|||")})
            << date;
    }
    // The generated key: order, job sheet, process and a number below 100.
    const QString cord = rows(QStringLiteral("select cord from prodamount")).value(0);
    EXPECT_TRUE(cord.startsWith(QStringLiteral("AB12073"))) << cord.toStdString();
    bool ok = false;
    // mid(7) skips the seven characters of AB12073. toInt gives 0 for a rest that is empty or no
    // number, and 0 would pass this comparison, so ok has to be checked as well.
    EXPECT_LT(cord.mid(7).toInt(&ok), 100);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from prodamount where changtim is not null")),
              QStringList{QStringLiteral("1")});
}

TEST_F(InrecordSave, FocusAfterASaveIsWhereTheNextEntryStarts)
{
    settings(QStringLiteral("[system]\nwarning=无\n"));
    inrecordsave::Outcome out = save(kGood, 0);
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(int(out.focus), int(EntryField::Worker));
    EXPECT_TRUE(out.selectText);
    EXPECT_FALSE(out.emptyField);
    // The same entry with arrangement 1: the focus now goes to the date instead of the worker.
    out = save(kGood, 1);
    EXPECT_EQ(int(out.focus), int(EntryField::Date));
    // With warning 无 the key is made all the same, at every save.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from prodamount where cord like 'AB12073%'")),
              QStringList{QStringLiteral("2")});
}

TEST_F(InrecordSave, EmptyJobSheetIsOneBlankAndQuantitiesThatPass)
{
    // The strictest setting, yet no quantity below can be refused as too much: 2 + 1.5 + 0.5 + 3
    // makes 7, and K1 takes up to 10.
    settings(QStringLiteral("[system]\nwarning=禁止\n"));
    // "3." passes and is stored as 3.00, although a point without any digit is refused in the
    // check table.
    for (const char *quantity : {"2", "1.5", "0.5", "3."}) {
        save(EntryTexts{"2013-05-06", "1001", "K1", "  ", "1", quantity});
        EXPECT_TRUE(messages.isEmpty()) << quantity << messages.join(u'|').toStdString();
    }
    // The brackets make the blank visible: the two blanks typed as job sheet are stored as one.
    EXPECT_EQ(rows(QStringLiteral("select '[' + nuber + ']', amount from prodamount "
                                  "where gustorder = 'K1' order by sort")),
              (QStringList{QStringLiteral("[ ]|2.00"), QStringLiteral("[ ]|1.50"),
                           QStringLiteral("[ ]|0.50"), QStringLiteral("[ ]|3.00")}));
}

// 禁止 gives the message and refuses, 提示 gives the message and saves, and 无 or an unknown setting
// saves without a word.
TEST_F(InrecordSave, OverQuantityByWarning)
{
    struct Case
    {
        const char *warning;
        const char *order;
        const char *jobSheet;
        int process;
        int alreadyEntered; // 0: no prover row
        const char *quantity;
        bool message;
        bool saved;
    };
    // The limit itself is still allowed: with 95 entered, 5 more make 100 and pass, while 6 make
    // 101 and do not. 10.5 would fit into the planned 10.8 and is refused only because the
    // fraction of the plan is dropped first.
    const Case cases[] = {
        {"禁止", "AB12", "07", 3, 95, "6", true, false},
        {"禁止", "AB12", "07", 3, 95, "5", false, true},
        {"提示", "AB12", "07", 3, 95, "6", true, true},
        {"另一个", "AB12", "07", 3, 95, "6", false, true},
        {"无", "AB12", "07", 3, 95, "600", false, true},
        {"禁止", "K1", " ", 1, 0, "11", true, false},
        {"禁止", "K1", " ", 1, 0, "10", false, true},
        // planned 10.8 counts as 10
        {"禁止", "K2", "J1", 1, 0, "10.5", true, false},
        {"禁止", "K2", "J1", 1, 0, "10", false, true},
    };
    for (const Case &c : cases) {
        const std::string label = std::string(c.warning) + " " + c.order + " " + c.quantity;
        // Quantities saved by the previous case would otherwise count towards the limit of this
        // one.
        exec(QStringLiteral("delete from prodamount"));
        if (c.alreadyEntered)
            entered(QString::fromUtf8(c.order), QString::fromUtf8(c.jobSheet), c.process,
                    c.alreadyEntered);
        settings(QStringLiteral("[system]\nwarning=") + QString::fromUtf8(c.warning) + u'\n');
        const EntryTexts fields{"2013-05-06", "1001", c.order, c.jobSheet,
                                QString::number(c.process), c.quantity};
        const inrecordsave::Outcome out = save(fields, 1);
        EXPECT_EQ(messages, c.message ? QStringList{QStringLiteral("糟糕，超数了 !")}
                                      : QStringList())
            << label;
        EXPECT_EQ(out.saved, c.saved) << label;
        // The row put in by entered() has no cord, so this counts only what the save itself has
        // stored.
        EXPECT_EQ(count(QStringLiteral(" where cord is not null")), c.saved ? "1" : "0")
            << label;
        if (!c.saved) {
            // A refusal for quantity leaves the focus where a successful save with arrangement 1
            // leaves it, on the date.
            EXPECT_EQ(int(out.focus), int(EntryField::Date)) << label;
            EXPECT_TRUE(out.selectText) << label;
        }
    }
}

TEST_F(InrecordSave, BranchRestrictionOfThePlannedQuantity)
{
    const EntryTexts branchRow{"2013-05-06", "1001", "K2", "J1", "1", "1"};
    struct Case
    {
        const char *label;
        QString user;
        QString branchFilter;
        bool saved;
    };
    // K2 belongs to branch B1. An empty filter hides it from the designer but not from the
    // administrator. Rows are not deleted between the cases, but the three that save take only 3
    // of the 10 allowed.
    const Case cases[] = {
        {"admin sees every branch", ADMIN_ACCOUNT, QString(), true},
        {"the designer is restricted", DESIGNER_ACCOUNT, QString(), false},
        {"the designer of that branch", DESIGNER_ACCOUNT, QStringLiteral("B1"), true},
        {"a user of that branch", QStringLiteral("u1"), QStringLiteral("B1"), true},
        {"a user of another branch", QStringLiteral("u1"), QStringLiteral("B2"), false},
    };
    for (const Case &c : cases) {
        // User and filter change while the saver stays the same, so they must be read anew at each
        // save.
        g_userName = c.user;
        g_branchFilter = c.branchFilter;
        const inrecordsave::Outcome out = save(branchRow);
        EXPECT_EQ(out.saved, c.saved) << c.label;
        if (!c.saved) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("产品/工序 信息无效，请检查后重试。")})
                << c.label;
        }
    }
}

TEST_F(InrecordSave, WorkerOfTheUsersBranchOnly)
{
    g_branchCode = QStringLiteral("01");
    EXPECT_FALSE(saver.CheckWorker(QStringLiteral("2001")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("无效工号，请重新输入")});
    // The blanks around the number are ignored, and success leaves the employee's ID in m_idno,
    // the value that goes into the row.
    EXPECT_TRUE(saver.CheckWorker(QStringLiteral(" 1001 ")));
    EXPECT_EQ(saver.m_idno, QStringLiteral("ID1001"));
    // The worker accepted a moment ago is refused now: a quote in the branch code must end in no
    // match.
    g_branchCode = QStringLiteral("0'");
    EXPECT_FALSE(saver.CheckWorker(QStringLiteral("1001")));
}

TEST_F(InrecordSave, QuotesInTextsAreValues)
{
    const inrecordsave::Outcome out =
        save(EntryTexts{"2013-05-06", "1001", "O'1", "J'1", "2", "1"});
    EXPECT_TRUE(out.saved) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select gustorder, nuber from prodamount")),
              QStringList{QStringLiteral("O'1|J'1")});
    // A date that is SQL text does not run.
    save(with(kGood, &EntryTexts::date, "2013-05-06'); delete prodamount; --"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("日期格式不对,请按 2013/05/06 格式录入日期")});
    // The row saved above is still there; had the delete in the date text run, the count would be
    // 0.
    EXPECT_EQ(count(), QStringLiteral("1"));
}

// With isscreen=yes the quantity field takes a barcode, and order, job sheet, process and quantity
// come from the code instead of the typed fields.
class InrecordBarcode : public InrecordSave
{
protected:
    void SetUp() override
    {
        InrecordSave::SetUp();
        ini(QLatin1String(kScreenIni), QStringLiteral("[inrecord]\nisscreen=yes\n"));
    }
    EntryTexts scan(const char *code) { return with(kGood, &EntryTexts::quantity, code); }
};

TEST_F(InrecordBarcode, SavedThenRescanned)
{
    // The code begins with order AB12, job sheet 07 and process 003, which is stored as 3. The
    // quantity stored is 50, not the 5 of kGood, and the key is the code without the blanks around
    // it.
    inrecordsave::Outcome out = save(scan(" AB12070035001 "));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(int(out.focus), int(EntryField::Quantity));
    EXPECT_TRUE(out.selectText);
    EXPECT_EQ(rows(QStringLiteral("select idno, gustorder, nuber, pronuber, amount, cord "
                                  "from prodamount")),
              QStringList{QStringLiteral("ID1001|AB12|07|3|50.00|AB12070035001")});
    out = save(scan("AB12070035001"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("此条码已存在，请勿重复扫描。")});
    EXPECT_TRUE(out.emptyField);
    EXPECT_EQ(int(out.focus), int(EntryField::Quantity));
    EXPECT_EQ(count(), QStringLiteral("1"));
}

TEST_F(InrecordBarcode, CodesThatFindNoProduction)
{
    // In turn: process 004 instead of 003, a finished production, a code with nothing before its
    // last four characters, and a letter within the process. Unlike keyed entries, they all give
    // the same message.
    for (const char *code : {"AB12070045001", "F1010015001", "5001", "AB1207x035001"}) {
        const inrecordsave::Outcome out = save(scan(code));
        EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")}) << code;
        EXPECT_EQ(int(out.focus), int(EntryField::Quantity)) << code;
        EXPECT_FALSE(out.emptyField) << code;
    }
    // An empty field: the focus, no message.
    const inrecordsave::Outcome out = save(scan("  "));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(int(out.focus), int(EntryField::Quantity));
    EXPECT_EQ(count(), QStringLiteral("0"));
}

TEST_F(InrecordBarcode, TwoStationsStoreOneCodeOnce)
{
    // The second station has made its look-up before the first one's insert.
    auto other = ado::Connection::create();
    other->Open(g_connectionString);
    inrecordsave second{QLatin1String(kScreenIni)};
    // The second saver works over its own connection. Its members are set by hand to what a scan
    // of this code would have left just before the insert.
    second.m_command = ado::Command::create();
    second.m_command->setActiveConnection(other);
    second.m_idno = QStringLiteral("ID1001");
    second.m_entryDate = QStringLiteral("2013-05-06");
    second.m_cord = QStringLiteral("AB12070035001");
    second.m_order = QStringLiteral("AB12");
    second.m_jobSheet = QStringLiteral("07");
    second.m_process = QStringLiteral("003");
    second.m_quantity = QStringLiteral("50");

    EXPECT_TRUE(save(scan("AB12070035001")).saved);
    messages.clear();
    // InsertRow is called directly, so no look-up can notice the first station's row; the insert
    // itself has to report the duplicate. The message is the one a rescan gives.
    EXPECT_EQ(second.InsertRow(true), inrecordsave::Inserted::Duplicate);
    EXPECT_EQ(messages, QStringList{QStringLiteral("此条码已存在，请勿重复扫描。")});
    EXPECT_EQ(count(), QStringLiteral("1"));
}

TEST(InrecordListSql, PlaceholdersInOnePassByTheirPlace)
{
    struct Case
    {
        const char *label;
        const char *configured;
        const char *expected;
    };
    // Inside a literal only the quotes of a value are doubled; outside one, O'1 becomes a complete
    // N'O''1' while 12 goes in bare.
    const Case cases[] = {
        {"in a literal", "where gustorder='%gor%' and nuber='%nur%'",
         "where gustorder='O''1' and nuber='%cutext%'"},
        {"outside a literal", "where gustorder=%gor% and n=%cutext%",
         "where gustorder=N'O''1' and n=12"},
        {"branch condition", "where %pk1% and x='%cutext%'",
         "where ( potext1='B''1' or potext1 is null ) and x='12'"},
        {"in a comment nothing goes in", "select 1 -- %gor%\n", "select 1 -- \n"},
    };
    // The value of %nur% is itself a placeholder and stands before %cutext%. Replacing one name
    // after the other would turn it into 12; a single pass leaves it as text.
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("%gor%"), QStringLiteral("O'1")},
        {QStringLiteral("%nur%"), QStringLiteral("%cutext%")},
        {QStringLiteral("%cutext%"), QStringLiteral("12")}};
    for (const Case &c : cases) {
        EXPECT_EQ(FillListSql(QString::fromUtf8(c.configured), values,
                              Pk1Condition(QStringLiteral("u1"), QStringLiteral("B'1"))),
                  QString::fromUtf8(c.expected))
            << c.label;
    }
    EXPECT_EQ(Pk1Condition(ADMIN_ACCOUNT, QStringLiteral("B1")),
              QStringLiteral("( potext1 like '%' or potext1 is null )"));
    // The list does not restrict the designer, whatever the filter, whereas the save above does.
    EXPECT_EQ(Pk1Condition(DESIGNER_ACCOUNT, QStringLiteral("B1")),
              QStringLiteral("( potext1 like '%' or potext1 is null )"));
}
