// The field dictionary load from table contrast, the payroll values and the look-up rule,
// against the embedded server.

#include "Database.h"
#include "DbHelpers.h"
#include "FieldDictionary.h"

namespace {

// The dictionary lives in process-wide arrays, and a load from an empty table leaves them as they
// are. They are therefore cleared before and after a test, or entries from an earlier one could
// answer a look-up.
class FieldDictionaryTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it connects and fills contrast from the fixture, which the tests
        // then load or replace.
        DatabaseTest::SetUp();
        clearDictionary();
        g_editionNo = 110;
    }
    void TearDown() override
    {
        clearDictionary();
        DatabaseTest::TearDown();
    }
    static void clearDictionary()
    {
        g_fieldCaptions.fill(QString());
        g_fieldNames.fill(QString());
        g_fieldDecimals.fill(0);
        // Pointers, because a list of QString values would hold copies and the globals would stay
        // as they were.
        for (QString *s : {&g_oneday, &g_otwage, &g_wrate, &g_guarbas})
            s->clear();
    }

    // A contrast table of another column layout, with rows (chna, engl, nub, nober).
    void recreateContrast(const QString &englType, const QString &nubType, const QStringList &rows)
    {
        // The fixture's table has fixed column types, so it is replaced as a whole to try others.
        dropTable(QStringLiteral("contrast"));
        exec(QStringLiteral("create table contrast (chna nvarchar(100) not null, engl ") + englType
             + QStringLiteral(", sele nvarchar(30) null, withe int null, nub ") + nubType
             + QStringLiteral(", note nvarchar(100) null, nober int not null primary key)"));
        // A row is raw SQL in the column order named here, so its text values bring their own
        // N'...' quotes.
        for (const QString &row : rows)
            exec(QStringLiteral("insert into contrast (chna, engl, nub, nober) values (") + row + u')');
    }

    // Caption and decimals by the look-up rule; "<none>" when nothing matches.
    static QString lookUp(const QString &field)
    {
        QString caption = QStringLiteral("<none>");
        // No valid number of decimals, so a match that failed to set it would show up as
        // caption/-1.
        int decimals = -1;
        if (!LookUpField(field, &caption, &decimals))
            return QStringLiteral("<none>");
        return caption + u'/' + QString::number(decimals);
    }
};

} // namespace

TEST_F(FieldDictionaryTest, LoadsInDescendingNoberAndTheLowestNoberWins)
{
    LoadFieldDictionary();
    // The highest nober is stored first. compname in place 11 and an empty place 12 show that the
    // fixture fills twelve places.
    EXPECT_EQ(g_fieldNames[0], QStringLiteral("pay"));
    EXPECT_EQ(g_fieldNames[11], QStringLiteral("compname"));
    EXPECT_TRUE(g_fieldNames[12].isEmpty());

    EXPECT_EQ(lookUp(QStringLiteral("pay")), QStringLiteral("金额/2"));
    // Row 130 is stored before row 120 and both are named amount. The look-up starts at place 0
    // and goes on after a match, so the later entry, with the lower nober, decides.
    EXPECT_EQ(lookUp(QStringLiteral("amount")), QStringLiteral("数量/3")); // row 120 over row 130
    EXPECT_EQ(lookUp(QStringLiteral("name")), QStringLiteral("姓名/0"));   // NULL nub
    EXPECT_EQ(lookUp(QStringLiteral("Amount")), QStringLiteral("<none>")); // case-sensitive
    EXPECT_EQ(lookUp(QStringLiteral("nosuch")), QStringLiteral("<none>"));
    // The unused places hold empty names, yet an empty field name must not match one of them.
    EXPECT_EQ(lookUp(QString()), QStringLiteral("<none>"));

    // A field without a match keeps the caller's caption and decimals.
    QString caption = QStringLiteral("mine");
    int decimals = 4;
    EXPECT_FALSE(LookUpField(QStringLiteral("nosuch"), &caption, &decimals));
    EXPECT_EQ(caption, QStringLiteral("mine"));
    EXPECT_EQ(decimals, 4);

    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FieldDictionaryTest, PayrollValuesOnlyInEditions110To149)
{
    const struct
    {
        int edition;
        // Whether the four payroll values are read: 110 and 149 are the ends of the range, 109 and
        // 150 their neighbours outside it.
        bool payroll;
    } cases[] = {{110, true}, {149, true}, {109, false}, {150, false}, {300, false}};
    for (const auto &c : cases) {
        g_editionNo = c.edition;
        // A marker that tells a value left alone from one that was overwritten with nothing.
        for (QString *s : {&g_oneday, &g_otwage, &g_wrate, &g_guarbas})
            *s = QStringLiteral("before");
        LoadFieldDictionary();
        const QStringList values{g_oneday, g_otwage, g_wrate, g_guarbas};
        if (c.payroll)
            EXPECT_EQ(values, (QStringList{"21.75", "1.5", "0.8", "1800"})) << c.edition;
        else
            EXPECT_EQ(values, (QStringList{"before", "before", "before", "before"})) << c.edition;
        // The captions are loaded whatever the edition; the range limits the payroll values alone.
        EXPECT_EQ(lookUp(QStringLiteral("pay")), QStringLiteral("金额/2")) << c.edition;
    }

    // A missing payroll row gives an empty value.
    g_editionNo = 120;
    // Row 38 supplies g_otwage, which still holds "before" from the last case. The load has to
    // replace it with an empty text, not skip it.
    exec(QStringLiteral("delete contrast where nober=38"));
    LoadFieldDictionary();
    EXPECT_EQ(g_otwage, QString());
    EXPECT_EQ(g_wrate, QStringLiteral("0.8"));
}

TEST_F(FieldDictionaryTest, AnEmptyTableChangesNothing)
{
    LoadFieldDictionary();
    // Edition 110 reads the payroll values, so they would come back empty if the load went on
    // after finding no rows.
    g_oneday = QStringLiteral("kept");
    exec(QStringLiteral("delete contrast"));
    LoadFieldDictionary();
    EXPECT_EQ(lookUp(QStringLiteral("pay")), QStringLiteral("金额/2"));
    EXPECT_EQ(g_oneday, QStringLiteral("kept"));
}

TEST_F(FieldDictionaryTest, OnlyTheFirst350RowsAreLoaded)
{
    dropTable(QStringLiteral("contrast"));
    exec(QStringLiteral("create table contrast (chna nvarchar(100) not null, engl nvarchar(30) not null, "
                        "sele nvarchar(30) null, withe int null, nub int null, note nvarchar(100) null, "
                        "nober int not null primary key)"));
    QString batch;
    for (int n = 1; n <= 400; ++n) {
        // A single arg call fills in all three %1, so caption, field and nober carry the same
        // number.
        batch += QStringLiteral("insert into contrast (chna, engl, nub, nober) values (N'列%1', N'f%1', 1, %1) ")
                     .arg(n);
    }
    exec(batch);
    LoadFieldDictionary();
    EXPECT_EQ(g_fieldNames[0], QStringLiteral("f400"));
    // The load runs down from 400 and stops after 350 rows, so the last one is 400 - 350 + 1 = 51.
    // f50 is the first to be left out.
    EXPECT_EQ(g_fieldNames[FIELD_DICTIONARY_SIZE - 1], QStringLiteral("f51"));
    EXPECT_EQ(lookUp(QStringLiteral("f51")), QStringLiteral("列51/1"));
    EXPECT_EQ(lookUp(QStringLiteral("f50")), QStringLiteral("<none>"));
    EXPECT_EQ(lookUp(QStringLiteral("f1")), QStringLiteral("<none>"));
}

TEST_F(FieldDictionaryTest, ANullOrBlankNameEndsEveryLookUp)
{
    for (const QString &gap : {QStringLiteral("null"), QStringLiteral("N'  '")}) {
        clearDictionary();
        // Read in descending nober, a lands in place 0, the gap in place 1 and b in place 2. The
        // look-up stops at the first empty name, and a name of blanks counts as empty.
        recreateContrast(QStringLiteral("nvarchar(30) null"), QStringLiteral("int null"),
                         {QStringLiteral("N'甲', N'a', 1, 130"), QStringLiteral("N'空', ") + gap + QStringLiteral(", 0, 120"),
                          QStringLiteral("N'乙', N'b', 2, 110")});
        LoadFieldDictionary();
        EXPECT_EQ(lookUp(QStringLiteral("a")), QStringLiteral("甲/1")) << gap.toStdString();
        EXPECT_EQ(lookUp(QStringLiteral("b")), QStringLiteral("<none>")) << gap.toStdString();
        EXPECT_EQ(g_fieldNames[2], QStringLiteral("b")); // loaded, never reached
    }
}

TEST_F(FieldDictionaryTest, DecimalsAreTheWholeNumberAtTheStartOfTheText)
{
    // Blanks in front are skipped and digits are taken up to the first other character, so ' 3
    // places' gives 3 and 2.00 gives 2. Text without a number in front and NULL give 0.
    const struct
    {
        const char *nubType;
        const char *nub;
        int decimals;
    } cases[] = {
        {"nvarchar(10) null", "N'2'", 2},
        {"nvarchar(10) null", "N' 3 places'", 3},
        {"nvarchar(10) null", "N'abc'", 0},
        {"nvarchar(10) null", "null", 0},
        {"int null", "2", 2},
        {"decimal(5,2) null", "2.00", 2},
    };
    for (const auto &c : cases) {
        // The type of nub changes from case to case, so the table is built anew and not just
        // refilled.
        recreateContrast(QStringLiteral("nvarchar(30) not null"), QString::fromLatin1(c.nubType),
                         {QStringLiteral("N'字段', N'x', ") + QString::fromLatin1(c.nub) + QStringLiteral(", 1")});
        LoadFieldDictionary();
        EXPECT_EQ(lookUp(QStringLiteral("x")), QStringLiteral("字段/") + QString::number(c.decimals))
            << c.nubType << " " << c.nub;
    }
}

TEST_F(FieldDictionaryTest, AReloadShowsAChangedCaption)
{
    LoadFieldDictionary();
    ASSERT_TRUE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("chna"), QStringLiteral("产量"),
                            QStringLiteral("nober=120"), false));
    ASSERT_TRUE(UpdateValue(QStringLiteral("contrast"), QStringLiteral("nub"), QStringLiteral("0"),
                            QStringLiteral("nober=120"), true));
    // UpdateValue changes the table alone; the dictionary is a copy in memory and shows the old
    // caption until it is reloaded.
    EXPECT_EQ(lookUp(QStringLiteral("amount")), QStringLiteral("数量/3"));
    EXPECT_TRUE(ReloadFieldDictionary());
    EXPECT_EQ(lookUp(QStringLiteral("amount")), QStringLiteral("产量/0"));
}

TEST_F(FieldDictionaryTest, AnUnreadableTableEndsTheProgramAtLoginButNotOnReload)
{
    LoadFieldDictionary();
    dropTable(QStringLiteral("contrast"));

    // If the reload ended the program, the hook's ProgramEnded would leave the test here and fail
    // it.
    EXPECT_FALSE(ReloadFieldDictionary());
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")});
    EXPECT_EQ(lookUp(QStringLiteral("pay")), QStringLiteral("金额/2")); // goes on with what it had

    messages.clear();
    try {
        LoadFieldDictionary();
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramEnded &e) {
        EXPECT_EQ(e.exitCode, 1);
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据库异常，请稍后再试。")});
    // The shared recordset is closed even though the load was left by an exception.
    EXPECT_EQ(g_recordset->State(), ado::adStateClosed);

    // Repeats the call in a child process without the end hook, so the exit is real. The message
    // hook is still set there, and no box waits for a click.
    EXPECT_EXIT(
        {
            SetEndProgramHook(nullptr);
            LoadFieldDictionary();
        },
        ::testing::ExitedWithCode(1), "");
}
