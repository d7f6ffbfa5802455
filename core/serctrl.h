#pragma once
// The user accounts (dialog 357): the program's accounts as a tree under "全部用户", added,
// renamed and deleted from its pop-up menu and by editing the labels. An account is four
// things of one name: an SQL login, its database user with its roles, a row of accedit and
// a rights table copied from admin. admin, 设计师 and sa are not listed. The SQL is in
// UserAccounts; the dialog shows the tree and the messages.
//
// The tree carries its dialog id as object name ("1001"); the root has item data 1, every
// account 0 (Qt::UserRole).

#include <QDialog>
#include <QString>

class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

class serctrl : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 357;
    enum ControlId {
        IDC_TREE = 1001,
        ID_ADD_USER = 1129,
        ID_DELETE_USER = 1130,
        ID_RENAME_USER = 1131,
        ID_USER_HELP = 1133,
    };

    explicit serctrl(QWidget *parent = nullptr);

    QTreeWidget *tree() const;
    // The root "全部用户", or null when the list could not be read.
    QTreeWidgetItem *rootItem() const;

    // Fills the tree from accedit; a failing query shows "数据库异，请稍后再试" and leaves the
    // tree empty. Run once by the constructor.
    void OnInitDialog();
    // The pop-up menu at pos (tree viewport coordinates); the item there becomes selected.
    void OnTreeRightClick(const QPoint &pos);
    // Adds a blank child of the root and starts editing it.
    void OnAddUser();
    // Removes the selected account without asking; every failure is ignored.
    void OnDeleteUser();
    // Starts editing the label of the selected account.
    void OnRenameUser();
    // The label edit of the selected item ended with text (empty when cancelled): an add
    // for a new item, otherwise a rename.
    void OnEndLabelEdit(const QString &text);

    // The pop-up menu's entries for an item (null: no item under the mouse).
    QMenu *createPopupMenu(QTreeWidgetItem *item);

private:
    void runCommand(int id);
    void showSuccess(QTreeWidgetItem *item);

    QTreeWidget *m_tree;
};
