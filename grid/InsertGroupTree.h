#pragma once
// The group tree of the row insert dialog (tree control 1001): up to nine configured groups,
// below each up to five levels of items listed by the level queries, all loaded when the
// dialog opens. A click on an item (not on its expand button) turns the item's path into the
// dialog's condition and reloads its candidate grid; the keyboard and the expand buttons
// change no condition.
//
// An item carries its level (a group 0, an item below a level-n item n + 1) as its data.

#include "GroupTreeText.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

namespace ado {
class Recordset;
}

class InsertGroupTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int IDC_TREE = 1001;

    explicit InsertGroupTree(QWidget *parent = nullptr);
    ~InsertGroupTree() override;

    // The settings the tree and its conditions are built from.
    GroupTreeSettings m_settings;
    // The dialog's condition, rebuilt by a click; and what runs after it (LoadCandidateGrid).
    QString *m_filter = nullptr;
    std::function<void()> m_reload;

    // Reads the settings of the form settings file, lists the groups and loads every level
    // depth-first under the wait cursor; the first group is expanded and selected.
    void BuildGroupTree(const QString &settingsName);

    // The children of one item from its level's query. A query that fails is reported
    // (designer: the text; others: "数据库异常，请稍后再试。"; the error file) and the item
    // stays without children.
    void LoadTreeLevel(QTreeWidgetItem *item);

    // The click on an item: the condition of its path, then the reload.
    void ApplyTreeFilter(QTreeWidgetItem *item);

    // [0] the group's caption, then the items down to this one.
    static QStringList ItemPath(const QTreeWidgetItem *item);
    static int ItemLevel(const QTreeWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void loadDepthFirst(QTreeWidgetItem *item);

    std::shared_ptr<ado::Recordset> m_treeRecordset;
};
