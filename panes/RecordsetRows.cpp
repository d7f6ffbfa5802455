/*
 * Copies an open Recordset into a report's row source, first the columns with their types and then
 * the values row by row. The type chosen for a column by FieldTypeOf decides how ValueOf converts
 * each of its values, so the columns must be added before the first row.
 */
#include "RecordsetRows.h"

#include "ado/Recordset.h"
#include "ado/Variant.h"

using report::FieldType;

namespace {

FieldType FieldTypeOf(ado::DataType type)
{
    switch (type) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adBigInt:
        return FieldType::Integer;
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adNumeric:
        return FieldType::Number;
    case ado::adBoolean:
        return FieldType::Boolean;
    case ado::adDate:
    case ado::adDBTimeStamp:
        return FieldType::DateTime;
    case ado::adBinary:
    case ado::adVarBinary:
    case ado::adLongVarBinary:
        return FieldType::Binary;
    // Types not listed above, such as character types, are carried as text.
    default:
        return FieldType::Text;
    }
}

QVariant ValueOf(const ado::Variant &v, FieldType type)
{
    // Tested before any conversion, so that a database null stays an invalid QVariant and does not
    // turn into 0, false or an empty text.
    if (v.isNullOrEmpty())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(qlonglong(v.toDouble()));
    case FieldType::Number:
        return QVariant(v.toDouble());
    case FieldType::Boolean:
        return QVariant(v.toDouble() != 0);
    case FieldType::DateTime:
        return QVariant(v.toTimestamp().toQDateTime());
    // The column keeps its place but its bytes are not copied, so each value is an invalid
    // QVariant.
    case FieldType::Binary:
        return QVariant();
    default:
        return QVariant(v.toString());
    }
}

} // namespace

report::RowSource RowsOfRecordset(const ado::Recordset &recordset)
{
    report::RowSource rows;
    if (recordset.State() != ado::adStateOpen)
        return rows;
    const auto &columns = recordset.columns();
    for (const auto &c : columns)
        rows.addColumn(c.name, FieldTypeOf(c.type));
    const qint64 count = recordset.rowCount();
    for (qint64 p = 0; p < count; ++p) {
        QVariantList values;
        values.reserve(columns.size());
        // Values are matched to columns by position, so both loops follow the order of
        // recordset.columns().
        for (int f = 0; f < columns.size(); ++f)
            values << ValueOf(recordset.valueAt(p, f), rows.columns[f].type);
        rows.addRow(values);
    }
    return rows;
}
