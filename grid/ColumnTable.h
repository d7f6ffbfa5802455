#pragma once
// The column table of a grid pane and the formatting of its DataGrid's columns (FormatGrid),
// in two halves: ComputeGridFormat decides everything from the form settings file, the field
// dictionary and the fields' names and ADO types, without a widget; ApplyGridFormat puts the
// decision on the grid's columns and the Recordset's sort.

#include "GridColumnRecord.h"

#include <QList>
#include <QString>

#include <array>

namespace ado {
class Recordset;
}

namespace datagrid {
class DataGrid;
}

// Every record cleared as the formatting starts from: texts empty, width 0, visible 1, sum
// level 1, the other numbers 0. The two report flags are left as they are.
void ClearColumnTable(GridColumnTable &table);

// The per-column keys of column i ([format] hi, fh, to, so1, sup, with, button, prn, rh
// followed by i) of the form settings file into record.
void LoadColumnSettings(GridColumnRecord &record, const QString &formIni, int i);

// A field of the bound Recordset as the formatting sees it.
struct GridField
{
    QString name;
    int type = 0; // its ADO type
};

// What FormatGrid puts on a column beside the record's caption, visibility, width and
// button.
struct GridColumnFormat
{
    int locked = 0;            // [format] lock<i>
    bool numberFormat = false; // the record's number format goes onto the column
    bool alignment = false;    // the record's alignment goes onto the column ([format] ali)
};

struct GridFormat
{
    quint32 foreColor = 0; // R + 256 * G + 65536 * B
    int columnCount = 0;   // the columns formatted, at most GRID_COLUMN_COUNT
    GridColumnTable columns;
    std::array<GridColumnFormat, GRID_COLUMN_COUNT> applied;
    QString sort;               // the Recordset's Sort; empty: the sort is left alone
    bool checkMarkFirst = false; // column 0 is a check-mark column: the current column is 1
};

// The formatting of the grid's columns. table is the pane's column table, whose report flags
// carry over. A grid can show more columns than the table has records: only the first
// GRID_COLUMN_COUNT are formatted, the others keep the grid's defaults.
GridFormat ComputeGridFormat(const QString &formIni, const QList<GridField> &fields,
                             const GridColumnTable &table, bool blank, const QString &sortDir);

// The Recordset's Sort text of [format] sosort with the direction after each field
// ("a,b" and "desc" give "a desc,b desc"); empty when sosort is.
QString GridSortText(const QString &sosort, const QString &sortDir);

// The fields of the Recordset, at most GRID_COLUMN_COUNT (none without one).
QList<GridField> GridFields(const ado::Recordset *recordset);

// Puts the format on the grid's columns and the sort on recordset (a sort that the rows
// refuse is ignored; no sort without a Recordset).
void ApplyGridFormat(const GridFormat &format, datagrid::DataGrid &grid,
                     ado::Recordset *recordset);
