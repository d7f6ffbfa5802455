/*
 * Asks a page server for pages, pictures and paths that lead out of its folders, and checks the
 * status and content of each answer. SetUp fills a temporary application folder, adds links to a
 * second folder outside it, and starts a server on the first. The tests then send hand-written
 * requests, one per connection, and look at the raw answer. The last test covers starting a server
 * for a configured web root, where the fixture's own server serves as the port already taken.
 */
#include "BrowserFixture.h"

#include <QFile>
#include <QTcpSocket>

namespace {

class PageServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/html/Shop/A.htm", "<p>page a</p>"));
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/usepicture/pic0.jpg", "JPEGBYTES"));
        // This file lies inside the application folder but in neither served folder, so its text
        // in an answer shows that a path climbed out.
        ASSERT_TRUE(testsupport::writeFile(dir.path() + "/inifo/cliuseinfo.ini", "secret"));
        ASSERT_TRUE(testsupport::writeFile(outside.path() + "/other.htm", "outside"));
        // QFile::link takes the target first and the link's name second: both links stand in html
        // and point into the other temporary folder.
        ASSERT_TRUE(QFile::link(outside.path() + "/other.htm", dir.path() + "/html/link.htm"));
        ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/html/linkdir"));
        server = std::make_unique<browser::PageServer>(dir.path());
        // Port 0 lets the system choose a free port, so the requests must ask the server for the
        // number.
        ASSERT_TRUE(server->listen(0));
    }

    // Sends a raw request line, as a client that does not tidy paths would, and returns the
    // whole answer.
    QByteArray request(const QByteArray &method, const QByteArray &target,
                       const QByteArray &body = QByteArray())
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        if (!socket.waitForConnected(5000))
            return "no connection";
        socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     + (body.isEmpty() ? QByteArray()
                                       : "Content-Type: application/x-www-form-urlencoded\r\n"
                                         "Content-Length: "
                                             + QByteArray::number(body.size()) + "\r\n")
                     + "\r\n" + body);
        QByteArray answer;
        // Waiting with qWaitFor keeps the event loop running while the answer comes in pieces. The
        // wait ends when the connection closes or at a known ending: a tag after the headers, the
        // picture's bytes, or the words of a 404.
        QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState
                       || (answer.contains("\r\n\r\n") && answer.endsWith(">"))
                       || answer.endsWith("BYTES") || answer.endsWith("Found");
            },
            5000);
        return answer;
    }

    QTemporaryDir dir, outside;
    std::unique_ptr<browser::PageServer> server;
};

TEST_F(PageServerTest, ServesBothFoldersWithNamesInAnyCase)
{
    // The query belongs to the address only: the file is found by the path before the question
    // mark, whatever the case of its letters.
    const QByteArray page = request("GET", "/shop/a.HTM?star=2026-12-01&x=%25");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.toStdString();
    EXPECT_TRUE(page.contains("text/html"));
    EXPECT_TRUE(page.endsWith("<p>page a</p>"));

    const QByteArray picture = request("GET", "/USEPICTURE/Pic0.JPG");
    EXPECT_TRUE(picture.startsWith("HTTP/1.1 200")) << picture.toStdString();
    EXPECT_TRUE(picture.endsWith("JPEGBYTES"));

    // A post is answered like a get, so a command page's answer shows.
    const QByteArray post = request("POST", "/Shop/A.htm", "a=1&b=2");
    EXPECT_TRUE(post.startsWith("HTTP/1.1 200")) << post.toStdString();
    EXPECT_TRUE(post.endsWith("<p>page a</p>"));

    const QByteArray head = request("HEAD", "/shop/a.htm");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    // HEAD gives the length a GET would have, without the body: "<p>page a</p>" is 3 + 6 + 4 = 13
    // bytes.
    EXPECT_TRUE(head.contains("Content-Length: 13"));
    EXPECT_FALSE(head.contains("page a"));
}

TEST_F(PageServerTest, WhatLiesOutsideTheFoldersIsNotFound)
{
    const struct
    {
        const char *name;
        const char *target;
    } cases[] = {
        {"dot dot", "/../inifo/cliuseinfo.ini"},
        {"encoded dots", "/%2e%2e/inifo/cliuseinfo.ini"},
        {"upper-case encoded dots", "/shop/%2E%2E/%2E%2E/inifo/cliuseinfo.ini"},
        {"encoded slash", "/..%2finifo%2fcliuseinfo.ini"},
        {"backslash", "/..%5cinifo%5ccliuseinfo.ini"},
        {"picture folder climbing", "/usepicture/../inifo/cliuseinfo.ini"},
        {"link to a file outside", "/link.htm"},
        {"link to a folder outside", "/linkdir/other.htm"},
        {"a folder", "/shop"},
        {"the root", "/"},
        {"missing", "/none.htm"},
        {"settings folder", "/inifo/cliuseinfo.ini"},
    };
    for (const auto &c : cases) {
        const QByteArray answer = request("GET", c.target);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << c.name << ": " << answer.toStdString();
        // The status alone is not enough: neither marker text may appear in the answer, even under
        // a 404.
        EXPECT_FALSE(answer.contains("secret")) << c.name;
        EXPECT_FALSE(answer.contains("outside")) << c.name;
    }
}

TEST_F(PageServerTest, TheWebRootIsServedOnlyWhenItIsAFreeLoopbackAddress)
{
    // The port of this fixture's server is taken: the program leaves it to that server.
    const QString taken = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    EXPECT_FALSE(browser::PageServer::ensureFor(taken, dir.path()));
    EXPECT_FALSE(browser::PageServer::ensureFor(QStringLiteral("http://192.0.2.1:8080"),
                                                dir.path()));
    EXPECT_FALSE(browser::PageServer::ensureFor(QStringLiteral("https://127.0.0.1:8443"),
                                                dir.path()));

    quint16 freePort = 0;
    {
        // The probe only finds a free port. It must be destroyed at the end of this block, or its
        // own listening would make the port taken for ensureFor.
        browser::PageServer probe(dir.path());
        ASSERT_TRUE(probe.listen(0));
        freePort = probe.port();
    }
    const QString free = QStringLiteral("http://127.0.0.1:%1").arg(freePort);
    EXPECT_TRUE(browser::PageServer::ensureFor(free, dir.path()));
    // The port is now in use by the first call's server, yet the answer is true, unlike for the
    // port taken by the fixture's server.
    EXPECT_TRUE(browser::PageServer::ensureFor(free, dir.path())) << "kept for the process";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, freePort);
    EXPECT_TRUE(socket.waitForConnected(5000));
}

} // namespace
