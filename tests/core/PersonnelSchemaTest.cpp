// The personnel module's schema on a fresh database: every object, the keys, the views over a
// small fixture, and the two triggers on production.

#include "Globals.h"
#include "PersonnelSchema.h"
#include "SchemaDatabase.h"
#include "SchemaRunner.h"


namespace {

// Listed by name so that a test can count the rows of each; a count of 0 shows both that the table
// exists and that the build put nothing in it.
const char *const kTables[] = {"persontable", "strust",    "production", "process",
                               "prodamount",  "fixtable",  "taxdata",    "attendance",
                               "flotherad",   "floattable", "keepwage",  "wagetry"};

const char *const kViews[] = {
    "personview",     "pr1",           "precprudview",    "intreeview",   "seltreeview",
    "prcost",         "pucost",        "gucost",          "prsum",        "prover",
    "processview",    "wagetrylockview", "fixperview",    "floatperview", "keeppersonview",
    "paview",         "proceperview",  "floatlockview",   "countlockview", "wagetrytotal",
    "wagetrytotalper", "inputview",    "flwagetryview",   "flper",        "fltotal"};

// SetUp prepares only what the module expects to find, and each test starts the build itself. That
// leaves room to spoil something first, such as taking a view's name or emptying the shared
// command.
class PersonnelSchemaTest : public SchemaDatabase
{
protected:
    // The tables come first, so they are all made even where the server stops at the first
    // view it cannot create yet.
    void buildAtLeastTables()
    {
        const bool built = CreatePersonnelSchema();
        // The result counts only where the engine lacks nothing. Elsewhere the build may stop at a
        // view, and the tests that call this look at tables and keys alone.
        if (missingEngineFeature().isEmpty()) {
            EXPECT_TRUE(built);
        }
    }

    void SetUp() override
    {
        SchemaDatabase::SetUp();
        // floatdata is a base table of every edition, made before the module schema.
        exec(QStringLiteral("CREATE TABLE floatdata (")
             + NumberedList(QStringLiteral("fd%1 datetime null"), 1, 10) + QStringLiteral(", ")
             + NumberedList(QStringLiteral("fd%1 nvarchar(100) null"), 11, 20)
             + QStringLiteral(", ") + NumberedList(QStringLiteral("fd%1 decimal(18,2) null"), 21, 59)
             + QStringLiteral(", fd60 int null, fd61 int identity(1,1) primary key)"));
    }
};

// Orders, steps, piece-work, two employees (one in a department that strust lacks) and their
// monthly and payroll rows.
class PersonnelData : public PersonnelSchemaTest
{
protected:
    void SetUp() override
    {
        PersonnelSchemaTest::SetUp();
        REQUIRE_SCHEMA_OBJECTS();
        // A fatal failure in SetUp keeps googletest from running the test body, so no data test
        // runs against half a schema.
        ASSERT_TRUE(CreatePersonnelSchema());
        // The rows are chosen for their gaps. Department 09 is not in strust, step 2 has no name,
        // step 1234 is longer than three digits and has spaces round its name, N2 is finished, N3
        // has no steps, and one piece-work record names step 9, which process lacks. The basepay
        // values double from 100 to 1600, so a total tells exactly which runs went into it. The
        // order of the prodamount inserts matters as well, because it gives the records sort
        // numbers 1, 2 and 3.
        for (const char *sql : {
                 "insert strust(itemcord, itemname, cord1) values('01', N'总厂', N'总厂')",
                 "insert strust(itemcord, itemname, cord1, cord2) "
                 "values('0101', N'一车间', N'总厂', N'一车间')",
                 "insert persontable(card, workno, name, sex, wheelcord, inday, wagesort, idno) "
                 "values('C1', 'W1', N'张三', N'男', '0101', '2020-01-01', N'计件', 'ID1')",
                 "insert persontable(card, workno, name, sex, wheelcord, inday, wagesort, idno) "
                 "values('C2', 'W2', N'李四', N'女', '09', '2021-05-01', N'计时', 'ID2')",
                 "insert production(nuber, proname, gustorder, proamount) "
                 "values('N1', N'衣', 'G1', 100)",
                 "insert production(nuber, proname, gustorder, proamount, finish, otext1) "
                 "values('N2', N'包', 'G1', 50, '1', 'A')",
                 "insert production(nuber, gustorder, proamount) values('N3', 'G1', 10)",
                 "insert process(gustorder, nuber, processnuber, processname, price, pdata1) "
                 "values('G1', 'N1', 1, N'裁剪', 0.5, 30)",
                 "insert process(gustorder, nuber, processnuber, price, pdata6) "
                 "values('G1', 'N1', 2, 1, 2)",
                 "insert process(gustorder, nuber, processnuber, processname, price) "
                 "values('G1', 'N1', 1234, N' 缝 ', 0.1)",
                 "insert process(gustorder, nuber, processnuber, processname, price) "
                 "values('G1', 'N2', 7, N'包装', 2)",
                 "insert prodamount(idno, proddate, nuber, pronuber, amount, gustorder) "
                 "values('ID1', '2024-03-05', 'N1', 1, 120, 'G1')",
                 "insert prodamount(idno, proddate, nuber, pronuber, amount, gustorder) "
                 "values('ID2', '2024-03-06', 'N1', 2, 10, 'G1')",
                 "insert prodamount(idno, proddate, nuber, pronuber, amount, gustorder) "
                 "values('ID1', '2024-03-07', 'N1', 9, 5, 'G1')",
                 "insert floattable(flmonth, idno) values('2024-03', 'ID1')",
                 "insert floattable(flmonth, idno) values('2024-03', 'ID2')",
                 "insert floatdata(fd1, fd12, fd21) values('2024-03-01', 'W1', 1)",
                 "insert floatdata(fd1, fd12, fd22) values('2024-03-20', 'W1', 2)",
                 "insert floatdata(fd1, fd12, fd21) values('2024-03-01', 'W2', 4)",
                 "insert fixtable(idno, basepay) values('ID2', 1)",
                 "insert keepwage(wagemonth, idno) values('2024-03', 'ID2')",
                 "insert attendance(card, attmonth, workno, nortime) "
                 "values('C1', '2024-03', 'W1', 20)",
                 "insert attendance(card, attmonth, workno, nortime) "
                 "values('C1', '2024-04', 'W1', 21)",
                 "insert wagetry(flmonth, sort, idno, basepay, pay) "
                 "values('2024-03', '1', 'ID1', 100, 'l')",
                 "insert wagetry(flmonth, sort, idno, basepay, pay) "
                 "values('2024-03', '2', 'ID1', 200, '1')",
                 "insert wagetry(flmonth, sort, idno, basepay, pay) "
                 "values('2024-03', '3', 'ID1', 400, '')",
                 "insert wagetry(flmonth, sort, idno, basepay) values('2024-03', '4', 'ID1', 800)",
                 "insert wagetry(flmonth, sort, idno, basepay, pay) "
                 "values('2024-03', '5', 'ID1', 1600, 'x')",
             })
            exec(QString::fromUtf8(sql));
    }

    // The steps as "order/product/step", in key order.
    QStringList steps()
    {
        // str() pads the number with spaces on the left, which ltrim removes. Sorting by the
        // number itself puts 1234 after 2, where sorting the joined text would put it before.
        return rows(QStringLiteral("select gustorder + '/' + nuber + '/' + "
                                   "ltrim(str(processnuber)) from process "
                                   "order by gustorder, nuber, processnuber"));
    }
};

TEST_F(PersonnelSchemaTest, BuildsEveryObjectOnAFreshDatabase)
{
    REQUIRE_SCHEMA_OBJECTS();
    ASSERT_TRUE(CreatePersonnelSchema());
    for (const char *name : kTables)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;
    // Counting over a view makes the server expand its definition, so a view that exists but
    // cannot run fails here too.
    for (const char *name : kViews)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;
    // The number equals the length of kViews. Together with the loop above it shows that the build
    // makes no view that the list leaves out, so a new view has to be added in both places.
    EXPECT_EQ(value(QStringLiteral("select count(*) from sysobjects where xtype = 'V'")), "25");
    EXPECT_EQ(rows(QStringLiteral("select name from sysobjects where xtype = 'TR' order by name")),
              QStringList({"chang1", "dele1"}));
}

TEST_F(PersonnelSchemaTest, TablesHaveTheirColumnsInOrder)
{
    // Only tables are examined below, so this test also has something to check on an engine where
    // the views cannot all be made.
    buildAtLeastTables();
    for (const char *name : kTables)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;

    // The table made by one CREATE TABLE and three ALTER TABLE statements, in creation order.
    const QStringList person = {
        "card nvarchar(20)",       "workno nvarchar(8) not null", "name nvarchar(10) not null",
        "sex nvarchar(2) not null", "wheelcord nvarchar(30) not null",
        "inday datetime not null", "daty nvarchar(20)",  "wagesort nvarchar(20) not null",
        "address nvarchar(100)",   "province nvarchar(20)",       "idno nvarchar(40) not null",
        "degree nvarchar(8)",      "school nvarchar(50)",         "tel nvarchar(500)",
        "safety nvarchar(30)",     "birthday datetime",           "age decimal(5,0)",
        "photo image",             "outday datetime",             "settlement nvarchar(10)",
        "checkname nvarchar(20)",  "changname nvarchar(20)",      "changtim datetime",
        "political nvarchar(2000)", "nation nvarchar(2000)",      "health nvarchar(2000)",
        "household nvarchar(50)",  "graduation nvarchar(50)",     "profession nvarchar(50)",
        "poltime nvarchar(50)",    "ismarried nvarchar(10)",      "haschildren nvarchar(50)",
        "curaddress nvarchar(100)", "zipcode nvarchar(50)",       "curzipcode nvarchar(50)",
        "interests nvarchar(100)", "title nvarchar(50)",          "telpho nvarchar(50)",
        "isprv nvarchar(50)",      "worknote image",              "just1 decimal(18,6)",
        "just2 decimal(18,6)",     "just21 nvarchar(30)",         "just22 nvarchar(30)",
        "just23 nvarchar(30)",     "just24 nvarchar(30)",         "just25 nvarchar(30)"};
    // The condition 1 = 0 returns the column descriptions without any rows. Joining the list with
    // line breaks lets googletest print a line by line difference, so one moved or retyped column
    // is easy to find among the many.
    EXPECT_EQ(columns(QStringLiteral("select * from persontable where 1 = 0")).join(u'\n')
                  .toStdString(),
              person.join(u'\n').toStdString());

    // Types where like columns differ between tables.
    const struct
    {
        // The widths differ on purpose of the test: process.gustorder holds 20 characters, and
        // Chang1TruncationUndoesTheUpdate relies on production taking more than that.
        const char *sql;
        const char *type;
    } types[] = {
        {"select nuber, gustorder from production", "nuber nvarchar(80) not null"},
        {"select gustorder from process", "gustorder nvarchar(20) not null"},
        {"select nuber from prodamount", "nuber nvarchar(15) not null"},
        {"select sort from prodamount", "sort decimal(18,0) not null"},
        {"select price from process", "price decimal(8,4) not null"},
        {"select pdata5 from process", "pdata5 decimal(8,2)"},
        {"select pdata6 from process", "pdata6 int"},
        {"select data1 from production", "data1 decimal(8,0)"},
        {"select workno from flotherad", "workno nvarchar(8) not null"},
        {"select fixjustother2 from wagetry", "fixjustother2 nvarchar(20)"},
        {"select fixjustother2 from fixtable", "fixjustother2 nvarchar(10)"},
    };
    // Only the first selected column is compared, so the production case checks nuber and not
    // gustorder. value(0) gives an empty string when no column comes back, which shows up as a
    // mismatch instead of a crash.
    for (const auto &t : types)
        EXPECT_EQ(columns(QString::fromUtf8(t.sql)).value(0).toStdString(), t.type) << t.sql;
}

TEST_F(PersonnelSchemaTest, KeysRefuseDuplicatesUnderTheirConstraintNames)
{
    buildAtLeastTables();
    const struct
    {
        const char *insert;
        const char *constraint; // "" for a primary key without a name of its own
    } keys[] = {
        {"insert production(nuber, gustorder, proamount) values('N', 'G', 1)", "ID_PK7"},
        {"insert process(nuber, gustorder, processnuber, price) values('N', 'G', 1, 1)",
         "ID_PK26"},
        {"insert taxdata(taxmonth, idno) values('2024-01', 'I')", "ID_PK10"},
        {"insert attendance(card, attmonth, workno) values('C', '2024-01', 'W')", "ID_PK13"},
        {"insert flotherad(flmonth, card, workno) values('2024-01', 'C', 'W')", "ID_PK14"},
        {"insert keepwage(wagemonth, idno) values('2024-01', 'I')", "ID_PK15"},
        {"insert floattable(flmonth, idno) values('2024-01', 'I')", "ID_PK16"},
        {"insert wagetry(flmonth, sort, idno) values('2024-01', '1', 'I')", "ID_PK25"},
        {"insert strust(itemcord, itemname) values('01', 'x')", ""},
        {"insert fixtable(idno) values('I')", ""},
        {"insert persontable(workno, name, sex, wheelcord, inday, wagesort, idno) "
         "values('W', 'n', 's', '01', '2020-01-01', 'w', 'I')",
         ""},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.insert);
        // The first insert has to succeed, or the refusal below would prove nothing about the key.
        exec(QString::fromUtf8(k.insert));
        QString message;
        // 2627 is SQL Server's error for a broken primary key or unique constraint. A plain unique
        // index reports 2601, so replacing a key by an index would fail here.
        EXPECT_EQ(errorOf(QString::fromUtf8(k.insert), &message), 2627);
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.constraint))) << message.toStdString();
    }
    // The key is the pair, not either column alone.
    exec(QStringLiteral("insert production(nuber, gustorder, proamount) values('N2', 'G', 1)"));
    // Month and person repeat and only sort is new: one person can have several payroll runs in a
    // month, as the rows of PersonnelData do.
    exec(QStringLiteral("insert wagetry(flmonth, sort, idno) values('2024-01', '2', 'I')"));
}

TEST_F(PersonnelSchemaTest, WithoutTheSharedCommandNothingRuns)
{
    // The local copy keeps the command alive while the global is empty. The checks in between are
    // all EXPECT, since a fatal ASSERT would return before the last line puts the command back.
    const std::shared_ptr<ado::Command> command = g_command;
    g_command.reset();
    EXPECT_FALSE(CreatePersonnelSchema());
    // persontable belongs to the tables, which come before the views, so an error here shows that
    // the build had not even begun.
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from persontable")), 0);
    g_command = command;
}

TEST_F(PersonnelSchemaTest, StopsAtTheFirstFailingStatement)
{
    REQUIRE_SCHEMA_OBJECTS();
    // An object already named like the second view: the builder stops there.
    exec(QStringLiteral("CREATE TABLE pr1 (x int)"));
    EXPECT_FALSE(CreatePersonnelSchema());
    // wagetry and personview come before the failing statement and stay in the database: a build
    // that stops halfway is not rolled back. The two views checked after them come later in the
    // order and must not exist.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wagetry")), "0");
    EXPECT_EQ(value(QStringLiteral("select count(*) from personview")), "0");
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from precprudview")), 0);
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from fltotal")), 0);
}

TEST_F(PersonnelSchemaTest, FaultInOneStatementReportsThatStatement)
{
    REQUIRE_SCHEMA_OBJECTS();
    QStringList statements = PersonnelSchemaStatements();
    // The space after prsum keeps the search from hitting a view whose name merely begins that
    // way.
    const int prsum = indexOfStatement(statements, "CREATE VIEW prsum ");
    // Fatal because the result is used as an index right below; a negative number would reach
    // outside the list.
    ASSERT_GT(prsum, 0);
    // SQL Server resolves the tables of a view when it is created, so an unknown table name makes
    // this very statement fail and not a later select.
    statements[prsum].replace(QStringLiteral("FROM prodamount"),
                              QStringLiteral("FROM prodamountx"));
    // Starts at a value that is no index, so the comparison below also shows that the runner wrote
    // to it.
    int failedAt = -2;
    EXPECT_FALSE(RunSchemaStatements(statements, &failedAt));
    EXPECT_EQ(failedAt, prsum);
    // gucost stands before prsum and was made; prover stands after it and was not. This ties the
    // reported index to the place where the work really stopped.
    EXPECT_EQ(value(QStringLiteral("select count(*) from gucost")), "0");
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from prover")), 0);
}

TEST_F(PersonnelData, StepTexts)
{
    // Each case is a description, a query and the expected rows, with columns joined by | and
    // nulls written as NULL. The step text is the last three digits, two spaces and the trimmed
    // name: 1 gives 001 and 1234 gives 234, so two steps of a line can show the same digits. N2 is
    // absent from intreeview because it is finished. Step 2 has no name, which makes the whole
    // text null in the first two views, while inputview keeps "002" and the spaces.
    checkCases({
        {"intreeview: open orders, three-digit step numbers, null for a nameless step",
         "select nuber, pronuber from intreeview order by processnuber",
         {"N1|001  裁剪", "N1|NULL", "N1|234  缝"}},
        {"seltreeview: every order, 空 for a missing otext1",
         "select nuber, pronuber, otext1 from seltreeview order by nuber, processnuber",
         {"N1|001  裁剪|空", "N1|NULL|空", "N1|234  缝|空", "N2|007  包装|A"}},
        {"inputview: procn keeps the number of a nameless step, pronu names the product",
         "select processnuber, procn, pronu from inputview order by nuber, processnuber",
         {"1|001  裁剪|N1  衣", "2|002  |N1  衣", "1234|234  缝|N1  衣", "7|007  包装|N2  包"}},
    });
}

TEST_F(PersonnelData, PayableQuantitiesAndCosts)
{
    // N1 orders 100 pieces and step 1 has pdata1 = 30. Step 1 is payable for 100, as nothing
    // precedes it, and costs 100 x 0.5 = 50. Step 2 is left with 100 - 30 = 70, doubled by pdata6
    // = 2 to 140, at price 1 giving 140. Step 1234 has no pdata6 and costs 70 x 0.1 = 7. The sum,
    // 197, is what pucost and gucost must show; N2 adds 50 x 2 = 100 under its own otext1.
    checkCases({
        {"precprudview: earlier steps' pdata1 taken off, pdata6 multiplies",
         "select processnuber, cast(prato as int), cast(proamountpr as decimal(18,2)), "
         "cast(proamount1 as decimal(18,2)), cast(proamountpr1 as decimal(18,2)), "
         "cast(cost as decimal(18,2)) from precprudview where nuber = 'N1' "
         "order by processnuber",
         {"1|NULL|100.00|70.00|100.00|50.00", "2|30|70.00|70.00|140.00|140.00",
          "1234|30|70.00|70.00|70.00|7.00"}},
        {"pucost: per order line",
         "select nuber, cast(proamount as decimal(18,2)), cast(pdata1 as int), "
         "cast(cost as decimal(18,2)) from pucost order by nuber",
         {"N1|100.00|30|197.00", "N2|50.00|NULL|100.00"}},
        {"gucost: per order and otext1",
         "select gustorder, otext1, cast(cost as decimal(18,2)) from gucost order by otext1",
         {"G1|NULL|197.00", "G1|A|100.00"}},
    });
}

TEST_F(PersonnelData, PieceWorkAgainstSteps)
{
    // overdata is the recorded amount less the payable quantity: 120 - 100 = 20 for step 1 and 10
    // - 140 = -130 for step 2, where 140 already includes the pdata6 factor. monemamount is amount
    // times price, 120 x 0.5 = 60. The record for step 9 carries order G1 itself, yet processview
    // shows NULL, so that column comes from the step. The last two views drop ID2's record,
    // because his department is unknown, but keep the one for step 9.
    checkCases({
        {"prover: over the payable quantity; a missing step gives nulls",
         "select pronuber, cast(amount as decimal(18,2)), cast(proamount as decimal(18,2)), "
         "cast(overdata as decimal(18,2)) from prover order by pronuber",
         {"1|120.00|100.00|20.00", "2|10.00|140.00|-130.00", "9|5.00|NULL|NULL"}},
        {"processview: priced records; a missing step has no order number or price",
         "select month, pronuber, gustorder, cast(price as decimal(18,4)), "
         "cast(monemamount as decimal(18,2)) from processview order by sort",
         {"2024-03|1|G1|0.5000|60.00", "2024-03|2|G1|1.0000|10.00", "2024-03|9|NULL|NULL|NULL"}},
        {"proceperview: only workers in a known department",
         "select pronuber, workno, cord2 from proceperview order by sort",
         {"1|W1|一车间", "9|W1|一车间"}},
        {"countlockview: the same inner join",
         "select month, idno, workno from countlockview order by proddate",
         {"2024-03|ID1|W1", "2024-03|ID1|W1"}},
    });
}

TEST_F(PersonnelData, EmployeeJoins)
{
    // ID2 is the probe. He has a number and a name in persontable, but his department 09 is not in
    // strust, so views that keep him show nulls for both. The floating items go by worker number
    // instead: flper drops W2, while fltotal keeps him because it needs no employee. For W1
    // fltotal folds the rows of 1 and 20 March into one, with 1 from the first and 2 from the
    // second, and the empty fd22 of W2 becomes 0.
    checkCases({
        {"personview: an unknown department drops the employee",
         "select workno, name, cord1, cord2 from personview", {"W1|张三|总厂|一车间"}},
        {"floatperview keeps him with nulls",
         "select idno, workno from floatperview order by idno", {"ID1|W1", "ID2|NULL"}},
        {"floatlockview drops him", "select idno, workno from floatlockview", {"ID1|W1"}},
        {"fixperview keeps him", "select idno, name from fixperview", {"ID2|NULL"}},
        {"keeppersonview keeps him", "select idno, workno from keeppersonview", {"ID2|NULL"}},
        {"flper: by worker number, inner",
         "select fd12, flmonth, name from flper order by fd1", {"W1|2024-03|张三", "W1|2024-03|张三"}},
        {"paview: one row per attendance row",
         "select workno, attmonth, cast(nortime as int) from paview order by attmonth",
         {"W1|2024-03|20", "W1|2024-04|21"}},
        {"fltotal: per month and worker, nulls as 0",
         "select flmonth, fd12, cast(fd21 as int), cast(fd22 as int) from fltotal order by fd12",
         {"2024-03|W1|1|2", "2024-03|W2|4|0"}},
    });
}

TEST_F(PersonnelData, PayrollTotals)
{
    // The pay marks l, 1, empty, null and x stand on runs of 100, 200, 400, 800 and 1600. A
    // basepay of 100 therefore means that only the run marked with the letter counted; letting in
    // the digit 1 as well would give 300. wagetrylockview and flwagetryview do not filter by the
    // mark. ID2 has a month row but no run, so flwagetryview gives him one row with a null sort.
    checkCases({
        {"wagetrytotal: only runs paid with the letter l",
         "select idno, wagemonth, cast(basepay as int), cast(nortime as int) from wagetrytotal",
         {"ID1|2024-03|100|0"}},
        {"wagetrytotalper: empty screen columns and the employee",
         "select workno, pay, checkname, changtim, cast(worktime as decimal(8,2)), wagemonth "
         "from wagetrytotalper",
         {"W1||||0.00|2024-03"}},
        {"wagetrylockview: every run, the worker beside it",
         "select sort, workno from wagetrylockview where sort in ('1', '5') order by sort",
         {"1|W1", "5|W1"}},
        {"flwagetryview: the month's items beside each run",
         "select month, idno, sort from flwagetryview order by idno, sort",
         {"2024-03|ID1|1", "2024-03|ID1|2", "2024-03|ID1|3", "2024-03|ID1|4", "2024-03|ID1|5",
          "2024-03|ID2|NULL"}},
    });
}

TEST_F(PersonnelData, Chang1MovesStepsWithTheOrderNumber)
{
    // Another column changed: the steps stay.
    exec(QStringLiteral("update production set proname = N'新' "
                        "where gustorder = 'G1' and nuber = 'N1'"));
    const QStringList before = {"G1/N1/1", "G1/N1/2", "G1/N1/1234", "G1/N2/7"};
    EXPECT_EQ(steps(), before);

    // Only the order number changes, so the product number still links the old line to the new
    // one. The steps of N2 stay under G1, which shows that the move is limited to the changed
    // line.
    exec(QStringLiteral("update production set gustorder = 'G9' "
                        "where gustorder = 'G1' and nuber = 'N1'"));
    EXPECT_EQ(steps(), QStringList({"G1/N2/7", "G9/N1/1", "G9/N1/2", "G9/N1/1234"}));
    // Piece-work records keep their order number.
    EXPECT_EQ(value(QStringLiteral("select count(*) from prodamount where gustorder = 'G1'")), "3");

    // The other half of the key: now the order number stays and provides the link.
    exec(QStringLiteral("update production set nuber = 'N5' "
                        "where gustorder = 'G9' and nuber = 'N1'"));
    EXPECT_EQ(steps(), QStringList({"G1/N2/7", "G9/N5/1", "G9/N5/2", "G9/N5/1234"}));
}

TEST_F(PersonnelData, Chang1TruncationUndoesTheUpdate)
{
    // 21 characters: production takes them, process.gustorder (20) does not.
    const QString longOrder = QStringLiteral("G12345678901234567890");
    // The trigger runs inside the transaction of the update, so its failure takes the change to
    // production back with it. The counts below check both sides: three lines still under G1 and
    // every step where it was.
    EXPECT_NE(errorOf(QStringLiteral("update production set gustorder = '%1' "
                                     "where gustorder = 'G1' and nuber = 'N1'").arg(longOrder)),
              0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from production where gustorder = 'G1'")), "3");
    EXPECT_EQ(steps(), QStringList({"G1/N1/1", "G1/N1/2", "G1/N1/1234", "G1/N2/7"}));

    // A line without steps takes the long number.
    exec(QStringLiteral("update production set gustorder = '%1' where nuber = 'N3'")
             .arg(longOrder));
    EXPECT_EQ(value(QStringLiteral("select gustorder from production where nuber = 'N3'")),
              longOrder);
}

TEST_F(PersonnelData, Chang1OverSeveralLines)
{
    // An order renamed in one statement: each line is matched by its product number.
    exec(QStringLiteral("update production set gustorder = 'G2' where gustorder = 'G1'"));
    EXPECT_EQ(steps(), QStringList({"G2/N1/1", "G2/N1/2", "G2/N1/1234", "G2/N2/7"}));

    // Both numbers of several lines changed at once cannot be matched: refused, nothing moves.
    EXPECT_NE(errorOf(QStringLiteral("update production set gustorder = gustorder + 'x', "
                                     "nuber = nuber + 'y' where gustorder = 'G2'")),
              0);
    // The refusal covers the whole statement: all three lines keep G2, not only those that have
    // steps.
    EXPECT_EQ(value(QStringLiteral("select count(*) from production where gustorder = 'G2'")), "3");
    EXPECT_EQ(steps(), QStringList({"G2/N1/1", "G2/N1/2", "G2/N1/1234", "G2/N2/7"}));
}

TEST_F(PersonnelData, Chang1NeverGivesTwoLinesTheSameNewLine)
{
    // Sets up the overlap: afterwards N1 is under G1 and N2 under G5, the number N1 is about to
    // take.
    exec(QStringLiteral("update production set gustorder = 'G5' where nuber = 'N2'"));
    // (G1,N1) becomes (G5,N1), matched by its product number; (G5,N2) becomes (G8,N8) and
    // shares only its old order number with the new line that is already taken.
    EXPECT_NE(errorOf(QStringLiteral(
                  "update production set "
                  "gustorder = case when nuber = 'N1' then 'G5' else 'G8' end, "
                  "nuber = case when nuber = 'N2' then 'N8' else nuber end "
                  "where nuber in ('N1', 'N2')")),
              0);
    // Matching on the order number alone would put step 7 of N2 under (G5,N1) beside steps 1, 2
    // and 1234. Those numbers do not clash, so the key of process would let the mixture through;
    // the refusal has to come from the matching itself.
    EXPECT_EQ(steps(), QStringList({"G1/N1/1", "G1/N1/2", "G1/N1/1234", "G5/N2/7"}));
}

TEST_F(PersonnelData, Dele1RemovesStepsAndPieceWork)
{
    exec(QStringLiteral("delete from production where gustorder = 'G1' and nuber = 'N1'"));
    EXPECT_EQ(steps(), QStringList({"G1/N2/7"}));
    // All three records belong to N1, including the one for step 9, which has no row in process.
    // It goes too, so piece-work is removed by order line and not by way of the steps.
    EXPECT_EQ(value(QStringLiteral("select count(*) from prodamount")), "0");

    // The first delete left no piece-work at all, so N2 gets a record here for the second delete
    // to remove.
    exec(QStringLiteral("insert prodamount(idno, proddate, nuber, pronuber, amount, gustorder) "
                        "values('ID1', '2024-03-08', 'N2', 7, 1, 'G1')"));
    // This takes N2 and N3 in one statement, so the trigger has to handle several deleted lines,
    // one of them with neither steps nor piece-work.
    exec(QStringLiteral("delete from production where gustorder = 'G1'"));
    EXPECT_EQ(steps(), QStringList());
    EXPECT_EQ(value(QStringLiteral("select count(*) from prodamount")), "0");
}

TEST_F(PersonnelData, PieceWorkSortNumbersAreNeverReused)
{
    // The highest number is the one removed, since only then does a counter differ from taking the
    // largest number plus one: the latter would hand out 3 again, while the next record must get
    // 4.
    exec(QStringLiteral("delete from prodamount where sort = 3"));
    exec(QStringLiteral("insert prodamount(idno, proddate, nuber, pronuber, amount) "
                        "values('ID1', '2024-03-09', 'N1', 1, 1)"));
    EXPECT_EQ(rows(QStringLiteral("select sort from prodamount order by sort")),
              QStringList({"1", "2", "4"}));
}

} // namespace
