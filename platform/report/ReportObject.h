#pragma once
// A report object placed in a section: a text, a field (a database field, a formula field or
// a special field such as PageNofM), a line, a box, a summary or a picture (an image file,
// its path in `text`, relative paths taken from the template's folder). Positions and sizes are
// twips (1/1440 inch) relative to the section's top-left corner inside the page margins; a
// line runs from (left, top) to (left + width, top + height), so moving its top moves it.

#include <QFont>
#include <QMap>
#include <QRgb>
#include <QString>

#include <memory>

namespace report {

enum class ObjectKind { Text, Field, Line, Box, Summary, Picture };

// Horizontal alignment with the engine's numbers.
enum class Alignment { Default = 0, Left = 1, Center = 2, Right = 3 };

enum class SummaryKind { Sum = 0, Count = 6 };

enum class NegativeFormat { LeadingMinus, TrailingMinus, Brackets };

// How a field or summary shows a number.
struct NumberFormat
{
    int decimals = 2;        // shown when no DecimalPlaces condition formula is set
    int roundingSetting = 9; // the engine's code: values are rounded to 11 - code decimals
    bool thousands = true;
    NegativeFormat negative = NegativeFormat::LeadingMinus;
    QString symbol;          // e.g. "%"; shown when symbolFormat is not 0
    int symbolFormat = 0;    // 0 none, otherwise the symbol is shown
    int symbolPosition = 0;  // 0, 1 before the number; 2, 3 after it

    bool operator==(const NumberFormat &) const = default;
};

class ReportObject
{
public:
    ReportObject(ObjectKind kind, const QString &name) : m_kind(kind), m_name(name) {}

    ObjectKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }

    int left = 0;
    int top = 0;
    int width = 1440;
    int height = 225;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    void setLeft(int x) { left = x; }
    void setTop(int y) { top = y; }

    QString text;  // text objects
    QString field; // field and summary objects: "{Command.F}", "{@name}", "PageNofM", ...
    QFont font = defaultFont();
    QRgb color = qRgb(0, 0, 0);
    Alignment alignment = Alignment::Default;
    bool border = false;
    bool canGrow = false;
    int lineWidth = 10; // lines and boxes, twips
    NumberFormat number;
    bool suppressIfDuplicated = false;
    SummaryKind summaryKind = SummaryKind::Sum;

    // Condition formulas by name ("DecimalPlaces", "Suppress"); an empty text removes one.
    QMap<QString, QString> conditions;
    void setConditionFormula(const QString &name, const QString &formula);
    QString conditionFormula(const QString &name) const { return conditions.value(name); }

    // A null font keeps the object's own font: the report-font tables leave entries empty
    // when font.rpt is missing, and a report built then keeps its default font.
    void setFont(const std::shared_ptr<QFont> &f)
    {
        if (f)
            font = *f;
    }
    void setFont(const QFont &f) { font = f; }

    // The font an object gets when nothing else is said: 宋体 9 pt.
    static QFont defaultFont();

    bool sameProperties(const ReportObject &o) const;

private:
    ObjectKind m_kind;
    QString m_name;
};

} // namespace report
