/*
 * Turns a path with backslashes into one the file system accepts, searching folder by folder for
 * another case only when the path as written does not exist. AppPath puts g_appDir in front and
 * takes the same route. A path that is not found is still returned, so it can name a new file.
 */
#include "Paths.h"

#include "Globals.h"

#include <QDir>
#include <QFileInfo>

QString NativePath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;

    const bool absolute = p.startsWith(u'/');
    const QStringList names = p.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool resolving = true;
    for (const QString &name : names) {
        QString next = current.isEmpty() || current.endsWith(u'/') ? current + name
                                                                   : current + u'/' + name;
        if (resolving && !QFileInfo::exists(next) && name != u"." && name != u"..") {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            bool found = false;
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString &e : entries) {
                if (e.compare(name, Qt::CaseInsensitive) == 0) {
                    next = current.isEmpty() || current.endsWith(u'/') ? current + e
                                                                       : current + u'/' + e;
                    found = true;
                    break;
                }
            }
            // Below a name without a match there is no folder to list, so the remaining names are
            // copied as written.
            resolving = found;
        }
        current = next;
    }
    if (p.endsWith(u'/') && !current.endsWith(u'/'))
        current += u'/';
    return current;
}

QString AppPath(const QString &relative)
{
    return NativePath(g_appDir + u'\\' + relative);
}
