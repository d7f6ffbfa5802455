// The text functions: lengths, pieces, searches under the collation, case, blanks, and the
// characters of the code page.

#include "FunctionsSupport.h"

#include "Values.h"
#include "text/Cp936.h"

#include <cmath>

namespace sqlserver {

// Counts without the trailing blanks, through the same trimmedLength that fnRtrim cuts with, so
// 'ab  ' gives 2.
static void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    sqlite3_result_int64(ctx, trimmedLength(s.constData(), int(s.size())));
}

// __datalength(x, kind): kind 0 unicode text, 1 CP936 text, 2 binary/other bytes
static void fnDataLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const int kind = sqlite3_value_int(argv[1]);
    // A value stored as a blob is measured in bytes whatever kind says.
    if (kind == 2 || sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
        return;
    }
    const QString s = argText(argv[0]);
    // Unicode text takes two bytes per UTF-16 unit, while CP936 depends on the character: '中a' is
    // 4 bytes as kind 0 and 3 as kind 1.
    sqlite3_result_int64(ctx, kind == 0 ? s.size() * 2 : text::cp936Length(s));
}

static void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        resultError(ctx, 536, QStringLiteral("传递给 LEFT 函数的长度参数无效。"));
        return;
    }
    // The cap is applied before the cast to int, where a larger count would wrap. A count beyond
    // the text returns the whole text.
    resultText(ctx, argText(argv[0]).left(int(qMin<qint64>(n, 1 << 30))));
}

static void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        resultError(ctx, 536, QStringLiteral("传递给 RIGHT 函数的长度参数无效。"));
        return;
    }
    resultText(ctx, argText(argv[0]).right(int(qMin<qint64>(n, 1 << 30))));
}

static void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3)
    const QString s = argText(argv[0]);
    qint64 start = sqlite3_value_int64(argv[1]);
    qint64 len = sqlite3_value_int64(argv[2]);
    if (len < 0) {
        resultError(ctx, 537, QStringLiteral("传递给 SUBSTRING 函数的长度参数无效。"));
        return;
    }
    // The end is fixed before start is raised to 1, so positions before the text use up part of
    // the length. For 'abcdef' with start -1 and length 4, end is 3, start becomes 1, and the
    // result is 'ab'.
    qint64 end = start + len; // exclusive, 1-based
    if (start < 1)
        start = 1;
    if (end <= start) {
        resultText(ctx, QString());
        return;
    }
    resultText(ctx, s.mid(int(start - 1), int(qMin<qint64>(end - start, 1 << 30))));
}

// The same window as fnSubstring, over bytes. A negative length is no error here: end falls before
// start and the result is an empty blob.
static void fnSubBytes(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3)
    const QByteArray b(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    qint64 start = sqlite3_value_int64(argv[1]);
    qint64 end = start + sqlite3_value_int64(argv[2]);
    if (start < 1)
        start = 1;
    const QByteArray r = end <= start ? QByteArray() : b.mid(int(start - 1), int(end - start));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because r dies on return.
    sqlite3_result_blob(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

// Returns the 0-based position of the first match at or after from, or -1. Characters are compared
// one to one under the collation, so a match is as long as the needle, which fnReplace relies on
// to skip past it. An empty needle is never found.
static int ciIndexOf(const QString &hay, const QString &needle, int from)
{
    if (needle.isEmpty())
        return -1;
    for (int i = qMax(0, from); i + needle.size() <= hay.size(); ++i) {
        bool ok = true;
        for (int k = 0; k < needle.size(); ++k)
            if (!collateCharEqual(hay[i + k], needle[k])) {
                ok = false;
                break;
            }
        if (ok)
            return i;
    }
    return -1;
}

// __charindex(search, x[, start])
static void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    qint64 start = 1;
    // The start is optional, and a NULL one counts as 1 instead of making the result NULL.
    if (argc > 2 && !argNull(argv[2]))
        start = sqlite3_value_int64(argv[2]);
    // Converts between 1-based and 0-based positions. Searching 'b' in 'abab' from 3 starts at
    // index 2, finds 3 and returns 4; the -1 of a failed search becomes 0.
    const int i = ciIndexOf(argText(argv[1]), argText(argv[0]), int(qMax<qint64>(start, 1) - 1));
    sqlite3_result_int64(ctx, i + 1);
}

static void fnPatIndex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const qint64 i = patternIndex(argText(argv[0]), argText(argv[1]), stopWhenKilled(ctx));
    // A negative position means the search was stopped, and it is reported as an error so that it
    // cannot pass for a result.
    if (i < 0)
        resultError(ctx, 10054, kKilledText);
    else
        sqlite3_result_int64(ctx, i);
}

static void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3)
    QString s = argText(argv[0]);
    const QString a = argText(argv[1]);
    const QString b = argText(argv[2]);
    if (a.isEmpty()) {
        resultText(ctx, s);
        return;
    }
    QString out;
    int i = 0;
    while (true) {
        const int k = ciIndexOf(s, a, i);
        if (k < 0)
            break;
        out += s.mid(i, k - i);
        out += b;
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again: replacing 'aa' with 'a' in 'aaa' gives 'aa'.
        i = k + int(a.size());
    }
    out += s.mid(i);
    resultText(ctx, out);
}

static void fnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3)
    QString s = argText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 len = sqlite3_value_int64(argv[2]);
    // The NULL test above covers only the first three arguments; a NULL insertion just deletes the
    // range.
    const QString ins = argNull(argv[3]) ? QString() : argText(argv[3]);
    // The start must lie inside the text, so an empty text gives NULL for any start.
    if (start < 1 || start > s.size() || len < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // Start 2 and length 3 in 'abcdef' with 'X' give 'aXef'. The length is capped at the text size
    // before the cast to int.
    s.replace(int(start - 1), int(qMin<qint64>(len, s.size())), ins);
    resultText(ctx, s);
}

static void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    resultText(ctx, argText(argv[0]).toUpper());
}

static void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    resultText(ctx, argText(argv[0]).toLower());
}

static void fnLtrim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    int i = 0;
    // Removes only the space character; tabs and line breaks stay.
    while (i < s.size() && s[i] == u' ')
        ++i;
    resultText(ctx, s.mid(i));
}

static void fnRtrim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    resultText(ctx, s.left(trimmedLength(s.constData(), int(s.size()))));
}

static void fnSpace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // A larger count is cut to 8000 blanks without an error.
    resultText(ctx, QString(int(qMin<qint64>(n, 8000)), u' '));
}

static void fnReplicate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2)
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    const qint64 total = n * s.size();
    // Past 8000 characters only whole copies are kept: 5000 copies of a 3-character text would
    // need 15000, so 8000 / 3 = 2666 copies are made, 7998 characters. The test for an empty text
    // avoids a division by zero.
    resultText(ctx, s.repeated(int(total > 8000 && !s.isEmpty() ? 8000 / s.size() : n)));
}

static void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    QString s = argText(argv[0]);
    std::reverse(s.begin(), s.end());
    resultText(ctx, s);
}

// __str(x, len, dec)
static void fnStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const double x = sqlite3_value_double(argv[0]);
    // Only a NULL number makes the result NULL; a NULL length means 10 and NULL decimals mean 0.
    const int len = argNull(argv[1]) ? 10 : sqlite3_value_int(argv[1]);
    int dec = argNull(argv[2]) ? 0 : sqlite3_value_int(argv[2]);
    if (len <= 0 || len > 8000 || dec < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    dec = qMin(dec, 16);
    const double factor = std::pow(10.0, dec);
    const double r = std::round(x * factor) / factor; // half away from zero
    QString s = QString::number(r, 'f', dec);
    if (s.size() > len) {
        // fewer decimals when they do not fit
        const int intLen = int(QString::number(r, 'f', 0).size());
        if (intLen <= len) {
            // Leaves room for the integer digits and the point. For 123.456 with length 6 and 4
            // decimals, 123.4560 is too long, so d = 6 - 3 - 1 = 2 and the result is 123.46.
            const int d = qMax(0, len - intLen - 1);
            // Rounds x afresh and not r, as rounding twice can shift the last digit: 1.2346 in
            // length 4 with 3 decimals gives 1.23, while going through 1.235 would give 1.24.
            s = QString::number(std::round(x * std::pow(10.0, d)) / std::pow(10.0, d), 'f', d);
        }
        // Reached when even the integer part is too wide: 12345 in length 4 becomes four
        // asterisks.
        if (s.size() > len) {
            resultText(ctx, QString(len, u'*'));
            return;
        }
    }
    resultText(ctx, s.rightJustified(len, u' '));
}

static void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 255) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(QChar(ushort(n))));
}

static void fnNchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const qint64 n = sqlite3_value_int64(argv[0]);
    // One UTF-16 unit is the limit, so code points above 0xFFFF give NULL.
    if (n < 0 || n > 0xFFFF) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(QChar(ushort(n))));
}

static void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = text::toCp936(s.left(1));
    // Gives the first byte of the character in CP936: 65 for 'A' and 214 (0xD6) for '中'. The cast
    // to uchar matters where char is signed, as that byte would otherwise come out as -42.
    sqlite3_result_int64(ctx, b.isEmpty() ? 0 : uchar(b[0]));
}

static void fnUnicode(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1)
    const QString s = argText(argv[0]);
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Returns the first UTF-16 unit, so '中' gives 20013.
    sqlite3_result_int64(ctx, s[0].unicode());
}

void registerTextFunctions(sqlite3 *db, FunctionHost *host)
{
    // The names the translated SQL calls, with their argument counts. SQLite picks a function by
    // name and count, so __charindex is listed twice for its optional start. The leading
    // underscores leave SQLite's own upper, lower and replace untouched.
    static const RuntimeFunction fns[] = {
        {"__len", 1, fnLen, true},         {"__datalength", 2, fnDataLength, true},
        {"__left", 2, fnLeft, true},       {"__right", 2, fnRight, true},
        {"__substring", 3, fnSubstring, true}, {"__subbytes", 3, fnSubBytes, true},
        {"__charindex", 2, fnCharIndex, true}, {"__charindex", 3, fnCharIndex, true},
        {"__patindex", 2, fnPatIndex, true}, {"__replace", 3, fnReplace, true},
        {"__stuff", 4, fnStuff, true},     {"__upper", 1, fnUpper, true},
        {"__lower", 1, fnLower, true},     {"__ltrim", 1, fnLtrim, true},
        {"__rtrim", 1, fnRtrim, true},     {"__space", 1, fnSpace, true},
        {"__replicate", 2, fnReplicate, true}, {"__reverse", 1, fnReverse, true},
        {"__str", 3, fnStr, true},         {"__char", 1, fnChar, true},
        {"__nchar", 1, fnNchar, true},     {"__ascii", 1, fnAscii, true},
        {"__unicode", 1, fnUnicode, true},
    };
    registerRuntimeFunctions(db, host, fns); // host: PATINDEX asks it for a KILL
}

} // namespace sqlserver
