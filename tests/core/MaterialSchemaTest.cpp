// The materials module's schema on a fresh database: every object, the stock-cost procedure
// through its triggers, and the views over a small fixture.

#include "MaterialSchema.h"
#include "SchemaDatabase.h"
#include "SchemaRunner.h"


namespace {

// A missing table shows up by its name in the failure text. The tests that loop over this list
// count the rows of each table on a fresh database and expect 0, so the schema must not fill any
// of them while it is built.
const char *const kTables[] = {"mclitable", "material",  "matprice", "morder",
                               "bomtable",  "inventory", "alert",    "prodnub"};

// The 27 names here match the number of views that the build test counts in sysobjects, so a view
// added to the schema needs a name here and a new count there. The failure tests also rely on part
// of this order: clipriceview is made before bomview and proudview after it, costview1prod before
// start and ordreve after it.
const char *const kViews[] = {
    "ordmatsupp", "clipriceview", "bomview",      "proudview",   "bomproudview",
    "bomproudview1", "invenview", "invcliview",   "invmatcliview", "almatview",
    "repayview",  "laquant2",     "laquant1",     "laquant0",    "laq0",
    "laq1",       "laq2",         "alertreview",  "prodmatview", "costview",
    "costviewprod", "costview1",  "costview1prod", "start",      "ordreve",
    "ordreve1",   "invenctrl"};

// Fixture for the cost tests. They change stock lines through plain SQL, let the triggers do the
// costing, and then compare one text that holds the unit cost of each line left in the table.
class MaterialSchemaTest : public SchemaDatabase
{
protected:
    // Every stock line as "documno=unit cost", in the order of insertion.
    QString costs()
    {
        // In T-SQL a null operand makes the whole concatenation null, so without isnull a line
        // with no cost would lose its document number too. ctrdata6 is the identity, so a line
        // inserted first comes first even when its date is later, as with C before A in the case
        // that inserts both in one statement.
        return rows(QStringLiteral("select documno + '=' + isnull(cast(matindata4 as "
                                   "nvarchar(30)), 'NULL') from inventory order by ctrdata6"))
            .join(u' ');
    }

    // One stock line of material X.
    void line(const char *documno, const char *busday, const char *kind, const char *in,
              const char *money, const char *out)
    {
        // Only documno is quoted here. The other arguments go into the statement as SQL text, so a
        // date must bring its own quotes and the word null gives a real NULL. The multi-argument
        // arg fills all six places in one pass, so a percent sign inside a value is not filled
        // again.
        exec(QStringLiteral("insert inventory(documno, mcoding, busday, matindata5, quantity, "
                            "mmoney, matindata1) values('%1', 'X', %2, %3, %4, %5, %6)")
                 .arg(QString::fromUtf8(documno), QString::fromUtf8(busday),
                      QString::fromUtf8(kind), QString::fromUtf8(in), QString::fromUtf8(money),
                      QString::fromUtf8(out)));
    }
};

TEST_F(MaterialSchemaTest, BuildsEveryObjectOnAFreshDatabase)
{
    REQUIRE_SCHEMA_OBJECTS();
    ASSERT_TRUE(CreateMaterialSchema());
    // Reading from a view makes the server resolve the tables, columns and other views beneath it,
    // so this loop and the next check more than that the names exist.
    for (const char *name : kTables)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;
    for (const char *name : kViews)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;
    // The cost procedure must also accept a month for which there are no stock lines at all; 0
    // means that the server reported no error.
    EXPECT_EQ(errorOf(QStringLiteral("exec setprice '2024-01'")), 0);
    // The count catches a view that the schema makes but the list above does not name; the loop
    // alone would pass over it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from sysobjects where xtype = 'V'")), "27");
    EXPECT_EQ(rows(QStringLiteral("select name from sysobjects where xtype in ('P', 'TR') "
                                  "order by name")),
              QStringList({"dele", "inst", "setprice", "upda"}));
}

TEST_F(MaterialSchemaTest, TablesHaveTheirTypesAndOnlyTheirIdentityKeys)
{
    // The tables come first, so they are all made even where the server stops at the first
    // view it cannot create yet.
    const bool built = CreateMaterialSchema();
    // Success of the whole build is demanded only where the engine lacks nothing. The rest of the
    // test uses tables alone, so it gives a result on other servers as well.
    if (missingEngineFeature().isEmpty()) {
        EXPECT_TRUE(built);
    }
    for (const char *name : kTables)
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QString::fromUtf8(name)), "0")
            << name;

    // One column per entry, with its type as the helper writes it. The samples differ in length,
    // in varchar against nvarchar, in precision and in null against not null, which are the points
    // where a changed column definition would otherwise go unnoticed.
    const struct
    {
        const char *sql;
        const char *type;
    } types[] = {
        {"select ctrdata6 from inventory", "ctrdata6 decimal(38,0) not null"},
        {"select matintext6 from inventory", "matintext6 nvarchar(50)"},
        {"select matintext7 from inventory", "matintext7 nvarchar(30)"},
        {"select matindata12 from inventory", "matindata12 decimal(18,6)"},
        {"select orddata6 from morder", "orddata6 decimal(18,0) not null"},
        {"select sele from morder", "sele nvarchar(20)"},
        {"select bomtext1 from bomtable", "bomtext1 varchar(50)"},
        {"select alerttext3 from alert", "alerttext3 varchar(50)"},
        {"select maddres from mclitable", "maddres nvarchar(250)"},
        {"select suppliers from matprice", "suppliers nvarchar(50) not null"},
        {"select materno from prodnub", "materno nvarchar(50)"},
    };
    // value(0) gives an empty text when a query returns no column, so such a case fails the
    // comparison instead of reading past the end of the list.
    for (const auto &t : types)
        EXPECT_EQ(columns(QString::fromUtf8(t.sql)).value(0).toStdString(), t.type) << t.sql;
    // The last column of inventory is its identity.
    EXPECT_EQ(columns(QStringLiteral("select * from inventory")).size(), 68);
    EXPECT_EQ(columns(QStringLiteral("select * from inventory")).last().toStdString(),
              "ctrdata6 decimal(38,0) not null");

    // Two order lines alike, and a partner or material code twice: only the latter is refused.
    const QString orderLine = QStringLiteral(
        "insert morder(morderno, mcoding, quantity) values('O1', 'M1', 1)");
    // The same order line goes in twice on purpose: morder has only its identity to tell rows
    // apart, so the count must become 2.
    exec(orderLine);
    exec(orderLine);
    EXPECT_EQ(value(QStringLiteral("select count(*) from morder")), "2");
    exec(QStringLiteral("insert material(mcoding) values('M1')"));
    // 2627 is SQL Server's error for a violated primary key or unique constraint. The second code
    // differs from the first only in case, so this also shows that the comparison of material
    // codes ignores case.
    EXPECT_EQ(errorOf(QStringLiteral("insert material(mcoding) values('m1')")), 2627);
    exec(QStringLiteral("insert mclitable(clino) values('S1')"));
    EXPECT_EQ(errorOf(QStringLiteral("insert mclitable(clino) values('S1')")), 2627);
}

// decimal(38,18) leaves 20 digits before the point. The price inserted below uses all 20 and all
// 18 after it, 38 digits in total, which is more than a double can hold, so a detour through
// floating point anywhere on the way in or out would change the text.
TEST_F(MaterialSchemaTest, WideDecimalsKeepEighteenPlaces)
{
    EXPECT_TRUE(CreateMaterialSchema());
    // These are the inventory columns that need the wide type; matindata12, checked in the test
    // above, stays at decimal(18,6).
    const QStringList wide =
        columns(QStringLiteral("select matprice, matindata7, matindata8, matindata10, "
                               "matindata11, matindata13, matindata14 from inventory"));
    for (const QString &column : wide)
        EXPECT_TRUE(column.endsWith(QStringLiteral(" decimal(38,18)"))) << column.toStdString();
    // every place of a price is kept
    exec(QStringLiteral("insert inventory (documno, mcoding, matprice) values ('D1', 'W1', 12345678901234567890.123456789012345678)"));
    // The value is compared as text, since turning it into a number here would round away the very
    // digits in question.
    EXPECT_EQ(value(QStringLiteral("select matprice from inventory where mcoding = 'W1'")),
              QStringLiteral("12345678901234567890.123456789012345678"));
}

TEST_F(MaterialSchemaTest, FaultInOneStatementReportsThatStatement)
{
    REQUIRE_SCHEMA_OBJECTS();
    QStringList statements = MaterialSchemaStatements();
    // The space at the end closes the view name, so a longer name with the same beginning cannot
    // match. The index must be above 0 because the tables come before the views.
    const int bomview = indexOfStatement(statements, "CREATE VIEW bomview ");
    ASSERT_GT(bomview, 0);
    // The view now reads from a table that does not exist, so the server refuses this one
    // statement while the text of all the others stays as it was.
    statements[bomview].replace(QStringLiteral("FROM bomtable"), QStringLiteral("FROM bomtablex"));
    // No statement can have the index -2, so the comparison below also proves that the runner
    // filled in the position.
    int failedAt = -2;
    EXPECT_FALSE(RunSchemaStatements(statements, &failedAt));
    EXPECT_EQ(failedAt, bomview);
    // A table and a view made before the fault must still be there: a failed run stops where it is
    // and does not remove what it has built.
    EXPECT_EQ(value(QStringLiteral("select count(*) from prodnub")), "0");
    EXPECT_EQ(value(QStringLiteral("select count(*) from clipriceview")), "0");
    // proudview comes after bomview and setprice later still, so neither may exist; a runner that
    // skipped the bad statement and went on would fail here.
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from proudview")), 0);
    EXPECT_NE(errorOf(QStringLiteral("exec setprice '2024-01'")), 0);
}

TEST_F(MaterialSchemaTest, StopsAtTheFirstFailingStatement)
{
    REQUIRE_SCHEMA_OBJECTS();
    // Tables and views share one set of names within a database schema, so this table makes the
    // later creation of the view start fail. It has to be made before the schema is built.
    exec(QStringLiteral("CREATE TABLE start (x int)"));
    EXPECT_FALSE(CreateMaterialSchema());
    // Everything before the view start was made, nothing after it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from costview1prod")), "0");
    // ordreve is the next view after start, so an error here shows that the run ended exactly at
    // the failure.
    EXPECT_NE(errorOf(QStringLiteral("select count(*) from ordreve")), 0);
}

// March has 10 in for 100, so its unit cost is 100 / 10 = 10, and the outgoing line B gets that
// cost too. April begins with what is left, 10 - 4 = 6 worth 100 - 4 * 10 = 60, and adds 5 for 60,
// which gives 120 / 11 = 10.909091. The March lines keep their cost when April is calculated.
TEST_F(MaterialSchemaTest, WorkedExampleOfTheUnitCost)
{
    REQUIRE_SCHEMA_OBJECTS();
    ASSERT_TRUE(CreateMaterialSchema());
    line("A", "'2024-03-05'", "1", "10", "100", "null");
    // A kind 5 line has no incoming quantity or money of its own; it takes the cost of its month
    // and lowers the stock that the next month starts from.
    line("B", "'2024-03-20'", "5", "null", "null", "4");
    EXPECT_EQ(costs(), "A=10.000000 B=10.000000");
    line("C", "'2024-04-02'", "1", "5", "60", "null");
    EXPECT_EQ(costs(), "A=10.000000 B=10.000000 C=10.909091");
}

// A run of statements on material X and the unit costs after each.
struct CostStep
{
    // Each statement runs on what the steps before it left behind, so the steps of a case cannot
    // be reordered or left out.
    const char *sql;
    // The complete text from costs() after the statement, so a line that should have stayed as it
    // was is checked as strictly as one that should change.
    const char *costs;
};

struct CostCase
{
    // Shown with each failure inside the case, because the same SQL constants appear in several
    // cases.
    const char *label;
    std::vector<CostStep> steps;
};

// Lines A, B and C are those of the worked example, kept as constants because the cases combine
// them in different ways. A brings 10 in for 100 in March.
const char *const kA = "insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
                       "values('A', 'X', '2024-03-05', 1, 10, 100)";
// B takes 4 out in March with kind 5. It sets neither quantity nor mmoney, so where no incoming
// line counts there is nothing to divide by and its cost becomes null.
const char *const kB = "insert inventory(documno, mcoding, busday, matindata5, matindata1) "
                       "values('B', 'X', '2024-03-20', 5, 4)";
// C brings 5 in for 60 in April, so its cost shows which March stock was carried over: 120 / 11
// with both A and B, 160 / 15 = 10.666667 with A alone.
const char *const kC = "insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
                       "values('C', 'X', '2024-04-02', 1, 5, 60)";

// Many steps first write 99 into matindata4. That change alone starts no calculation, so the 99
// stays as a marker: if it is still there after the next statement, the month of that line was not
// recalculated, and if it is gone, it was. Deleting C, for example, leaves A at 99, because the
// calculation starts at April and not at March.
TEST_F(MaterialSchemaTest, UnitCostCases)
{
    REQUIRE_SCHEMA_OBJECTS();
    ASSERT_TRUE(CreateMaterialSchema());
    // Cancelling A leaves C with 60 - 4 * 10 over 5 - 4, so 20. A kind 2 line counts in its own
    // month: 10 in and 10 out leave 0, hence null. The kind 7 line of May gives (100 + 300) / 20 =
    // 20, and once March is recalculated it counts there as well: (100 + 100 + 300) / 30 =
    // 16.666667. For K, 10.0000001 and 10.0000004 are both 10.000000 at six places; the change to
    // 12 starts the calculation, which gives 100 / 20 = 5 from amount and quantity, not from the
    // price.
    const std::vector<CostCase> cases = {
        {"deleting a line recomputes its month and later ones",
         {{kA, "A=10.000000"},
          {kB, "A=10.000000 B=10.000000"},
          {kC, "A=10.000000 B=10.000000 C=10.909091"},
          {"delete from inventory where documno = 'B'", "A=10.000000 C=10.666667"},
          {"update inventory set matindata4 = 99 where documno = 'A'", "A=99.000000 C=10.666667"},
          {"delete from inventory where documno = 'C'", "A=99.000000"}}},
        {"cancelling a line recomputes from its old month, from the costs before",
         {{kA, "A=10.000000"},
          {kB, "A=10.000000 B=10.000000"},
          {kC, "A=10.000000 B=10.000000 C=10.909091"},
          // B loses every line it counted and becomes null; C still counts B's old cost 10.
          {"update inventory set matintext3 = N'作废' where documno = 'A'",
           "A=10.000000 B=NULL C=20.000000"}}},
        {"a price change of a kind 0 line that vanishes at six places does not recompute",
         {{"insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney, matprice) "
           "values('K', 'X', '2024-03-05', 0, 10, 100, 10.0000001)",
           "K=10.000000"},
          {"update inventory set matindata4 = 99 where documno = 'K'", "K=99.000000"},
          {"update inventory set matprice = 10.0000004 where documno = 'K'", "K=99.000000"},
          {"update inventory set quantity = 20 where documno = 'K'", "K=99.000000"},
          {"update inventory set matprice = 12 where documno = 'K'", "K=5.000000"}}},
        {"a price change of a kind 1 line does not recompute",
         {{kA, "A=10.000000"},
          {"update inventory set matindata4 = 99, matprice = 3 where documno = 'A'",
           "A=99.000000"}}},
        {"quantities in and out that balance give a null cost",
         {{kA, "A=10.000000"},
          {"insert inventory(documno, mcoding, busday, matindata5, matindata1) "
           "values('O', 'X', '2024-03-20', 2, 10)",
           "A=NULL O=NULL"}}},
        {"a later month's kind 7 line counts in an earlier month once that is recomputed",
         {{kA, "A=10.000000"},
          {"insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
           "values('E', 'X', '2024-05-10', 7, 10, 300)",
           "A=10.000000 E=20.000000"},
          {"insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
           "values('F', 'X', '2024-03-25', 1, 10, 100)",
           "A=16.666667 E=16.666667 F=16.666667"}}},
        {"stamped lines keep their cost and still count",
         {{kA, "A=10.000000"},
          {"update inventory set matintext5 = '2024-03', matindata4 = 50 where documno = 'A'",
           "A=50.000000"},
          {"insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
           "values('G', 'X', '2024-03-25', 1, 10, 300)",
           "A=50.000000 G=20.000000"}}},
        {"a line without a date recomputes nothing",
         {{kA, "A=10.000000"},
          {"update inventory set matindata4 = 99 where documno = 'A'", "A=99.000000"},
          {"insert inventory(documno, mcoding, matindata5, quantity, mmoney) "
           "values('N', 'X', 1, 10, 100)",
           "A=99.000000 N=NULL"}}},
        {"one statement over several months recomputes from the earliest",
         {{"insert inventory(documno, mcoding, busday, matindata5, quantity, mmoney) "
           "select 'C', 'X', '2024-04-02', 1, 5, 60 union all "
           "select 'A', 'X', '2024-03-05', 1, 10, 100",
           "C=10.666667 A=10.000000"},
          {"update inventory set matintext3 = N'作废'", "C=10.666667 A=10.000000"},
          {kB, "C=10.666667 A=10.000000 B=NULL"}}},
        {"deleting lines of several months recomputes from the earliest",
         {{kA, "A=10.000000"},
          {kB, "A=10.000000 B=10.000000"},
          {kC, "A=10.000000 B=10.000000 C=10.909091"},
          {"update inventory set matindata4 = 99 where documno = 'B'",
           "A=10.000000 B=99.000000 C=10.909091"},
          {"delete from inventory where documno in ('A', 'C')", "B=NULL"}}},
    };
    // All cases share one database and one material, so each begins by emptying the table. The
    // identity may go on counting, since costs() uses it only for the order.
    for (const CostCase &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("delete from inventory"));
        for (const CostStep &step : c.steps) {
            exec(QString::fromUtf8(step.sql));
            // Checked after each statement and not just at the end, so a failure names the SQL
            // that first led to a wrong cost. Later steps of the same case may then fail as a
            // consequence.
            EXPECT_EQ(costs().toStdString(), step.costs) << step.sql;
        }
    }
}

// Materials, partners, orders, stock lines and alerts for the view cases.
class MaterialData : public MaterialSchemaTest
{
protected:
    // A fatal failure here keeps the test body from running, so the view tests do not report a row
    // of follow-up errors when the schema itself could not be built.
    void SetUp() override
    {
        MaterialSchemaTest::SetUp();
        REQUIRE_SCHEMA_OBJECTS();
        ASSERT_TRUE(CreateMaterialSchema());
        // The gaps in the data are intended. P9 and Z have no material row, S2 has no price, and
        // O2 has no receipt, so the views must show what they do with a missing partner row. p2 is
        // in lower case for the search by first letter. R3 is cancelled and has the large quantity
        // 100, so a total that wrongly includes or omits it is easy to see.
        for (const char *sql : {
                 "insert material(mcoding, matname, matnet) values('M1', N'布', N'白')",
                 "insert material(mcoding, matname, matnet) values('P1', N'衬衫', 'L')",
                 "insert material(mcoding, matname, matnet) values('p2', N'裤', 'M')",
                 "insert mclitable(clino, mlname, maname) values('S1', N'甲', N'供方')",
                 "insert mclitable(clino, mlname) values('S2', N'乙')",
                 "insert matprice(mcoding, suppliers, matprice) values('M1', 'S1', 2)",
                 "insert morder(morderno, mcoding, quantity, matprice, suppliers) "
                 "values('O1', 'M1', 10, 2, 'S1')",
                 "insert morder(morderno, mcoding, quantity, matprice, suppliers) "
                 "values('O1', 'M1', 5, 2, 'S1')",
                 "insert morder(morderno, mcoding, quantity, matprice, suppliers) "
                 "values('O2', 'M1', 1, 3, 'S2')",
                 "insert bomtable(proudno, materno, usedata) values('P1', 'M1', 2)",
                 "insert bomtable(proudno, materno, usedata) values('P9', 'M1', 1)",
                 "insert prodnub(materno, prodnuber, proddata1) values('M1', 'PN1', 9)",
                 "insert alert(materno) values('M1')",
                 "insert alert(materno) values('Z')",
                 "insert alert(materno, alerttext1) values('M1', 'big')",
                 // documno, material, kind, in, out, and the marks that the views look at
                 "insert inventory(documno, mcoding, busday, matindata5, quantity, matprice, "
                 "morder, suppliers) values('R1', 'M1', '2024-03-01', 1, 4, 2, 'O1', 'S1')",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity, matprice, "
                 "morder, suppliers) values('R2', 'M1', '2024-03-02', 1, 6, 2, 'O1', 'S1')",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity, matintext1, "
                 "matintext3) values('R3', 'M1', '2024-03-03', 1, 100, 'P1', N'作废')",
                 "insert inventory(documno, mcoding, busday, matindata5, matindata1, matintext1) "
                 "values('R4', 'M1', '2024-03-04', 5, 10, 'P1')",
                 "insert inventory(documno, mcoding, busday, quantity, matintext2) "
                 "values('R5', 'M1', '2024-03-05', 1, 'PN1')",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity, matintext2) "
                 "values('R6', 'M1', '2024-03-06', 7, 2, 'PN1')",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity, matintext2) "
                 "values('R7', 'M1', '2024-03-07', 2, 3, 'PN1')",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity) "
                 "values('R8', 'M1', '2024-03-08', 8, 1)",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity) "
                 "values('R9', 'M1', '2024-03-09', 0, 1)",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity) "
                 "values('R10', 'M1', '2024-03-10', 4, 1)",
                 "insert inventory(documno, mcoding, busday, matindata5, quantity) "
                 "values('Z1', 'Z', '2024-03-01', 1, 5)",
                 "insert inventory(documno, mcoding, busday, matindata5, matindata1) "
                 "values('Z2', 'Z', '2024-03-02', 5, 5)",
             })
            exec(QString::fromUtf8(sql));
    }
};

// R3 is of kind 1 and names product P1, so apart from its cancel mark it meets the conditions of
// repayview and costview. Its absence there can only come from that mark.
TEST_F(MaterialData, CancelledLinesLeaveTheValidLineViews)
{
    // The alert stock of M1 is 119 in, with the 100 of the cancelled R3 included, less the 10 out
    // of R4, so 109. Z has 5 in and 5 out, which is shown as null and not as 0. The alert with the
    // text big gets no stock although the material is the same.
    checkCases({
        {"listed with all lines",
         "select (select count(*) from invmatcliview where documno = 'R3'), "
         "(select count(*) from invcliview where documno = 'R3'), "
         "(select count(*) from start where documno = 'R3'), "
         "(select count(*) from invenctrl where documno = 'R3')",
         {"1|1|1|1"}},
        {"left out of the valid lines",
         "select (select count(*) from invenview where documno = 'R3'), "
         "(select count(*) from laquant0 where documno = 'R3'), "
         "(select count(*) from laq2 where documno = 'R3'), "
         "(select count(*) from costview where documno = 'R3'), "
         "(select count(*) from repayview where documno = 'R3')",
         {"0|0|0|0|0"}},
        {"counted in the alert stock (the table itself), a zero stock is null",
         "select materno, alerttext1, cast(quantity as int) from alertreview order by alrdata10",
         {"M1|NULL|109", "Z|NULL|NULL", "M1|big|NULL"}},
        {"invmatcliview: month, material and partner",
         "select mmonth, documno, maname, conane from invmatcliview where documno = 'R1'",
         {"2024-03|R1|供方|M1 布 白"}},
    });
}

// Each view must pick its lines out of the same stock by kind and by the mark for product or
// production number, so the expected rows show as much by what is missing as by what is there.
TEST_F(MaterialData, CostingViews)
{
    // R5, R6 and R7 all carry PN1, but only R7 with kind 2 reaches costviewprod: R5 has no kind
    // and R6 is of kind 7. R6 appears in costview1 instead, and its quantity 2 in costview1prod.
    // repayview leaves out R9, R10, R4 and R6, whose kinds are 0, 4, 5 and 7, as well as R5
    // without a kind and the cancelled R3.
    checkCases({
        {"costview: valid lines naming a product",
         "select documno, pmcoding, pconane from costview", {"R4|P1|P1 衬衫 L"}},
        {"costviewprod: production numbers, neither kind 7 nor a null kind",
         "select documno, pmcoding, pmatname, cast(proddata1 as int) from costviewprod",
         {"R7|M1|布|9"}},
        {"costview1: kind 7 lines with their own material",
         "select documno, pmcoding, pconane from costview1", {"R6|M1|M1 布 白"}},
        {"costview1prod: the kind 7 quantity per production number",
         "select prodnuber, pmcoding, cast(quantity as int) from costview1prod", {"PN1|M1|2"}},
        {"repayview: kinds 1 to 3 and above 7",
         "select documno from repayview order by ctrdata6", {"R1", "R2", "R7", "R8", "Z1"}},
    });
}

TEST_F(MaterialData, ProductsOrdersAndPrices)
{
    // Order O1 has two lines and two receipts, so ordreve returns 2 * 2 = 4 rows, and the sums in
    // ordreve1 run over those pairs. The order money is (10 * 2 + 5 * 2) * 2 = 60 and the received
    // money (4 * 2 + 6 * 2) * 2 = 40, hence the rate 60 / 40 = 1.50. O2 has 1 * 3 = 3 ordered and
    // nothing received, so both its received money and its rate are null.
    checkCases({
        {"proudview: codes beginning with P, in either case",
         "select proudcord, namnet from proudview order by proudcord",
         {"P1|P1 衬衫 L", "p2|p2 裤 M"}},
        {"bomproudview: a missing product gives nulls",
         "select proudno, matname, pmatname, namnet from bomproudview order by bomdata10",
         {"P1|布|衬衫|P1 衬衫 L", "P9|布|NULL|NULL"}},
        {"clipriceview: a partner without prices is listed once",
         "select clino, mcoding, matname from clipriceview order by clino",
         {"S1|M1|布", "S2|NULL|NULL"}},
        {"ordreve: each order line beside each receipt",
         "select morderno, cast(quantity as int), cast(requantity as int), documno, ssc "
         "from ordreve order by orddata6, documno",
         {"O1|10|4|R1|", "O1|10|6|R2|", "O1|5|4|R1|", "O1|5|6|R2|", "O2|1|NULL|NULL|"}},
        {"ordreve1: a line received twice counts twice; no receipt gives a null rate",
         "select morderno, cast(ormoney as int), cast(remoney as int), "
         "cast(okrate as decimal(18,2)) from ordreve1 order by morderno",
         {"O1|60|40|1.50", "O2|3|NULL|NULL"}},
    });
    // A material may go while lines still name it; the views show nulls for it.
    exec(QStringLiteral("delete from material where mcoding = 'M1'"));
    // R1 must still be listed after its material is gone. An inner join to material would drop the
    // line from the view altogether.
    EXPECT_EQ(value(QStringLiteral("select matname from invmatcliview where documno = 'R1'")),
              "NULL");
}

// The schema has just been built, so the identity starts at 1 and the queries can name lines by
// number: 1 to 14 for D, 15 for the empty document number, 16 and 17 for V, 18 for W. Inserting in
// another order would change all the expected values.
TEST_F(MaterialSchemaTest, RunningQuantities)
{
    REQUIRE_SCHEMA_OBJECTS();
    ASSERT_TRUE(CreateMaterialSchema());
    // Lines 1 to 14 in document D, one day apart; line 15 in a document without a number.
    exec(QStringLiteral("declare @i int set @i = 1 while @i < 15 begin "
                        "insert inventory(documno, mcoding, busday, matindata5, quantity) "
                        "values('D', 'Q', dateadd(day, @i, '2024-03-01'), 1, 1) "
                        "set @i = @i + 1 end"));
    exec(QStringLiteral("insert inventory(documno, mcoding, busday, matindata5, quantity) "
                        "values('', 'Q', '2024-03-20', 1, 1)"));
    // Variant A (two batches), an empty style matching the null ones, a line without a date.
    exec(QStringLiteral("insert inventory(documno, mcoding, mstyle, busday, quantity) "
                        "values('V', 'Q', 'A', '2024-03-21', 10)"));
    // Same style as the line before but with a batch, so the two are added up where only the style
    // counts (10 + 20 = 30) and kept apart where the batch counts too (10 and 20).
    exec(QStringLiteral("insert inventory(documno, mcoding, mstyle, matintext4, busday, quantity) "
                        "values('V', 'Q', 'A', 'B2', '2024-03-22', 20)"));
    exec(QStringLiteral("insert inventory(documno, mcoding, mstyle, quantity) "
                        "values('W', 'Q', '', 1)"));
    // As text, D10 to D14 sort before D2, and 0015 before all of the D lines. D9 therefore comes
    // last of those 15 and has the total 15, while D14 follows only 0015, D1 and D10 to D13 and
    // has 7. By date the same lines have 9 and 14. W18 sorts last of all: 15 + 10 + 20 + 1 = 46.
    // Material Q has no row in material, yet laq0 to laq2 still list all 18 lines.
    checkCases({
        {"docctr: document number and line as text, 00 for an empty number",
         "select docctr from invenview where ctrdata6 in (9, 14, 15) order by ctrdata6",
         {"D9", "D14", "0015"}},
        {"laquantity follows docctr as text, laquantity1 the date",
         "select docctr, cast(laquantity as int), cast(laquantity1 as int) from laquant0 "
         "where ctrdata6 in (9, 14, 15, 18) order by ctrdata6",
         {"D9|15|9", "D14|7|14", "0015|1|15", "W18|46|0"}},
        {"laquant1: the same variant, null and empty alike",
         "select docctr, cast(laquantity as int) from laquant1 where ctrdata6 in (17, 18) "
         "order by ctrdata6",
         {"V17|30", "W18|16"}},
        {"laquant2: the same batch too",
         "select docctr, cast(laquantity as int), cast(laquantity1 as int) from laquant2 "
         "where ctrdata6 in (16, 17) order by ctrdata6",
         {"V16|10|10", "V17|20|20"}},
        {"laq0 to laq2 add the material",
         "select (select count(*) from laq0), (select count(*) from laq1), "
         "(select count(*) from laq2)",
         {"18|18|18"}},
    });
}

} // namespace
