// The tree pane's clicks: the hit test of its tree control, the choice of an item (its
// condition and the notification of a grid pane), the expand button, and the check boxes
// with their configured SQL texts.

#include "tarntree.h"

#include "PaneTreeWidget.h"

#include "CChildFrame.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "UiBusyGuard.h"

#include "ado/Ado.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>

namespace {

// The note is appended to the failure text the designer account sees; the message below replaces
// that text for everyone else.
const QString kCheckFailedNote = QStringLiteral("  执行错误。");
const QString kCheckFailedMessage = QStringLiteral("  数据库异常，请稍后重试。");

} // namespace

// ---- the control ---------------------------------------------------------------------------

PaneTreeWidget::PaneTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Gives top-level items a button column too, which buttonRect counts on when it steps one
    // indentation to the left.
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
}

// The column one indentation wide just left of the item. With an indentation of 20, a top-level
// item starts at x 20 and its button covers 0 to 19; its child starts at 40 and has 20 to 39.
// Items without children get a rectangle as well, so hitAt checks the child count.
QRect PaneTreeWidget::buttonRect(const QTreeWidgetItem *item) const
{
    if (!item)
        return QRect();
    const QRect r = visualItemRect(item);
    return QRect(r.left() - indentation(), r.top(), indentation(), r.height());
}

// An item has a box only when its check state role holds a value; without one the rectangle is
// empty and contains no point. The place itself comes from the style, asked with the item's own
// row and text.
QRect PaneTreeWidget::checkRect(const QTreeWidgetItem *item) const
{
    if (!item || !item->data(0, Qt::CheckStateRole).isValid())
        return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    option.index = indexFromItem(item);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

// The order of the tests matters: button column, rest of the indent, box, and what remains is the
// label. out receives the row's item even when the result is Nowhere, so callers must look at the
// hit as well as the item.
PaneTreeWidget::Hit PaneTreeWidget::hitAt(const QPoint &pos, QTreeWidgetItem **out) const
{
    QTreeWidgetItem *item = itemAt(pos);
    if (out)
        *out = item;
    if (!item)
        return Hit::Nowhere;
    if (buttonRect(item).contains(pos))
        return item->childCount() > 0 ? Hit::ExpandButton : Hit::Nowhere;
    if (pos.x() < visualItemRect(item).left())
        return Hit::Nowhere; // the indent
    if (checkRect(item).contains(pos))
        return Hit::CheckBox;
    return Hit::Label;
}

// Remembers the item and the part pressed for mouseReleaseEvent to compare. A press on a box or in
// the indent does not reach the base class, so it cannot move the current item; a press on a label
// does so only with selectOnPress.
void PaneTreeWidget::mousePressEvent(QMouseEvent *e)
{
    // Cleared first, so a press dropped below leaves nothing for its release to match.
    m_pressed = nullptr;
    if (g_uiBusy || e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    QTreeWidgetItem *item = nullptr;
    m_pressedHit = hitAt(e->position().toPoint(), &item);
    m_pressed = item;
    if (m_pressedHit == Hit::ExpandButton) {
        // Has to run before the base class call, which can open the item at once; the blocker
        // keeps itemExpanded from being emitted for this press.
        if (onButtonPress)
            onButtonPress(item);
        // The control opens or closes the item; its level below is filled already.
        const QSignalBlocker filled(this);
        QTreeWidget::mousePressEvent(e);
        return;
    }
    if (m_pressedHit == Hit::Label && selectOnPress)
        QTreeWidget::mousePressEvent(e);
    e->accept();
}

// A click counts when the button is released on the same item and the same part as it was pressed:
// pressing a box and letting go on its label does nothing. m_pressed is cleared before onClick
// runs, so one press gives at most one click.
void PaneTreeWidget::mouseReleaseEvent(QMouseEvent *e)
{
    QTreeWidgetItem *pressed = m_pressed;
    m_pressed = nullptr;
    if (g_uiBusy || !pressed || e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    QTreeWidgetItem *item = nullptr;
    const Hit hit = hitAt(e->position().toPoint(), &item);
    if (selectOnPress)
        QTreeWidget::mouseReleaseEvent(e);
    if (item == pressed && hit == m_pressedHit && onClick)
        onClick(item, hit);
    e->accept();
}

// Qt delivers the second press of a double-click here and not to mousePressEvent, so m_pressed
// stays null and the release that follows is no second click. Signals are not blocked here, so
// setExpanded emits them as usual.
void PaneTreeWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (g_uiBusy) {
        e->accept();
        return;
    }
    // A double-click opens or closes an item; check boxes and selection keep to single clicks.
    QTreeWidgetItem *item = nullptr;
    const Hit hit = hitAt(e->position().toPoint(), &item);
    if (item && hit == Hit::Label && item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    e->accept();
}

void PaneTreeWidget::mouseMoveEvent(QMouseEvent *e)
{
    // No drag selection: a choice is made by a click.
    e->accept();
}

void PaneTreeWidget::keyPressEvent(QKeyEvent *e)
{
    if (g_uiBusy) {
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// ---- the pane ------------------------------------------------------------------------------

tarntree::Hit tarntree::HitTest(const QPoint &pos, QTreeWidgetItem **item) const
{
    return m_tree->hitAt(pos, item);
}

QRect tarntree::ExpandButtonRect(const QTreeWidgetItem *item) const
{
    return m_tree->buttonRect(item);
}

QRect tarntree::CheckBoxRect(const QTreeWidgetItem *item) const
{
    return m_tree->checkRect(item);
}

QString tarntree::SelectedFolderPath(const QTreeWidgetItem *item) const
{
    // The leading :: reaches the free function; without it the member would call itself.
    return ::SelectedFolderPath(item);
}

QString tarntree::MakeTreeFilter(const QTreeWidgetItem *item) const
{
    return ::MakeTreeFilter(m_settings, m_treeMod, item);
}

// Where only the text is wanted, MakeTreeFilter gives it without touching the frame.
QString tarntree::SelectionCondition(const QTreeWidgetItem *item)
{
    const QString condition = MakeTreeFilter(item);
    if (m_frame)
        m_frame->m_partialSelection = IsPartialCondition(condition);
    return condition;
}

void tarntree::postToPane(int paneNumber, int code)
{
    if (m_frame)
        PostFormAction(paneNumber == 1 ? m_frame->m_pane1 : m_frame->m_pane2, code);
}

// A missing key counts as "yes". The comparison is case-sensitive, so "Yes" gives false.
bool tarntree::screenShowsRows() const
{
    return GetIniString(screenIni(), QStringLiteral("grid"), QStringLiteral("screen"),
                        QStringLiteral("yes"))
           == QLatin1String("yes");
}

void tarntree::NotifyTreeSelection(const QTreeWidgetItem *item)
{
    if (!m_frame || !item)
        return;
    // SelectionCondition also refreshes m_partialSelection, so it has to run before exact is read
    // below.
    m_frame->m_treeFilter = SelectionCondition(item);
    const QString message = ini(QStringLiteral("message"), QStringLiteral("10"));
    const bool screen = screenShowsRows();
    const bool exact = !m_frame->m_partialSelection;
    const int pane = message.startsWith(u'2') ? 2 : 1;
    // The first digit picks the pane, the second the rule: 0 follows [grid] screen, 1 loads blank
    // for a partial condition, 2 stays silent for one. With "21" and a partial condition pane 2
    // gets FA_LOAD_BLANK; with "22" it gets nothing. Other values post nothing, though the filter
    // is already stored.
    if (message == QLatin1String("10") || message == QLatin1String("20"))
        postToPane(pane, screen ? FA_FILTER_CHANGED : FA_LOAD_BLANK);
    else if (message == QLatin1String("11") || message == QLatin1String("21"))
        postToPane(pane, exact ? FA_FILTER_CHANGED : FA_LOAD_BLANK);
    else if ((message == QLatin1String("12") || message == QLatin1String("22")) && exact)
        postToPane(pane, FA_FILTER_CHANGED);
}

void tarntree::SetCheckDeep(QTreeWidgetItem *item, bool checked)
{
    if (!item)
        return;
    // Writing the role also gives a box to an item that had none, since checkRect goes by the
    // presence of a value.
    item->setData(0, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < item->childCount(); ++i)
        SetCheckDeep(item->child(i), checked);
}

bool tarntree::RunCheckText(bool add, const QString &condition)
{
    const QString head = sqlKey(add ? QStringLiteral("addtext") : QStringLiteral("deltext"));
    // A text that is not configured counts as success, with nothing run.
    if (head.isEmpty())
        return true;
    QString failure;
    if (runSql(head + QStringLiteral("  ") + condition, &failure))
        return true;
    AfxMessageBox(g_userName == DESIGNER_ACCOUNT ? failure + kCheckFailedNote : kCheckFailedMessage);
    askFrameToClose();
    return false;
}

void tarntree::OnTreeClick(QTreeWidgetItem *item, Hit hit)
{
    if (g_uiBusy || !item || hit == Hit::Nowhere)
        return;
    switch (hit) {
    case Hit::ExpandButton: {
        UiBusyGuard busy;
        FillChildLevels(item);
        return;
    }
    case Hit::CheckBox: {
        if (!m_checkBoxes)
            break;
        {
            // The inner block ends the guard before the pane is told.
            UiBusyGuard busy;
            // Read before SetCheckDeep changes it, because it decides the SQL, the new state and
            // the pass over the ancestors: an empty box runs deltext and then addtext, a ticked
            // one deltext only.
            const bool was = IsChecked(item);
            const QString condition = SelectionCondition(item);
            RunCheckText(false, condition);
            if (!was)
                RunCheckText(true, condition);
            // The item and its loaded descendants take the new state; a box taken off takes
            // the ancestors' boxes with it, the siblings keep theirs.
            SetCheckDeep(item, !was);
            if (was) {
                // With A over B and C, all ticked, a click on B clears B and then A; ticking B
                // again leaves A clear.
                for (QTreeWidgetItem *a = item->parent(); a; a = a->parent())
                    a->setData(0, Qt::CheckStateRole, Qt::Unchecked);
            }
        }
        // Checks are announced by "10" and "20" alone.
        const QString message = ini(QStringLiteral("message"), QStringLiteral("10"));
        if (message == QLatin1String("10") || message == QLatin1String("20"))
            postToPane(message == QLatin1String("10") ? 1 : 2,
                       screenShowsRows() ? FA_FILTER_CHANGED : FA_LOAD_BLANK);
        return;
    }
    default:
        break;
    }
    // A click on the label, or on a box the tree does not have.
    if (m_checkBoxes)
        return;
    // Made current first, so the tree already shows the choice when the pane is told.
    m_tree->setCurrentItem(item);
    NotifyTreeSelection(item);
}
