// The column formatting of a grid pane without the pane: a real DataGrid bound to rows of the
// embedded server, a small field dictionary loaded from table contrast, and the form settings
// file of each case; checked on the grid's columns and on the order of the rows.

#include "Database.h"
#include "FieldDictionary.h"
#include "grid/ColumnTable.h"

#include "datagrid/DataGrid.h"

namespace {

// Names the settings file that form() writes and is also handed to ComputeGridFormat, so both
// sides have to use this constant.
const QString kForm = QStringLiteral("mf32773");
// The field order fixes the column numbers used throughout: okrate 0, amt 1, qty 2, price 3, cost
// 4, name 5, secret 6, dt 7. Reordering the list shifts the checks and the numbered settings keys.
const QString kQuery =
    QStringLiteral("select okrate, amt, qty, price, cost, name, secret, dt from fg");

enum class Prop { Caption, Visible, Width, Format, Alignment, Locked, Button };

// One expectation on one grid column. The value is kept as text whatever the property, so a flag
// is written as "0" or "1" and a width as its decimal digits.
struct Check
{
    int col;
    Prop prop;
    const char16_t *value;
};

// Turns captions, flags, widths and formats into text, so one table of checks can compare them all
// with a single EXPECT_EQ.
QString propertyOf(const datagrid::DataGridColumn &c, Prop p)
{
    switch (p) {
    case Prop::Caption: return c.Caption();
    case Prop::Visible: return QString::number(c.Visible());
    case Prop::Width: return QString::number(c.Width());
    case Prop::Format: return c.NumberFormat();
    case Prop::Alignment: return QString::number(c.Alignment());
    case Prop::Locked: return QString::number(c.Locked());
    case Prop::Button: return QString::number(c.Button());
    }
    return QString();
}

class ColumnTable : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The dictionary is read in descending nober order and the last match counts: amt
        // takes the row with the lowest nober; "Name" is another field than the fixture's
        // name (姓名).
        exec(QStringLiteral(
            "insert into contrast (chna, engl, nub, nober) values (N'合格率', N'okrate', 2, 301)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'旧金额', N'amt', 1, 302)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'金额', N'amt', 3, 250)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'数量', N'qty', 0, 303)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'单价', N'price', 2, 304)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'成本', N'cost', 2, 305)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'大写', N'Name', 0, 240)\n"
            "insert into contrast (chna, engl, nub, nober) values (N'密码h', N'secret', 0, 307)"));
        // Has to follow the inserts, as the captions and decimals the tests expect come from the
        // rows just written.
        ASSERT_TRUE(ReloadFieldDictionary());
        dropTable(QStringLiteral("fg"));
        // The types are chosen to differ: decimal, int and float columns get a computed number
        // format under isformat, while money, text and datetime get none.
        exec(QStringLiteral("create table fg (okrate decimal(10,4), amt decimal(18,3), qty int, "
                            "price float, cost money, name nvarchar(20), secret nvarchar(20), "
                            "dt datetime)"));
        // Two rows share qty 7, so a sort on qty alone leaves them tied and the second sort field
        // has to decide between 甲 and 丙.
        exec(QStringLiteral(
            "insert into fg values (0.5, 1.5, 2, 3.25, 4, N'乙', N'x', '2026-01-02')\n"
            "insert into fg values (0.25, 10, 7, 1, 2, N'甲', N'y', '2026-01-03')\n"
            "insert into fg values (0.75, 2, 7, 2, 3, N'丙', N'z', '2026-01-04')"));
    }

    void TearDown() override
    {
        // The field names are global and outlive the fixture, so they are emptied here to keep
        // this dictionary out of later tests.
        g_fieldNames.fill(QString());
        DatabaseTest::TearDown();
    }

    // Writes the form's settings as a CP936 file with CRLF line ends. The text must come with bare
    // "\n", since an existing "\r\n" would become "\r\r\n". A failed ASSERT here leaves this
    // helper but not the calling test.
    void form(const QString &text)
    {
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ASSERT_TRUE(testsupport::writeCp936(inifo(kForm + QStringLiteral(".ini")), crlf));
    }

    // Binds a new grid to the query and formats it; the table is the pane's column table.
    GridFormat format(const QString &query = kQuery, bool blank = false,
                      const QString &dir = QStringLiteral("asc"))
    {
        // The recordset is a member because the tests go on reading its sort and its rows after
        // formatting. A new one per call also means that no sort carries over from the previous
        // case.
        rs = ado::Recordset::create();
        rs->Open(query, g_connection);
        grid = std::make_unique<datagrid::DataGrid>();
        grid->setDataSource(rs);
        // The previous table goes in and the computed one replaces it below, which is how flags
        // that a test sets in table before the call can reach the result.
        const GridFormat f = ComputeGridFormat(kForm, GridFields(rs.get()), table, blank, dir);
        ApplyGridFormat(f, *grid, rs.get());
        table = f.columns;
        return f;
    }

    // Lists the name field in the recordset's current order, which makes a sort visible. The
    // cursor is left past the last row.
    QStringList names()
    {
        QStringList shown;
        for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
            shown << rs->Fields().Item(QStringLiteral("name")).Value().toString();
        return shown;
    }

    std::shared_ptr<ado::Recordset> rs;
    std::unique_ptr<datagrid::DataGrid> grid;
    GridColumnTable table;
};

TEST_F(ColumnTable, ColumnsOnTheGridFollowTheSettingsAndTheDictionary)
{
    // A settings key ends in its column number: so10 is so1 for column 0, and arl12 is arl1 for
    // column 2, not arl for column 12. Decimals come from the dictionary's nub, so amt with 3
    // gives "0.0##" and qty with 0 gives "0.". A width that is no number, with4=x, ends as 0.
    const struct
    {
        const char *name;
        const char16_t *cliuseinfo;
        const char16_t *settings;
        std::vector<Check> checks;
    } cases[] = {
        {"no form settings file", u"", u"",
         {{0, Prop::Caption, u"合格率"}, {1, Prop::Caption, u"金额"}, {5, Prop::Caption, u"姓名"},
          {7, Prop::Caption, u""}, {6, Prop::Visible, u"0"}, {0, Prop::Visible, u"1"},
          {3, Prop::Width, u"80"}, {0, Prop::Format, u"0.0#%"}, {1, Prop::Format, u""},
          {2, Prop::Format, u""}, {1, Prop::Alignment, u"3"}, {5, Prop::Locked, u"0"}}},
        {"isformat, 3, 0 and 2 decimals; money and text get none", u"",
         u"[format]\nisformat=yes\nso15=@\n",
         {{1, Prop::Format, u"0.0##"}, {2, Prop::Format, u"0."}, {3, Prop::Format, u"0.0#"},
          {4, Prop::Format, u""}, {5, Prop::Format, u""}, {7, Prop::Format, u""},
          {0, Prop::Format, u"0.0#%"}}},
        {"isformat and thou from cliuseinfo", u"[system]\nisformat=yes\nthou=yes\n", u"",
         {{1, Prop::Format, u"#,##0.0##"}, {2, Prop::Format, u"#,##0."}}},
        {"the form's isformat over cliuseinfo's", u"[system]\nisformat=yes\n",
         u"[format]\nisformat=no\n", {{1, Prop::Format, u""}}},
        {"so1 over the rate and the computed formats", u"",
         u"[format]\nisformat=yes\nso10=0.00\nso11=#,##0\n",
         {{0, Prop::Format, u"0.00"}, {1, Prop::Format, u"#,##0"}}},
        {"hidden, forced hidden, a caption ending in h, width, button, lock", u"",
         u"[format]\nhi2=0\nfh3=1\nhi6=1\nwith1=120\nwith4=x\nbutton5=1\nlock5=1\n",
         {{2, Prop::Visible, u"0"}, {3, Prop::Visible, u"0"}, {6, Prop::Visible, u"0"},
          {6, Prop::Caption, u"密码h"}, {1, Prop::Width, u"120"}, {4, Prop::Width, u"0"},
          {5, Prop::Button, u"1"}, {5, Prop::Locked, u"1"}, {0, Prop::Locked, u"0"}}},
        {"alignments with ali: numeric from arl1, currency and text from arl", u"",
         u"[format]\nali=yes\narl=0\narl1=1\narl12=3\narl4=2\n",
         {{0, Prop::Alignment, u"1"}, {2, Prop::Alignment, u"3"}, {4, Prop::Alignment, u"2"},
          {5, Prop::Alignment, u"0"}, {7, Prop::Alignment, u"0"}}},
        {"alignments without ali stay the grid's", u"", u"[format]\narl=0\narl1=1\n",
         {{0, Prop::Alignment, u"3"}, {5, Prop::Alignment, u"3"}}},
        {"ali from cliuseinfo, default alignment centre", u"[system]\nali=yes\n", u"",
         {{0, Prop::Alignment, u"2"}, {5, Prop::Alignment, u"2"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings texts are written for each case, empty ones too, so that a case does not
        // inherit the keys of the one before it.
        settings(QString::fromUtf16(c.cliuseinfo));
        form(QString::fromUtf16(c.settings));
        format();
        for (const Check &k : c.checks)
            EXPECT_EQ(propertyOf(grid->Columns().Item(k.col), k.prop), QString::fromUtf16(k.value))
                << "column " << k.col << ", property " << int(k.prop);
    }
}

TEST_F(ColumnTable, TheTableRecordsWhatTheColumnsShowAndKeepsTheReportFlags)
{
    form(QStringLiteral("[format]\nisformat=yes\nto1=3\nsup5=yes\nprn2=1\nrh0=1\nhi3=-1\n"));
    // Set before format() because the flags have to travel through the computation: no key in the
    // settings text above asks for them.
    table[1].inGroupCaption = 1;
    table[20].inPageGroupCaption = 1;
    table[20].caption = QStringLiteral("old");
    const GridFormat f = format();
    // The query has eight fields, so records 0 to 7 describe columns and record 20 lies past the
    // last one.
    ASSERT_EQ(f.columnCount, 8);
    EXPECT_EQ(table[1].fieldName, QStringLiteral("amt"));
    EXPECT_EQ(table[1].type, int(ado::adNumeric));
    EXPECT_EQ(table[1].decimals, 3);
    EXPECT_EQ(table[1].numberFormat, QStringLiteral("0.0##"));
    EXPECT_EQ(table[1].sumLevel, 3);
    // A real column without a "to" key gets level 0, whereas the cleared record 20 below gets 1.
    // The print mode differs likewise, 2 against 0.
    EXPECT_EQ(table[0].sumLevel, 0);
    EXPECT_EQ(table[2].printMode, 1);
    EXPECT_EQ(table[0].printMode, 2);
    EXPECT_TRUE(table[5].suppressDuplicates);
    EXPECT_EQ(table[7].type, int(ado::adDBTimeStamp));
    // The table keeps the number from hi3 as it stands, -1, and does not reduce it to shown or
    // hidden.
    EXPECT_EQ(table[3].visible, -1);
    EXPECT_EQ(table[1].inGroupCaption, 1);
    // Records past the last column are cleared.
    EXPECT_EQ(table[20].caption, QString());
    EXPECT_EQ(table[20].visible, 1);
    EXPECT_EQ(table[20].sumLevel, 1);
    EXPECT_EQ(table[20].printMode, 0);
    // The caption of record 20 was wiped, but this flag survives the clearing.
    EXPECT_EQ(table[20].inPageGroupCaption, 1);
    // A check-mark column 0 makes column 1 the current one.
    EXPECT_EQ(grid->Col(), 1);
}

TEST_F(ColumnTable, TextColourTakesTheLowEightBitsOfEachPart)
{
    settings(QStringLiteral("[font]\ngrir=7\ngrig=8\ngrib=9\n"));
    format();
    // Red sits in the lowest byte, green in the next and blue in the third, hence the factors 1,
    // 256 and 65536.
    EXPECT_EQ(grid->ForeColor(), 7u + 256u * 8u + 65536u * 9u);
    form(QStringLiteral("[format]\ngrir=300\ngrig=x\ngrib=2\n"));
    format();
    // The form's own values win over [font], which is still in place. 300 is 256 + 44, so red
    // keeps 44, and the unreadable green counts as 0 instead of falling back to 8.
    EXPECT_EQ(grid->ForeColor(), 44u + 65536u * 2u);
}

TEST_F(ColumnTable, SortFromSosortWithTheDirectionUnlessBlank)
{
    // The order of the inserts, expected wherever no sort is applied.
    const QStringList queryOrder{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙")};
    // By qty descending the two 7s come first, and name descending puts 甲 before 丙. The ascending
    // order 丙, 甲, 乙 is that of the pinyin, as by code point 乙 would stand before 甲.
    const struct
    {
        const char *name;
        const char16_t *sosort;
        bool blank;
        const char *dir;
        const char16_t *sort;
        QStringList rows;
    } cases[] = {
        {"two fields descending", u"qty,name", false, "desc", u"qty desc,name desc",
         {QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("乙")}},
        {"one field ascending", u"name", false, "asc", u"name asc",
         {QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙")}},
        {"blank: no sort", u"qty,name", true, "desc", u"", queryOrder},
        {"a field the rows do not have: ignored", u"nosuch", false, "asc", u"", queryOrder},
        {"no sosort", u"", false, "asc", u"", queryOrder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form(QStringLiteral("[format]\nsosort=") + QString::fromUtf16(c.sosort) + u'\n');
        format(kQuery, c.blank, QString::fromLatin1(c.dir));
        EXPECT_EQ(rs->Sort(), QString::fromUtf16(c.sort));
        EXPECT_EQ(names(), c.rows);
    }
}

TEST_F(ColumnTable, OnlyTheFirstHundredColumnsAreFormatted)
{
    // Builds "0 as c0, 1 as c1" and so on up to c104, so a column's name carries its index.
    QString columns;
    for (int i = 0; i < 105; ++i)
        columns += QStringLiteral("%1%2 as c%3").arg(i ? QStringLiteral(", ") : QString()).arg(i).arg(i);
    form(QStringLiteral("[format]\nwith99=30\nwith100=30\nhi104=0\n"));
    const GridFormat f = format(QStringLiteral("select ") + columns);
    EXPECT_EQ(f.columnCount, GRID_COLUMN_COUNT);
    ASSERT_EQ(grid->Columns().Count(), 105);
    // Index 99 is the last one formatted and takes its 30. Index 100 has the same setting but
    // stays at 80, and hi104=0 does not hide column 104.
    EXPECT_EQ(grid->Columns().Item(99).Width(), 30);
    EXPECT_EQ(grid->Columns().Item(100).Width(), 80);
    EXPECT_TRUE(grid->Columns().Item(104).Visible());
}

// Needs no fixture, since the function works on its two texts alone. An empty field list has to
// give an empty text and not a lone " asc".
TEST(GridSortText, DirectionAfterEveryField)
{
    EXPECT_EQ(GridSortText(QStringLiteral("a,b"), QStringLiteral("asc")), QStringLiteral("a asc,b asc"));
    EXPECT_EQ(GridSortText(QString(), QStringLiteral("asc")), QString());
}

} // namespace
