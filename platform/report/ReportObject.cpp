/*
 * Handles the parts of a report object that need more than a plain assignment: condition formulas,
 * the default font and comparison.
 */
#include "ReportObject.h"

#include "ReportFonts.h"

namespace report {

void ReportObject::setConditionFormula(const QString &name, const QString &formula)
{
    if (formula.isEmpty())
        conditions.remove(name);
    else
        conditions.insert(name, formula);
}

QFont ReportObject::defaultFont()
{
    return reportFont(QStringLiteral("宋体"), 9);
}

bool ReportObject::sameProperties(const ReportObject &o) const
{
    // Fonts are compared by the five attributes a template stores, not with QFont's own operator,
    // so two objects can be equal although their QFont values differ in some other setting.
    return m_kind == o.m_kind && m_name == o.m_name && left == o.left && top == o.top
        && width == o.width && height == o.height && text == o.text && field == o.field
        && font.family() == o.font.family() && font.pointSizeF() == o.font.pointSizeF()
        && font.weight() == o.font.weight() && font.italic() == o.font.italic()
        && font.underline() == o.font.underline() && color == o.color
        && alignment == o.alignment && border == o.border && canGrow == o.canGrow
        && lineWidth == o.lineWidth && number == o.number
        && suppressIfDuplicated == o.suppressIfDuplicated && summaryKind == o.summaryKind
        && conditions == o.conditions;
}

} // namespace report
