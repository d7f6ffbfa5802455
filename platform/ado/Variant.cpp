#include "ado/Variant.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>

namespace ado {

bool isTextType(DataType t)
{
    switch (t) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adGUID:
        return true;
    default:
        return false;
    }
}

bool isBinaryType(DataType t)
{
    return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

bool isIntegerType(DataType t)
{
    return t == adTinyInt || t == adUnsignedTinyInt || t == adSmallInt || t == adInteger
        || t == adBigInt;
}

bool isExactNumericType(DataType t)
{
    return t == adNumeric || t == adDecimal || t == adCurrency;
}

bool isNumberType(DataType t)
{
    return isIntegerType(t) || isExactNumericType(t) || t == adSingle || t == adDouble;
}

bool isDateType(DataType t)
{
    return t == adDBTimeStamp || t == adDate;
}

bool isLongType(DataType t)
{
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

// ---------------------------------------------------------------------------------------------
// Timestamp

QDateTime Timestamp::toQDateTime() const
{
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs));
}

Timestamp Timestamp::fromQDateTime(const QDateTime &dt)
{
    return Timestamp{dt.date(), dt.time().msecsSinceStartOfDay()};
}

int Timestamp::compare(const Timestamp &a, const Timestamp &b)
{
    if (a.date != b.date)
        return a.date < b.date ? -1 : 1;
    return a.msecs < b.msecs ? -1 : (a.msecs > b.msecs ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Variant

Variant Variant::null()
{
    Variant v;
    v.m_null = true;
    return v;
}

Variant::Variant(int v, DataType t) : m_type(t), m_data(qint64(v)) {}
Variant::Variant(qint64 v, DataType t) : m_type(t), m_data(v) {}
Variant::Variant(bool v) : m_type(adBoolean), m_data(qint64(v ? 1 : 0)) {}
Variant::Variant(double v, DataType t) : m_type(t), m_data(v) {}
Variant::Variant(const Decimal &v, DataType t) : m_type(t), m_data(v) {}
Variant::Variant(const QString &v, DataType t) : m_type(t), m_data(v) {}
Variant::Variant(const char *utf8) : m_type(adVarWChar), m_data(QString::fromUtf8(utf8)) {}
Variant::Variant(const QDateTime &v, DataType t) : m_type(t), m_data(Timestamp::fromQDateTime(v)) {}
Variant::Variant(const Timestamp &v, DataType t) : m_type(t), m_data(v) {}
Variant::Variant(const QByteArray &v, DataType t) : m_type(t), m_data(v) {}

VarType Variant::varType() const
{
    if (m_null)
        return VT_NULL;
    switch (m_type) {
    case adEmpty: return VT_EMPTY;
    case adSmallInt: return VT_I2;
    case adInteger: return VT_I4;
    case adSingle: return VT_R4;
    case adDouble: return VT_R8;
    case adCurrency: return VT_CY;
    case adDate:
    case adDBTimeStamp: return VT_DATE;
    case adBoolean: return VT_BOOL;
    case adDecimal:
    case adNumeric: return VT_DECIMAL;
    case adTinyInt: return VT_I1;
    case adUnsignedTinyInt: return VT_UI1;
    case adBigInt: return VT_I8;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return VT_ARRAY_UI1;
    default: return VT_BSTR; // the text types and adGUID
    }
}

namespace {

const QString kDateFormats[] = {
    QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd hh:mm:ss"),
    QStringLiteral("yyyy-MM-dd hh:mm"),        QStringLiteral("yyyy-MM-dd"),
    QStringLiteral("yyyy/M/d h:mm:ss"),        QStringLiteral("yyyy/M/d h:mm"),
    QStringLiteral("yyyy/M/d"),                QStringLiteral("yyyy-M-d"),
    QStringLiteral("yyyyMMdd"),                QStringLiteral("yyyy-MM-ddThh:mm:ss"),
};

bool parseDate(const QString &text, QDateTime *out)
{
    const QString s = text.trimmed();
    for (const QString &f : kDateFormats) {
        QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid()) {
            *out = dt;
            return true;
        }
    }
    return false;
}

// OLE automation dates: days since 1899-12-30, the fraction being the time of day.
QDateTime fromOleDate(double d)
{
    const QDate base(1899, 12, 30);
    const double days = std::floor(d);
    const double frac = std::fabs(d - days);
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0).addMSecs(int(std::llround(frac * 86400000.0))));
}

bool inRange(qint64 v, DataType t)
{
    switch (t) {
    case adTinyInt: return v >= -128 && v <= 127;
    case adUnsignedTinyInt: return v >= 0 && v <= 255;
    case adSmallInt: return v >= -32768 && v <= 32767;
    case adInteger: return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    default: return true;
    }
}

} // namespace

qint64 Variant::toInt64(bool *ok) const
{
    bool good = true;
    qint64 r = 0;
    if (const auto *i = std::get_if<qint64>(&m_data)) {
        r = *i;
    } else if (const auto *d = std::get_if<double>(&m_data)) {
        good = std::isfinite(*d) && std::fabs(*d) < 9.2e18;
        r = good ? qint64(std::llround(*d)) : 0;
    } else if (const auto *dec = std::get_if<Decimal>(&m_data)) {
        const Decimal z = dec->rescaled(0);
        good = z.units <= std::numeric_limits<qint64>::max() && z.units >= std::numeric_limits<qint64>::min();
        r = good ? qint64(z.units) : 0;
    } else if (const auto *s = std::get_if<QString>(&m_data)) {
        Decimal dec2;
        if (Decimal::parse(*s, &dec2))
            return Variant(dec2).toInt64(ok);
        good = false;
    } else {
        good = false;
    }
    if (ok)
        *ok = good;
    return r;
}

int Variant::toInt(bool *ok) const
{
    bool good = false;
    const qint64 v = toInt64(&good);
    good = good && inRange(v, adInteger);
    if (ok)
        *ok = good;
    return good ? int(v) : 0;
}

double Variant::toDouble(bool *ok) const
{
    bool good = true;
    double r = 0;
    if (const auto *i = std::get_if<qint64>(&m_data))
        r = double(*i);
    else if (const auto *d = std::get_if<double>(&m_data))
        r = *d;
    else if (const auto *dec = std::get_if<Decimal>(&m_data))
        r = dec->toDouble();
    else if (const auto *s = std::get_if<QString>(&m_data))
        r = s->trimmed().toDouble(&good);
    else if (const auto *dt = std::get_if<Timestamp>(&m_data))
        r = double(QDate(1899, 12, 30).daysTo(dt->date)) + dt->msecs / 86400000.0;
    else
        good = false;
    if (ok)
        *ok = good;
    return r;
}

Decimal Variant::toDecimal(bool *ok) const
{
    bool good = true;
    Decimal r;
    if (const auto *i = std::get_if<qint64>(&m_data))
        r = Decimal{*i, 0};
    else if (const auto *d = std::get_if<double>(&m_data))
        good = std::isfinite(*d) && Decimal::parse(QString::number(*d, 'g', 15), &r);
    else if (const auto *dec = std::get_if<Decimal>(&m_data))
        r = *dec;
    else if (const auto *s = std::get_if<QString>(&m_data)) {
        good = Decimal::parse(*s, &r);
        if (!good) { // "1e3" and the like
            const double d = s->trimmed().toDouble(&good);
            if (good)
                good = Decimal::parse(QString::number(d, 'g', 15), &r);
        }
    } else
        good = false;
    if (ok)
        *ok = good;
    return good ? r : Decimal{};
}

bool Variant::toBool(bool *ok) const
{
    bool good = true;
    bool r = false;
    if (const auto *s = std::get_if<QString>(&m_data)) {
        const QString t = s->trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            r = true;
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            r = false;
        else
            r = toDouble(&good) != 0;
    } else if (std::holds_alternative<qint64>(m_data) || std::holds_alternative<double>(m_data)
               || std::holds_alternative<Decimal>(m_data)) {
        r = toDouble(&good) != 0;
    } else {
        good = false;
    }
    if (ok)
        *ok = good;
    return good && r;
}

QDateTime Variant::toDateTime(bool *ok) const
{
    if (const auto *dt = std::get_if<Timestamp>(&m_data)) {
        if (ok)
            *ok = true;
        return dt->toQDateTime();
    }
    bool good = true;
    QDateTime r;
    if (const auto *s = std::get_if<QString>(&m_data))
        good = parseDate(*s, &r);
    else if (std::holds_alternative<double>(m_data) || std::holds_alternative<qint64>(m_data)
             || std::holds_alternative<Decimal>(m_data))
        r = fromOleDate(toDouble());
    else
        good = false;
    if (ok)
        *ok = good;
    return r;
}

Timestamp Variant::toTimestamp(bool *ok) const
{
    if (const auto *dt = std::get_if<Timestamp>(&m_data)) {
        if (ok)
            *ok = true;
        return *dt;
    }
    bool good = false;
    const QDateTime d = toDateTime(&good);
    if (ok)
        *ok = good && d.isValid();
    return good ? Timestamp::fromQDateTime(d) : Timestamp{};
}

QString Variant::toString() const
{
    if (const auto *s = std::get_if<QString>(&m_data))
        return *s;
    if (const auto *i = std::get_if<qint64>(&m_data)) {
        if (m_type == adBoolean)
            return *i ? QStringLiteral("True") : QStringLiteral("False");
        return QString::number(*i);
    }
    if (const auto *d = std::get_if<double>(&m_data))
        return QString::number(*d, 'g', m_type == adSingle ? 7 : 15);
    if (const auto *dec = std::get_if<Decimal>(&m_data)) {
        // As the automation conversion gives it: no trailing zeros after the point.
        QString s = dec->toString();
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s;
    }
    if (const auto *dt = std::get_if<Timestamp>(&m_data)) {
        const QString day = dt->date.toString(QStringLiteral("yyyy-MM-dd"));
        if (dt->msecs == 0)
            return day;
        return day + u' ' + QTime::fromMSecsSinceStartOfDay(dt->msecs).toString(QStringLiteral("hh:mm:ss"));
    }
    return QString();
}

QByteArray Variant::toBytes() const
{
    if (const auto *b = std::get_if<QByteArray>(&m_data))
        return *b;
    return QByteArray();
}

bool Variant::convertTo(DataType t, Variant *out) const
{
    if (isNullOrEmpty() || t == adEmpty || t == adVariant || t == m_type) {
        *out = *this;
        return true;
    }
    bool ok = true;
    if (isTextType(t)) {
        if (std::holds_alternative<QByteArray>(m_data))
            return false;
        *out = Variant(toString(), t);
    } else if (isIntegerType(t)) {
        const qint64 v = toInt64(&ok);
        if (!ok || !inRange(v, t))
            return false;
        *out = Variant(v, t);
    } else if (t == adBoolean) {
        const bool b = toBool(&ok);
        if (!ok)
            return false;
        *out = Variant(b);
    } else if (t == adSingle || t == adDouble) {
        const double d = toDouble(&ok);
        if (!ok || std::holds_alternative<Timestamp>(m_data))
            return false;
        *out = Variant(d, t);
    } else if (isExactNumericType(t)) {
        Decimal d = toDecimal(&ok);
        if (!ok)
            return false;
        if (t == adCurrency)
            d = d.rescaled(4);
        *out = Variant(d, t);
    } else if (isDateType(t)) {
        const Timestamp dt = toTimestamp(&ok);
        if (!ok || !dt.date.isValid())
            return false;
        *out = Variant(dt, t);
    } else if (isBinaryType(t)) {
        const auto *b = std::get_if<QByteArray>(&m_data);
        if (!b)
            return false;
        *out = Variant(*b, t);
    } else {
        return false;
    }
    return true;
}

int Variant::compare(const Variant &a, const Variant &b)
{
    const bool an = a.isNullOrEmpty();
    const bool bn = b.isNullOrEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);

    const auto &ad = a.m_data;
    const auto &bd = b.m_data;
    auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };

    // The common case first: both sides stored alike.
    if (ad.index() == bd.index()) {
        if (const auto *x = std::get_if<qint64>(&ad))
            return sign(*x, std::get<qint64>(bd));
        if (const auto *x = std::get_if<Decimal>(&ad)) {
            const Decimal &y = std::get<Decimal>(bd);
            if (x->scale == y.scale)
                return sign(x->units, y.units);
            return Decimal::compare(*x, y);
        }
        if (const auto *x = std::get_if<double>(&ad))
            return sign(*x, std::get<double>(bd));
        if (const auto *x = std::get_if<Timestamp>(&ad))
            return Timestamp::compare(*x, std::get<Timestamp>(bd));
        if (const auto *x = std::get_if<QString>(&ad))
            return x->compare(std::get<QString>(bd), Qt::CaseInsensitive);
    }
    if (std::holds_alternative<QByteArray>(ad) || std::holds_alternative<QByteArray>(bd))
        return sign(a.toBytes(), b.toBytes());
    if (std::holds_alternative<Timestamp>(ad) || std::holds_alternative<Timestamp>(bd)) {
        bool ok1 = false, ok2 = false;
        const Timestamp x = a.toTimestamp(&ok1);
        const Timestamp y = b.toTimestamp(&ok2);
        if (ok1 && ok2)
            return Timestamp::compare(x, y);
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
    // At least one number: compare as numbers when the other side reads as one.
    if (std::holds_alternative<qint64>(ad) && std::holds_alternative<qint64>(bd))
        return sign(std::get<qint64>(ad), std::get<qint64>(bd));
    if (std::holds_alternative<double>(ad) || std::holds_alternative<double>(bd)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toDouble(&ok1);
        const double y = b.toDouble(&ok2);
        if (ok1 && ok2)
            return sign(x, y);
    } else {
        bool ok1 = false, ok2 = false;
        const Decimal x = a.toDecimal(&ok1);
        const Decimal y = b.toDecimal(&ok2);
        if (ok1 && ok2)
            return Decimal::compare(x, y);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

bool Variant::sameAs(const Variant &other) const
{
    if (m_null != other.m_null || m_type != other.m_type)
        return false;
    if (m_data.index() != other.m_data.index())
        return false;
    if (const auto *d = std::get_if<Decimal>(&m_data)) {
        const Decimal &e = std::get<Decimal>(other.m_data);
        return d->units == e.units && d->scale == e.scale;
    }
    return m_data == other.m_data;
}

} // namespace ado
