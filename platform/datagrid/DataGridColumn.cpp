#include "datagrid/DataGridColumn.h"

#include "datagrid/DataGrid.h"
#include "datagrid/RecordsetModel.h"

namespace datagrid {

void DataGridColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    m_grid->columnChanged(m_index);
}

void DataGridColumn::setDataField(const QString &field)
{
    m_dataField = field;
    m_field = -1;
    if (m_grid->m_model->isOpen())
        m_field = m_grid->m_model->recordset()->Fields().indexOf(field);
    m_grid->columnChanged(m_index);
}

void DataGridColumn::setWidth(double units)
{
    m_width = qMax(0.0, units);
    m_grid->applyColumn(m_index);
    m_grid->updateCellButton();
}

void DataGridColumn::setVisible(bool visible)
{
    m_visible = visible;
    m_grid->applyColumn(m_index);
    m_grid->updateCellButton();
}

void DataGridColumn::setLocked(bool locked)
{
    m_locked = locked;
}

void DataGridColumn::setButton(bool button)
{
    m_button = button;
    m_grid->updateCellButton();
}

void DataGridColumn::setNumberFormat(const QString &format)
{
    m_numberFormat = format;
    m_grid->columnChanged(m_index);
}

void DataGridColumn::setAlignment(int alignment)
{
    m_alignment = (alignment >= dbgLeft && alignment <= dbgGeneral) ? alignment : dbgGeneral;
    m_grid->columnChanged(m_index);
}

ado::Variant DataGridColumn::Value() const
{
    const int row = m_grid->currentRecordRow();
    return row < 0 ? ado::Variant() : m_grid->m_model->value(row, m_index);
}

void DataGridColumn::setValue(const ado::Variant &value)
{
    m_grid->writeValue(m_grid->currentRecordRow(), m_index, value);
}

QString DataGridColumn::Text() const
{
    const int row = m_grid->currentRecordRow();
    return row < 0 ? QString() : m_grid->m_model->displayText(row, m_index);
}

void DataGridColumn::setText(const QString &text)
{
    const int row = m_grid->currentRecordRow();
    if (row < 0)
        throw ado::Error::fromAdo(ado::adErrNoCurrentRecord);
    m_grid->writeCell(row, m_index, text);
}

DataGridColumn &DataGridColumns::Item(int index)
{
    if (index < 0 || index >= Count())
        throw ado::Error::fromAdo(ado::adErrItemNotFound, QString::number(index));
    return *m_items[size_t(index)];
}

const DataGridColumn &DataGridColumns::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw ado::Error::fromAdo(ado::adErrItemNotFound, QString::number(index));
    return *m_items[size_t(index)];
}

} // namespace datagrid
