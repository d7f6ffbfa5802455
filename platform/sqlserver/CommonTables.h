#pragma once
// Common table expressions (WITH name AS (query) statement): each reference to one becomes a
// derived table of its query, which the binder already knows.

#include "Ast.h"

namespace sqlserver {

struct CommonTable
{
    QString name;
    QStringList columns; // WITH name (a, b) AS ...: empty when none
    QueryP query;
};

// Replaces the references to the common tables in s. A table whose query refers to itself is
// recursive: those references stay, as TableRef::Recursive, for the compiler.
// maxRecursion: the statement's OPTION (MAXRECURSION n), 100 when it has none.
void inlineCommonTables(Stmt &s, const std::vector<CommonTable> &tables, int maxRecursion = 100);

} // namespace sqlserver
