#include "PaperLayout.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace {

QWidget *dlgItem(QWidget *window, int id)
{
    return window->findChild<QWidget *>(QString::number(id));
}

// The client area of the view: a scroll view's client is its viewport.
QWidget *clientOf(QWidget *view)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(view))
        return area->viewport();
    return view;
}

// The left edge of the control in the client coordinates of window, through screen
// coordinates, as the control may sit in a scrolled surface under the window.
int clientLeft(const QWidget *control, const QWidget *window)
{
    return control->mapToGlobal(QPoint(0, 0)).x() - window->mapToGlobal(QPoint(0, 0)).x();
}

} // namespace

void ShiftDlgItem(QWidget *window, int dx, int id)
{
    QWidget *control = window ? dlgItem(window, id) : nullptr;
    if (!control)
        return;
    // The same distance in the client coordinates of window and of the control's parent,
    // which only translate one into the other.
    control->move(control->x() + dx, control->y());
}

void CenterPaper(QWidget *view, const QList<int> &ids)
{
    if (!view || ids.isEmpty())
        return;
    QWidget *paper = dlgItem(view, ids.front());
    if (!paper)
        return;
    QWidget *client = clientOf(view);
    // C++ integer division truncates towards zero, as the design's does.
    const int dx = (client->width() - paper->width()) / 2 - clientLeft(paper, client);
    for (int id : ids)
        ShiftDlgItem(view, dx, id);
}

QRect DialogUnitsToPixels(const QFont &font, const QRect &units)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    // MulDiv rounds half away from zero.
    const auto scale = [](int value, int base, int parts) {
        return int(std::lround(double(value) * base / parts));
    };
    return QRect(scale(units.x(), baseX, 4), scale(units.y(), baseY, 8),
                 scale(units.width(), baseX, 4), scale(units.height(), baseY, 8));
}
