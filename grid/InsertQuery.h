#pragma once
// The first row of an insert query ([insert] vartext), read through the shared Command into
// the shared Recordset, which stays open with the row as its other readers expect.

#include <QString>
#include <QStringList>

// The texts of the first row's columns, at most count of them; false when the query failed.
// No row leaves values empty and rowFound false. The query is kept in g_workString.
bool ReadInsertRow(const QString &sql, int count, QStringList *values, bool *rowFound);
