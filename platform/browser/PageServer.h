#pragma once
// The local page server: serves the pages of the application folder on the loopback address
// when the configured web root is a loopback http address on which nothing answers.
//
// GET, HEAD and POST (answered like GET) of the folder html at the root and of the folder
// usepicture under /usepicture/. Names are matched without regard to case, as on the file
// system the pages were written for. Whatever resolves outside the folder (a "..", an encoded
// dot, a link) is 404, and so is a folder. No address is logged: a page's query may hold the
// login's password.

#include <QString>

#include <memory>

namespace browser {

class PageServerImpl;

class PageServer
{
public:
    // Serves the folders html and usepicture of appDir.
    explicit PageServer(const QString &appDir);
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // Listens on 127.0.0.1 at port (0: any free one). False when the port is taken.
    bool listen(quint16 port);
    quint16 port() const;

    // The file a request path names, or empty when it names none inside the folders.
    QString resolve(const QString &decodedPath) const;

    // For the address of the web root: when it is http on 127.0.0.1 or localhost and nothing
    // listens on its port, a server for appDir is started there and kept for the life of the
    // process. Returns true when the program serves that address (now or already).
    static bool ensureFor(const QString &webRoot, const QString &appDir);

private:
    std::unique_ptr<PageServerImpl> m_impl;
};

} // namespace browser
