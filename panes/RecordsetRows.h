#pragma once
// A report's rows taken from an ADO Recordset: the records it shows now (its Filter and Sort
// applied), in its order, as a snapshot that later changes of the Recordset do not reach.

#include "report/RowSource.h"

namespace ado {
class Recordset;
}

// An empty source for a closed Recordset.
report::RowSource RowsOfRecordset(const ado::Recordset &recordset);
