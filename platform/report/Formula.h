#pragma once
// The report formula language: 'text' literals (an apostrophe doubled inside; "text" works
// the same way), numbers, true and false, {Table.Field} field references, {@name} formula
// references, + - * /, comparisons (= <> < > <= >=), and, or, not, parentheses, chained
// if ... then ... else, and the functions isnull, TrimLeft, TrimRight, left, Right, ToText,
// round, Date and Sum. Function names and keywords are not case-sensitive.
//
// Values are text, number, date, date-time, boolean or null. Arithmetic and comparisons with
// a null give null; a null or false condition takes the else branch.

#include "ReportError.h"
#include "RowSource.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace report {

struct Value
{
    enum class Type { Null, Text, Number, Boolean, Date, DateTime };
    Type type = Type::Null;
    QString text;
    double number = 0;
    bool boolean = false;
    QDateTime dateTime; // Date uses its date part

    static Value null() { return {}; }
    static Value fromText(const QString &t) { Value v; v.type = Type::Text; v.text = t; return v; }
    static Value fromNumber(double n) { Value v; v.type = Type::Number; v.number = n; return v; }
    static Value fromBool(bool b) { Value v; v.type = Type::Boolean; v.boolean = b; return v; }
    static Value fromDate(const QDate &d);
    static Value fromDateTime(const QDateTime &dt);
    // A database value of a column type; a null QVariant gives null.
    static Value fromVariant(const QVariant &v, FieldType type);

    bool isNull() const { return type == Type::Null; }
    bool isTrue() const; // the value as a condition
    QVariant toVariant() const;
};

// Ordering of values for sorting and grouping: null first, then by value; values of different
// types order by type. Returns <0, 0 or >0.
int compareValues(const Value &a, const Value &b);

struct FormulaNode;

// What a formula sees of its report while it is evaluated.
class FormulaContext
{
public:
    virtual ~FormulaContext() = default;
    // The field of the current record; throws report::Error for an unknown table or field.
    virtual Value fieldValue(const QString &table, const QString &field) = 0;
    // The value of the formula field {@name}; throws for an unknown name or a cycle.
    virtual Value formulaValue(const QString &name) = 0;
    // Sum of the expression over the records of the report (group empty) or over the records
    // of the current record's group whose condition is `group` ("{@fu1}").
    virtual Value sum(const FormulaNode &expression, const QString &group) = 0;
};

class Formula
{
public:
    // Parses a formula text; throws report::Error naming the fault. An empty text (only
    // blanks) is a formula whose value is null.
    static std::shared_ptr<const Formula> parse(const QString &text);
    ~Formula();

    Value evaluate(FormulaContext &context) const;
    const QString &text() const { return m_text; }

private:
    Formula() = default;
    QString m_text;
    std::unique_ptr<FormulaNode> m_root;
};

// Evaluates a node of a parsed formula (for FormulaContext::sum).
Value evaluateNode(const FormulaNode &node, FormulaContext &context);

// The most decimal places that rounding and ToText use; a larger count is this one.
constexpr int kMaxDecimals = 15;

// Rounds half away from zero to `decimals` places (a negative count rounds to tens, ...).
double roundTo(double value, int decimals);

// Text of a number with fixed decimals and optional thousands separators: 1,234.50.
QString fixedText(double value, int decimals, bool thousands);

// Text of a value as ToText gives it with its default format.
QString valueText(const Value &v);

} // namespace report
