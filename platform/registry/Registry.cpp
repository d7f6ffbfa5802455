/*
 * Maps key paths to folders and values to entries of a JSON object, with nothing held in memory
 * between calls. Functions that take a key path reach the disk through resolve(), which finds
 * existing folders whatever their letter case. Reads go on through readValues() and storedName();
 * changes to a value read the whole object, alter one entry and write the object back, so the
 * other entries are carried over.
 */
#include "registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace registry {

namespace {

// The listings below ask for folders only, so this file does not appear as a sub-key.
constexpr const char *kValuesFile = ".values";

QStringList splitPath(const QString &keyPath)
{
    QStringList parts;
    for (const QString &p : keyPath.split(u'\\', Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty() && t != u"." && t != u"..")
            parts.append(t);
    }
    return parts;
}

// Resolves each name of the path to the existing folder of the same name in any case; names
// that do not exist yet keep their spelling.
QString resolve(const QString &keyPath)
{
    QString folder = rootFolder();
    // Once a name is not found, nothing below it can exist, so the listing stops and the rest is
    // appended as given: with only "Software" present, "software\New" becomes "Software/New".
    bool exists = QDir(folder).exists();
    for (const QString &name : splitPath(keyPath)) {
        QString match = name;
        if (exists) {
            const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                               QDir::Hidden);
            bool found = false;
            for (const QString &e : entries) {
                if (e.compare(name, Qt::CaseInsensitive) == 0) {
                    match = e;
                    found = true;
                    break;
                }
            }
            exists = found;
        }
        folder += u'/' + match;
    }
    return folder;
}

// A missing file, or one that holds no JSON object, reads as a key without values.
QJsonObject readValues(const QString &folder)
{
    QFile f(folder + u'/' + QLatin1String(kValuesFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool writeValues(const QString &folder, const QJsonObject &values)
{
    if (!QDir().mkpath(folder))
        return false;
    // The new content goes to a temporary file that commit() puts in place, and commit() also
    // reports a failed write().
    QSaveFile f(folder + u'/' + QLatin1String(kValuesFile));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(values).toJson());
    return f.commit();
}

// The stored name of a value, matched without regard to case.
QString storedName(const QJsonObject &values, const QString &name)
{
    // A null result means that no entry matches; callers test for it with isNull().
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

} // namespace

QString rootFolder()
{
    // A variable that is set but empty counts as unset, here and for XDG_CONFIG_HOME.
    const QByteArray env = qgetenv("CORVANE_REGISTRY_ROOT");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/corvane/registry");
}

QString keyFolder(const QString &keyPath)
{
    return resolve(keyPath);
}

bool keyExists(const QString &keyPath)
{
    return QDir(resolve(keyPath)).exists();
}

bool createKey(const QString &keyPath)
{
    return QDir().mkpath(resolve(keyPath));
}

QStringList subKeys(const QString &keyPath)
{
    return QDir(resolve(keyPath)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                            QDir::Name);
}

std::optional<QVariant> value(const QString &keyPath, const QString &name)
{
    const QJsonObject values = readValues(resolve(keyPath));
    const QString stored = storedName(values, name);
    if (stored.isNull())
        return std::nullopt;
    const QJsonObject v = values.value(stored).toObject();
    // Any other type reads as a string.
    if (v.value(u"type").toString() == u"dword")
        return QVariant(v.value(u"data").toInt());
    return QVariant(v.value(u"data").toString());
}

QString stringValue(const QString &keyPath, const QString &name, const QString &def)
{
    const auto v = value(keyPath, name);
    // A number comes back as its decimal text; def serves only for a missing value.
    return v ? v->toString() : def;
}

int numberValue(const QString &keyPath, const QString &name, int def)
{
    const auto v = value(keyPath, name);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->toInt(&ok);
    // A string holding a number is accepted: "12" gives 12, while "12a" gives def.
    return ok ? n : def;
}

static bool setValue(const QString &keyPath, const QString &name, const QJsonObject &entry)
{
    const QString folder = resolve(keyPath);
    QJsonObject values = readValues(folder);
    const QString stored = storedName(values, name);
    // Keeps the first spelling: setting "PATH" over a stored "Path" changes that entry instead of
    // adding a second one.
    values.insert(stored.isNull() ? name : stored, entry);
    return writeValues(folder, values);
}

bool setString(const QString &keyPath, const QString &name, const QString &data)
{
    return setValue(keyPath, name, QJsonObject{{u"type"_s, u"sz"_s}, {u"data"_s, data}});
}

bool setNumber(const QString &keyPath, const QString &name, int data)
{
    return setValue(keyPath, name, QJsonObject{{u"type"_s, u"dword"_s}, {u"data"_s, data}});
}

bool deleteValue(const QString &keyPath, const QString &name)
{
    const QString folder = resolve(keyPath);
    QJsonObject values = readValues(folder);
    const QString stored = storedName(values, name);
    if (stored.isNull())
        return false;
    // The file stays even when its last entry goes, so the key still exists.
    values.remove(stored);
    return writeValues(folder, values);
}

bool deleteKey(const QString &keyPath)
{
    // A path without names resolves to the root of the store, which is no key to delete.
    if (splitPath(keyPath).isEmpty())
        return false;
    const QString folder = resolve(keyPath);
    QDir dir(folder);
    if (!dir.exists() || !subKeys(keyPath).isEmpty())
        return false;
    // rmdir() removes only an empty folder, so the values have to go first.
    QFile::remove(folder + u'/' + QLatin1String(kValuesFile));
    return QDir().rmdir(folder);
}

bool deleteTree(const QString &keyPath)
{
    // Without this test an empty path would remove the whole store.
    if (splitPath(keyPath).isEmpty())
        return false;
    QDir dir(resolve(keyPath));
    if (!dir.exists())
        return false;
    return dir.removeRecursively();
}

} // namespace registry
