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

void RecordSelectorHeader::setState(std::function<int()> currentRow, std::function<bool()> editing)
{
    m_currentRow = std::move(currentRow);
    m_editing = std::move(editing);
}

QSize RecordSelectorHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(18);
    return s;
}

void RecordSelectorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!m_currentRow || logicalIndex != m_currentRow())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(palette().color(QPalette::WindowText));
    painter->setPen(Qt::NoPen);
    const QPointF c = QRectF(rect).center();
    if (m_editing && m_editing()) {
        // A pencil: a slanted bar with its point down-left.
        QPainterPath p;
        p.moveTo(c.x() - 5, c.y() + 5);
        p.lineTo(c.x() - 4, c.y() + 1);
        p.lineTo(c.x() + 2, c.y() - 5);
        p.lineTo(c.x() + 5, c.y() - 2);
        p.lineTo(c.x() - 1, c.y() + 4);
        p.closeSubpath();
        painter->drawPath(p);
    } else {
        QPolygonF t;
        t << QPointF(c.x() - 3, c.y() - 5) << QPointF(c.x() + 3, c.y()) << QPointF(c.x() - 3, c.y() + 5);
        painter->drawPolygon(t);
    }
    painter->restore();
}

} // namespace datagrid
