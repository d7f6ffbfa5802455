#pragma once
// One record of a grid-form's column table: what the formatting decided for column i of the
// grid (i counted from 0 in the order of the Recordset's fields). The event handlers, the
// column commands and the report builder read it; the document forms hand it to the report
// frame.

#include <QString>

#include <array>

struct GridColumnRecord
{
    QString caption;          // from the field dictionary; ending in "h" hides the column
    QString fieldName;        // the Recordset field's name
    int width = 0;            // [format] with<i>, in the grid's width units
    int visible = 0;          // [format] hi<i>; 0 when forced hidden or the caption ends in "h"
    int sumLevel = 0;         // [format] to<i>: 0 none to 3
    int inGroupCaption = 0;   // set by the report builder
    int inPageGroupCaption = 0;
    QString numberFormat;     // [format] so1<i>, or the computed format
    int forcedHidden = 0;     // [format] fh<i>
    int decimals = 0;         // from the field dictionary
    int type = 0;             // the field's ADO type (205 picture, 135 date and time, ...)
    int alignment = 0;        // 0 left, 1 right, 2 centre, 3 general
    int checkMark = 0;        // [format] rh<i>: 1 makes a check-mark column
    bool suppressDuplicates = false; // [format] sup<i> is "yes"
    int button = 0;           // [format] button<i>
    int printMode = 0;        // [format] prn<i>
};

constexpr int GRID_COLUMN_COUNT = 100;
using GridColumnTable = std::array<GridColumnRecord, GRID_COLUMN_COUNT>;
