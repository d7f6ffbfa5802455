#pragma once
// The organisation structure editor (dialog 363): the company (contrast row 1) as the top
// item and the departments of strust below it, changed through a context menu: insert a first
// child, insert a sibling, delete, rename. Employees (persontable.wheelcord) follow their
// departments: inserting a first child moves them into it, deleting an only child moves them
// up to its parent; these moves and the deletions are written at once. New siblings, names
// and the company name are written when the dialog closes, by every way out (close box,
// system menu, Esc, Enter).
//
// Item numbers never change: a department's code in strust stays its code. A branch user is
// refused.
//
// Its tree carries its dialog id as object name ("1001").

#include <QDialog>
#include <QString>

#include <optional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class depart : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 363;
    static constexpr int IDC_TREE = 1001;
    enum CommandId {
        ID_INSERT_CHILD = 1129,
        ID_INSERT_SIBLING = 1130,
        ID_DELETE_ITEM = 1131,
        ID_RENAME_ITEM = 1132,
    };

    explicit depart(QWidget *parent = nullptr);
    ~depart() override;

    // The start: refuses a branch user, loads the tree. False when the dialog ended there
    // (with cancel, nothing shown or written).
    bool OnInitDialog();
    // OnInitDialog, then the modal run.
    int DoModal();

    // The number of a sibling inserted after number a when the next sibling is b (99 after
    // the last): halfway between, or none when no whole number lies between them.
    static std::optional<int> SiblingNumber(int a, int b);

    // The context menu of an item, with its entries greyed by the item (the caller owns it).
    QMenu *ContextMenu(const QTreeWidgetItem *item);
    // NM_RCLICK at a point of the tree's viewport: selects the item there and runs its menu.
    void OnTreeRClick(const QPoint &pos);

    // The commands, for the selected item.
    void OnInsertChild();
    void OnInsertSibling();
    void OnDeleteItem();
    void OnRenameItem();

    // Writes every department and the company name; true when everything was written (a
    // failure has been logged and reported once).
    bool SaveStructure();

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *companyItem() const;

    QString m_deletedCode; // the department whose employees are being moved up
    QString m_parentCode;  // the department that receives them

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool LoadOrganisationTree();
    // WM_TREEDONE: finishes the delete that OnDeleteItem started.
    void OnTreeDone();
    void WriteStructureItem(QTreeWidgetItem *item, QStringList &failures);
    QTreeWidgetItem *selectedItem() const;
    QTreeWidgetItem *newItem(QTreeWidgetItem *parent, int index, int number);
    void startEdit(QTreeWidgetItem *item);
    void collapseSiblings(QTreeWidgetItem *item);

    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_deletedItem = nullptr;
    bool m_loaded = false; // a loaded tree is written when the dialog ends
};
