#pragma once
// The texts of the tree pane without the pane: the SQL that lists an item's children in a
// group tree and the condition that the choice of an item makes (the screen's %where%), by
// the tree type of [tree] treemod. They work on the tree items alone, so every rule can be
// checked without a database or a window.
//
// Tree types: "1" a folder tree, "6" an organisation tree, "7" one with persons, "8" one with
// the value edit; "2", "3", "4" and every other text group trees, which differ only in the
// condition. Item data (Qt::UserRole) is the level in group and folder trees (0 for a top
// item) and the organisation number in organisation trees.
//
// Item texts enter a condition with their single quotes doubled; the template (trectrl) and
// the group values are configuration and go in as written: the condition is structure.

#include "grid/GroupTreeText.h"

#include <QString>

class QTreeWidgetItem;

enum class TreeKind { Group, Folder, Organisation };

// The kind of tree a tree type builds ("1" is a folder tree only with a path; the caller
// decides that).
TreeKind TreeKindOf(const QString &treeMod);

// The settings of one build: trectrl as treeTemplate, treeini1 .. treeini5, group1 .. group9
// and groupcaip1 .. groupcaip9 of the pane's section.
using TreeBuildSettings = GroupTreeSettings;

// The texts of the item and its ancestors, top item first.
QStringList TreeItemPath(const QTreeWidgetItem *item);

// The SQL that lists the children of a group tree's item: the level text of its level with
// "^ppppp^" the top caption as written, the levels of the path as "='text'" (quotes doubled),
// then every group caption replaced by its value, also inside the item texts put in. Empty
// when the item's level is above 4 or its level text is empty.
QString TreeLevelQuery(const TreeBuildSettings &settings, const QTreeWidgetItem *item);

// The folder path of an item of a folder tree: the texts from the top item down, each
// followed by '\', the last '\' removed.
QString SelectedFolderPath(const QTreeWidgetItem *item);

// The condition of an item (see the file comment). An item of level 5 of a group tree, for
// which there is no placeholder, takes its parent's condition.
QString MakeTreeFilter(const TreeBuildSettings &settings, const QString &treeMod,
                       const QTreeWidgetItem *item);

// A condition stands for a group of values when it holds "like" or "is null" anywhere,
// case-sensitively, the template's own words included ("LIKE" counts as exact).
bool IsPartialCondition(const QString &condition);
