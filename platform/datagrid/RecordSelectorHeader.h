#pragma once
// The record selectors: a narrow row header that marks the current record with a triangle, or
// with a pencil while the record has a change the Recordset has not written.

#include <QHeaderView>

#include <functional>

namespace datagrid {

class RecordSelectorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit RecordSelectorHeader(QWidget *parent);

    // The current row and whether it is being edited, asked at each paint.
    void setState(std::function<int()> currentRow, std::function<bool()> editing);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    std::function<int()> m_currentRow;
    std::function<bool()> m_editing;
};

} // namespace datagrid
