#pragma once
// The organisation structure between table strust and tree controls: the item code of a tree
// item, the loader that fills an item with its departments (and on request their persons),
// and the department path of an item as one text. Used by the tree pane's organisation trees,
// the organisation editor (depart) and the pop-up tree's organisation mode.
//
// A department's code is its parent's code followed by its two-digit number among its
// siblings; the company is "00". Tree items carry only their number (STRUCTURE_NUMBER_ROLE):
// the code is always recomputed from the item and its ancestors. The functions keep no state
// between calls.

#include <QString>
#include <Qt>

class QTreeWidgetItem;

// The item data: the item's number (the last two digits of its code; the top item 0, or a
// branch user's branch number).
constexpr int STRUCTURE_NUMBER_ROLE = Qt::UserRole;
// Set on the person items of a tree with persons. A person carries its department's number
// + 1, which reads as a sub-department's number: the mark keeps the loader from querying
// below a person and the callers from taking one for a department.
constexpr int STRUCTURE_PERSON_ROLE = Qt::UserRole + 1;

// The mode of LoadStructureTree that adds the persons of each department.
inline const QString STRUCTURE_WITH_PERSONS = QStringLiteral("7");

// A number as a part of a code: 0 to 9 with a leading "0", larger numbers in plain decimal
// (so 100 gives three digits and a code that matches no row).
QString StructureNumberText(int number);

// The number that the last two characters of a code give (their leading digits; 0 when there
// are none).
int StructureNumberOf(const QString &code);

// The item code: the numbers of the top item down to the item; for a branch user the branch
// code less its last two characters in front. Empty for no item.
QString GetStructureCode(const QTreeWidgetItem *item);

// Appends the departments below the item, recursively, in the order of their codes; in mode
// "7" each department also gets the persons that [system] pertreeadd of cliuseinfo.ini lists
// for it ("%wheel%" is the department's code, put in as a value). Each level reads into a
// Recordset of its own. False after a failing query, which has been reported with
// "数据库异常，请稍后再试。"; what was added before it stays.
bool LoadStructureTree(QTreeWidgetItem *item, const QString &mode);

// The names of the item and its ancestors, separated by single blanks: for head office from
// the top-level department down (the company left out), for a branch user from the branch
// down. Empty for no item.
QString GetStructurePath(const QTreeWidgetItem *item);

// True for a person item of a tree with persons.
bool IsPersonItem(const QTreeWidgetItem *item);

// The text with the trailing blanks, tabs and line ends removed.
QString StructureTrimRight(const QString &text);
