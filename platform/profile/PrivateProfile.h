#pragma once
// Private-profile settings files ("INI" files) with the rules of the Windows profile calls:
// section and key names compare without regard to case, the first matching section and key
// win, blanks around names and values are trimmed, one pair of surrounding quotes is removed
// from a value, and a missing file, section or key reads as an empty value. Files are code page
// 936 on disk with CRLF line ends; writes edit the file in place and keep every other line
// (comments, order, blank lines). Nothing is cached: every call reads the file again, so a
// change made by hand is seen by the next read.

#include <QString>
#include <QStringList>

namespace profile {

// The value cap of the program's reads: a buffer of 4000 bytes holds at most 3999.
constexpr int kMaxValueBytes = 3999;

// Value of key in section of the file at path; cut to maxBytes bytes of its CP936 encoding
// without splitting a character. Empty when the file, section or key is missing.
QString readString(const QString &path, const QString &section, const QString &key,
                   int maxBytes = kMaxValueBytes);

// Writes key=value into section, creating the file and the section when missing and replacing
// the first occurrence of the key in place. Returns false when the file cannot be written.
bool writeString(const QString &path, const QString &section, const QString &key,
                 const QString &value);

// Removes every line of key in the first matching section. A missing file, section or key is
// not an error. Returns false only when an existing file cannot be rewritten.
bool deleteKey(const QString &path, const QString &section, const QString &key);

// Removes the first matching section with all its lines.
bool deleteSection(const QString &path, const QString &section);

// Names of the sections of a file in file order (first spelling of each).
QStringList sectionNames(const QString &path);

// Keys of the first matching section in file order.
QStringList keyNames(const QString &path, const QString &section);

} // namespace profile
