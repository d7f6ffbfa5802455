// The web pane with its page shown: the page server answers, the page shows its query, and
// the page's forms reach the pane through the browser.

#include "WebPaneFixture.h"

#include "grid/GridFormPane.h"

#include <QEventLoop>
#include <QSplitter>
#include <QTimer>

namespace {

// The tests load a served page in the pane, act on its forms from inside with scripts, and read
// the effects from the pane logs, the database or the page's own text. SetUp writes the page files
// first, because the pane requests its htm address as soon as a screen opens.
class WebPageTest : public WebPaneTest
{
protected:
    void SetUp() override
    {
        WebPaneTest::SetUp();
        // One set of forms covers the cases: b is submitted empty, the value it's carries a quote,
        // and the get form and the link aim at a command address without posting. The buttons have
        // no name, so they add no pair to the submitted text.
        const QByteArray forms =
            "<form id=urda method=post action='/sendurda.htm'><input name=a value=1>"
            "<input name=b value=''><input name=c value=3><button id=send>send</button></form>"
            "<form id=get method=get action='/sendurda.htm'><input name=a value=1>"
            "<button id=goget>get</button></form>"
            "<form id=data method=post action='/senddata.htm'><input name=a value=\"it's\">"
            "<button id=save>save</button></form>"
            "<form id=quit method=post action='/quitsystem.htm'><input name=p value=new1>"
            "<button id=quitbtn>quit</button></form>"
            "<a id=link href='/sendurda.htm?a=1'>link</a>";
        // The command addresses exist as files too, so a navigation that is not cancelled loads a
        // page instead of failing.
        for (const char *name : {"/html/page.htm", "/html/sendurda.htm", "/html/quitsystem.htm"})
            ASSERT_TRUE(testsupport::writeFile(dir.path() + name, showsQueryPage(forms)));
        // This page has its own text, which tells the server's answer apart from the page that
        // sent the form.
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/senddata.htm",
                                           showsQueryPage("<p>saved on the server</p>")));
        QDir(dir.path()).mkpath("usepicture");
    }

    // Opens the layout and waits until the web pane shows its page.
    tarnhtm *show(int layout, int pane)
    {
        open(layout);
        tarnhtm *w = web(pane);
        // web() gives null when the pane is no web pane. Both failures end in null, so callers
        // must assert the result before using it.
        if (!w || !waitForText(w->browserControl()->view(), QStringLiteral("query:")))
            return nullptr;
        return w;
    }

    static void click(tarnhtm *w, const QString &id)
    {
        // The id is pasted into the script as it is, so it must not contain a single quote.
        evalJs(w->browserControl()->view(),
               QStringLiteral("document.getElementById('%1').click()").arg(id));
    }

    static QString pageText(tarnhtm *w)
    {
        return evalJs(w->browserControl()->view(), "document.body.innerText").toString();
    }
};

TEST_F(WebPageTest, ARecordTakenFromAGridReachesThePage)
{
    // %pf0% to %pf2% stand for the record's fields by position, here code, photo and n.
    screen("[htm1]\nhtm=%url%/page.htm\nmsgctrl=c=%pf0%;p=%pf1%;n=%pf2%\n");
    try {
        // The drop fails when the table does not exist yet, and that error is expected.
        exec("drop table pics");
    } catch (const ado::Error &) {
    }
    exec("create table pics (code nvarchar(10), photo image null, n int)");
    exec("insert into pics values (N'A&1', 0x89504E470D0A, 7)");
    // A picture left from earlier: it must be gone once the new record has been taken.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/usepicture/pic5.jpg", "old"));
    tarnhtm *w = show(1, 1);
    ASSERT_TRUE(w);
    auto rs = ado::Recordset::create();
    rs->Open("select code, photo, n from pics", g_connection);
    PostFormAction(w, FA_TAKE_RECORD, rs);
    // The image field has no text, so its placeholder %pf1% stays while its bytes go to pic0.jpg.
    // The & in A&1 must arrive inside the value and not start a new parameter.
    ASSERT_TRUE(waitForText(w->browserControl()->view(), "dset=c=A&1;p=%pf1%;n=7"))
        << pageText(w).toStdString();
    EXPECT_EQ(testsupport::readFile(dir.path() + "/usepicture/pic0.jpg"),
              QByteArray::fromHex("89504E470D0A"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/usepicture/pic5.jpg"));
    EXPECT_EQ(w->m_fieldValues[0], "A&1");
    EXPECT_EQ(w->m_fieldValues[2], "7");
}

TEST_F(WebPageTest, TextsAndTreeChangesReloadThePage)
{
    screen("[htm1]\nhtm=%url%/page.htm\n");
    tarnhtm *w = show(1, 1);
    ASSERT_TRUE(w);
    // Each of &, = , # and % would cut or change the query if the address carried it unencoded.
    PostFormAction(w, FA_PAGE_DATA, QStringLiteral("a&b=1#c%d"));
    EXPECT_TRUE(waitForText(w->browserControl()->view(), "dset=a&b=1#c%d"))
        << pageText(w).toStdString();
    PostFormAction(w, FA_PAGE_TEXT, QStringLiteral("中文"));
    EXPECT_TRUE(waitForText(w->browserControl()->view(), QStringLiteral("dset=中文")));
    // Only the filter is set here, so the expected text also proves that the reload keeps the last
    // page text as dset.
    m_frame->m_treeFilter = QStringLiteral("dept like '01%'");
    PostFormAction(w, FA_FILTER_CHANGED);
    EXPECT_TRUE(waitForText(w->browserControl()->view(), "tree=dept like '01%'&dset=中文"));
}

TEST_F(WebPageTest, SendurdaReachesTheGridPaneAndThePageStays)
{
    // Layout 0: the grid is pane 1, the second web pane pane 2.
    screen("[htm2]\nhtm=%url%/page.htm\nreport=code='%sd1%' and b='%sd2%' and c='%sd3%'\n"
           "semsg=1\n");
    tarnhtm *w = show(0, 2);
    ASSERT_TRUE(w);
    // Cleared after the page is shown, so a 16 found below comes from the click.
    log1.entries.clear();
    click(w, "send");
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes(log1).contains("16"); }, 10000));
    auto *grid = qobject_cast<GridFormPane *>(m_frame->m_pane1);
    ASSERT_TRUE(grid);
    // The values fill the report by position: a=1, b empty and c=3 give '1', '' and '3'.
    EXPECT_EQ(grid->m_messageText, "code='1' and b='' and c='3'");
    // A navigation that was wrongly let through gets time to happen before the address is checked.
    QTest::qWait(300);
    EXPECT_TRUE(w->browserControl()->LocationURL().contains("/page.htm?"));

    // form.submit() from the page's script is obeyed as well.
    log1.entries.clear();
    evalJs(w->browserControl()->view(), "document.getElementById('urda').submit()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return codes(log1).contains("16"); }, 10000));

    // A GET form and a link to the same address are only navigations.
    for (const char *id : {"goget", "link"}) {
        // Both rounds end at the same address, so each one clears the log first and goes back to
        // page.htm afterwards.
        log1.entries.clear();
        click(w, id);
        ASSERT_TRUE(waitForLoad(*w->browserControl(), "/sendurda.htm?a=1")) << id;
        settle();
        EXPECT_TRUE(codes(log1).isEmpty()) << id;
        w->browserControl()->Navigate(root + "/page.htm");
        ASSERT_TRUE(waitForLoad(*w->browserControl(), "/page.htm"));
    }
}

TEST_F(WebPageTest, SenddataRunsAndTheServersAnswerShows)
{
    screen("[htm1]\nhtm=%url%/page.htm\nreport=insert into webt values ('%sd1%', null)\n");
    tarnhtm *w = show(1, 1);
    ASSERT_TRUE(w);
    click(w, "save");
    ASSERT_TRUE(waitForText(w->browserControl()->view(), "saved on the server"));
    // The quote is doubled only in the SQL text, so the table holds the value as it was typed.
    EXPECT_EQ(rows("select a from webt"), QStringList{"it's"});
}

TEST_F(WebPageTest, QuitsystemAsksTheProgramToEnd)
{
    screen("[htm1]\nhtm=%url%/page.htm\nreport=insert into webt values ('%sd1%', null)\n");
    tarnhtm *w = show(1, 1);
    ASSERT_TRUE(w);
    // Quitting the application ends this loop with 0, while the timer ends it with 7 after 15
    // seconds. The exit code therefore tells a quit from a timeout.
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, [&] { loop.exit(7); });
    // The click is put off until the loop runs, because a quit before exec() would not end it.
    QTimer::singleShot(0, w, [w] { click(w, "quitbtn"); });
    EXPECT_EQ(loop.exec(), 0) << "the program was not asked to end";
    EXPECT_EQ(messages, QStringList{QStringLiteral("修改成功，请重新登入。")});
    EXPECT_EQ(rows("select a from webt"), QStringList{"new1"});
}

TEST_F(WebPageTest, AScreenWithAWebPaneBesideAGrid)
{
    // The script adds one table row for each parameter of the query, so the screen shows what the
    // pane sent.
    ASSERT_TRUE(testsupport::writeFile(
        dir.path() + "/html/summary.htm",
        "<html><head><meta charset='utf-8'><style>body{font-family:sans-serif}"
        "td,th{border:1px solid #999;padding:2px 8px}</style></head><body>"
        "<h3>\xe9\x83\xa8\xe9\x97\xa8\xe6\xb1\x87\xe6\x80\xbb</h3><table id=t>"
        "<tr><th>name</th><th>value</th></tr></table><script>"
        "new URLSearchParams(location.search).forEach(function(v,k){"
        "var r=document.getElementById('t').insertRow();r.insertCell().textContent=k;"
        "r.insertCell().textContent=v;});</script></body></html>"));
    exec(QStringLiteral("insert into webt values (N'张三', N'生产部')"));
    exec(QStringLiteral("insert into webt values (N'李四', N'采购部')"));
    screen("[htm2]\nhtm=%url%/summary.htm\ninport1=select a, b from webt order by a\n");
    open(0);
    bind(pane(1), QStringLiteral("select a as 姓名, b as 部门 from webt"));
    if (m_frame->m_splitLeft)
        m_frame->m_splitLeft->setSizes({300, 300});
    settle();
    m_frame->m_dateFrom = QStringLiteral("2026-12-01");
    m_frame->m_dateTo = QStringLiteral("2026-12-31");
    PostFormAction(web(2), FA_PAGE_TEXT, QStringLiteral("部门='生产部'"));
    // The awaited text ends with a quote. The record values from inport1 also contain the
    // department but no quote, so only the new dset value can match.
    ASSERT_TRUE(waitForText(web(2)->browserControl()->view(), QStringLiteral("生产部'")));
    // The text can be in the document before it is painted, so the picture is taken a little
    // later.
    QTest::qWait(300);
    const QString shot = QStringLiteral("/tmp/corvane-webpane-screen.png");
    // Only the saving is checked; the picture itself is compared with nothing.
    EXPECT_TRUE(m_frame->grab().save(shot));
}

} // namespace
