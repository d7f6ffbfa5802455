#pragma once
// What the value filter (popsele) works with, without a dialog: the distinct values a column
// offers, and the Filter text made from the three fields the user filled in.
//
// The Filter text goes to the bound Recordset and, through %filt%, into the pane's SQL texts
// as written, so it is built from terms whose values are literals, never by editing the
// typed text: a value of a text column is quoted with ' doubled, and a value of a numeric
// column must be a number.

#include <QString>
#include <QStringList>

namespace ado {
class Recordset;
} // namespace ado

// The three fields of the dialog, trimmed: equal to (values separated by commas), from, to.
struct ValueCondition
{
    QString equal;
    QString lower;
    QString upper;

    bool isEmpty() const { return equal.isEmpty() && lower.isEmpty() && upper.isEmpty(); }
};

// The distinct values of field `field` over every record of the Recordset, whatever its
// Filter and without moving it, smallest first, as the server compares and orders them (a
// text column by the server's collation, so "abc" and "ABC " are one value), each shown as
// VariantToText gives it. A null is the smallest value and shows as an empty text.
QStringList DistinctColumnValues(const ado::Recordset &recordset, int field);

// True for the ADO types whose filter values stand unquoted: 3 integer, 5 double, 131 numeric.
bool IsNumericFilterType(int type);

// The Filter text of the condition on the field: the equal values (split at commas, parts
// not trimmed) as F='A' or F='B'; else the bounds as F>='x', F<='y' or both joined by and.
// The equal values win over the bounds; an empty condition gives an empty text. For a numeric
// type every value must be a number (sign, digits, one point) and stands unquoted; otherwise
// false with the message in *error.
bool BuildValueFilter(const QString &field, int type, const ValueCondition &condition,
                      QString *filter, QString *error);
