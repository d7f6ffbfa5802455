/*
 * Supplies the two data steps of a column filter: the values to offer and the condition text built
 * from the user's choice. The first sorts all values of a column in the server's order and drops
 * neighbours that compare equal, so sorting and duplicate removal must share one comparison. The
 * second turns each typed value into a literal according to the column type, and gives out a text
 * only if every value was accepted.
 */
#include "ValueFilter.h"

#include "DbHelpers.h"

#include "ado/Recordset.h"
#include "sqlserver/SqlServer.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kNotANumber = QStringLiteral("“%1”不是数字，数值列只能按数字筛选。");

// Ordering as the server's ORDER BY: null first, texts by the collation, the rest by value.
int serverCompare(const ado::Variant &a, const ado::Variant &b)
{
    // Null against null gives 0, null against a value -1, a value against null 1.
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return (a.isNullOrEmpty() ? 0 : 1) - (b.isNullOrEmpty() ? 0 : 1);
    if (ado::isTextType(a.type()) && ado::isTextType(b.type()))
        return sqlserver::collateCompare(a.toString(), b.toString());
    return ado::Variant::compare(a, b);
}

// Accepts "5", "-3", "5." and ".5"; refuses an empty text, a lone "." and exponents such as "1e5".
bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// O'Neil becomes 'O''Neil'.
QString quoted(const QString &value)
{
    QString doubled = value;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

} // namespace

QStringList DistinctColumnValues(const ado::Recordset &recordset, int field)
{
    QVector<ado::Variant> values = recordset.valuesOfAllRecords(field);
    // Being stable, the sort keeps equal values in record order, so the spelling shown for a group
    // is that of its first record.
    std::stable_sort(values.begin(), values.end(), [](const ado::Variant &a, const ado::Variant &b) {
        return serverCompare(a, b) < 0;
    });
    QStringList texts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0 && serverCompare(values[i - 1], values[i]) == 0)
            continue;
        texts << VariantToText(values[i]);
    }
    return texts;
}

bool IsNumericFilterType(int type)
{
    return type == ado::adInteger || type == ado::adDouble || type == ado::adNumeric;
}

bool BuildValueFilter(const QString &field, int type, const ValueCondition &condition,
                      QString *filter, QString *error)
{
    filter->clear();
    const bool numeric = IsNumericFilterType(type);
    bool ok = true;
    // Makes one literal. A refused number clears ok and writes the message only the first time, so
    // *error names the first bad value; the remaining terms are still built but dropped at the
    // end.
    const auto value = [&](const QString &text) {
        if (!numeric)
            return quoted(text);
        // Blanks around a number change nothing; anything else would be SQL of the user's.
        const QString number = text.trimmed();
        if (!isNumber(number)) {
            if (ok)
                *error = kNotANumber.arg(text);
            ok = false;
        }
        return number;
    };
    QStringList terms;
    QString join;
    if (!condition.equal.isEmpty()) {
        // Empty parts are kept: "A,,B" on a text column also asks for F='', and "1,,2" on a
        // numeric one is refused because an empty text is no number.
        for (const QString &part : condition.equal.split(u','))
            terms << field + u'=' + value(part);
        join = QStringLiteral(" or ");
    } else {
        if (!condition.lower.isEmpty())
            terms << field + QStringLiteral(">=") + value(condition.lower);
        if (!condition.upper.isEmpty())
            terms << field + QStringLiteral("<=") + value(condition.upper);
        join = QStringLiteral(" and ");
    }
    // *filter was cleared at the start, so a refused condition leaves it empty.
    if (!ok)
        return false;
    *filter = terms.join(join);
    return true;
}
