#pragma once
// A column of the DataGrid and the grid's Columns collection. A bound grid has one column
// per field of its Recordset, in field order; a column shows the field named by its
// DataField.
//
// Width is in the grid's own units, points (1/72 inch): 80 units are 107 pixels at 96 dpi.
// The value set is kept as it was set; a column resized by the user reads back the width it
// was given, converted from pixels.

#include "ado/Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace datagrid {

class DataGrid;

// Column alignments, as the control numbers them.
enum AlignmentConstants { dbgLeft = 0, dbgRight = 1, dbgCenter = 2, dbgGeneral = 3 };

class DataGridColumn
{
public:
    DataGridColumn(DataGrid *grid, int index) : m_grid(grid), m_index(index) {}

    int ColIndex() const { return m_index; }

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The field shown; setting a name that the Recordset does not have shows nothing.
    QString DataField() const { return m_dataField; }
    void setDataField(const QString &field);

    double Width() const { return m_width; }
    void setWidth(double units);

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    bool Locked() const { return m_locked; }
    void setLocked(bool locked);

    // A button shown in the current cell of the column; pressing it raises ButtonClick.
    bool Button() const { return m_button; }
    void setButton(bool button);

    QString NumberFormat() const { return m_numberFormat; }
    void setNumberFormat(const QString &format);

    // 0 left, 1 right, 2 centre, 3 general (numbers and dates right, the rest left). Other
    // values are taken as 3.
    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);

    // The value and the shown text of the column in the current row. Setting them writes the
    // field of the current record (pending until the Recordset is updated); throws ado::Error
    // without a current record or when the value does not convert to the field's type.
    ado::Variant Value() const;
    void setValue(const ado::Variant &value);
    QString Text() const;
    void setText(const QString &text);

    // The field index in the Recordset (-1 when DataField names none).
    int fieldIndex() const { return m_field; }

private:
    friend class DataGrid;

    DataGrid *m_grid;
    int m_index;
    QString m_caption;
    QString m_dataField;
    int m_field = -1;
    double m_width = 80;
    bool m_visible = true;
    bool m_locked = false;
    bool m_button = false;
    QString m_numberFormat;
    int m_alignment = dbgGeneral;
};

class DataGridColumns
{
public:
    int Count() const { return int(m_items.size()); }
    // Throws ado::Error (adErrItemNotFound) for an index outside 0 .. Count - 1.
    DataGridColumn &Item(int index);
    const DataGridColumn &Item(int index) const;
    DataGridColumn &operator[](int index) { return Item(index); }

private:
    friend class DataGrid;
    std::vector<std::unique_ptr<DataGridColumn>> m_items;
};

} // namespace datagrid
