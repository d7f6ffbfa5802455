#pragma once
// The DataGrid case of grid_load: the Recordset's rows bound to a DataGrid offscreen; the time
// to bind and show the first screen, the time of each screen while scrolling through all rows,
// and the memory the grid adds.

#include "ado/Recordset.h"

#include <memory>

void runDataGridCase(const std::shared_ptr<ado::Recordset> &rs);
