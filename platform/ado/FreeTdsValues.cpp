/*
 * Converts in both directions between DB-Library's data and ADO's. On the way in, the session
 * calls freeTdsColumnMeta for each column of a result, then freeTdsVariant for each cell with that
 * same ColumnMeta, so the type chosen for the column also decides how its values are tagged. On
 * the way out, freeTdsParameterBatch rewrites a batch with ? markers as one sp_executesql call,
 * taking a declared type and a T-SQL literal for each parameter from two helpers. The functions
 * keep no state between calls and need no open session.
 */
#include "ado/FreeTdsValues.h"

#include <sybfront.h>
#include <sybdb.h>

#include <cstring>

namespace ado {

namespace {

// TDS types that sybdb.h does not name.
enum {
    kXsybChar = 175,
    kXsybVarChar = 167,
    kXsybNChar = 239,
    kXsybNVarChar = 231,
    kXsybBinary = 173,
    kXsybVarBinary = 165,
    kSybUnique = 36,
    kSybVariant = 98,
    kSybMsUdt = 240,
    kSybMsXml = 241,
};

// The size given to columns without a practical limit, in bytes. Wide types halve it, since their
// sizes count characters of two bytes.
constexpr qint64 kBig = 2147483647;

// The length alone or the declaration alone is enough to make a column a (max) one. 8000 bytes is
// the longest a varchar, nvarchar or varbinary can be without (max).
bool isMax(const FreeTdsColumn &c)
{
    return c.serverMaxLength < 0 || c.serverMaxLength > 8000
        || c.declaration.contains(QLatin1String("(max)"), Qt::CaseInsensitive);
}

// Copies instead of casting the pointer, because DB-Library's row buffer need not be aligned for
// T. The buffer must hold at least sizeof(T) bytes, and T must be a plain type that may be copied
// bytewise.
template <typename T>
T readAs(const unsigned char *data)
{
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// date, time, datetime2 and datetimeoffset as SQL Server writes them in ISO form.
QString isoText(const DBDATETIMEALL &dt)
{
    QString text;
    if (dt.has_date) {
        const QDate d = QDate(1900, 1, 1).addDays(dt.date);
        text = QString::number(d.year()).rightJustified(4, u'0') + u'-' + twoDigits(d.month()) + u'-'
            + twoDigits(d.day());
    }
    if (dt.has_time) {
        const quint64 units = dt.time; // 100 ns
        const quint64 seconds = units / 10000000u;
        if (!text.isEmpty())
            text += u' ';
        text += twoDigits(int(seconds / 3600)) + u':' + twoDigits(int(seconds / 60 % 60)) + u':'
            + twoDigits(int(seconds % 60));
        if (dt.time_prec > 0) {
            // The fraction is padded to seven digits before it is cut to the column's precision.
            // 450000 units are 0.045 s: padded "0450000", cut to three digits ".045"; without the
            // padding it would read ".450". Cutting does not round.
            const QString fraction = QString::number(units % 10000000u).rightJustified(7, u'0');
            text += u'.' + fraction.left(dt.time_prec);
        }
    }
    if (dt.has_offset) {
        const int offset = dt.offset; // minutes
        // The sign is taken off first, because / and % of a negative number would give two
        // negative parts. -90 minutes becomes " -01:30".
        const int a = offset < 0 ? -offset : offset;
        text += (offset < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + twoDigits(a / 60) + u':' + twoDigits(a % 60);
    }
    return text;
}

// DBNUMERIC: a sign byte (1 = negative), then the magnitude big-endian in as many bytes as
// the precision needs.
Decimal decimalOf(const DBNUMERIC &n)
{
    // Finds the smallest number of bytes whose range reaches 10^precision. Precision 6 needs
    // 1000000: 256 and 65536 are too small, 16777216 is enough, so three bytes are read. Reading
    // too many or too few would scale the value by a power of 256.
    int bytes = 1;
    unsigned __int128 limit = 256;
    const unsigned __int128 need = numeric::pow10i(n.precision > 38 ? 38 : n.precision);
    // The test on bytes must stay: for precision 38 the step to 16 bytes wraps limit to 0, and
    // only the byte count then ends the loop.
    while (bytes < 16 && limit < need) {
        limit *= 256;
        ++bytes;
    }
    // With the three bytes 01 E2 40 this gives 123456, which at scale 2 is 1234.56.
    unsigned __int128 magnitude = 0;
    for (int i = 0; i < bytes && i < 32; ++i)
        magnitude = (magnitude << 8) | n.array[1 + i];
    __int128 units = __int128(magnitude);
    if (n.array[0] == 1)
        units = -units;
    return Decimal{units, n.scale};
}

// SQL Server stores the first three groups little-endian and the last eight bytes in reading
// order. The groups are therefore read as integers, which needs a little-endian host: 78 56 34 12
// prints as 12345678. The tail goes byte by byte, with its dash after the byte at index 9.
QString guidText(const unsigned char *b)
{
    const auto hex = [](quint64 v, int digits) {
        return QString::number(v, 16).toUpper().rightJustified(digits, u'0');
    };
    QString tail;
    for (int i = 8; i < 16; ++i) {
        tail += hex(b[i], 2);
        if (i == 9)
            tail += u'-';
    }
    return u'{' + hex(readAs<quint32>(b), 8) + u'-' + hex(readAs<quint16>(b + 4), 4) + u'-'
        + hex(readAs<quint16>(b + 6), 4) + u'-' + tail + u'}';
}

} // namespace

// Chooses the ADO type from the server's type, not from the type DB-Library delivers to the
// client. The base table fields are left alone here; the session fills them later from
// applyDescription.
ColumnMeta freeTdsColumnMeta(const FreeTdsColumn &c)
{
    ColumnMeta m;
    m.name = c.name;
    m.nullable = c.nullable;
    m.identity = c.identity;
    const qint64 size = c.serverMaxLength;
    switch (c.serverType) {
    case SYBINT1: m.type = adUnsignedTinyInt; m.definedSize = 1; m.precision = 3; break;
    case SYBINT2: m.type = adSmallInt; m.definedSize = 2; m.precision = 5; break;
    case SYBINT4: m.type = adInteger; m.definedSize = 4; m.precision = 10; break;
    case SYBINT8: m.type = adBigInt; m.definedSize = 8; m.precision = 19; break;
    // Nullable integers of every width share this type, so only the server's length tells them
    // apart. The same holds for SYBFLTN, SYBMONEYN and SYBDATETIMN below.
    case SYBINTN:
        if (size == 1) {
            m.type = adUnsignedTinyInt; m.definedSize = 1; m.precision = 3;
        } else if (size == 2) {
            m.type = adSmallInt; m.definedSize = 2; m.precision = 5;
        } else if (size == 8) {
            m.type = adBigInt; m.definedSize = 8; m.precision = 19;
        } else {
            m.type = adInteger; m.definedSize = 4; m.precision = 10;
        }
        break;
    case SYBBIT:
    case SYBBITN: m.type = adBoolean; m.definedSize = 2; break;
    case SYBFLT8: m.type = adDouble; m.definedSize = 8; m.precision = 15; break;
    case SYBREAL: m.type = adSingle; m.definedSize = 4; m.precision = 7; break;
    case SYBFLTN:
        if (size == 4) {
            m.type = adSingle; m.definedSize = 4; m.precision = 7;
        } else {
            m.type = adDouble; m.definedSize = 8; m.precision = 15;
        }
        break;
    case SYBNUMERIC:
    case SYBDECIMAL:
        // The defined size is the same for every precision; the column's real limits are in
        // precision and numericScale.
        m.type = adNumeric;
        m.definedSize = 19;
        m.precision = c.precision;
        m.numericScale = c.scale;
        break;
    case SYBMONEY: m.type = adCurrency; m.definedSize = 8; m.precision = 19; break;
    case SYBMONEY4: m.type = adCurrency; m.definedSize = 4; m.precision = 10; break;
    case SYBMONEYN:
        m.type = adCurrency;
        m.definedSize = size == 4 ? 4 : 8;
        m.precision = size == 4 ? 10 : 19;
        break;
    case SYBDATETIME: m.type = adDBTimeStamp; m.definedSize = 16; m.precision = 23; m.numericScale = 3; break;
    case SYBDATETIME4: m.type = adDBTimeStamp; m.definedSize = 16; m.precision = 16; m.numericScale = 0; break;
    case SYBDATETIMN:
        m.type = adDBTimeStamp;
        m.definedSize = 16;
        m.precision = size == 4 ? 16 : 23;
        m.numericScale = size == 4 ? 0 : 3;
        break;
    case SYBCHAR:
    case kXsybChar: m.type = adChar; m.definedSize = size; break;
    case SYBVARCHAR:
    case kXsybVarChar:
        m.type = isMax(c) ? adLongVarChar : adVarChar;
        m.definedSize = isMax(c) ? kBig : size;
        break;
    // The server gives the length of national types in bytes, ADO in characters: nchar(20) arrives
    // as 40 and is reported as 20.
    case kXsybNChar: m.type = adWChar; m.definedSize = size / 2; break;
    case SYBNVARCHAR:
    case kXsybNVarChar:
        m.type = isMax(c) ? adLongVarWChar : adVarWChar;
        m.definedSize = isMax(c) ? kBig / 2 : size / 2;
        break;
    case SYBTEXT: m.type = adLongVarChar; m.definedSize = kBig; break;
    case SYBNTEXT:
    case kSybMsXml: m.type = adLongVarWChar; m.definedSize = kBig / 2; break;
    case SYBIMAGE: m.type = adLongVarBinary; m.definedSize = kBig; break;
    case SYBBINARY:
    case kXsybBinary: m.type = adBinary; m.definedSize = size; break;
    case SYBVARBINARY:
    case kXsybVarBinary:
        m.type = isMax(c) ? adLongVarBinary : adVarBinary;
        m.definedSize = isMax(c) ? kBig : size;
        break;
    case kSybUnique: m.type = adGUID; m.definedSize = 16; break;
    // The old provider knows none of SQL Server 2008's date types: it gives them as texts.
    case SYBMSDATE: m.type = adVarWChar; m.definedSize = 10; break;
    // These sizes are the longest texts isoText builds: 10 for the date, 16 for a time with seven
    // decimals, 27 for both with a space between, and 34 with an offset such as " +02:00".
    case SYBMSTIME: m.type = adVarWChar; m.definedSize = 16; break;
    case SYBMSDATETIME2: m.type = adVarWChar; m.definedSize = 27; break;
    case SYBMSDATETIMEOFFSET: m.type = adVarWChar; m.definedSize = 34; break;
    default: m.type = adVarWChar; m.definedSize = 4000; break; // sql_variant, CLR types, ...
    }
    return m;
}

// Reads the bytes by the client type, because that is the layout DB-Library put in the buffer;
// meta only settles the ADO type where one layout serves several column types. A null pointer is
// what makes a Null, so a zero length with a pointer gives an empty text or byte array.
Variant freeTdsVariant(int clientType, const unsigned char *data, int length, const ColumnMeta &meta)
{
    if (!data)
        return Variant::null();
    const DataType t = meta.type;
    switch (clientType) {
    case SYBINT1: return Variant(qint64(readAs<unsigned char>(data)), adUnsignedTinyInt);
    case SYBINT2: return Variant(qint64(readAs<qint16>(data)), adSmallInt);
    case SYBINT4: return Variant(qint64(readAs<qint32>(data)), adInteger);
    case SYBINT8: return Variant(qint64(readAs<qint64>(data)), adBigInt);
    case SYBBIT:
    case SYBBITN: return Variant(readAs<unsigned char>(data) != 0);
    case SYBFLT8: return Variant(readAs<double>(data), adDouble);
    case SYBREAL: return Variant(double(readAs<float>(data)), adSingle);
    case SYBNUMERIC:
    case SYBDECIMAL: return Variant(decimalOf(readAs<DBNUMERIC>(data)), adNumeric);
    case SYBMONEY: {
        const DBMONEY m = readAs<DBMONEY>(data);
        // Money is a 64-bit count of ten-thousandths in two halves, hence scale 4: high 0 and low
        // 15000 are 1.5000. The high half carries the sign.
        return Variant(Decimal{__int128((qint64(m.mnyhigh) << 32) | qint64(m.mnylow)), 4}, adCurrency);
    }
    case SYBMONEY4: return Variant(Decimal{readAs<DBMONEY4>(data).mny4, 4}, adCurrency);
    case SYBDATETIME: {
        // Days since 1900-01-01 and 1/300-second ticks, milliseconds as the server shows them.
        const DBDATETIME d = readAs<DBDATETIME>(data);
        // Adding 1 before the division by 3 rounds to the nearest millisecond: ticks 1, 2 and 3
        // give 3, 7 and 10 ms, the .003, .007 and .010 SQL Server prints.
        return Variant(Timestamp{QDate(1900, 1, 1).addDays(d.dtdays), int((qint64(d.dttime) * 10 + 1) / 3)},
                       adDBTimeStamp);
    }
    case SYBDATETIME4: {
        const DBDATETIME4 d = readAs<DBDATETIME4>(data);
        return Variant(Timestamp{QDate(1900, 1, 1).addDays(d.days), int(d.minutes) * 60000}, adDBTimeStamp);
    }
    case SYBMSDATE:
    case SYBMSTIME:
    case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET: return Variant(isoText(readAs<DBDATETIMEALL>(data)), adVarWChar);
    case SYBBINARY:
    case SYBVARBINARY:
    case SYBIMAGE:
        // A uniqueidentifier may arrive as plain binary; the column's type tells it from a
        // binary(16), which must stay bytes.
        if (t == adGUID && length == 16)
            return Variant(guidText(data), adGUID);
        return Variant(QByteArray(reinterpret_cast<const char *>(data), length),
                       isBinaryType(t) ? t : adLongVarBinary);
    case kSybUnique:
        if (length == 16)
            return Variant(guidText(data), adGUID);
        break;
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
    case SYBNTEXT:
    case SYBNVARCHAR:
        // The bytes are UTF-8 because the login asks for that charset, and length counts bytes,
        // not characters. The column's own text type is kept, so a char column stays adChar
        // although the client type may be another.
        return Variant(QString::fromUtf8(reinterpret_cast<const char *>(data), length), isTextType(t) ? t : adVarWChar);
    default: break;
    }
    // Anything else as DB-Library's text of it.
    QByteArray text(qMax(64, length * 4 + 64), '\0');
    const DBINT n = dbconvert(nullptr, clientType, data, length, SYBCHAR, reinterpret_cast<BYTE *>(text.data()),
                              DBINT(text.size()));
    // Only the n bytes dbconvert reports are used, not the whole buffer. A result of zero or less
    // gives an empty text, not Null.
    return Variant(n > 0 ? QString::fromUtf8(text.constData(), n) : QString(), adVarWChar);
}

// ---- Parameters -------------------------------------------------------------------------

QString freeTdsParameterType(const Variant &v)
{
    // A Null has no type of its own to declare; SQL Server converts a NULL nvarchar to the type
    // the statement needs.
    if (v.isNullOrEmpty())
        return QStringLiteral("nvarchar(1)");
    switch (v.type()) {
    case adBoolean: return QStringLiteral("bit");
    case adTinyInt:
    case adUnsignedTinyInt: return QStringLiteral("tinyint");
    case adSmallInt: return QStringLiteral("smallint");
    case adInteger: return QStringLiteral("int");
    case adBigInt: return QStringLiteral("bigint");
    case adCurrency: return QStringLiteral("money");
    case adNumeric:
    // The full 38 digits with the value's own scale, so 1234.56 is declared decimal(38,2) and
    // loses no decimals on the way.
    case adDecimal: return QStringLiteral("decimal(38,%1)").arg(v.toDecimal().scale);
    case adSingle: return QStringLiteral("real");
    case adDouble: return QStringLiteral("float");
    case adDate:
    case adDBTimeStamp: return QStringLiteral("datetime");
    case adGUID: return QStringLiteral("uniqueidentifier");
    default: break;
    }
    if (isBinaryType(v.type()))
        return QStringLiteral("varbinary(max)");
    // 4000 is the most nvarchar takes without (max). Shorter texts all share one declaration,
    // whatever their length.
    return v.toString().size() > 4000 ? QStringLiteral("nvarchar(max)") : QStringLiteral("nvarchar(4000)");
}

// Picks the form by what the Variant holds, not by its ADO type, apart from the braces of a GUID.
// Every result must be a plain constant, because EXEC accepts constants and variables as arguments
// but no expressions such as CAST.
QString freeTdsLiteral(const Variant &v)
{
    if (v.isNullOrEmpty())
        return QStringLiteral("NULL");
    const Variant::Data &d = v.data();
    if (const auto *i = std::get_if<qint64>(&d))
        return QString::number(*i);
    if (const auto *dec = std::get_if<Decimal>(&d))
        return dec->toString();
    // 17 significant digits bring any double back to the same value when it is read again; fewer
    // could change its last bits.
    if (const auto *x = std::get_if<double>(&d))
        return QString::number(*x, 'g', 17);
    if (const auto *ts = std::get_if<Timestamp>(&d)) {
        // ISO 8601 with a T reads the same under every language and DATEFORMAT.
        const QTime time = QTime::fromMSecsSinceStartOfDay(ts->msecs);
        // Exactly three decimals, since a conversion from text to datetime refuses more.
        return u'\'' + QString::number(ts->date.year()).rightJustified(4, u'0') + ts->date.toString(QStringLiteral("-MM-dd"))
            + u'T' + time.toString(QStringLiteral("HH:mm:ss.zzz")) + u'\'';
    }
    if (const auto *b = std::get_if<QByteArray>(&d))
        return QStringLiteral("0x") + QString::fromLatin1(b->toHex());
    QString s = v.toString();
    // The type is checked too, so that an ordinary text in braces keeps them.
    if (v.type() == adGUID && s.startsWith(u'{') && s.endsWith(u'}'))
        s = s.mid(1, s.size() - 2);
    // Doubling the quotes keeps the value inside its literal: O'Brien becomes N'O''Brien'.
    s.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("N'") + s + u'\'';
}

// Example: SELECT a FROM t WHERE n = ? AND s = 'x?' with the integer 5 gives EXEC sp_executesql
// N'SELECT a FROM t WHERE n = @P1 AND s = ''x?''', N'@P1 int', @P1=5. The session calls this only
// when there are parameters; without them a batch goes to the server unchanged.
bool freeTdsParameterBatch(const QString &batch, const QVector<Variant> &parameters, QString *out, QString *why)
{
    QString text;
    int markers = 0;
    const qsizetype n = batch.size();
    // The loop has no step of its own: each branch must move i past what it copied, or the scan
    // would never end.
    for (qsizetype i = 0; i < n;) {
        const QChar c = batch[i];
        auto copyUntil = [&](const QString &end) {
            // The search starts after the opening character, so a quote does not end itself. When
            // the end is missing, the rest of the batch is copied and the server reports the
            // mistake.
            const qsizetype stop = batch.indexOf(end, i + 1);
            const qsizetype to = stop < 0 ? n : stop + end.size();
            text += batch.mid(i, to - i);
            i = to;
        };
        if (c == u'\'') {
            // '' inside a literal is its quote: the scan from the next quote goes on.
            qsizetype j = i + 1;
            // In 'it''s ?' the doubled quote is skipped as a pair, so the question mark is still
            // inside the literal and is not counted as a marker.
            while (j < n) {
                if (batch[j] == u'\'') {
                    if (j + 1 < n && batch[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype to = j < n ? j + 1 : n;
            text += batch.mid(i, to - i);
            i = to;
        } else if (c == u'"') {
            copyUntil(QStringLiteral("\""));
        } else if (c == u'[') {
            copyUntil(QStringLiteral("]"));
        } else if (c == u'-' && i + 1 < n && batch[i + 1] == u'-') {
            copyUntil(QStringLiteral("\n"));
        } else if (c == u'/' && i + 1 < n && batch[i + 1] == u'*') {
            copyUntil(QStringLiteral("*/"));
        } else if (c == u'?') {
            // Markers are numbered from 1 in reading order, so parameters[0] belongs to @P1; the
            // loop that builds the declarations relies on this.
            text += QStringLiteral("@P") + QString::number(++markers);
            ++i;
        } else {
            text += c;
            ++i;
        }
    }
    // Checked before anything is built: on a mismatch *out stays untouched and the session raises
    // the reason as an argument error without sending the batch.
    if (markers != parameters.size()) {
        *why = QStringLiteral("命令有 %1 个参数标记，却给了 %2 个参数。").arg(markers).arg(parameters.size());
        return false;
    }
    QStringList declarations, values;
    for (int k = 0; k < markers; ++k) {
        const QString name = QStringLiteral("@P") + QString::number(k + 1);
        declarations << name + u' ' + freeTdsParameterType(parameters[k]);
        values << name + u'=' + freeTdsLiteral(parameters[k]);
    }
    // The statement becomes a literal itself, so its quotes are doubled, and only after the scan,
    // which has to see them as written. The values stand outside that literal as separate
    // arguments and must not be doubled again.
    text.replace(QLatin1String("'"), QLatin1String("''"));
    *out = QStringLiteral("EXEC sp_executesql N'") + text + QStringLiteral("', N'") + declarations.join(u',')
        + QStringLiteral("', ") + values.join(QStringLiteral(", "));
    return true;
}

} // namespace ado
