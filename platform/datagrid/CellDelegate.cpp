#include "datagrid/CellDelegate.h"

#include "datagrid/DataGrid.h"
#include "datagrid/RecordsetModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace datagrid {

namespace {
const QString kCheckMark = QStringLiteral("√");
}

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);

    const QPixmap picture = index.data(RecordsetModel::PictureRole).value<QPixmap>();
    if (!picture.isNull()) {
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        QSize size = picture.size().scaled(cell.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(cell.center());
        painter->drawPixmap(target, picture);
        return;
    }
    if (opt.text == kCheckMark) {
        // A check-mark column's set mark stands in the middle of its cell, whatever the
        // column's alignment.
        opt.displayAlignment = Qt::AlignCenter;
        opt.font.setBold(true);
    }
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setReadOnly(m_grid->openingReadOnlyEditor());
    edit->setFont(option.font);
    edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask);
    return edit;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        m_grid->commitCell(index, edit->text());
}

void CellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (auto *w = qobject_cast<QWidget *>(object)) {
        if (m_grid->editorInput(w, event))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace datagrid
