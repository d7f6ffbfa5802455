#pragma once
// Helpers shared by the tests.

#include <QByteArray>
#include <QString>

namespace testsupport {

// The source tree (for fixtures under tests/fixtures).
QString sourceDir();
QString fixturePath(const QString &relative);

// Writes bytes to a file, creating its folders.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Writes text as code page 936 bytes (settings files are CP936 on disk).
bool writeCp936(const QString &path, const QString &text);

} // namespace testsupport
