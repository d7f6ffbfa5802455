#pragma once
// The record selectors: a narrow row header that marks the current record with a triangle, or
// with a pencil while the record has a change the Recordset has not written (the mark is the
// row header's decoration, given by the model).

#include <QHeaderView>


namespace datagrid {

class RecordSelectorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit RecordSelectorHeader(QWidget *parent);

    QSize sizeHint() const override;

    // The mark of the current row (the model gives it as the row header's decoration).
    static QPixmap marker(bool editing, int size);
};

} // namespace datagrid
