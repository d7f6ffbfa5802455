#include "DbHelpers.h"

#include "ado/Variant.h"

#include <QDate>

namespace {

// Right-trims the blanks, tabs and line ends that the ANSI text's TrimRight removes.
QString trimRight(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0) {
        const QChar c = s.at(end - 1);
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f')
            break;
        --end;
    }
    return s.left(end);
}

} // namespace

QString VariantToText(const ado::Variant &value)
{
    switch (value.varType()) {
    case ado::VT_I4:
    case ado::VT_INT:
        return QString::number(value.toInt64());
    case ado::VT_DECIMAL:
        // Rounded on the exact value (half away from zero), so 2.675 gives 2.68 and large
        // values keep all their digits.
        return value.toDecimal().rescaled(2).toString();
    case ado::VT_DATE: {
        const QDate d = value.toDateTime().date();
        return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
    }
    case ado::VT_BSTR:
        return trimRight(value.toString());
    default:
        return QString();
    }
}
