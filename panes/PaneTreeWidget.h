#pragma once
// The tree control of the tree pane. It tells the pane of a click (NM_CLICK: a press and its
// release on the same item) with the part of the item that was hit, and leaves the check
// states to the pane: items show a check box from their check-state data, but the control
// never toggles one itself. While g_uiBusy is set the mouse and the keys do nothing, so an
// item never opens without its level below being filled, and no box changes whose SQL did
// not run.

#include "tarntree.h"

#include <QTreeWidget>

#include <functional>

class PaneTreeWidget : public QTreeWidget
{
public:
    using Hit = tarntree::Hit;
    explicit PaneTreeWidget(QWidget *parent);

    Hit hitAt(const QPoint &pos, QTreeWidgetItem **item) const;
    QRect buttonRect(const QTreeWidgetItem *item) const;
    QRect checkRect(const QTreeWidgetItem *item) const;

    // A press on an expand button, before the control opens or closes the item.
    std::function<void(QTreeWidgetItem *)> onButtonPress;
    // The click, after the release.
    std::function<void(QTreeWidgetItem *, Hit)> onClick;
    // Whether a press on a label selects the item (not in a tree with check boxes).
    bool selectOnPress = true;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QTreeWidgetItem *m_pressed = nullptr;
    Hit m_pressedHit = Hit::Nowhere;
};
