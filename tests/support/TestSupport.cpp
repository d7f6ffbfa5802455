/*
 * Locates fixtures and reads or writes whole files for tests, with the code page 936 writer
 * encoding first and then using the plain byte writer.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace testsupport {

QString sourceDir()
{
    // Unset and empty both fall back to the working directory, so such runs must start at the
    // source root.
    const QByteArray env = qgetenv("CORVANE_TEST_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

QString fixturePath(const QString &relative)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + relative;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unopenable file and an empty one give callers the same empty result.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeCp936(const QString &path, const QString &text)
{
    QStringEncoder enc("GBK");
    return writeFile(path, enc.encode(text));
}

} // namespace testsupport
