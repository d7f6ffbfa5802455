/*
 * Drives a real web view through pages served from a temporary folder, and checks which form posts
 * are handed to the owner before they are sent, how Enter moves between fields, and how a page is
 * printed and previewed. SetUp writes the pages, starts the server, and gives the browser its held
 * words and a callback. That callback records each navigation it is given in seen and answers with
 * cancel, so a test sets cancel before it submits a form and reads seen afterwards. The server
 * must be listening before a page is opened, because root is built from its port.
 */
#include "BrowserFixture.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QSignalSpy>

namespace {

class WebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The values cover the cases of form encoding: an empty field, reserved characters and
        // Chinese text. The other forms differ in one point each: sent by get, sent to an address
        // without a held word, or without a button.
        const QByteArray form =
            "<form id=post method=post action='/sendurda.htm'>"
            "<input name=a value='1'><input name=b value=''><input name=c value='3'>"
            "<input name=d value='&amp;=#%'><input name=e value='\xe4\xb8\xad\xe6\x96\x87'>"
            "<button id=go name=ok value=yes>go</button></form>"
            "<form id=get method=get action='/sendurda.htm'><input name=a value=1>"
            "<button id=goget>get</button></form>"
            "<form id=plain method=post action='/answer.htm'><input name=a value=1>"
            "<button id=goplain>plain</button></form>"
            "<form id=data method=post action='/senddata.htm'><input name=x value=7></form>"
            "<a id=link href='/sendurda.htm?a=1'>link</a>"
            "<input id=first><input id=second>";
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/page.htm", showsQueryPage(form)));
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/sendurda.htm",
                                           showsQueryPage("<p>command page</p>")));
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/senddata.htm",
                                           showsQueryPage("<p>the server's answer</p>")));
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/answer.htm",
                                           showsQueryPage("<p>plain answer</p>")));
        // The outer page holds the form page in a frame of the same origin, so a script in the
        // outer page can reach into the frame.
        ASSERT_TRUE(testsupport::writeFile(
            dir.path() + "/html/outer.htm",
            "<html><body><p>outer</p><iframe id=f src='/page.htm'></iframe></body></html>"));
        server = std::make_unique<browser::PageServer>(dir.path());
        ASSERT_TRUE(server->listen(0));
        root = QStringLiteral("http://127.0.0.1:%1").arg(server->port());

        b.resize(700, 500);
        b.show();
        b.setHeldWords({QStringLiteral("sendurda"), QStringLiteral("senddata")});
        // The returned value decides the post: true keeps the page where it is, false lets the
        // post go on.
        b.setBeforeNavigate([this](const browser::PostNavigation &n) {
            seen.push_back(n);
            return cancel;
        });
    }

    void open(const QString &page)
    {
        b.Navigate(root + page);
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(waitForLoad(b, page));
    }

    void click(const QString &id)
    {
        evalJs(b.view(), QStringLiteral("document.getElementById('%1').click()").arg(id));
    }

    QTemporaryDir dir;
    std::unique_ptr<browser::PageServer> server;
    QString root;
    browser::WebBrowser b;
    std::vector<browser::PostNavigation> seen;
    // Posts are stopped unless a test sets this to false first.
    bool cancel = true;
};

TEST_F(WebBrowserTest, ShowsABlankPageFirst)
{
    EXPECT_EQ(b.LocationURL(), QStringLiteral("about:blank"));
}

TEST_F(WebBrowserTest, APostToAHeldActionIsExaminedWithFrameAndBody)
{
    open("/page.htm?star=1");
    click("go");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
    const browser::PostNavigation &n = seen.front();
    EXPECT_EQ(n.address, root + "/sendurda.htm");
    EXPECT_EQ(n.frameAddress, root + "/page.htm?star=1");
    EXPECT_TRUE(n.topFrame);
    // The empty b stays in the body, "&=#%" becomes %26%3D%23%25, the two Chinese characters
    // become their six UTF-8 bytes, and the clicked button's own name and value come last.
    EXPECT_EQ(n.postData, QByteArray("a=1&b=&c=3&d=%26%3D%23%25&e=%E4%B8%AD%E6%96%87&ok=yes"));
    // Cancelled: the page stays.
    QTest::qWait(300);
    // The wait before this gives a post that was wrongly let through time to change the address.
    EXPECT_TRUE(b.LocationURL().endsWith("/page.htm?star=1"));
}

TEST_F(WebBrowserTest, AContinuedPostIsSubmittedAndTheAnswerShows)
{
    cancel = false;
    open("/page.htm");
    // A script's submit() raises no submit event in the page, so this covers a way of sending that
    // a listener for that event alone would miss.
    evalJs(b.view(), QStringLiteral("document.getElementById('data').submit()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000))
        << "form.submit() by a page script is examined as well";
    EXPECT_EQ(seen.front().postData, QByteArray("x=7"));
    ASSERT_TRUE(waitForLoad(b, "/senddata.htm"));
    EXPECT_TRUE(waitForText(b.view(), QStringLiteral("the server's answer")));
    EXPECT_EQ(seen.size(), 1u) << "the native re-submission is not examined again";
}

TEST_F(WebBrowserTest, GetFormsLinksAndOtherPostsAreNeverExamined)
{
    // The first two reach an address with a held word but by get; the third is a post, but to an
    // address without one. Both conditions are needed for an examination.
    const struct
    {
        const char *id;
        const char *lands;
    } cases[] = {
        {"goget", "/sendurda.htm?a=1"},
        {"link", "/sendurda.htm?a=1"},
        {"goplain", "/answer.htm"},
    };
    for (const auto &c : cases) {
        open("/page.htm");
        click(c.id);
        EXPECT_TRUE(waitForLoad(b, c.lands)) << c.id;
        EXPECT_TRUE(seen.empty()) << c.id;
    }
}

TEST_F(WebBrowserTest, ASubFramePostPassesUnexamined)
{
    open("/outer.htm");
    // The outer page can be complete for the test's purposes before the form in the frame is
    // there, so the frame's document and its button are waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evalJs(b.view(), "(function(){var d=document.getElementById('f')"
                                    ".contentDocument;return d&&d.readyState==='complete'"
                                    "&&!!d.getElementById('go');})()")
                .toBool();
        },
        10000));
    evalJs(b.view(), "document.getElementById('f').contentDocument.getElementById('go').click()");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evalJs(b.view(), "document.getElementById('f').contentWindow.location.href")
                .toString()
                .endsWith("/sendurda.htm");
        },
        10000));
    // The address does hold a held word and the form is a post; only the frame sets it apart from
    // the examined case.
    EXPECT_TRUE(seen.empty());
}

TEST_F(WebBrowserTest, EnterMovesToTheNextField)
{
    open("/page.htm");
    b.activateWindow();
    b.view()->setFocus();
    evalJs(b.view(), "document.getElementById('first').focus()");
    // Keys for a web view go to its focus proxy, a child widget, so the test waits until there is
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.view()->focusProxy() != nullptr; }, 5000));
    QTest::keyClick(b.view()->focusProxy(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evalJs(b.view(), "document.activeElement.id").toString() == "second"; },
        5000));
}

TEST_F(WebBrowserTest, PrintsThePageThroughThePrinter)
{
    open("/answer.htm?x=%E6%89%93%E5%8D%B0");
    ASSERT_TRUE(waitForText(b.view(), QStringLiteral("plain answer")));
    const QString pdf = QStringLiteral("/tmp/corvane-browser-print.pdf");
    // Removing the file of an earlier run keeps the size check below from passing on old output.
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The spy is connected before print starts, so the signal cannot come unseen.
    QSignalSpy finished(&b, &browser::WebBrowser::printFinished);
    b.print(&printer);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

} // namespace

namespace {

TEST_F(WebBrowserTest, ThePreviewShowsThePage)
{
    open("/answer.htm");
    ASSERT_TRUE(waitForText(b.view(), QStringLiteral("plain answer")));
    QSignalSpy printed(&b, &browser::WebBrowser::printFinished);
    bool shown = false;
    QTimer poll;
    poll.setInterval(50);
    // ExecPrintPreview returns only after the dialog is closed, so the timer works from inside the
    // dialog's event loop: it waits for a visible preview and a finished print, takes a picture
    // and closes the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
            if (preview && preview->isVisible() && !printed.isEmpty()) {
                // Stopped before qWait, which runs the event loop and would let this timer fire
                // again inside itself.
                poll.stop();
                shown = true;
                QTest::qWait(300);
                preview->grab().save(QStringLiteral("/tmp/corvane-browser-preview.png"));
                preview->reject();
            }
        }
    });
    poll.start();
    // If the poll never succeeds, this closes the preview after 30 seconds, so the test fails on
    // shown instead of hanging.
    QTimer::singleShot(30000, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w))
                preview->reject();
    });
    b.ExecPrintPreview();
    EXPECT_TRUE(shown);
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(printed.first().first().toBool());
}

} // namespace
