#pragma once
// Paints and edits the cells of a DataGrid: text under the column's format and alignment,
// check marks ("√") centred, pictures (image bytes of binary fields) as a small picture. The
// editor is a line edit; the grid sees its keys first (DataGrid::editorInput) and writes what
// was typed through DataGrid::commitCell.

#include <QStyledItemDelegate>

namespace datagrid {

class DataGrid;

class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CellDelegate(DataGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    DataGrid *m_grid;
};

} // namespace datagrid
