/*
 * Answers http requests for an application's pages by mapping the request path to a file on disk.
 * PageServer is a thin shell around PageServerImpl, where handleRequest passes the decoded path to
 * resolve and sends the bytes of the file it returns, or a 404 when it returns an empty string.
 * Independently of any request, ensureFor decides whether a web root needs such a server and keeps
 * the started ones in a static map keyed by port.
 */
#include "browser/PageServer.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMimeDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>

namespace browser {

namespace {

// The entry of folder whose name equals name without regard to case; an exact match first.
QString findEntry(const QDir &folder, const QString &name)
{
    // The exact name wins over one that differs only in case, and the folder is then not listed at
    // all.
    if (QFileInfo::exists(folder.filePath(name)))
        return name;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

} // namespace

class PageServerImpl : public QAbstractHttpServer
{
public:
    explicit PageServerImpl(const QString &appDir) : m_appDir(appDir) {}

    QString resolve(const QString &decodedPath) const
    {
        // Empty segments drop out, so "//a.htm" equals "/a.htm" and "/" leaves no parts, which
        // gives an empty result further down. "/UsePicture/A.JPG" becomes folder usepicture with
        // the single part "A.JPG".
        QStringList parts = decodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            // A segment is a plain name: nothing that climbs, nothing another system reads as
            // a separator.
            if (part == QLatin1String(".") || part == QLatin1String("..")
                || part.contains(QLatin1Char('\\')) || part.contains(QChar(0)))
                return QString();
        }
        QString folder = QStringLiteral("html");
        if (!parts.isEmpty() && parts.first().compare(QLatin1String("usepicture"),
                                                      Qt::CaseInsensitive) == 0) {
            folder = QStringLiteral("usepicture");
            parts.removeFirst();
        }
        if (parts.isEmpty())
            return QString();
        QDir dir(m_appDir);
        const QString root = findEntry(dir, folder);
        if (root.isEmpty() || !dir.cd(root))
            return QString();
        // The root is taken with its links resolved, because the final check compares it with a
        // path resolved in the same way.
        const QString canonicalRoot = dir.canonicalPath();
        QString path = dir.path();
        for (int i = 0; i < parts.size(); ++i) {
            // Each segment is looked up in the folder found so far, so the path is built from the
            // names on disk and not from the request's spelling.
            const QString entry = findEntry(QDir(path), parts[i]);
            if (entry.isEmpty())
                return QString();
            path += QLatin1Char('/') + entry;
            const QFileInfo info(path);
            // For "a/b.htm" the first segment must be a folder and the last a plain file; a link
            // is refused at either place.
            if (info.isSymLink() || (i + 1 < parts.size() ? !info.isDir() : !info.isFile()))
                return QString();
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The slash after the root matters: without it a sibling folder such as "html2" would pass
        // as lying inside "html".
        if (canonical.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
            return QString();
        return canonical;
    }

protected:
    // Every path writes an answer and returns true, which tells the base class that the request is
    // dealt with; false would pass it on to missingHandler.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        const auto method = request.method();
        if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head
            && method != QHttpServerRequest::Method::Post) {
            responder.write(QHttpServerResponder::StatusCode::MethodNotAllowed);
            return true;
        }
        // Decoding comes before resolve, so that an encoded "%2e%2e" is seen as ".." there. The
        // query is not part of the path.
        const QString file = resolve(request.url().path(QUrl::FullyDecoded));
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            responder.write(QByteArray("Not Found"), QByteArray("text/plain"),
                            QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        const QByteArray type = QMimeDatabase().mimeTypeForFile(file).name().toLatin1();
        const QByteArray bytes = f.readAll();
        // HEAD carries the type and length a GET would have, with an empty body, so the headers
        // are written one by one.
        if (method == QHttpServerRequest::Method::Head) {
            responder.writeStatusLine();
            responder.writeHeader("Content-Type", type);
            responder.writeHeader("Content-Length", QByteArray::number(bytes.size()));
            responder.writeBody("", 0);
        } else {
            responder.write(bytes, type);
        }
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    QString m_appDir;
};

PageServer::PageServer(const QString &appDir) : m_impl(std::make_unique<PageServerImpl>(appDir))
{
}

// Defaulted here and not in the header, since the unique_ptr needs the complete PageServerImpl to
// delete it.
PageServer::~PageServer() = default;

bool PageServer::listen(quint16 port)
{
    return m_impl->listen(QHostAddress::LocalHost, port) != 0;
}

quint16 PageServer::port() const
{
    // After listen(0) this is the port the system chose; before a successful listen it is 0.
    const QList<quint16> ports = m_impl->serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

QString PageServer::resolve(const QString &decodedPath) const
{
    return m_impl->resolve(decodedPath);
}

bool PageServer::ensureFor(const QString &webRoot, const QString &appDir)
{
    const QUrl url(webRoot);
    const QString host = url.host().toLower();
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        || (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
        return false;
    const quint16 port = quint16(url.port(80));
    // One server per port for the life of the process; a port that another program holds
    // (its listen fails) is left to that program.
    static std::map<quint16, std::unique_ptr<PageServer>> servers;
    // This must come before the probe, which would otherwise reach the program's own server and
    // report the port as foreign.
    if (servers.count(port))
        return true;
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    // A connection within half a second means that something already answers there. The calling
    // thread blocks for that time at most.
    if (probe.waitForConnected(500))
        return false;
    auto server = std::make_unique<PageServer>(appDir);
    if (!server->listen(port))
        return false;
    // Only a server that listens is stored; one that failed is destroyed on return, so a later
    // call tries again.
    servers[port] = std::move(server);
    return true;
}

} // namespace browser
