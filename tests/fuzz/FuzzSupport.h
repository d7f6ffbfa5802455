#pragma once
// What the fuzz targets share: a temporary folder for the process, and the input as a file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QString scratchFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Writes the input to a file of the scratch folder and returns its path.
inline QString inputFile(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = scratchFolder() + u'/' + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzz
