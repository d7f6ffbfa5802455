#pragma once
// The data of a report: a snapshot of a record set's columns and rows, taken when the data
// source is bound. An adapter fills it from an ado::Recordset; the report never sees ADO.

#include <QList>
#include <QString>
#include <QVariant>

namespace report {

enum class FieldType { Text, Integer, Number, Boolean, Date, DateTime, Binary };

struct Column
{
    QString name;
    FieldType type = FieldType::Text;
};

struct RowSource
{
    QList<Column> columns;
    QList<QVariantList> rows; // one value per column; a null QVariant is a database null

    // Index of a column by name, without regard to case; -1 when there is none.
    int indexOf(const QString &name) const;
    void addColumn(const QString &name, FieldType type) { columns.append({name, type}); }
    void addRow(const QVariantList &values) { rows.append(values); }
};

// True for the types whose values are numbers (sums, number formats).
inline bool isNumeric(FieldType t) { return t == FieldType::Integer || t == FieldType::Number; }

} // namespace report
