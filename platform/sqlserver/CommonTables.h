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

// Replaces the references to the common tables in s (a recursive one is error 40515).
void inlineCommonTables(Stmt &s, const std::vector<CommonTable> &tables);

} // namespace sqlserver
