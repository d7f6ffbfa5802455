#pragma once
// The pane case of grid_load: a grid pane's show step over the table (the query opened by the
// pane's data control, bound to its DataGrid and formatted by FormatGrid from a form settings
// file and a field dictionary), its time and the memory it takes.

// Prints the figures; `select` is the pane's [order] fil.
void runPaneCase(const char *select);
