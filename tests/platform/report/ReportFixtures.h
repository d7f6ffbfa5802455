#pragma once
// Small data sets and reports shared by the report tests.

#include "report/Report.h"

#include <QDate>

namespace reporttest {

// dept, name, qty (number), price (number), d (date), note (text, may be null)
inline report::RowSource salesRows()
{
    using report::FieldType;
    report::RowSource rows;
    rows.addColumn("dept", FieldType::Text);
    rows.addColumn("name", FieldType::Text);
    rows.addColumn("qty", FieldType::Number);
    rows.addColumn("price", FieldType::Number);
    rows.addColumn("d", FieldType::DateTime);
    rows.addColumn("note", FieldType::Text);
    rows.addColumn("n", FieldType::Integer);
    const QDateTime t(QDate(2024, 3, 5), QTime(8, 30, 0));
    rows.addRow({"B", "螺丝", 12.25, 1.5, t, QVariant(), 1});
    rows.addRow({"A", "垫片", 3, 1234.5, t.addDays(1), "  x  ", 2});
    rows.addRow({"A", "O'Brien", 7.5, 10, t.addDays(2), "y", 3});
    rows.addRow({"B", "弹簧", 1, 2, QVariant(), "z", 4});
    rows.addRow({"C", "轴承", 20, 0.005, t, "w", 5});
    return rows;
}

} // namespace reporttest
