#include "datagrid/NumberFormatter.h"

#include <QLocale>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace datagrid {

namespace {

// A number as its decimal digits: integer digits without leading zeros ("" for 0) and
// fraction digits without trailing zeros.
struct Digits
{
    bool negative = false;
    QString integer;
    QString fraction;

    bool isZero() const { return integer.isEmpty() && fraction.isEmpty(); }

    void normalise()
    {
        int lead = 0;
        while (lead < integer.size() && integer.at(lead) == u'0')
            ++lead;
        integer.remove(0, lead);
        int end = fraction.size();
        while (end > 0 && fraction.at(end - 1) == u'0')
            --end;
        fraction.truncate(end);
    }

    // Multiplies by 10^shift (shift may be negative).
    void shift(int places)
    {
        if (places > 0) {
            QString frac = fraction.leftJustified(places, u'0');
            integer += frac.left(places);
            fraction = frac.mid(places);
        } else if (places < 0) {
            const int n = -places;
            QString in = integer.rightJustified(n, u'0');
            fraction = in.right(n) + fraction;
            integer = in.left(in.size() - n);
        }
        normalise();
    }

    // Rounds to `places` fraction digits, half away from zero.
    void round(int places)
    {
        if (fraction.size() <= places)
            return;
        const bool up = fraction.at(places) >= u'5';
        fraction.truncate(places);
        if (up) {
            QString all = integer + fraction;
            int i = all.size() - 1;
            while (i >= 0 && all.at(i) == u'9') {
                all[i] = u'0';
                --i;
            }
            if (i >= 0)
                all[i] = QChar(all.at(i).unicode() + 1);
            else
                all.prepend(u'1');
            integer = all.left(all.size() - places);
            fraction = all.right(places);
        }
        normalise();
    }
};

bool parseDecimal(const QString &text, Digits *out)
{
    const QString t = text.trimmed();
    int i = 0;
    Digits d;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        d.negative = t.at(i) == u'-';
        ++i;
    }
    bool any = false;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        d.integer += t.at(i++);
        any = true;
    }
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            d.fraction += t.at(i++);
            any = true;
        }
    }
    if (!any || i != t.size())
        return false;
    d.normalise();
    *out = d;
    return true;
}

Digits digitsOfDouble(double v)
{
    Digits d;
    d.negative = v < 0;
    // 15 significant digits, as the Basic runtime converts a double to text.
    const QString e = QString::number(std::fabs(v), 'e', 14); // "d.dddddddddddddde+XX"
    const int ePos = e.indexOf(u'e');
    QString mantissa = e.left(ePos);
    mantissa.remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    d.integer = mantissa.left(1);
    d.fraction = mantissa.mid(1);
    d.normalise();
    d.shift(exponent);
    return d;
}

// Splits a format into its sections at ';' outside quotes and escapes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'\\' && i + 1 < format.size()) {
            current += c;
            current += format.at(++i);
            continue;
        } else if (!quoted && c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// ---------------------------------------------------------------------------------------------
// Number sections

enum class Tok { Zero, Hash, Space, Point, Comma, Percent, Exp, Literal };

struct Token
{
    Tok kind;
    QString text; // literal text; for Exp "E+" or "E-" as written
};

QVector<Token> tokenizeNumber(const QString &s)
{
    QVector<Token> out;
    auto literal = [&out](const QString &t) {
        if (!out.isEmpty() && out.last().kind == Tok::Literal)
            out.last().text += t;
        else
            out.push_back({Tok::Literal, t});
    };
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            const int end = s.indexOf(u'"', i + 1);
            const int stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                literal(QString(s.at(++i)));
        } else if (c == u'0') {
            out.push_back({Tok::Zero, {}});
        } else if (c == u'#') {
            out.push_back({Tok::Hash, {}});
        } else if (c == u'?') {
            out.push_back({Tok::Space, {}});
        } else if (c == u'.') {
            out.push_back({Tok::Point, {}});
        } else if (c == u',') {
            out.push_back({Tok::Comma, {}});
        } else if (c == u'%') {
            out.push_back({Tok::Percent, {}});
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size()
                   && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')) {
            out.push_back({Tok::Exp, s.mid(i, 2)});
            ++i;
        } else {
            literal(QString(c));
        }
    }
    return out;
}

bool isDigitTok(Tok k)
{
    return k == Tok::Zero || k == Tok::Hash || k == Tok::Space;
}

QString formatNumberSection(Digits d, const QString &section, bool withMinus)
{
    QVector<Token> toks = tokenizeNumber(section);

    int pointAt = -1, expAt = -1;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].kind == Tok::Point) {
            if (pointAt < 0 && expAt < 0)
                pointAt = i;
            else
                toks[i] = {Tok::Literal, QStringLiteral(".")};
        } else if (toks[i].kind == Tok::Exp) {
            if (expAt < 0)
                expAt = i;
            else
                toks[i] = {Tok::Literal, toks[i].text};
        }
    }
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : toks.size());
    const int fracEnd = expAt >= 0 ? expAt : toks.size();

    // Commas of the integer part: one followed by a digit placeholder turns on grouping,
    // the others (right of the last integer placeholder) divide by 1000 each.
    bool grouping = false;
    int scaleThousands = 0;
    int lastIntDigit = -1;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitTok(toks[i].kind))
            lastIntDigit = i;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[i].kind != Tok::Comma)
            continue;
        if (i < lastIntDigit)
            grouping = true;
        else if (lastIntDigit >= 0 || pointAt >= 0)
            ++scaleThousands;
    }

    int intCount = 0, fracCount = 0, expCount = 0, expZeros = 0, percents = 0;
    for (int i = 0; i < toks.size(); ++i) {
        const Tok k = toks[i].kind;
        if (k == Tok::Percent)
            ++percents;
        if (!isDigitTok(k))
            continue;
        if (i < intEnd)
            ++intCount;
        else if (i < fracEnd)
            ++fracCount;
        else {
            ++expCount;
            if (k == Tok::Zero)
                ++expZeros;
        }
    }

    d.shift(2 * percents - 3 * scaleThousands);

    int exponent = 0;
    if (expAt >= 0) {
        const int want = qMax(1, intCount);
        if (!d.isZero()) {
            // Position of the first significant digit relative to the point.
            int magnitude;
            if (!d.integer.isEmpty()) {
                magnitude = d.integer.size();
            } else {
                int z = 0;
                while (z < d.fraction.size() && d.fraction.at(z) == u'0')
                    ++z;
                magnitude = -z;
            }
            exponent = magnitude - want;
            d.shift(-exponent);
            d.round(fracCount);
            if (d.integer.size() > want) { // 9.99 rounded up to 10.0
                d.shift(-1);
                ++exponent;
                d.round(fracCount);
            }
        }
    } else {
        d.round(fracCount);
    }
    if (d.isZero())
        d.negative = false;

    // Integer placeholders, filled from the right.
    QVector<QString> intOut(toks.size());
    {
        const QString digits = d.integer;
        int p = 0; // digit position from the right
        auto withGroup = [&](const QString &digit, int pos) {
            return (grouping && pos > 0 && pos % 3 == 0) ? digit + u',' : digit;
        };
        int firstPlaceholder = -1;
        for (int i = intEnd - 1; i >= 0; --i) {
            const Tok k = toks[i].kind;
            if (!isDigitTok(k))
                continue;
            firstPlaceholder = i;
            if (p < digits.size()) {
                intOut[i] = withGroup(QString(digits.at(digits.size() - 1 - p)), p);
            } else if (k == Tok::Zero) {
                intOut[i] = withGroup(QStringLiteral("0"), p);
            } else if (k == Tok::Space) {
                intOut[i] = QStringLiteral(" ");
            }
            ++p;
        }
        if (firstPlaceholder >= 0 && p < digits.size()) {
            QString extra;
            for (int q = digits.size() - 1; q >= p; --q)
                extra += withGroup(QString(digits.at(digits.size() - 1 - q)), q);
            intOut[firstPlaceholder] = extra + intOut[firstPlaceholder];
        }
    }

    // Fraction placeholders, left to right; trailing zeros in '#' places are dropped.
    {
        const QString frac = d.fraction.leftJustified(fracCount, u'0');
        QVector<int> places;
        for (int i = intEnd; i < fracEnd; ++i)
            if (isDigitTok(toks[i].kind))
                places << i;
        int keep = places.size();
        while (keep > 0 && toks[places[keep - 1]].kind != Tok::Zero
               && frac.at(keep - 1) == u'0')
            --keep;
        for (int j = 0; j < places.size(); ++j) {
            if (j < keep)
                intOut[places[j]] = QString(frac.at(j));
            else if (toks[places[j]].kind == Tok::Space)
                intOut[places[j]] = QStringLiteral(" ");
        }
    }

    // Exponent digits.
    if (expAt >= 0) {
        QString e = QString::number(std::abs(exponent)).rightJustified(qMax(1, expZeros), u'0');
        QVector<int> places;
        for (int i = fracEnd + 1; i < toks.size(); ++i)
            if (isDigitTok(toks[i].kind))
                places << i;
        if (!places.isEmpty()) {
            // The last placeholder takes the last digit; the first takes what is left over.
            const int n = places.size();
            for (int j = n - 1, q = e.size() - 1; j >= 0; --j, --q) {
                if (q >= 0)
                    intOut[places[j]] = (j == 0) ? e.left(q + 1) : QString(e.at(q));
            }
        }
        const bool alwaysSign = toks[expAt].text.at(1) == u'+';
        QString sign = exponent < 0 ? QStringLiteral("-")
                                    : (alwaysSign ? QStringLiteral("+") : QString());
        intOut[expAt] = toks[expAt].text.left(1) + sign;
        if (places.isEmpty())
            intOut[expAt] += e;
    }

    QString out;
    for (int i = 0; i < toks.size(); ++i) {
        switch (toks[i].kind) {
        case Tok::Literal:
            out += toks[i].text;
            break;
        case Tok::Point:
            out += u'.';
            break;
        case Tok::Percent:
            out += u'%';
            break;
        case Tok::Comma:
            if (i >= intEnd)
                out += u',';
            break;
        default:
            out += intOut[i];
            break;
        }
    }
    if (withMinus && d.negative)
        out.prepend(u'-');
    return out;
}

QString namedNumberFormat(const QString &format)
{
    const QString f = format.trimmed().toLower();
    if (f == QLatin1String("fixed"))
        return QStringLiteral("0.00");
    if (f == QLatin1String("standard"))
        return QStringLiteral("#,##0.00");
    if (f == QLatin1String("percent"))
        return QStringLiteral("0.00%");
    if (f == QLatin1String("scientific"))
        return QStringLiteral("0.00E+00");
    if (f == QLatin1String("currency"))
        return QStringLiteral("\\￥#,##0.00;\\￥-#,##0.00");
    return QString();
}

QString generalNumber(Digits d)
{
    QString s = d.integer.isEmpty() ? QStringLiteral("0") : d.integer;
    if (!d.fraction.isEmpty())
        s += u'.' + d.fraction;
    if (d.negative && !d.isZero())
        s.prepend(u'-');
    return s;
}

QString formatDigits(const Digits &d, const QString &format);

QString formatNumberAsDate(const Digits &d, const QString &format)
{
    // A number under a date format is a date serial: days since 1899-12-30.
    bool ok = false;
    const double serial = generalNumber(d).toDouble(&ok);
    if (!ok)
        return generalNumber(d);
    const double days = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    const QDateTime dt(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0));
    return NumberFormatter::formatDateTime(dt.addMSecs(ms), format);
}

QString formatDigits(const Digits &d, const QString &format)
{
    const QString f = format.trimmed();
    if (f.isEmpty() || f.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return generalNumber(d);
    const QString named = namedNumberFormat(f);
    if (!named.isEmpty())
        return formatDigits(d, named);
    if (f.compare(QLatin1String("Yes/No"), Qt::CaseInsensitive) == 0)
        return d.isZero() ? QStringLiteral("No") : QStringLiteral("Yes");
    if (f.compare(QLatin1String("True/False"), Qt::CaseInsensitive) == 0)
        return d.isZero() ? QStringLiteral("False") : QStringLiteral("True");
    if (f.compare(QLatin1String("On/Off"), Qt::CaseInsensitive) == 0)
        return d.isZero() ? QStringLiteral("Off") : QStringLiteral("On");
    if (NumberFormatter::isDateFormat(format))
        return formatNumberAsDate(d, format);

    const QStringList sections = splitSections(format);
    if (sections.size() >= 3 && d.isZero() && !sections.at(2).isEmpty())
        return formatNumberSection(d, sections.at(2), false);
    if (d.negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        Digits abs = d;
        abs.negative = false;
        return formatNumberSection(abs, sections.at(1), false);
    }
    return formatNumberSection(d, sections.at(0), true);
}

// ---------------------------------------------------------------------------------------------
// Date sections

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

bool startsWithCi(const QString &s, int i, const char *word)
{
    return s.mid(i, int(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

struct DateTok
{
    QChar letter; // lower case; 0 for a literal; 'a' for an AM/PM marker
    int count = 0;
    QString text; // literal text, or the AM/PM marker as written
};

QVector<DateTok> tokenizeDate(const QString &s)
{
    QVector<DateTok> out;
    auto literal = [&out](const QString &t) {
        if (!out.isEmpty() && out.last().letter.isNull())
            out.last().text += t;
        else
            out.push_back({QChar(), 0, t});
    };
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            const int end = s.indexOf(u'"', i + 1);
            const int stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < s.size())
                literal(QString(s.at(++i)));
            continue;
        }
        if (startsWithCi(s, i, "AM/PM")) {
            out.push_back({u'a', 0, s.mid(i, 5)});
            i += 4;
            continue;
        }
        if (startsWithCi(s, i, "A/P")) {
            out.push_back({u'a', 0, s.mid(i, 3)});
            i += 2;
            continue;
        }
        if (startsWithCi(s, i, "AMPM")) {
            out.push_back({u'a', 0, QStringLiteral("AM/PM")});
            i += 3;
            continue;
        }
        const QChar l = c.toLower();
        if (QStringLiteral("ymdhnswqct").contains(l)) {
            int n = 1;
            while (i + n < s.size() && s.at(i + n).toLower() == l)
                ++n;
            out.push_back({l, n, {}});
            i += n - 1;
            continue;
        }
        literal(QString(c));
    }
    // "m" right after an hour, or right before a second, means minutes.
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].letter != u'm' || out[i].count > 2)
            continue;
        int prev = i - 1;
        while (prev >= 0 && out[prev].letter.isNull())
            --prev;
        int next = i + 1;
        while (next < out.size() && out[next].letter.isNull())
            ++next;
        if ((prev >= 0 && out[prev].letter == u'h') || (next < out.size() && out[next].letter == u's'))
            out[i].letter = u'n';
    }
    return out;
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString formatDateSection(const QDateTime &dt, const QString &section)
{
    const QVector<DateTok> toks = tokenizeDate(section);
    bool twelveHour = false;
    for (const DateTok &t : toks)
        if (t.letter == u'a')
            twelveHour = true;
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QLocale loc = programLocale();
    QString out;
    for (const DateTok &t : toks) {
        const int n = t.count;
        switch (t.letter.unicode()) {
        case 0:
            out += t.text;
            break;
        case 'a': {
            const bool pm = time.hour() >= 12;
            const QString m = t.text;
            if (m.size() == 5) { // AM/PM in the case written
                const QString part = pm ? m.mid(3, 2) : m.left(2);
                out += part;
            } else {
                out += pm ? m.mid(2, 1) : m.left(1);
            }
            break;
        }
        case 'y':
            if (n == 1)
                out += QString::number(date.dayOfYear());
            else if (n == 2)
                out += two(date.year() % 100);
            else if (n == 3)
                out += two(date.year() % 100) + QString::number(date.dayOfYear());
            else
                out += QString::number(date.year()).rightJustified(4, u'0');
            break;
        case 'm':
            if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += two(date.month());
            else if (n == 3)
                out += loc.monthName(date.month(), QLocale::ShortFormat);
            else
                out += loc.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3)
                out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += date.toString(QStringLiteral("yyyy-MM-dd"));
            else
                out += date.toString(QStringLiteral("yyyy年M月d日"));
            break;
        case 'h': {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n >= 2 ? two(h) : QString::number(h);
            break;
        }
        case 'n':
            out += n >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += n >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        case 'w':
            if (n == 1)
                out += QString::number(date.dayOfWeek() % 7 + 1); // Sunday is 1
            else
                out += QString::number((date.dayOfYear() + QDate(date.year(), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1);
            break;
        case 'q':
            out += QString::number((date.month() - 1) / 3 + 1);
            break;
        case 'c':
            out += NumberFormatter::generalDate(dt);
            break;
        case 't':
            if (n >= 5)
                out += time.toString(QStringLiteral("hh:mm:ss"));
            else
                out += QString(n, u't');
            break;
        }
    }
    return out;
}

QString namedDateFormat(const QString &format)
{
    const QString f = format.trimmed().toLower();
    if (f == QLatin1String("short date") || f == QLatin1String("medium date"))
        return QStringLiteral("yyyy-mm-dd");
    if (f == QLatin1String("long date"))
        return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    if (f == QLatin1String("long time"))
        return QStringLiteral("hh:nn:ss");
    if (f == QLatin1String("medium time"))
        return QStringLiteral("hh:nn AM/PM");
    if (f == QLatin1String("short time"))
        return QStringLiteral("hh:nn");
    return QString();
}

} // namespace

QString NumberFormatter::formatDecimal(const QString &number, const QString &format)
{
    Digits d;
    if (!parseDecimal(number, &d))
        return number;
    return formatDigits(d, format);
}

QString NumberFormatter::formatDouble(double value, const QString &format)
{
    if (!std::isfinite(value))
        return QString::number(value);
    return formatDigits(digitsOfDouble(value), format);
}

QString NumberFormatter::formatDateTime(const QDateTime &value, const QString &format)
{
    const QString f = format.trimmed();
    if (f.isEmpty() || f.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0)
        return generalDate(value);
    const QString named = namedDateFormat(f);
    if (!named.isEmpty())
        return formatDateSection(value, named);
    if (!isDateFormat(format)) {
        // A number format over a date shows the date serial.
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        const double serial = double(base.msecsTo(value)) / 86400000.0;
        return formatDouble(serial, format);
    }
    return formatDateSection(value, splitSections(format).at(0));
}

bool NumberFormatter::isDateFormat(const QString &format)
{
    const QString f = format.trimmed();
    if (f.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0
        || !namedDateFormat(f).isEmpty())
        return true;
    if (!namedNumberFormat(f).isEmpty()
        || f.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return false;
    bool letters = false;
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'0' || c == u'#')
            return false;
        if (QStringLiteral("ymdhnsqw").contains(c.toLower()))
            letters = true;
    }
    return letters;
}

QString NumberFormatter::generalDate(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QTime t = value.time();
    const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
    if (value.date() == QDate(1899, 12, 30) && !midnight)
        return t.toString(QStringLiteral("hh:mm:ss"));
    QString s = value.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!midnight)
        s += u' ' + t.toString(QStringLiteral("hh:mm:ss"));
    return s;
}

} // namespace datagrid
