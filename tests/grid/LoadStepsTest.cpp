// The pieces of the loading steps without a pane: the trailing cut of the show query, the
// texts the settings give, the drops before a step, and the report of a failing text, against
// the embedded server.

#include "Database.h"
#include "IniFiles.h"
#include "grid/LoadSteps.h"

namespace {

// Each row pins one side of the rule. Trailing blanks go before the words are tested, and where is
// tested before and: "a=1 and where\t" loses the tab, then where, then and. The blank before a cut
// and stays ("a=1 "), the one before a cut where goes. A word counts only after a blank or a
// parenthesis, so brand, demand and somewhere stay whole.
TEST(TrailingCut, OnlyAWholeLowerCaseWhereThenAndAtTheEnd)
{
    const struct
    {
        const char *name;
        const char16_t *query;
        const char16_t *cut;
    } cases[] = {
        {"ends in where", u"select * from t where  ", u"select * from t"},
        {"ends in and", u"select * from t where a=1 and", u"select * from t where a=1 "},
        {"and followed by where loses both", u"select * from t where a=1 and where\t",
         u"select * from t where a=1 "},
        {"where after a parenthesis", u"select * from (select 1 a) x where (a=1)and",
         u"select * from (select 1 a) x where (a=1)"},
        {"order by brand", u"select * from t order by brand", u"select * from t order by brand"},
        {"demand", u"select demand", u"select demand"},
        {"somewhere", u"select * from somewhere", u"select * from somewhere"},
        {"upper-case WHERE", u"select * from t WHERE", u"select * from t WHERE"},
        {"upper-case AND", u"select * from t where a=1 AND", u"select * from t where a=1 AND"},
        {"where alone is no query", u"where", u"where"},
        {"only trailing blanks", u"select 1 \r\n", u"select 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrailingCut(QString::fromUtf16(c.query)), QString::fromUtf16(c.cut)) << c.name;
}

class LoadStepTexts : public DatabaseTest
{
protected:
    void form(const QString &name, const QString &text)
    {
        // The text must come with bare \n; a \r\n already in it would turn into \r\r\n.
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        // A failing ASSERT leaves only this helper, so the calling test still runs on to its own
        // checks.
        ASSERT_TRUE(testsupport::writeCp936(inifo(name + QStringLiteral(".ini")), crlf));
    }
};

TEST_F(LoadStepTexts, TextsFromTheSettingsWithTheirDefaults)
{
    // Nothing has been written for mf1 yet: two readers give an empty text, the show query falls
    // back to BLANK_QUERY.
    EXPECT_EQ(ReadSourceText(QStringLiteral("mf1")), QString());
    EXPECT_EQ(ReadArrangeText(QStringLiteral("mf1")), QString());
    EXPECT_EQ(ReadShowQuery(QStringLiteral("mf1")), BLANK_QUERY);

    // The login replaces %user% in brackets, where a single quote needs no doubling: o'neil
    // becomes [o'neil].
    g_userName = QStringLiteral("o'neil");
    form(QStringLiteral("mf1"), QStringLiteral("[order]\nsource=select * into %user%.x from y\n"
                                               "arrange=select 1\nblankfil=select 2\n"));
    EXPECT_EQ(ReadSourceText(QStringLiteral("mf1")),
              QStringLiteral("select * into [o'neil].x from y"));
    EXPECT_EQ(ReadArrangeText(QStringLiteral("mf1")), QStringLiteral("select 1"));
    EXPECT_EQ(ReadShowQuery(QStringLiteral("mf1")), QStringLiteral("select 2"));
    // With both keys present fil wins; blankfil counted above only because fil was missing.
    form(QStringLiteral("mf1"), QStringLiteral("[order]\nfil=select 3\nblankfil=select 2\n"));
    EXPECT_EQ(ReadShowQuery(QStringLiteral("mf1")), QStringLiteral("select 3"));
}

TEST_F(LoadStepTexts, DropsNameTheTableAndTheSevenScratchTablesOfTheLogin)
{
    // The table name goes in as given, so the caller must have quoted it. The login is quoted
    // here, with ] doubled: a]b becomes [a]]b].
    const QStringList texts = StepDropTexts(QStringLiteral("[a]b].mf1a"), QStringLiteral("a]b"));
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[0], QStringLiteral("drop table [a]b].mf1a"));
    EXPECT_EQ(texts[1], QStringLiteral("drop table [a]]b].#1"));
    EXPECT_EQ(texts[7], QStringLiteral("drop table [a]]b].#7"));

    // Run: a table that is there goes, the missing ones are no failure.
    dropTable(QStringLiteral("lsdrop"));
    exec(QStringLiteral("create table lsdrop (a int)"));
    RunDropTexts(StepDropTexts(QStringLiteral("lsdrop"), QStringLiteral("dbo")));
    // The select can only throw if the drop really ran.
    EXPECT_THROW(exec(QStringLiteral("select * from lsdrop")), ado::Error);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoadStepTexts, AFailingTextIsReportedByAccountWithThePasswordMasked)
{
    const QString bad = QStringLiteral("select * from nosuch where p='s3cret'");
    g_password = QStringLiteral("s3cret");
    // Two statements in one text count as one successful run.
    EXPECT_TRUE(RunLoadText(QStringLiteral("select 1; select 2")));
    // A server error comes back as false, not as an exception; the reports are called separately
    // below.
    EXPECT_FALSE(RunLoadText(bad));

    const struct
    {
        const char *name;
        QString user;
        void (*report)(const QString &);
        QString shown;
    } cases[] = {
        {"step, designer", DESIGNER_ACCOUNT, ReportStepError,
         QStringLiteral("select * from nosuch where p='******'    语句有错误")},
        {"step, admin", ADMIN_ACCOUNT, ReportStepError, DB_ERROR_RETRY},
        {"show, designer", DESIGNER_ACCOUNT, ReportShowError,
         QStringLiteral("select * from nosuch where p='******'   语句有错。")},
        {"show, another user", QStringLiteral("wang"), ReportShowError, DB_ERROR_RETRY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Emptied for each case, so that the text logged by the case before cannot satisfy the
        // check at the end.
        WriteIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                       QStringLiteral("errortext"), QString());
        g_userName = c.user;
        c.report(bad);
        // Only the designer sees the statement; the admin gets the same general message as other
        // users.
        EXPECT_EQ(messages, QStringList{c.shown});
        // The masked statement is logged for every account, also where the message hides it.
        EXPECT_EQ(GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                                  QStringLiteral("errortext"), QString()),
                  QStringLiteral("select * from nosuch where p='******'"));
    }
}

TEST(RunLoadText, WithoutSharedObjectsTheTextFails)
{
    // The copy keeps the shared command alive for the tests that follow.
    const auto command = g_command;
    g_command.reset();
    // EXPECT rather than ASSERT, so that a failure here still reaches the line that puts the
    // command back.
    EXPECT_FALSE(RunLoadText(QStringLiteral("select 1")));
    g_command = command;
}

} // namespace
