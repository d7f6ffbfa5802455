#pragma once
// Code page 936 (the Simplified Chinese ANSI code page) at the program's file boundaries.
// Inside the program every text is a QString; settings files, the error file and the
// command line are CP936 bytes, and rules that count bytes count the CP936 encoding.

#include <QByteArray>
#include <QString>

namespace text {

// Unicode -> CP936. Characters that CP936 cannot hold become '?'.
QByteArray toCp936(const QString &s);

// CP936 -> Unicode. Invalid byte sequences become U+FFFD.
QString fromCp936(const QByteArray &bytes);

// Number of bytes of the CP936 encoding of s.
int cp936Length(const QString &s);

// Length in bytes of the longest prefix of at most maxBytes bytes of a CP936 byte string that
// does not end inside a double-byte character.
int safePrefixLength(const QByteArray &cp936, int maxBytes);

// The first maxBytes bytes of a CP936 byte string, shortened by one byte when the cut would
// split a double-byte character.
QByteArray truncateBytes(const QByteArray &cp936, int maxBytes);

// The longest prefix of s whose CP936 encoding has at most maxBytes bytes.
QString truncateToBytes(const QString &s, int maxBytes);

// Bytes [from, from + count) of the CP936 encoding of s (from counted from 0), decoded again;
// a double-byte character cut at either end is dropped.
QString midBytes(const QString &s, int from, int count);

} // namespace text
