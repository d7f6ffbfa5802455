/*
 * Builds the address a page is opened with, reads the text a page submits and puts its values into
 * a command template. On the way back FillTemplateValues calls SubmittedValues, which splits the
 * text and has DecodeUrlText decode the pieces. PageFileName and SameOrigin work on addresses
 * alone, and the functions share no changing state.
 */
#include "WebPageText.h"

#include "SqlText.h"

#include "text/Cp936.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr int kMaxValues = 99;

} // namespace

QString PageParameterValue(const QString &value)
{
    // The encoded form is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString BuildPageAddress(const PageAddressParts &p)
{
    QString address = p.htm + u'?';
    if (!p.parameters.isEmpty())
        address += p.parameters + u'&';
    address += QStringLiteral("star=") + PageParameterValue(p.dateFrom)
               + QStringLiteral("&end=") + PageParameterValue(p.dateTo)
               + QStringLiteral("&time=") + PageParameterValue(p.date)
               + QStringLiteral("&tree=") + PageParameterValue(p.treeFilter)
               + QStringLiteral("&dset=") + PageParameterValue(p.pageData);
    return address;
}

QString DecodeUrlText(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexDigit(in[i + 1]) >= 0
                   && hexDigit(in[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            const char b = char(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2]));
            if (b != 0)
                bytes += b;
            i += 2;
        } else {
            bytes += c;
        }
    }
    // A zero can also stand unencoded in the text, which the loop copies as it is.
    bytes.replace('\0', QByteArray());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result: the conversion to QString runs it, and hasError() tells
    // something only after that. Stateless makes a sequence cut off at the end count as an error.
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return decoded;
    return text::fromCp936(bytes);
}

QStringList SubmittedValues(const QString &text)
{
    QStringList values;
    const QStringList pieces = text.split(u'&');
    for (const QString &piece : pieces) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        // Decoding after the split keeps an encoded "&" inside its value: "a=1%262&b=x" gives
        // "1&2" and "x".
        values << DecodeUrlText(piece.mid(eq + 1));
    }
    return values;
}

QString FillTemplateValues(const QString &templ, const QString &submitted)
{
    // A value may itself hold "%sd2%": every placeholder is first made a marker that no value
    // can hold, so that a value put in is never filled again.
    static const QChar open(0xE000), close(0xE001);
    const QStringList values = SubmittedValues(submitted);
    const int count = std::min<int>(int(values.size()), kMaxValues);
    const auto marker = [](int i) { return open + QString::number(i) + close; };
    QString result = templ;
    // The closing "%" keeps number 1 from matching inside "%sd10%"; the closing mark does the same
    // for the markers.
    for (int i = 1; i <= count; ++i)
        result.replace(QStringLiteral("%sd%1%").arg(i), marker(i));
    for (int i = 1; i <= count; ++i) {
        QString value = values[i - 1];
        value.remove(open).remove(close);
        ReplaceSqlValue(result, marker(i), value);
    }
    return result;
}

QString PageFileName(const QString &htm, const QString &webRoot, const QString &local)
{
    QString address = htm;
    const qsizetype query = address.indexOf(u'?');
    if (query > 0)
        address.truncate(query);
    QString prefix;
    // An empty webRoot would match every address and keep the local host below from being tested.
    if (!webRoot.isEmpty() && address.startsWith(webRoot, Qt::CaseInsensitive))
        prefix = webRoot;
    else if (address.startsWith(QLatin1String("http://127.0.0.1"), Qt::CaseInsensitive))
        prefix = QStringLiteral("http://127.0.0.1");
    if (prefix.isEmpty())
        return address;
    // The prefix is cut by its length, as its case may differ. The rest "/a/b.htm" with local
    // "D:\web" gives "D:\web\a\b.htm".
    QString file = local + address.mid(prefix.size());
    file.replace(u'/', u'\\');
    return file;
}

bool SameOrigin(const QString &a, const QString &b)
{
    const QUrl x(a), y(b);
    // Addresses without a host, such as those of local files, never count as the same origin.
    if (!x.isValid() || !y.isValid() || x.host().isEmpty())
        return false;
    const auto defaultPort = [](const QUrl &u) {
        const QString scheme = u.scheme().toLower();
        return u.port(scheme == QLatin1String("https") ? 443 : 80);
    };
    return x.scheme().compare(y.scheme(), Qt::CaseInsensitive) == 0
           && x.host().compare(y.host(), Qt::CaseInsensitive) == 0
           && defaultPort(x) == defaultPort(y);
}
