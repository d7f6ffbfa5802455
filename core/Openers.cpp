#include "Openers.h"

#include "MessageBox.h"
#include "Paths.h"

#include "shell/Shell.h"

#include <QUrl>

namespace {

const QString kCannotOpen = QStringLiteral("无法打开：");

} // namespace

bool OpenOrReport(const QString &target)
{
    if (shell::openWithAssociated(target))
        return true;
    AfxMessageBox(kCannotOpen + target);
    return false;
}

bool OpenPageOrReport(const QString &page)
{
    // A scheme of one letter is a drive ("C:\..."): a path as well.
    const QString scheme = QUrl(page).scheme().toLower();
    if (scheme.size() <= 1)
        return OpenOrReport(NativePath(page));
    if (scheme == u"http" || scheme == u"https" || scheme == u"file")
        return OpenOrReport(page);
    AfxMessageBox(kCannotOpen + page);
    return false;
}
