/*
 * Shows the configured groups as a tree, loads all of it at once and turns a click into the
 * owner's SQL condition. BuildGroupTree reads the settings, adds the groups and starts
 * loadDepthFirst, which has LoadTreeLevel fetch the children of one item after another. A query is
 * built from the item's path, so a parent has to be in the tree before its children can be listed.
 * A click goes through ApplyTreeFilter, which writes to the text m_filter points to and then calls
 * m_reload; the owner sets both and keeps that text alive.
 */
#include "InsertGroupTree.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"

#include "ado/Command.h"
#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Restores the cursor on every way out of the load.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack, and a copy would take one off twice.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

InsertGroupTree::InsertGroupTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QString::number(IDC_TREE));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(0, 0, 255));
    setPalette(p);
}

InsertGroupTree::~InsertGroupTree() = default;

int InsertGroupTree::ItemLevel(const QTreeWidgetItem *item)
{
    // No item gives -1, which LoadTreeLevel turns away like a level that is too deep.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QStringList InsertGroupTree::ItemPath(const QTreeWidgetItem *item)
{
    QStringList path;
    // Climbs from the item to its group and puts each text in front, so the group's caption ends
    // up at index 0, where the query texts expect it.
    for (; item; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

void InsertGroupTree::BuildGroupTree(const QString &settingsName)
{
    m_settings = GroupTreeSettings::Read(settingsName);
    clear();
    const int groups = m_settings.GroupCount();
    for (int i = 0; i < groups; ++i) {
        auto *item = new QTreeWidgetItem(this, QStringList(m_settings.groupCaptions[i]));
        item->setData(0, Qt::UserRole, 0);
    }
    if (!m_treeRecordset)
        m_treeRecordset = ado::Recordset::create();
    {
        WaitCursor wait;
        // Passing the first group is enough, since the loop goes on to its siblings. Without
        // groups the item is null and nothing is loaded.
        loadDepthFirst(topLevelItem(0));
    }
    if (QTreeWidgetItem *first = topLevelItem(0)) {
        first->setExpanded(true);
        setCurrentItem(first);
    }
}

void InsertGroupTree::loadDepthFirst(QTreeWidgetItem *item)
{
    // The item, its subtree, then its next sibling; as a loop over the siblings, so that a
    // long list does not deepen the stack.
    while (item) {
        // An item that already has children is not queried again.
        if (item->childCount() == 0)
            LoadTreeLevel(item);
        // The recursion goes one level down per call and ends at a null child. LoadTreeLevel adds
        // nothing below level 5, which bounds the depth.
        loadDepthFirst(item->child(0));
        QTreeWidgetItem *parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        // Past the last sibling both calls return null, which ends the loop.
        item = parent ? parent->child(index + 1) : topLevelItem(index + 1);
    }
}

void InsertGroupTree::LoadTreeLevel(QTreeWidgetItem *item)
{
    const int level = ItemLevel(item);
    if (level < 0 || level > 4)
        return;
    const QString sql = GroupTreeLevelQuery(m_settings, ItemPath(item));
    if (sql.isEmpty())
        return;
    // The texts are collected under the lock and the items are made after it is released, so the
    // shared connection is held no longer than the query and its reading take.
    QStringList texts;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            if (m_treeRecordset && m_treeRecordset->State() == ado::adStateOpen)
                m_treeRecordset->Close();
            // A missing Command is raised as a database error, so that it takes the same path as a
            // failed query.
            if (!g_command)
                throw ado::Error::fromAdo(ado::adErrObjectClosed);
            g_workString = sql;
            g_command->setCommandText(sql);
            g_command->setCommandType(ado::adCmdText);
            m_treeRecordset = g_command->Execute();
            if (m_treeRecordset && m_treeRecordset->State() == ado::adStateOpen) {
                // BOF and EOF together mean an empty result, on which MoveFirst would raise an
                // error.
                if (!(m_treeRecordset->BOF() && m_treeRecordset->EndOfFile())) {
                    for (m_treeRecordset->MoveFirst(); !m_treeRecordset->EndOfFile();
                         m_treeRecordset->MoveNext())
                        texts << VariantToText(m_treeRecordset->Fields().Item(0).Value());
                }
            }
        } catch (const ado::Error &) {
            failed = true;
        }
    }
    if (failed) {
        // The item keeps no children and the loading goes on with the rest of the tree.
        ReportSqlError(sql, QString(), DB_ERROR_AGAIN);
        return;
    }
    for (const QString &text : texts) {
        auto *child = new QTreeWidgetItem(item, QStringList(text));
        child->setData(0, Qt::UserRole, level + 1);
    }
}

// The present condition is passed in because a level-5 item has no placeholder of its own and
// keeps it; the reload runs in that case too.
void InsertGroupTree::ApplyTreeFilter(QTreeWidgetItem *item)
{
    if (!item || !m_filter)
        return;
    setCurrentItem(item);
    *m_filter = GroupTreeFilter(m_settings, ItemPath(item), *m_filter);
    if (m_reload)
        m_reload();
}

void InsertGroupTree::mousePressEvent(QMouseEvent *event)
{
    // Hit test as the click finds it: on no item, or on the expand button left of the
    // item's text, nothing is chosen (the base processing toggles the button).
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    QTreeWidgetItem *item = itemFromIndex(index);
    // Decided before the base processing, which can expand or collapse a branch and so move the
    // rows. visualRect starts after the indentation, so a smaller x lies in the branch area.
    const bool onItem = item && pos.x() >= visualRect(index).left();
    QTreeWidget::mousePressEvent(event);
    if (onItem && event->button() == Qt::LeftButton)
        ApplyTreeFilter(item);
}
