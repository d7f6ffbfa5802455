/*
 * Turns the settings files, the field dictionary and a Recordset's field list into column
 * formatting for a DataGrid. GridFields supplies the names and types, ComputeGridFormat works them
 * into a GridFormat value, and ApplyGridFormat writes that value to the grid and the sort. Between
 * those calls the GridFormat carries everything, so a format has to be computed again after a
 * setting or the field list changes. Within a column the order of reading matters, because the
 * later caption and fh test overrides the visibility read first.
 */
#include "ColumnTable.h"

#include "FieldDictionary.h"
#include "IniFiles.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <algorithm>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kYes = QStringLiteral("yes");

// The fields that show as a percentage whatever [format] isformat says.
const QString kRateFields[] = {
    QStringLiteral("rate"), QStringLiteral("deprate"), QStringLiteral("okrate"),
    QStringLiteral("d29"),  QStringLiteral("d33"),     QStringLiteral("d37"),
};
const QString kRateFormat = QStringLiteral("0.0#%");
// The computed formats are a head of these: the digits the dictionary gives, at least one.
const QString kThousandsPattern = QStringLiteral("#,##0.0##########");
const QString kPlainPattern = QStringLiteral("0.0##########");

// Just these three ADO types count as numeric. A column of another ADO number type, such as
// adCurrency or adSmallInt, gets no number format and takes its alignment from arl.
bool isNumericType(int type)
{
    return type == ado::adInteger || type == ado::adDouble || type == ado::adNumeric;
}

// The index is appended without a separator, so key "hi" and column 3 read hi3. The default is
// passed as text and goes through the same number conversion as a stored value.
int columnNumber(const QString &formIni, const QString &key, int i, const QString &def)
{
    return IniNumber(GetIniString(formIni, kFormat, key + QString::number(i), def));
}

// A [format] key of the form settings file whose default is the program-wide value.
QString formatOrProgram(const QString &formIni, const QString &key, const QString &section)
{
    // The program-wide value is looked up first and handed over as the default, so a key in the
    // form's file wins. With the key in neither file the result is empty, which the yes tests of
    // the callers take as off.
    return GetIniString(formIni, kFormat, key, GetIniString(kCliuseinfo, section, key, QString()));
}

quint32 colourComponent(const QString &formIni, const QString &key)
{
    const QString program = GetIniString(kCliuseinfo, QStringLiteral("font"), key, QStringLiteral("0"));
    // The mask keeps the low byte, so 300 becomes 44 and one part cannot spill into its neighbour
    // when ComputeGridFormat adds them up.
    return quint32(IniNumber(GetIniString(formIni, kFormat, key, program))) & 0xFF;
}

} // namespace

void ClearColumnTable(GridColumnTable &table)
{
    for (GridColumnRecord &r : table) {
        r.caption.clear();
        r.fieldName.clear();
        r.numberFormat.clear();
        r.width = 0;
        r.visible = 1;
        // Records past the formatted columns keep this 1, while LoadColumnSettings gives a loaded
        // column without a "to" key the level 0.
        r.sumLevel = 1;
        r.forcedHidden = 0;
        r.decimals = 0;
        r.type = 0;
        r.alignment = 0;
        r.checkMark = 0;
        r.suppressDuplicates = false;
        r.button = 0;
        r.printMode = 0;
    }
}

void LoadColumnSettings(GridColumnRecord &record, const QString &formIni, int i)
{
    record.visible = columnNumber(formIni, QStringLiteral("hi"), i, QStringLiteral("1"));
    record.forcedHidden = columnNumber(formIni, QStringLiteral("fh"), i, QStringLiteral("0"));
    record.sumLevel = columnNumber(formIni, QStringLiteral("to"), i, QStringLiteral("0"));
    record.numberFormat = GetIniString(formIni, kFormat, QStringLiteral("so1") + QString::number(i), QString());
    // Only the exact text "yes" switches this on; a missing key or a 1 leaves it off.
    record.suppressDuplicates =
        GetIniString(formIni, kFormat, QStringLiteral("sup") + QString::number(i), QString()) == kYes;
    record.width = columnNumber(formIni, QStringLiteral("with"), i, QStringLiteral("80"));
    record.button = columnNumber(formIni, QStringLiteral("button"), i, QStringLiteral("0"));
    record.printMode = columnNumber(formIni, QStringLiteral("prn"), i, QStringLiteral("2"));
    record.checkMark = columnNumber(formIni, QStringLiteral("rh"), i, QStringLiteral("0"));
}

GridFormat ComputeGridFormat(const QString &formIni, const QList<GridField> &fields,
                             const GridColumnTable &table, bool blank, const QString &sortDir)
{
    GridFormat f;
    // The parts are packed with red lowest: 255, 128 and 0 give 255 + 256 * 128 = 33023.
    f.foreColor = colourComponent(formIni, QStringLiteral("grir"))
                  + 256 * colourComponent(formIni, QStringLiteral("grig"))
                  + 65536 * colourComponent(formIni, QStringLiteral("grib"));
    // The table is copied before it is cleared, because ClearColumnTable passes over the report
    // flags and they have to come from the caller's table.
    f.columns = table;
    ClearColumnTable(f.columns);

    const bool isformat = formatOrProgram(formIni, QStringLiteral("isformat"), QStringLiteral("system")) == kYes;
    const bool thou = formatOrProgram(formIni, QStringLiteral("thou"), QStringLiteral("system")) == kYes;
    const bool ali = formatOrProgram(formIni, QStringLiteral("ali"), QStringLiteral("system")) == kYes;
    const QString arlDefault = GetIniString(formIni, kFormat, QStringLiteral("arl"), QStringLiteral("2"));
    const QString arl1Default = GetIniString(formIni, kFormat, QStringLiteral("arl1"), QStringLiteral("2"));

    // The cap keeps the index inside the applied array, which has GRID_COLUMN_COUNT entries.
    f.columnCount = std::min<int>(int(fields.size()), GRID_COLUMN_COUNT);
    for (int i = 0; i < f.columnCount; ++i) {
        GridColumnRecord &r = f.columns[i];
        GridColumnFormat &a = f.applied[i];
        r.fieldName = fields[i].name;
        r.type = fields[i].type;
        // Has to run before the caption and fh test below: it sets visible from hi and would
        // otherwise undo the hiding.
        LoadColumnSettings(r, formIni, i);
        a.locked = columnNumber(formIni, QStringLiteral("lock"), i, QStringLiteral("0"));
        LookUpField(r.fieldName, &r.caption, &r.decimals);
        if (r.caption.endsWith(u'h') || r.forcedHidden == 1)
            r.visible = 0;

        const bool numeric = isNumericType(r.type);
        if (numeric) {
            // The first match decides: the column's own so1 format, then the percentage fields,
            // then the pattern computed under isformat. If none applies, the flag stays false and
            // the grid column keeps the format it has. A non-numeric column can hold an so1 text
            // in its record, but it is not put on the column.
            if (!r.numberFormat.isEmpty()) {
                a.numberFormat = true;
            } else if (std::find(std::begin(kRateFields), std::end(kRateFields), r.fieldName)
                       != std::end(kRateFields)) {
                r.numberFormat = kRateFormat;
                a.numberFormat = true;
            } else if (isformat) {
                // 0 decimals leaves the pattern ending in its point ("0."), as the design's
                // fixed head lengths give it.
                const int length = std::max(0, r.decimals + (thou ? 6 : 2));
                // With 2 decimals the head is 6 + 2 = 8 characters, "#,##0.0#", or 2 + 2 = 4
                // without thousands, "0.0#". A length beyond the pattern gives the whole pattern.
                r.numberFormat = (thou ? kThousandsPattern : kPlainPattern).left(length);
                a.numberFormat = true;
            }
        }

        // The key is the bare key followed by the index, so numeric column 0 and any other
        // column 10 both read arl10, and any other column 1 reads arl1, the default of the
        // numeric columns. The grid designer and the delivered settings files write these names,
        // so a key of its own per kind would lose their alignments.
        r.alignment = numeric ? columnNumber(formIni, QStringLiteral("arl1"), i, arl1Default)
                              : columnNumber(formIni, QStringLiteral("arl"), i, arlDefault);
        // The record gets its alignment even when ali is off; this flag only decides whether
        // ApplyGridFormat puts it on the grid.
        a.alignment = ali;
    }

    if (!blank)
        f.sort = GridSortText(GetIniString(formIni, kFormat, QStringLiteral("sosort"), QString()), sortDir);
    f.checkMarkFirst = f.columnCount > 0 && f.columns[0].checkMark == 1;
    return f;
}

QString GridSortText(const QString &sosort, const QString &sortDir)
{
    if (sosort.isEmpty())
        return QString();
    QString sort = sosort;
    // The comma replacement reaches every field except the last, which has no comma after it and
    // gets its direction from the return line.
    sort.replace(u',', u' ' + sortDir + u',');
    return sort + u' ' + sortDir;
}

QList<GridField> GridFields(const ado::Recordset *recordset)
{
    QList<GridField> fields;
    // A missing or closed Recordset yields an empty list, from which ComputeGridFormat makes a
    // format with no columns and no check-mark column.
    if (!recordset || recordset->State() != ado::adStateOpen)
        return fields;
    const ado::Fields all = recordset->Fields();
    const int count = std::min(all.Count(), GRID_COLUMN_COUNT);
    for (int i = 0; i < count; ++i) {
        const ado::Field field = all.Item(i);
        fields.append({field.Name(), int(field.Type())});
    }
    return fields;
}

void ApplyGridFormat(const GridFormat &format, datagrid::DataGrid &grid,
                     ado::Recordset *recordset)
{
    grid.setForeColor(format.foreColor);
    // The grid may have fewer columns than the format was computed for, so the smaller count
    // bounds the loop.
    const int count = std::min(format.columnCount, grid.Columns().Count());
    for (int i = 0; i < count; ++i) {
        datagrid::DataGridColumn &column = grid.Columns().Item(i);
        const GridColumnRecord &r = format.columns[i];
        const GridColumnFormat &a = format.applied[i];
        column.setLocked(a.locked != 0);
        column.setCaption(r.caption);
        column.setVisible(r.visible != 0);
        column.setWidth(r.width);
        column.setButton(r.button != 0);
        if (a.numberFormat)
            column.setNumberFormat(r.numberFormat);
        if (a.alignment)
            column.setAlignment(r.alignment);
    }
    if (recordset && !format.sort.isEmpty()) {
        // The columns are already set at this point, so a refused sort costs only the row order.
        // Exceptions of other types still reach the caller.
        try {
            recordset->setSort(format.sort);
        } catch (const ado::Error &) {
            // a sort field the rows do not have: they stay in the query's order
        }
    }
    if (format.checkMarkFirst)
        grid.setCol(1);
}
