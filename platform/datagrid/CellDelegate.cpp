#include "datagrid/CellDelegate.h"

#include "datagrid/DataGrid.h"
#include "datagrid/RecordsetModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

namespace datagrid {

namespace {
const QString kCheckMark = QStringLiteral("√");
}

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
    m_texts.setMaxCost(20000);
}

// Characters whose advances add up to the width of their text: no shaping joins or moves
// them (Latin letters and digits, CJK ideographs and punctuation, full-width forms).
static bool simpleText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 0x20 && u < 0x7f) || (u >= 0x3000 && u < 0x3040) || (u >= 0x4e00 && u < 0xa000)
              || (u >= 0xff00 && u < 0xfff0) || u == 0x221a))
            return false;
    }
    return true;
}

const CellDelegate::ShownText &CellDelegate::shownText(const QString &text, const QFont &font, int width) const
{
    if (font != m_textsFont) {
        m_texts.clear();
        m_advances[0].clear();
        m_advances[1].clear();
        m_textsFont = font;
    }
    const TextKey key{text, width, font.bold()};
    if (const ShownText *kept = m_texts.object(key))
        return *kept;
    const QFontMetricsF metrics(font);
    auto *shown = new ShownText;
    qreal advance = 0;
    if (simpleText(text)) {
        // Summed from the advances of the characters, without shaping the text.
        QHash<char16_t, qreal> &advances = m_advances[font.bold()];
        for (const QChar c : text) {
            auto it = advances.constFind(c.unicode());
            if (it == advances.cend())
                it = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            advance += *it;
        }
    } else {
        advance = metrics.horizontalAdvance(text);
    }
    if (advance <= width - 1) { // a pixel to spare for kerning
        shown->text = text;
        shown->width = advance;
    } else {
        shown->text = metrics.elidedText(text, Qt::ElideRight, width);
        shown->width = metrics.horizontalAdvance(shown->text);
    }
    m_texts.insert(key, shown, 1);
    return *shown;
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const auto *model = qobject_cast<const RecordsetModel *>(index.model());
    if (!model || (option.state & QStyle::State_HasFocus)) {
        paintThroughStyle(painter, option, index);
        return;
    }
    const ado::Variant value = model->value(index.row(), index.column());
    if (ado::isBinaryType(value.type())) {
        paintThroughStyle(painter, option, index);
        return;
    }
    const QString text = model->displayText(index.row(), index.column());
    if (text.contains(u'\n') || text.contains(u'\r')) {
        paintThroughStyle(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                               ? QPalette::Normal
                                                                              : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    if (text.isEmpty())
        return;
    QFont font = option.font;
    Qt::Alignment alignment = model->alignment(index.column(), value);
    if (text == kCheckMark) {
        // A check-mark column's set mark stands in the middle of its cell, whatever the
        // column's alignment.
        alignment = Qt::AlignCenter;
        font.setBold(true);
    }
    // The margins the style's item painting leaves.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    if (area.width() <= 0)
        return;
    const ShownText &shown = shownText(text, font, area.width());
    qreal x = area.left();
    if (alignment & Qt::AlignRight)
        x = area.right() + 1 - shown.width;
    else if (alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - shown.width) / 2;
    const QFontMetricsF metrics(font);
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QPointF(x, baseline), shown.text);
    painter->restore();
}

void CellDelegate::paintThroughStyle(QPainter *painter, const QStyleOptionViewItem &option,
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
