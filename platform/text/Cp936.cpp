/*
 * Converts text to and from CP936 bytes and cuts it by byte count. The cutters step through the
 * encoding from its first byte. They keep whole characters only.
 */
#include "text/Cp936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace text {

namespace {

// ICU's GBK table is the Windows code page 936 (0x80 is the euro sign).
constexpr const char *kCodecName = "GBK";

bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

QByteArray toCp936(const QString &s)
{
    QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
    return encoder.encode(s);
}

QString fromCp936(const QByteArray &bytes)
{
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

int cp936Length(const QString &s)
{
    return int(toCp936(s).size());
}

int safePrefixLength(const QByteArray &cp936, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    const int n = int(cp936.size());
    int i = 0;
    while (i < n) {
        // A trail byte can lie in the lead range too, so only a walk from the start tells them
        // apart.
        const int width = (isLeadByte(uchar(cp936[i])) && i + 1 < n) ? 2 : 1;
        // A double-byte character at 1 with maxBytes 2 would end at 3, so the result is 1.
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

QByteArray truncateBytes(const QByteArray &cp936, int maxBytes)
{
    return cp936.left(safePrefixLength(cp936, maxBytes));
}

QString truncateToBytes(const QString &s, int maxBytes)
{
    const QByteArray bytes = toCp936(s);
    // Text that fits is returned without a round trip, so characters that CP936 lacks survive
    // here.
    if (bytes.size() <= maxBytes)
        return s;
    return fromCp936(truncateBytes(bytes, maxBytes));
}

QString midBytes(const QString &s, int from, int count)
{
    const QByteArray bytes = toCp936(s);
    const int n = int(bytes.size());
    if (from >= n || count <= 0)
        return QString();
    // Walk the characters so that a double-byte character is either whole or left out.
    QByteArray out;
    int i = 0;
    const int end = from + count;
    while (i < n) {
        const int width = (isLeadByte(uchar(bytes[i])) && i + 1 < n) ? 2 : 1;
        // For "a中b", from 2 and count 2 leave out 中, which starts at 1, and keep b.
        if (i >= from && i + width <= end)
            out.append(bytes.mid(i, width));
        i += width;
        if (i >= end)
            break;
    }
    return fromCp936(out);
}

} // namespace text
