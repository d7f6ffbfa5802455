// The global macros in texts that run as SQL: each value of the run goes in as one value (an
// injection table through every value macro, run on the embedded server), the macros from
// the settings as written, and texts that are not SQL keep the plain values.

#include "CMainFrame.h"
#include "CommandIds.h"
#include "Database.h"
#include "IniFiles.h"
#include "StatisticsWorker.h"

namespace {

// Values that would end a literal, end the statement or comment out the rest.
const QString kHostile[] = {
    QStringLiteral("O'Brien'; drop table x --"),
    QStringLiteral("1; delete from x --"),
    QStringLiteral("')--"),
};

// Uses two tables: inj takes the expanded values, and x is the witness that no text inside a value
// ran as a statement. Two of the hostile texts name x for that purpose.
class GlobalMacroSql : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Dropped first, so that each test starts with the same tables even if an earlier one left
        // them behind.
        dropTable(QStringLiteral("inj"));
        dropTable(QStringLiteral("x"));
        exec(QStringLiteral("create table inj (k int, v nvarchar(200) null)"));
        exec(QStringLiteral("create table x (k int)"));
        exec(QStringLiteral("insert into x values (7)"));
    }

    // The value of row k of inj, or "<no row>".
    QString stored(int k)
    {
        // A recordset of its own on the shared connection reads the value back, so the comparison
        // is with what the server stored and not with the SQL text.
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("select v from inj where k=%1").arg(k), g_connection);
        return rs->EndOfFile() ? QStringLiteral("<no row>") : rs->Fields().Item(0).Value().toString();
    }

    // Table x is still there with its one row.
    bool untouched()
    {
        // A dropped table makes Open throw and a deleted row gives the count 0; both return false.
        auto rs = ado::Recordset::create();
        try {
            rs->Open(QStringLiteral("select count(*) from x where k=7"), g_connection);
        } catch (const ado::Error &) {
            return false;
        }
        return rs->Fields().Item(0).Value().toInt64() == 1;
    }
};

TEST_F(GlobalMacroSql, EveryValueMacroArrivesAsOneValueInsideAndOutsideALiteral)
{
    g_userName = QStringLiteral("clerk");
    // Pairs each macro with the global it reads, so that the loop can put a hostile text there and
    // take it back.
    const struct
    {
        const char *macro;
        QString *global;
    } macros[] = {
        {"%server%", &g_serverName}, {"%user%", &g_userName},
        {"%pasword%", &g_password},  {"%compname%", &g_companyName},
        {"%compadd%", &g_companyAddress}, {"%dp1%", &g_dpCaptions[0]},
        {"%dp2%", &g_dpCaptions[1]}, {"%dp3%", &g_dpCaptions[2]},
        {"%dp4%", &g_dpCaptions[3]}, {"%dp5%", &g_dpCaptions[4]},
        {"%dp6%", &g_dpCaptions[5]}, {"%file%", &g_chosenFile},
        {"%uname%", &g_userContactName}, {"%utel%", &g_userTel},
        {"%ufax%", &g_userFax},      {"%umob%", &g_userMobile},
        {"%uot1%", &g_userOther1},   {"%uot2%", &g_userOther2},
        {"%utax%", &g_companyTaxNo},
    };
    // The three places are a bare value, the inside of a literal and a part of a concatenation.
    // The expansion has to add quotes in the first and third but not in the second.
    const char *places[] = {"insert into inj values (1, %1)", "insert into inj values (1, N'%1')",
                            "insert into inj values (1, 'x' + %1 + 'y')"};
    // 19 macros, 3 texts and 3 places make 171 statements, each run on the server.
    for (const auto &m : macros) {
        for (const QString &hostile : kHostile) {
            for (const char *place : places) {
                const QString configured = QString::fromLatin1(place).arg(QLatin1String(m.macro));
                const QString kept = *m.global;
                *m.global = hostile;
                // The global is restored straight after this call, before the SQL runs, since
                // server name, user and password are program state.
                const QString sql = ExpandGlobalMacros(configured, MacroTarget::Sql);
                *m.global = kept;
                SCOPED_TRACE(sql.toStdString());
                ASSERT_NO_THROW(exec(sql));
                // Only the third place contains a plus sign; there the value is stored between x
                // and y.
                const QString expected = QString::fromLatin1(place).contains(u'+')
                                             ? u'x' + hostile + u'y'
                                             : hostile;
                EXPECT_EQ(stored(1), expected);
                ASSERT_TRUE(untouched());
                // Empties inj, so that stored(1) cannot read the value of the previous round.
                exec(QStringLiteral("delete from inj"));
            }
        }
    }
}

TEST_F(GlobalMacroSql, SettingsMacrosAndTheOwnerNameAreStructure)
{
    // The name holds both an apostrophe and a closing bracket. As an owner it becomes [o'neil]]],
    // with the bracket doubled and then the closing one; in a literal only the apostrophe is
    // doubled.
    g_userName = QStringLiteral("o'neil]");
    g_databaseName = QStringLiteral("a1");
    g_appDir = QStringLiteral("/srv/o'neil");
    // Quotes double once per level of nesting, so inside exec('...') the apostrophe of the name
    // becomes four. An empty password turns into NULL and takes the quotes around it along.
    const struct
    {
        const char *name;
        const char16_t *text;
        const char16_t *expected;
    } cases[] = {
        {"owner", u"select * from %user%.printcord", u"select * from [o'neil]]].printcord"},
        {"owner in a literal", u"x='%user%.printcord'", u"x='o''neil].printcord'"},
        {"cuser", u"where name%cuser%", u"where name='o''neil]'"},
        {"cuser in a literal", u"exec('select 1 where name%cuser%')",
         u"exec('select 1 where name=''o''''neil]''')"},
        {"database", u"use %database%", u"use a1"},
        {"path in a literal", u"'%path%\\a.xls'", u"'/srv/o''neil\\a.xls'"},
        {"empty password", u"sp_password '%pasword%', 'x'", u"sp_password NULL, 'x'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandGlobalMacros(QString::fromUtf16(c.text), MacroTarget::Sql),
                  QString::fromUtf16(c.expected))
            << c.name;

    // For the designer the condition becomes like '%', which matches every name that is not null,
    // instead of an equality with one user.
    g_userName = DESIGNER_ACCOUNT;
    EXPECT_EQ(ExpandGlobalMacros(QStringLiteral("where name%cuser%"), MacroTarget::Sql),
              QStringLiteral("where name like '%' "));
}

TEST_F(GlobalMacroSql, TextsThatAreNotSqlKeepThePlainValues)
{
    g_companyName = QStringLiteral("O'Brien & Co");
    SetChosenFile(QStringLiteral("/home/x/it's.xls"));
    // Called without a target, so the apostrophe stays single and no quotes are added, as a file
    // name needs it.
    EXPECT_EQ(ExpandGlobalMacros(QStringLiteral("%path%\\report\\%compname%.rpt %file%")),
              g_appDir + QStringLiteral("\\report\\O'Brien & Co.rpt /home/x/it's.xls"));
    // Both keys use the same macro, so the different results below come from the target passed to
    // GetIniString. The value of sql itself contains an equals sign, and only the first one on the
    // line separates the key.
    testsupport::writeCp936(inifo(QStringLiteral("t.ini")),
                            QStringLiteral("[a]\r\ncaption=%compname%\r\nsql=x=%compname%\r\n"));
    EXPECT_EQ(GetIniString(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("caption"),
                           QString()),
              QStringLiteral("O'Brien & Co"));
    // Outside a literal the macro brings its own quotes: N'O''Brien & Co'.
    EXPECT_EQ(GetIniString(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("sql"),
                           QString(), MacroTarget::Sql),
              QStringLiteral("x=N'O''Brien & Co'"));
    // The default is expanded for its target as well.
    EXPECT_EQ(GetIniString(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("none"),
                           QStringLiteral("'%compname%'"), MacroTarget::Sql),
              QStringLiteral("'O''Brien & Co'"));
}

TEST_F(GlobalMacroSql, StartUpAndStatisticsTextsTakeTheUsersContactDataAsValues)
{
    // The two hostile texts arrive by different routes: the contact name bare in the start-up SQL,
    // the telephone number inside a literal in the statistics SQL.
    g_userName = QStringLiteral("clerk");
    g_userContactName = kHostile[0];
    g_userTel = kHostile[2];
    settings(QStringLiteral("[start]\norder1=insert into inj values (1, %uname%)\n"));
    ASSERT_TRUE(testsupport::writeCp936(
        inifo(QStringLiteral("solcount.ini")),
        QStringLiteral("[count]\r\norder1=insert into inj values (2, '%utel%')\r\n")));

    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    // Runs the start-up SQL by its command, so the text passes through the same handling as in the
    // program.
    frame.routeCommand(ID_RUN_START_SQL);
    EXPECT_EQ(stored(1), kHostile[0]);

    // Set before the statistics procedure is called, which gets no argument to tell it where to
    // connect.
    g_connectionString = connectionString(database());
    CountStatisticsProc(nullptr);
    EXPECT_EQ(stored(2), kHostile[2]);
    // Checked once at the end, so it covers both routes.
    EXPECT_TRUE(untouched());
}

} // namespace
