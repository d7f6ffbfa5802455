/*
 * Shows a pop-up tree and posts the double-clicked leaf to the owner. An empty m_resultTexts[0]
 * selects the organisation tree, loaded in one go; otherwise it names the settings file whose
 * queries fill the tree level by level. Create builds and fills the window, so m_resultTexts[0]
 * and the path to reopen in m_pathTexts must be set before it. The window deletes itself on close,
 * which is why the methods check m_window and m_tree before they use them.
 */
#include "Spopudlg.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "GroupTreeText.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "SqlText.h"
#include "UiBusyGuard.h"

#include "panes/StructureTree.h"

#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kPoptree = QStringLiteral("poptree");
const QString kEmptyRoot = QStringLiteral("空");
const QString kLevelFailedNote = QStringLiteral("  有错误。");

} // namespace

Spopudlg::Spopudlg() = default;

Spopudlg::~Spopudlg()
{
    // The window's destroyed handler captures this, so the window has to go while the members it
    // clears still exist.
    DestroyWindow();
}

void Spopudlg::Create()
{
    DestroyWindow();
    // A pop-up: a click outside it closes it, and a closed pop-up is gone.
    auto *window = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    window->setObjectName(QString::number(IDD));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The rule goes by object name, so the tree inside does not take the border as well.
    window->setStyleSheet(QStringLiteral("QWidget#331 { border: 1px solid palette(dark); }"));
    window->resize(DefaultSize());
    auto *layout = new QVBoxLayout(window);
    // One pixel on each side keeps the tree from covering the border.
    layout->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget(window);
    m_tree->setObjectName(QString::number(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    QPalette p = m_tree->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 255));
    m_tree->setPalette(p);
    layout->addWidget(m_tree);
    QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, m_tree,
                     [this](QTreeWidgetItem *, int) { OnTreeDblClk(); });
    // Clears the pointers into a window that closed by itself. m_window may already be null when
    // the signal comes; if it holds another window by then, the pointers belong to that one and
    // stay.
    QObject::connect(window, &QObject::destroyed, [this, window] {
        if (m_window == window || !m_window) {
            m_tree = nullptr;
            m_foundItem = nullptr;
        }
    });
    m_window = window;
    OnInitDialog();
}

void Spopudlg::DestroyWindow()
{
    if (m_window)
        delete m_window.data();
    m_tree = nullptr;
    m_foundItem = nullptr;
}

bool Spopudlg::IsWindowVisible() const
{
    return m_window && m_window->isVisible();
}

void Spopudlg::OnInitDialog()
{
    FillPopupTree();
    if (m_tree)
        m_tree->setFocus();
}

// -1 for no item, which FillTreeChildren rejects. The number is a level in settings mode only: in
// organisation mode the root holds the end of the branch code there.
int Spopudlg::itemLevel(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Rows without a potext1 are offered to everyone. For admin and the designer the condition matches
// each row, so a query can take it in the same place for any account.
QString Spopudlg::BranchCondition()
{
    if (LoggedInAsAdminOrDesigner())
        return QStringLiteral("( potext1 like '%' or potext1 is null )");
    return QStringLiteral("( potext1=") + SqlTextLiteral(g_branchFilter)
           + QStringLiteral(" or potext1 is null )");
}

// Fills the slots from the last one backwards: the item's own text goes into slot
// TREE_PLACEHOLDER_COUNT - 1, its parent's into the one before. Slot 0 belongs to the branch
// condition, which fillSettingsTree has put in already, so the loop stops short of it.
QString Spopudlg::LevelQuery(const QString &sql, const QStringList &upward)
{
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> fill;
    for (int k = 0; k < upward.size() && k < TREE_PLACEHOLDER_COUNT - 1; ++k)
        fill[TREE_PLACEHOLDER_COUNT - 1 - k] = TreeItemEntry(upward.at(k));
    return FillTreePlaceholders(sql, fill);
}

void Spopudlg::FillPopupTree()
{
    if (!m_tree)
        return;
    // Clearing the tree deletes its items, so the pointer is dropped first.
    m_foundItem = nullptr;
    if (m_resultTexts[0].isEmpty())
        fillOrganisationTree();
    else
        fillSettingsTree();
}

void Spopudlg::fillSettingsTree()
{
    UiBusyGuard busy;
    const QString &file = m_resultTexts[0];
    std::array<std::optional<QString>, TREE_PLACEHOLDER_COUNT> branch;
    branch[0] = BranchCondition();
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        // The keys count from 1 and the levels from 0: treeini1 is the query for the children of
        // the root. Only the branch slot is filled here, as the ancestors' texts differ from item
        // to item.
        const QString sql = GetIniString(file, kPoptree, QStringLiteral("treeini") + QString::number(i + 1),
                                         QString(), MacroTarget::Sql);
        m_levelSql[i] = FillTreePlaceholders(sql, branch);
    }

    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, QStringList(GetIniString(
                                                 file, kPoptree, QStringLiteral("first"), kEmptyRoot)));
    root->setData(0, Qt::UserRole, 0);
    // Two levels are loaded at once, because an item without children shows no expander and
    // OnTreeDblClk takes it for a leaf.
    FillTreeChildren(root);
    FillGrandchildren(root);

    if (!m_pathTexts[0].isEmpty()) {
        RestoreChosenPath(root, m_pathTexts[0], 0);
        // Opens the last item matched and all its ancestors; when nothing matched, only the root.
        for (QTreeWidgetItem *i = m_foundItem ? m_foundItem : root; i; i = i->parent())
            i->setExpanded(true);
    } else {
        root->setExpanded(true);
    }
}

void Spopudlg::fillOrganisationTree()
{
    // g_uiBusy stays as it is: a personnel form shows the pop-up in the middle of its work.
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree);
    if (!g_branchCode.isEmpty()) {
        root->setText(0, g_branchName);
        // The last two digits as a number: a code ending in "03" gives 3.
        root->setData(0, Qt::UserRole, g_branchCode.right(2).toInt());
    } else {
        root->setText(0, g_companyName);
        root->setData(0, Qt::UserRole, 0);
    }
    // A failed load has been reported; what was loaded stays usable.
    LoadStructureTree(root, QString());
    if (!m_pathTexts[0].isEmpty()) {
        RestoreChosenPath(root, m_pathTexts[0], 0);
        for (QTreeWidgetItem *i = m_foundItem ? m_foundItem : root; i; i = i->parent())
            i->setExpanded(true);
    } else {
        root->setExpanded(true);
    }
}

// The result tells whether the item has children after the call. Children already there are kept
// and not queried again, so repeated calls cost nothing.
bool Spopudlg::FillTreeChildren(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    if (item->childCount() > 0)
        return true;
    // Organisation mode loads its tree in one go.
    if (m_resultTexts[0].isEmpty())
        return false;
    const int level = itemLevel(item);
    if (level < 0 || level >= LEVEL_COUNT || m_levelSql[level].isEmpty())
        return false;
    QStringList upward;
    // For an item at level 2 this collects its own text and then its parent's. The root is at
    // level 0, so its caption does not get into a query.
    for (const QTreeWidgetItem *i = item; i && upward.size() < level; i = i->parent())
        upward << i->text(0);
    const QString sql = LevelQuery(m_levelSql[level], upward);

    QStringList texts;
    QString failure;
    bool failed = false;
    {
        // The recordset is shared, so the lock covers the query, the reading and the closing. The
        // texts are copied out and the items are made after it is released.
        auto lock = LockSharedConnection();
        try {
            g_workString = sql;
            RunSharedLookup(sql);
            // BOF and end of file together mean an empty recordset, on which MoveFirst would raise
            // an error.
            if (g_recordset && !(g_recordset->BOF() && g_recordset->EndOfFile())) {
                for (g_recordset->MoveFirst(); !g_recordset->EndOfFile(); g_recordset->MoveNext())
                    texts << VariantToText(g_recordset->Fields().Item(0).Value());
            }
        } catch (const ado::Error &e) {
            failed = true;
            failure = e.description();
        }
        CloseSharedRecordset();
    }
    // Reported only here, outside the block above, so that the message box does not hold the
    // shared connection while it waits for the user.
    if (failed) {
        AfxMessageBox(g_userName == DESIGNER_ACCOUNT ? failure + kLevelFailedNote : DB_ERROR_AGAIN);
        return false;
    }
    if (texts.isEmpty())
        return false;
    for (const QString &text : texts) {
        auto *child = new QTreeWidgetItem(item, QStringList(text));
        // Children of the deepest level get LEVEL_COUNT, for which the range check above ends the
        // descent.
        child->setData(0, Qt::UserRole, level + 1);
    }
    return true;
}

void Spopudlg::FillGrandchildren(QTreeWidgetItem *item)
{
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        FillTreeChildren(item->child(i));
}

// Follows m_pathTexts down from start, level being the index of text in it. For the path "A", "B"
// it looks for "A" among start and its later siblings, then for "B" among the children of "A". A
// missing text ends the walk with m_foundItem on the last match.
void Spopudlg::RestoreChosenPath(QTreeWidgetItem *start, const QString &text, int level)
{
    QTreeWidgetItem *item = start;
    QString wanted = text;
    while (item && !wanted.isEmpty()) {
        // The item and its following siblings, in order; the first exact match goes on.
        QTreeWidgetItem *parent = item->parent();
        const int first = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
        QTreeWidgetItem *match = nullptr;
        for (int i = first; i < count && !match; ++i) {
            QTreeWidgetItem *sibling = parent ? parent->child(i) : m_tree->topLevelItem(i);
            if (sibling->text(0) == wanted)
                match = sibling;
        }
        if (!match)
            return;
        m_tree->setCurrentItem(match);
        // The match's own children were loaded by the caller or the round before; this loads the
        // level below them, which the round after next searches.
        FillGrandchildren(match);
        m_foundItem = match;
        // Checked before m_pathTexts is read at the new level, which would otherwise run past its
        // end.
        if (++level >= TEXT_COUNT)
            return;
        item = match->child(0);
        wanted = m_pathTexts[level];
    }
}

// Stores the texts from the root down, the layout RestoreChosenPath reads: an item two levels
// below the root goes to [2], its parent to [1], the root to [0]. On a path longer than the array
// the entries nearest the root are dropped. The item must not be null.
void Spopudlg::CollectItemPath(QTreeWidgetItem *item)
{
    m_pathTexts.fill(QString());
    m_foundItem = nullptr;
    int depth = 0;
    for (const QTreeWidgetItem *i = item->parent(); i; i = i->parent())
        ++depth;
    depth = qMin(depth, TEXT_COUNT - 1);
    for (const QTreeWidgetItem *i = item; i && depth >= 0; i = i->parent(), --depth)
        m_pathTexts[depth] = i->text(0);
}

void Spopudlg::OnTreeDblClk()
{
    if (!m_tree)
        return;
    QTreeWidgetItem *item = m_tree->currentItem();
    // An item with children is no choice; a double click on it only opens or closes it.
    if (!item || item->childCount() > 0)
        return;
    CollectItemPath(item);
    if (m_resultTexts[0].isEmpty()) {
        // Only a branch user may take the root: head office's root is the whole company.
        if (!item->parent() && g_branchCode.isEmpty())
            return;
        // [0] stays empty, as it marks the organisation mode. The results are complete before the
        // message is posted.
        m_resultTexts[1] = GetStructurePath(item);
        m_resultTexts[2] = GetStructureCode(item);
        PostSimple(m_owner, WM_TREEDONE);
        if (m_window)
            m_window->close();
        return;
    }
    const int level = itemLevel(item);
    m_resultTexts[9] = QString::number(level);
    // [1] is never written: the grid forms read the path from level 2 down.
    const QTreeWidgetItem *i = item;
    // A pick at level 3 puts the item into [3] and its parent into [2]; at level 1 the loop writes
    // nothing.
    for (int k = level; k >= 2 && i; --k, i = i->parent())
        m_resultTexts[k] = i->text(0);
    FormTexts copy;
    for (int k = 0; k < TEXT_COUNT; ++k)
        copy[k] = m_resultTexts[k];
    PostFormAction(m_owner, FA_TREE_PICKED, copy);
    if (m_window)
        m_window->close();
}

// Places the pop-up left of the cursor and below it, or above it when there is no room below; when
// neither fits, it goes to the grid's top. With a grid at 0, 0 of height 600 and a size of 200 by
// 300, the cursor at 500, 100 gives 300, 105, and at 150, 400 it gives 5, 70.
QPoint PopupTreePlacement(QPoint cursor, QSize size, const QRect &grid)
{
    const int left = grid.left();
    const int top = grid.top();
    // QRect::bottom() would be one pixel less than top + height.
    const int bottom = grid.top() + grid.height();
    const int x = cursor.x() - size.width() > left ? cursor.x() - size.width() : left + 5;
    int y = top;
    if (cursor.y() + size.height() < bottom)
        y = cursor.y() + 5;
    else if (cursor.y() - size.height() > top)
        y = cursor.y() - 30 - size.height();
    return QPoint(x, y);
}
