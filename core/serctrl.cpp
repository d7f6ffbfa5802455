/*
 * Shows the user accounts as a tree under one root item and lets the administrator add, rename and
 * delete them. Adding and renaming share one path: the menu command opens the label editor,
 * AccountTree collects the typed text and passes it to OnEndLabelEdit, and that calls the account
 * functions and updates the item only on success. An item whose text is blank stands for an
 * account not yet made. The commands work on the tree's current item, so it has to be set before
 * they run.
 */
#include "serctrl.h"

#include "MessageBox.h"
#include "Passwords.h"
#include "UserAccounts.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kRootText = QStringLiteral("全部用户");
// Trims to an empty name, and by that OnEndLabelEdit knows that the item has no account yet.
const QString kNewItemText = QStringLiteral("   ");
const QString kAddUser = QStringLiteral("新增用户         ^A");
const QString kDeleteUser = QStringLiteral("删除用户         ^D");
const QString kRenameUser = QStringLiteral("修改名称         ^E");
const QString kHelp = QStringLiteral("帮助             ^H");
const QString kListFailed = QStringLiteral("数据库异，请稍后再试");
const QString kSqlFailed = QStringLiteral("SQL异常，请稍后再试");
// The one place where a password is shown: the administrator must pass the initial password
// of the account just made on to its user.
const QString kSuccess = QStringLiteral("添加/修改 成功，新密码'%1',请用户自行更改密码。");
const QString kNameRefused = QStringLiteral("该名称不可用，请换一个名称。");

// Template 357 is 152 x 183 dialog units.
constexpr int kWidth = 228;
constexpr int kHeight = 297;

QString rightTrimmed(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// The tree of the dialog. A finished label edit is not written into the item: the dialog
// decides what the item shows, as the tree control leaves it to the end-of-edit handler.
class AccountTree : public QTreeWidget
{
public:
    using EndEdit = std::function<void(const QString &text)>;

    explicit AccountTree(QWidget *parent) : QTreeWidget(parent) {}
    void setEndEditHandler(EndEdit handler) { m_endEdit = std::move(handler); }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        // The view calls this for many mouse and key events, and only a true result means that an
        // editor is open. The flag lets closeEditor tell a real end of an edit from other calls.
        const bool started = QTreeWidget::edit(index, trigger, event);
        if (started)
            m_editing = true;
        return started;
    }

    // The base class is left out on purpose, since it would write the text into the item. The item
    // thus keeps its old name, which OnEndLabelEdit needs for the rename. Escape closes the editor
    // without coming here, so the handler then gets an empty text.
    void commitData(QWidget *editor) override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            m_editedText = line->text();
            m_committed = true;
        }
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // The state is copied and cleared before anything else runs, so a second close of the same
        // editor does not report again. The handler comes last, when the editor is closed, because
        // it may show a message box or delete the item.
        const bool wasEditing = m_editing;
        const QString text = m_committed ? m_editedText : QString();
        m_editing = false;
        m_committed = false;
        m_editedText.clear();
        QTreeWidget::closeEditor(editor, hint);
        if (wasEditing && m_endEdit)
            m_endEdit(text);
    }

private:
    EndEdit m_endEdit;
    QString m_editedText;
    bool m_committed = false;
    bool m_editing = false;
};

} // namespace

serctrl::serctrl(QWidget *parent) : QDialog(parent)
{
    setFixedSize(kWidth, kHeight);
    auto *tree = new AccountTree(this);
    m_tree = tree;
    m_tree->setObjectName(QString::number(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on an item that is already selected opens the editor, so a rename can start without
    // the menu. The root can be edited this way too; OnEndLabelEdit drops the result.
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette palette = m_tree->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    m_tree->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    tree->setEndEditHandler([this](const QString &text) { OnEndLabelEdit(text); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &serctrl::OnTreeRightClick);

    OnInitDialog();
}

QTreeWidget *serctrl::tree() const
{
    return m_tree;
}

QTreeWidgetItem *serctrl::rootItem() const
{
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

void serctrl::OnInitDialog()
{
    const std::optional<QStringList> names = ListAccounts();
    // No value means that the list could not be read, while an empty list is a valid answer. After
    // a failure the tree has no root, and OnAddUser then does nothing.
    if (!names) {
        AfxMessageBox(kListFailed);
        return;
    }
    auto *root = new QTreeWidgetItem(m_tree, QStringList{kRootText});
    root->setData(0, Qt::UserRole, 1);
    root->setFlags(root->flags() | Qt::ItemIsEditable);
    for (const QString &name : *names) {
        auto *item = new QTreeWidgetItem(root, QStringList{name});
        item->setData(0, Qt::UserRole, 0);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (!names->isEmpty())
        root->setExpanded(true);
}

QMenu *serctrl::createPopupMenu(QTreeWidgetItem *item)
{
    auto *menu = new QMenu(this);
    // False for a click on empty space and for the root, so deleting and renaming are offered for
    // account items only.
    const bool account = item && item != rootItem();
    auto add = [this, menu](int id, const QString &text, bool enabled) {
        QAction *a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    };
    add(ID_ADD_USER, kAddUser, true);
    add(ID_DELETE_USER, kDeleteUser, account);
    menu->addSeparator();
    add(ID_RENAME_USER, kRenameUser, account);
    menu->addSeparator();
    add(ID_USER_HELP, kHelp, true);
    return menu;
}

void serctrl::OnTreeRightClick(const QPoint &pos)
{
    QTreeWidgetItem *item = m_tree->itemAt(pos);
    // The commands take the current item, not the one under the mouse, so the two are made the
    // same before the menu opens.
    if (item)
        m_tree->setCurrentItem(item);
    QMenu *menu = createPopupMenu(item);
    menu->exec(m_tree->viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void serctrl::runCommand(int id)
{
    switch (id) {
    case ID_ADD_USER: OnAddUser(); return;
    case ID_DELETE_USER: OnDeleteUser(); return;
    case ID_RENAME_USER: OnRenameUser(); return;
    default: return; // the help entry has no action
    }
}

void serctrl::OnAddUser()
{
    QTreeWidgetItem *root = rootItem();
    if (!root)
        return;
    auto *item = new QTreeWidgetItem(root, QStringList{kNewItemText});
    item->setData(0, Qt::UserRole, 0);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    root->setExpanded(true);
    // Has to come before the edit: OnEndLabelEdit looks up the current item and would otherwise
    // apply the new name to another account.
    m_tree->setCurrentItem(item);
    m_tree->editItem(item);
}

void serctrl::OnRenameUser()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == rootItem())
        return;
    m_tree->editItem(item);
}

void serctrl::OnDeleteUser()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == rootItem())
        return;
    DeleteAccount(rightTrimmed(item->text(0)));
    delete item;
}

void serctrl::OnEndLabelEdit(const QString &text)
{
    const QString newName = rightTrimmed(text);
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == rootItem())
        return;
    const QString oldName = rightTrimmed(item->text(0));
    // Nothing typed, or Escape. An item just added is removed again, and an existing account keeps
    // its name.
    if (newName.isEmpty()) {
        if (oldName.isEmpty())
            delete item;
        return;
    }
    const AccountResult result =
        oldName.isEmpty() ? AddAccount(newName) : RenameAccount(oldName, newName);
    switch (result) {
    case AccountResult::Done:
        // The only place where the typed name reaches the item. After the other results it shows
        // its former text.
        item->setText(0, newName);
        showSuccess(item);
        return;
    case AccountResult::Unchanged: return;
    case AccountResult::Refused: AfxMessageBox(kNameRefused); return;
    case AccountResult::Failed: AfxMessageBox(kSqlFailed); return;
    }
}

void serctrl::showSuccess(QTreeWidgetItem *item)
{
    // Selecting an item that is already current changes nothing, so the detour over the root makes
    // the second call a real change. The root exists here, since OnEndLabelEdit only gets this far
    // with an item below it.
    m_tree->setCurrentItem(rootItem());
    m_tree->setCurrentItem(item);
    AfxMessageBox(kSuccess.arg(InitialAccountPassword()));
}
