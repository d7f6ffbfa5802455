/*
 * Checks how the web pane builds its address on a refresh and how it answers posted commands. The
 * address tests write inport queries to the screen settings, refresh, and compare the whole
 * address. The command tests call OnBeforeNavigate2 directly with a made-up post, where true
 * cancels the navigation and false lets it go on. Effects are then read from the table webt, the
 * message list, the error log and the log of pane 2. The account in g_userName and the busy flag
 * change the outcome, so tests set them before acting.
 */
#include "WebPaneFixture.h"

#include "UiBusyGuard.h"

namespace {

// The fixed end of the addresses: the dates and the tree condition that refreshWith() sets,
// percent-encoded, and an empty dset.
const QString kDates = QStringLiteral("star=2026-12-01&end=2026-12-31&time=2026-12&tree=%20like%20%27%25%27%20&dset=");

class WebPaneAddress : public WebPaneTest
{
protected:
    // Opens layout 1 (pane 1 the first web pane) with the dates and tree condition set, and
    // returns the address of one refresh.
    QString refreshWith(const QString &htm1)
    {
        // The settings are replaced on each call, so no inport key of an earlier case remains.
        screen(QStringLiteral("[htm1]\nhtm=%url%/a.htm\n") + htm1);
        // Only the first call opens the screen. Later calls refresh the same pane, which works
        // because the pane reads its settings again at each refresh.
        if (!m_frame) {
            open(1);
            settle();
            m_frame->m_dateFrom = QStringLiteral("2026-12-01");
            m_frame->m_dateTo = QStringLiteral("2026-12-31");
            m_frame->m_date = QStringLiteral("2026-12");
            m_frame->m_treeFilter = QStringLiteral(" like '%' ");
        }
        // Dropping older messages lets the caller see just those of this refresh.
        messages.clear();
        web(1)->onCommand(ID_FORM_REFRESH);
        return web(1)->lastAddress();
    }
};

TEST_F(WebPaneAddress, ParametersFromTheQueries)
{
    // Names are pd, then the key's number plus the record's index, then the field's index from 0.
    // Two records from inport1 give pd10, pd11, pd20 and pd21, and the twelfth field is pd111.
    // Reading goes on at the key number plus the record count plus 1: inport2 after no record,
    // inport3 after one, inport4 after two.
    const struct
    {
        const char *name;
        QString keys;
        QString parameters; // between "?" and the dates
    } cases[] = {
        {"no keys", "", ""},
        {"only inport6", "inport6=&x=1", "&x=1&"},
        {"one record, then the key two higher; inport2 never runs",
         "inport1=select N'a' as x, N'b' as y\ninport2=insert into webt values (N'ran', null)\n"
         "inport3=select N'c' as z\ninport6=&q=6",
         "pd10=a&pd11=b&pd30=c&q=6&"},
        {"two records, reading goes on with inport4",
         "inport1=select N'a1' as x, N'b1' as y union all select N'a2', N'b2'\n"
         "inport4=select N'd' as z",
         "pd10=a1&pd11=b1&pd20=a2&pd21=b2&pd40=d&"},
        {"twelve fields",
         "inport1=select 1 as f0,2 as f1,3 as f2,4 as f3,5 as f4,6 as f5,7 as f6,8 as f7,"
         "9 as f8,10 as f9,11 as f10,12 as f11",
         "pd10=1&pd11=2&pd12=3&pd13=4&pd14=5&pd15=6&pd16=7&pd17=8&pd18=9&pd19=10&pd110=11&"
         "pd111=12&"},
        {"no records: the next key", "inport1=select a from webt where 1=0\ninport2=select N'e' as e",
         "pd20=e&"},
        {"values that would shift the others, Chinese",
         QStringLiteral("inport1=select N'a&b=c#d%e 中' as v"),
         "pd10=a%26b%3Dc%23d%25e%20%E4%B8%AD&"},
        {"an empty inport ends the list", "inport2=select N'never' as v\ninport6=&z=1", "&z=1&"},
    };
    for (const auto &c : cases) {
        const QString address = refreshWith(c.keys);
        EXPECT_EQ(address, root + "/a.htm?" + c.parameters + kDates) << c.name;
        EXPECT_TRUE(messages.isEmpty()) << c.name;
    }
    EXPECT_TRUE(rows("select a from webt").isEmpty()) << "inport2 after a one-record inport1 ran";
    // A flag left set would make later refreshes reuse old parameters.
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(WebPaneAddress, AFailingQueryEndsTheListAndTheDesignerIsTold)
{
    g_userName = DESIGNER_ACCOUNT;
    // inport1 finds no record, so inport2 is reached and fails. inport3 must then not run, while
    // the fixed text of inport6 is still appended.
    const QString address = refreshWith(
        "inport1=select a from webt where 1=0\ninport2=select nothing from nowhere\n"
        "inport3=select N'c' as c\ninport6=&x=1");
    EXPECT_EQ(address, root + "/a.htm?&x=1&" + kDates);
    EXPECT_EQ(messages, QStringList{"select nothing from nowhere   指令有错误."});
    EXPECT_EQ(errorText(), "select nothing from nowhere");

    // Other accounts see nothing; the text is logged all the same.
    g_userName = ADMIN_ACCOUNT;
    // An update returns no records to read, so as an inport it counts as a failing query.
    refreshWith("inport1=update webt set a = a");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(errorText(), "update webt set a = a");
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(WebPaneAddress, WhileBusyTheParametersOfThePreviousRefreshAreUsed)
{
    EXPECT_EQ(refreshWith("inport1=select N'old' as v"), root + "/a.htm?pd10=old&" + kDates);
    {
        // While the guard lives the queries are not run and pd10=old is used again. The same
        // settings take effect in the first refresh after the guard is gone.
        UiBusyGuard busy;
        EXPECT_EQ(refreshWith("inport1=select N'new' as v"), root + "/a.htm?pd10=old&" + kDates);
    }
    EXPECT_EQ(refreshWith("inport1=select N'new' as v"), root + "/a.htm?pd10=new&" + kDates);
}

TEST_F(WebPaneAddress, AnEmptyHtmLeavesTheBlankPage)
{
    // Without an htm there is no address to build, so the queries must not run either; a row in
    // webt would show that inport1 did.
    screen(QStringLiteral("[htm1]\ninport1=insert into webt values (N'ran', null)\n"));
    open(1);
    web(1)->onCommand(ID_FORM_REFRESH);
    settle();
    EXPECT_TRUE(web(1)->lastAddress().isEmpty());
    EXPECT_EQ(web(1)->browserControl()->LocationURL(), "about:blank");
    EXPECT_TRUE(rows("select a from webt").isEmpty());
}

class WebPaneCommands : public WebPaneTest
{
protected:
    // The settings are written before the screen opens, so the first load already finds them.
    // Tests clear the logs after this call to leave out what opening the screen posted.
    tarnhtm *openWith(const QString &htm1)
    {
        screen(QStringLiteral("[htm1]\nhtm=%url%/page.htm\n") + htm1);
        open(1);
        settle();
        return web(1);
    }
};

TEST_F(WebPaneCommands, SenddataRunsTheValuesAsValuesOnly)
{
    // One placeholder stands inside a literal and one outside, so both ways of quoting go through
    // a real insert.
    tarnhtm *w = openWith("report=insert into webt values ('%sd1%', %sd2%)\nsemsg=2");
    log2.entries.clear();
    // The first value tries to close the literal and drop the table. Its quote is doubled, so the
    // whole text ends up as one stored value.
    const bool cancel = w->OnBeforeNavigate2(
        post("/senddata.htm", "a=x%27%29%3B+drop+table+webt%3B--&b=O%27Brien"));
    EXPECT_FALSE(cancel) << "the answer of the command address shows";
    EXPECT_EQ(rows("select a from webt"), QStringList{"x'); drop table webt;--"});
    EXPECT_EQ(rows("select b from webt"), QStringList{"O'Brien"});
    EXPECT_EQ(w->m_commandText,
              "insert into webt values ('x''); drop table webt;--', N'O''Brien')");
    // The message to pane 2 is delivered by the event loop, so the log is read only after
    // settling.
    settle();
    EXPECT_EQ(codes(log2), QStringList{"15"});
}

TEST_F(WebPaneCommands, AFailingCommandIsReportedAndNothingIsSent)
{
    // Both accounts get a cancelled navigation and the same log entry with the filled statement.
    // Only the message differs: the designer sees the statement, others a general text.
    for (const QString &user : {DESIGNER_ACCOUNT, ADMIN_ACCOUNT}) {
        g_userName = user;
        tarnhtm *w = openWith("report=insert into nowhere values ('%sd1%')\nsemsg=2");
        messages.clear();
        log2.entries.clear();
        EXPECT_TRUE(w->OnBeforeNavigate2(post("/senddata.htm", "a=1"))) << user.toStdString();
        settle();
        const QString expected = user == DESIGNER_ACCOUNT
                                     ? "insert into nowhere values ('1')  指令有错。 "
                                     : "数据库异常，请稍后重试。";
        EXPECT_EQ(messages, QStringList{expected});
        EXPECT_EQ(errorText(), "insert into nowhere values ('1')");
        EXPECT_TRUE(log2.entries.isEmpty());
    }
}

TEST_F(WebPaneCommands, AFailingQuitsystemShowsAndLogsTheTemplateUnfilled)
{
    g_userName = DESIGNER_ACCOUNT;
    // Unlike senddata, the placeholder stays in both the message and the log, so the submitted
    // password appears in neither.
    tarnhtm *w = openWith("report=exec nosuchproc '%sd1%'");
    messages.clear();
    EXPECT_TRUE(w->OnBeforeNavigate2(post("/quitsystem.htm", "pwd=NewSecret1")));
    EXPECT_EQ(messages, QStringList{"exec nosuchproc '%sd1%'  指令有错。 "});
    EXPECT_EQ(errorText(), "exec nosuchproc '%sd1%'");
}

TEST_F(WebPaneCommands, CommandsThatAreNotObeyed)
{
    tarnhtm *w = openWith("report=insert into webt values ('%sd1%', null)\nsemsg=2");
    log2.entries.clear();
    // False means that the pane treats the post as an ordinary navigation: it goes on, but no
    // command runs. The origin includes the port, so the loopback on port 9 does not match the
    // page server. The command word must also not stand at the very start of the address.
    const struct
    {
        const char *name;
        browser::PostNavigation navigation;
        bool cancel;
    } cases[] = {
        {"a page of another origin", post("/senddata.htm", "a=1", "http://evil.example/p.htm"), false},
        {"another port of the loopback", post("/senddata.htm", "a=1", "http://127.0.0.1:9/p.htm"), false},
        {"a sub-frame", post("/senddata.htm", "a=1", QString(), false), false},
        {"the word at the first character", [this] {
             auto n = post("", "a=1");
             n.address = QStringLiteral("senddata");
             return n;
         }(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(w->OnBeforeNavigate2(c.navigation), c.cancel) << c.name;
    // A message sent by mistake would arrive only now, so settling has to come before the log is
    // checked.
    settle();
    EXPECT_TRUE(rows("select a from webt").isEmpty());
    EXPECT_TRUE(log2.entries.isEmpty());

    // While busy a command is cancelled: nothing runs and nothing is sent.
    {
        // Being busy differs from the cases above: the command is recognised, so the navigation is
        // cancelled instead of going on.
        UiBusyGuard busy;
        EXPECT_TRUE(w->OnBeforeNavigate2(post("/senddata.htm", "a=1")));
    }
    settle();
    EXPECT_TRUE(rows("select a from webt").isEmpty());
    EXPECT_TRUE(log2.entries.isEmpty());
    EXPECT_FALSE(g_uiBusy);

    // The htm's origin is trusted as well as %url%'s.
    screen(QStringLiteral("[htm1]\nhtm=http://intranet.example:8080/p.htm\n"
                          "report=insert into webt values ('%sd1%', null)\n"));
    // The screen was not opened again, so the pane reads htm and report when the command arrives.
    // The posting page matches the origin of the new htm, not that of the page server.
    EXPECT_FALSE(w->OnBeforeNavigate2(
        post("/senddata.htm", "a=intra", "http://intranet.example:8080/p.htm")));
    EXPECT_EQ(rows("select a from webt"), QStringList{"intra"});
}

TEST_F(WebPaneCommands, RoutingBySemsg)
{
    // The command is filled and the navigation cancelled in all cases; semsg only decides whether
    // pane 2 gets a 16.
    const struct
    {
        const char *name;
        QString semsg;
        QStringList pane2;
    } cases[] = {
        {"none", "semsg=0", {}},
        {"missing", "", {}},
        {"pane 2", "semsg=2", {"16"}},
        {"another value", "semsg=3", {}},
    };
    for (const auto &c : cases) {
        tarnhtm *w = openWith("report=t='%sd1%' u='%sd2%' v='%sd3%'\n" + c.semsg);
        log2.entries.clear();
        EXPECT_TRUE(w->OnBeforeNavigate2(post("/sendurda.htm", "a=1&b=&c=3"))) << c.name;
        EXPECT_EQ(w->m_commandText, "t='1' u='' v='3'") << c.name;
        settle();
        EXPECT_EQ(codes(log2), c.pane2) << c.name;
    }
    // sendurl fills from the command address itself.
    tarnhtm *w = openWith("report=v('%sd1%', '%sd2%')\nsemsg=0");
    // The body z=1 must be ignored: the values come from the query, where %E4%B8%AD decodes to one
    // Chinese character and x%27y becomes x''y in the literal.
    auto n = post("/sendurl.htm?a=%E4%B8%AD&b=x%27y", "z=1");
    EXPECT_TRUE(w->OnBeforeNavigate2(n));
    EXPECT_EQ(w->m_commandText, QStringLiteral("v('中', 'x''y')"));
}

TEST_F(WebPaneCommands, TheEditorGetsThePageFile)
{
    // The two hooks record the calls instead of starting programs. They refer to local lists, so
    // they must not outlive the test; TearDown() removes them.
    QStringList started;
    shell::setRunner([&](const QString &program, const QStringList &args) {
        started << program + u'|' + args.join(u'|');
        return true;
    });
    QStringList opened;
    shell::setOpener([&](const QString &target) {
        opened << target;
        return true;
    });
    // Equal names mean that the database server runs on this computer, which is the condition for
    // the edit command.
    g_computerName = QStringLiteral("PC1");
    g_serverName = QStringLiteral("PC1");
    settings("[htmedit]\nlocal=D:\\web\neditsoft=C:\\tools\\edit page.exe\n");
    tarnhtm *w = openWith("");
    // The htm is changed after opening, because the command reads the setting when it runs.
    screen("[htm1]\nhtm=%url%/shop/a.htm?x=1\n");
    CommandState state;
    w->updateCommand(ID_FORM_EDIT, state);
    EXPECT_TRUE(state.enabled);
    w->onCommand(ID_FORM_EDIT);
    // The web root is replaced by the local folder, the query ?x=1 is dropped and backslashes
    // become slashes. The blank in the editor's path must not split the program name.
    EXPECT_EQ(started, QStringList{"C:/tools/edit page.exe|D:/web/shop/a.htm"});

    // Without an editor: the associated program, with the delivered html folder as the root.
    settings("[htmedit]\n");
    // The folders differ in case from the address, and the result must carry their spelling on
    // disk. The page file itself is not created, so the command does not depend on its existence.
    QDir(dir.path()).mkpath("HTML/Shop");
    w->onCommand(ID_FORM_EDIT);
    EXPECT_EQ(opened, QStringList{dir.path() + "/HTML/Shop/a.htm"});

    // A server on another computer: the command is off and does nothing.
    g_serverName = QStringLiteral("DBHOST");
    started.clear();
    opened.clear();
    state = CommandState();
    w->updateCommand(ID_FORM_EDIT, state);
    EXPECT_FALSE(state.enabled);
    w->onCommand(ID_FORM_EDIT);
    EXPECT_TRUE(started.isEmpty() && opened.isEmpty());
}

TEST_F(WebPaneCommands, PageSettingsPrepareTheScreenFileForTheDesignerOnly)
{
    ini("dtmodini", "[fileini]\nid=\n[child]\nf1w=0.85\n");
    tarnhtm *w = openWith("");
    // openWith() has just written this file. It must be gone to show who may create it.
    QFile::remove(inifo("dtmf32773.ini"));
    w->onCommand(ID_DESIGN_WEB);
    EXPECT_FALSE(QFile::exists(inifo("dtmf32773.ini"))) << "not the designer";

    g_userName = DESIGNER_ACCOUNT;
    w->onCommand(ID_DESIGN_WEB);
    // The missing file is made from dtmodini: f1w is taken over, and the empty id is filled with
    // the screen's own.
    EXPECT_EQ(GetIniString("dtmf32773", "child", "f1w", QString()), "0.85");
    EXPECT_EQ(GetIniString("dtmf32773", "fileini", "id", QString()), "mf32773");

    // A file without the id keeps what it has.
    screen("[htm1]\nhtm=x.htm\n");
    // For an existing file only the id is added. Nothing else comes from dtmodini, so f1w stays
    // missing and htm keeps its value.
    w->onCommand(ID_DESIGN_WEB);
    EXPECT_EQ(GetIniString("dtmf32773", "htm1", "htm", QString()), "x.htm");
    EXPECT_EQ(GetIniString("dtmf32773", "fileini", "id", QString()), "mf32773");
    EXPECT_TRUE(GetIniString("dtmf32773", "child", "f1w", QString()).isEmpty());
}

} // namespace
