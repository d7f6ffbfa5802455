#pragma once
// The texts of Recordset.Filter, Recordset.Find and Recordset.Sort in ADO syntax.
//
// Filter criteria: comparisons "field op value" with op one of = <> < > <= >= LIKE, joined by
// AND and OR (AND binds closer) and grouped with parentheses. A field is a name or a
// [bracketed] name; a value is a 'quoted text' (a quote doubled inside), a #date#, a number or
// NULL ("field = NULL", "field <> NULL"). LIKE takes * or % as "any characters". Texts compare
// without regard to case and to trailing blanks. A value is converted to the type of its field
// when the criteria are parsed, so qty='5' and qty=5 are the same on a numeric field.
//
// Sort: "field [ASC|DESC], ..." (ASC when not given).

#include "ado/Variant.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace ado {

// Resolves a field name (case-insensitive) to its index, -1 when there is none.
using FieldLookup = std::function<int(const QString &name)>;
using FieldTypeOf = std::function<DataType(int field)>;

struct SortKey
{
    int field = -1;
    bool descending = false;
};

// Throws Error adErrItemNotFound for an unknown field, adErrInvalidArgument for bad syntax.
QVector<SortKey> parseSort(const QString &text, const FieldLookup &lookup);

class Criteria
{
public:
    // Throws Error adErrInvalidArgument when the text is not valid criteria (syntax, an unknown
    // field, a value that does not fit its field).
    static Criteria parse(const QString &text, const FieldLookup &lookup, const FieldTypeOf &typeOf);

    bool isEmpty() const { return !m_root; }
    bool matches(const std::function<Variant(int field)> &valueOf) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace ado
