/*
 * Gives the grid's vertical header its fixed look, unclickable rows at a constant width, and draws
 * the mark that RecordsetModel::headerData hands out as the current row's decoration.
 */
#include "datagrid/RecordSelectorHeader.h"

#include <QPainter>
#include <QPainterPath>

namespace datagrid {

RecordSelectorHeader::RecordSelectorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RecordSelectorHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height stays that of the base class.
    s.setWidth(18);
    return s;
}

QPixmap RecordSelectorHeader::marker(bool editing, int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined content until it is filled.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    // Both shapes reach at most 5 pixels from the centre, so at size 12 they span 1 to 11.
    const QPointF c(size / 2.0, size / 2.0);
    if (editing) {
        // A pencil: a slanted bar with its point down-left.
        QPainterPath p;
        p.moveTo(c.x() - 5, c.y() + 5);
        p.lineTo(c.x() - 4, c.y() + 1);
        p.lineTo(c.x() + 2, c.y() - 5);
        p.lineTo(c.x() + 5, c.y() - 2);
        p.lineTo(c.x() - 1, c.y() + 4);
        p.closeSubpath();
        painter.drawPath(p);
    } else {
        QPolygonF t;
        t << QPointF(c.x() - 3, c.y() - 5) << QPointF(c.x() + 3, c.y()) << QPointF(c.x() - 3, c.y() + 5);
        painter.drawPolygon(t);
    }
    return pm;
}

} // namespace datagrid
