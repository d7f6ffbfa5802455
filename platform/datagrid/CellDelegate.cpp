/*
 * Draws a grid's cells and supplies their line editor. Painting takes one of two routes: plain
 * single-line text is drawn directly with a kept layout from shownText, and everything else goes
 * to paintThroughStyle, so the two must agree on alignment, margins and the look of the check
 * mark. Editing runs from createEditor over setEditorData to setModelData, which hands the typed
 * text to the grid and not to the model. The kept layouts belong to one grid font and are dropped
 * when it changes.
 */
#include "datagrid/CellDelegate.h"

#include "datagrid/DataGrid.h"
#include "datagrid/RecordsetModel.h"
#include "text/Advances.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

namespace datagrid {

namespace {

// Compared with a cell's whole text; a longer text that merely contains the character is drawn as
// ordinary text.
const QString kCheckMark = QStringLiteral("√");

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
    // Each entry is inserted at cost 1, so this is the number of texts kept; beyond it the least
    // recently used ones go.
    m_texts.setMaxCost(20000);
}

const CellDelegate::ShownText &CellDelegate::shownText(const QString &text, const QFont &gridFont,
                                                      bool bold, int width) const
{
    // The key does not hold the font, so a change of font must empty the cache. The test on
    // m_advances makes the first call build both tables even if the font equals the default one.
    if (gridFont != m_textsFont || !m_advances[0]) {
        m_texts.clear();
        m_textsFont = gridFont;
        m_advances[0].emplace(gridFont);
        m_advances[1].emplace(boldOf(gridFont));
    }
    const TextKey key{text, width, bold};
    // The cache owns the entry, so the returned reference is good only until a later call evicts
    // or clears it.
    if (const ShownText *kept = m_texts.object(key))
        return *kept;
    const QFontMetricsF metrics(bold ? boldOf(gridFont) : gridFont);
    auto *shown = new ShownText;
    // The flag serves as the index: 0 regular, 1 bold. A negative sum means that the table cannot
    // measure this text, and the font metrics shape it instead.
    qreal advance = m_advances[bold]->width(text);
    if (advance < 0)
        advance = metrics.horizontalAdvance(text);
    // In a width of 100, an advance of 99 is shown whole, while 99.5 goes to elidedText, which
    // measures for itself and may still leave it uncut.
    if (advance <= width - 1) { // a pixel to spare for kerning
        shown->text = text;
        shown->width = advance;
    } else {
        shown->text = metrics.elidedText(text, Qt::ElideRight, width);
        shown->width = metrics.horizontalAdvance(shown->text);
    }
    // The cache deletes an object at once if its cost exceeds the maximum. At cost 1 that cannot
    // happen, so shown is still valid on return.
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
    // Tested before the display text is asked for, as binary fields may hold a picture, which only
    // the style route draws.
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
    // Filled before the return for empty text, so that an empty cell in a selected row is
    // highlighted too.
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    if (text.isEmpty())
        return;
    Qt::Alignment alignment = model->alignment(index.column(), value);
    const bool checkMark = text == kCheckMark;
    if (checkMark) {
        // A check-mark column's set mark stands in the middle of its cell, whatever the
        // column's alignment.
        alignment = Qt::AlignCenter;
    }
    const QFont font = checkMark ? boldOf(option.font) : option.font;
    // The margins the style's item painting leaves.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // With a margin of 3, a cell 100 pixels wide leaves 94 for the text. A column too narrow for
    // both margins shows none.
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    if (area.width() <= 0)
        return;
    // The grid's own font is passed even for a check mark, with the weight as a flag. Passing the
    // bold font would look like a change of font and empty the cache.
    const ShownText &shown = shownText(text, option.font, checkMark, area.width());
    qreal x = area.left();
    // QRect::right() is the last pixel inside, hence the 1. For left 3, width 94 and a text 40
    // wide, right() is 96 and x becomes 57.
    if (alignment & Qt::AlignRight)
        x = area.right() + 1 - shown.width;
    else if (alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - shown.width) / 2;
    const QFontMetricsF metrics(font);
    // Centres the line and then goes down to its baseline: with a height of 20, a font height of
    // 16 and an ascent of 12, it lies 14 below the top.
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter->save();
    // Keeps glyphs that reach beyond their advance out of the neighbouring cells; restore() takes
    // the clip, font and pen back for the next cell.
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
        // Without text the style draws just the background, selection and focus frame, and the
        // picture is then laid over them.
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        // A 200 by 100 picture in a cell of 100 by 20 has 98 by 18 to fill and becomes 36 by 18.
        // Smaller pictures are enlarged in the same way.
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
        // Matches the bold mark of the direct route, so that the mark does not change weight when
        // its cell becomes the current one.
        opt.font.setBold(true);
    }
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    // The grid's state is read once, here, so it must be set before the editor is opened.
    edit->setReadOnly(m_grid->openingReadOnlyEditor());
    edit->setFont(option.font);
    edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask);
    return edit;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Takes the edit value, which may differ from the formatted text that the cell displays.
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
        // The grid is asked first, because the base class acts on keys such as Tab, Enter and
        // Escape by committing or closing the editor. True from the grid ends the event here.
        if (m_grid->editorInput(w, event))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace datagrid
