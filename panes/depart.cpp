/*
 * Lets a head office user edit the departments as a tree. DoModal loads the tree, the commands
 * work on the selected item, and done() writes the tree back through SaveStructure. Inserting a
 * child and deleting change the database at once, in a transaction, and touch the tree after that
 * has succeeded; a new sibling or a changed name lives in the tree alone until the close. Deleting
 * an only child that has employees takes two steps, joined by a posted WM_TREEDONE and the members
 * m_deletedItem, m_deletedCode and m_parentCode.
 */
#include "depart.h"

#include "StructureTree.h"
#include "TreeFilter.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "MessageBox.h"
#include "Messages.h"
#include "SqlText.h"

#include "ado/Ado.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kBranchRefused = QStringLiteral("报歉，分支机构用户禁用此功能。");
const QString kSixLevels = QStringLiteral("最多只能设置六级");
const QString kHasChildren = QStringLiteral("该级有子项，不能删除。");
const QString kInUse = QStringLiteral("此项已使用不能删除。");
const QString kNewName = QStringLiteral("new");

// The context menu's texts; the blanks and the caret letters belong to them.
const QString kMenuTexts[4] = {
    QStringLiteral("插入子项         ^C"),
    QStringLiteral("插入同级项       ^B"),
    QStringLiteral("删除当前项       ^D"),
    QStringLiteral("修改名称         ^E"),
};
constexpr int kMenuIds[4] = {depart::ID_INSERT_CHILD, depart::ID_INSERT_SIBLING,
                             depart::ID_DELETE_ITEM, depart::ID_RENAME_ITEM};

constexpr int kLastNumber = 99; // the bound after the last sibling
// A department of level n has a code of 2 + 2n characters: level 5 has 12 and may get a child,
// level 6 has 14 and may not.
constexpr int kLevelSixLength = 13; // a code this long or longer is a level-6 department
constexpr int kCordColumns = 6;
// SQL Server's native error for a duplicate key; WriteStructureItem reads it as a row that exists
// already.
constexpr int kPrimaryKeyViolation = 2627;

// A finished label edit: the text right-trimmed; an empty text keeps the old one.
class LabelDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Skipping the empty text leaves the item as it was, so a new item whose name is wiped stays
    // "new".
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        const QString text = StructureTrimRight(edit->text());
        if (!text.isEmpty())
            model->setData(index, text, Qt::EditRole);
    }
};

// Runs a statement on the shared Command; throws ado::Error.
void execute(const QString &sql)
{
    // A missing Command is raised as an ADO error, so the callers' catch covers it too. The caller
    // has to hold the lock of the shared connection.
    if (!g_command)
        throw ado::Error::fromAdo(ado::adErrObjectClosed);
    g_workString = sql;
    g_command->setCommandText(sql);
    g_command->setCommandType(ado::adCmdText);
    g_command->Execute();
}

// The statements in one transaction on the shared connection, under its lock: all of them
// or none.
bool runInTransaction(const QStringList &statements)
{
    auto lock = LockSharedConnection();
    if (!g_connection)
        return false;
    // Tells a failed BeginTrans, after which there is nothing to roll back, from a later failure.
    // An error of the rollback itself is dropped, as the result is false either way.
    bool began = false;
    try {
        g_connection->BeginTrans();
        began = true;
        for (const QString &sql : statements)
            execute(sql);
        g_connection->CommitTrans();
        return true;
    } catch (const ado::Error &) {
        if (began) {
            try {
                g_connection->RollbackTrans();
            } catch (const ado::Error &) {
            }
        }
        return false;
    }
}

// The statements that give a department's row its names along the path: cord<k> of the
// ancestor of level k, its own name at its own level. path[0] is the company.
QStringList cordStatements(const QString &code, const QStringList &path)
{
    QStringList statements;
    // For the path company, Sales, North the level is 2: cord2 becomes North, then cord1 becomes
    // Sales. The company alone has level 0 and gives no statement.
    const int level = int(path.size()) - 1;
    for (int k = qMin(level, kCordColumns); k >= 1; --k)
        statements << QStringLiteral("update strust set cord%1=").arg(k) + SqlTextLiteral(path.at(k))
                          + QStringLiteral(" where itemcord=") + SqlTextLiteral(code);
    return statements;
}

} // namespace

depart::depart(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // A menu text that is already set stands; the built-in text fills an empty slot.
    for (int i = 0; i < 4; ++i) {
        if (g_structureMenuTexts[i].isEmpty())
            g_structureMenuTexts[i] = kMenuTexts[i];
    }
    setObjectName(QString::number(IDD));
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QString::number(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked);
    // A view does not own its delegate, so the tree is made the parent that deletes it.
    m_tree->setItemDelegate(new LabelDelegate(m_tree));
    // A long name widens the column and brings the horizontal scroll bar.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The one column is also the last section; stretched, it would follow the width of the view
    // and not that of the names.
    m_tree->header()->setStretchLastSection(false);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse events of the tree arrive at its viewport, so the filter has to sit there.
    m_tree->viewport()->installEventFilter(this);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &depart::collapseSiblings);

    // 167 x 198 dialog units, not resizable.
    const QFontMetrics fm(font());
    // A dialog unit is a quarter of the average character width and an eighth of the font height.
    // Multiplying first leaves the rounding to the end: a width of 6 gives 167 * 6 / 4 = 250.
    setFixedSize(167 * fm.averageCharWidth() / 4, 198 * fm.height() / 8);
}

depart::~depart() = default;

QTreeWidgetItem *depart::companyItem() const
{
    return m_tree->topLevelItem(0);
}

QTreeWidgetItem *depart::selectedItem() const
{
    const QList<QTreeWidgetItem *> items = m_tree->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Takes the middle between two neighbours so that room stays on both sides: 1 and 99 give 50, then
// 50 and 99 give 74. Neighbours such as 4 and 5 leave no number. With the upper bound 99 the
// largest result is 98.
std::optional<int> depart::SiblingNumber(int a, int b)
{
    if (b - a < 2)
        return std::nullopt;
    return a + (b - a) / 2;
}

// ---- start ---------------------------------------------------------------------------------

bool depart::OnInitDialog()
{
    if (!g_branchCode.isEmpty()) {
        AfxMessageBox(kBranchRefused);
        done(QDialog::Rejected);
        return false;
    }
    // m_loaded is still false here, so done() closes without writing a partly loaded tree back.
    if (!LoadOrganisationTree()) {
        done(QDialog::Rejected);
        return false;
    }
    m_loaded = true;
    m_deletedCode.clear();
    return true;
}

int depart::DoModal()
{
    // Loading comes before exec(), so a refusal or a failed load returns without entering the
    // dialog's loop.
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool depart::LoadOrganisationTree()
{
    QPalette p = m_tree->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 255));
    m_tree->setPalette(p);
    m_tree->clear();
    const QString company = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                        QStringLiteral("nober=1"));
    auto *top = new QTreeWidgetItem(m_tree, QStringList(company));
    top->setData(0, STRUCTURE_NUMBER_ROLE, 0);
    const bool ok = LoadStructureTree(top, QString());
    // The loader creates items that cannot be edited, so the flag is added afterwards, for the
    // company as well.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    top->setExpanded(true);
    m_tree->setCurrentItem(top);
    return ok;
}

// ---- the menu ------------------------------------------------------------------------------

QMenu *depart::ContextMenu(const QTreeWidgetItem *item)
{
    // Greys out what the commands would refuse: a department with children gets no first child and
    // cannot be deleted, and the company has no siblings and cannot be deleted. The caller
    // disposes of the menu.
    auto *menu = new QMenu(this);
    const bool hasChildren = item && item->childCount() > 0;
    const bool company = item && !item->parent();
    for (int i = 0; i < 4; ++i) {
        if (kMenuIds[i] == ID_RENAME_ITEM)
            menu->addSeparator();
        QAction *action = menu->addAction(g_structureMenuTexts[i]);
        action->setData(kMenuIds[i]);
        if ((hasChildren && (kMenuIds[i] == ID_INSERT_CHILD || kMenuIds[i] == ID_DELETE_ITEM))
            || (company && (kMenuIds[i] == ID_INSERT_SIBLING || kMenuIds[i] == ID_DELETE_ITEM)))
            action->setEnabled(false);
    }
    return menu;
}

void depart::OnTreeRClick(const QPoint &pos)
{
    QTreeWidgetItem *item = m_tree->itemAt(pos);
    if (!item)
        return;
    // The commands act on the selected item, so the one under the pointer is made current before
    // the menu opens.
    m_tree->setCurrentItem(item);
    QMenu *menu = ContextMenu(item);
    const QAction *chosen = menu->exec(m_tree->viewport()->mapToGlobal(pos));
    // The action belongs to the menu, so its id is read before the menu is given up; a dismissed
    // menu gives 0.
    const int id = chosen ? chosen->data().toInt() : 0;
    menu->deleteLater();
    switch (id) {
    case ID_INSERT_CHILD: OnInsertChild(); break;
    case ID_INSERT_SIBLING: OnInsertSibling(); break;
    case ID_DELETE_ITEM: OnDeleteItem(); break;
    case ID_RENAME_ITEM: OnRenameItem(); break;
    default: break;
    }
}

bool depart::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_tree->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::RightButton) {
            OnTreeRClick(me->position().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---- the commands --------------------------------------------------------------------------

QTreeWidgetItem *depart::newItem(QTreeWidgetItem *parent, int index, int number)
{
    auto *item = new QTreeWidgetItem(QStringList(kNewName));
    item->setData(0, STRUCTURE_NUMBER_ROLE, number);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    parent->insertChild(index, item);
    return item;
}

void depart::startEdit(QTreeWidgetItem *item)
{
    // The ancestors are opened so that the editor can be seen; an ancestor that was closed also
    // closes its siblings through collapseSiblings.
    for (QTreeWidgetItem *i = item->parent(); i; i = i->parent())
        i->setExpanded(true);
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    m_tree->editItem(item);
}

void depart::OnInsertChild()
{
    QTreeWidgetItem *item = selectedItem();
    // Only a leaf gets a child this way, since its employees move into that child. Further
    // children come from OnInsertSibling.
    if (!item || item->childCount() > 0)
        return;
    const QString code = GetStructureCode(item);
    if (code.size() >= kLevelSixLength) {
        AfxMessageBox(kSixLevels);
        return;
    }
    // The new department's row comes with the move, so the moved employees keep a
    // department in personview and every view joined on strust.
    const QString child = code + QStringLiteral("01");
    QStringList path = TreeItemPath(item);
    path << kNewName;
    QStringList statements;
    statements << QStringLiteral("insert strust(itemcord,itemname) values(") + SqlTextLiteral(child)
                      + u',' + SqlTextLiteral(kNewName) + u')';
    statements << cordStatements(child, path);
    statements << QStringLiteral("update persontable set wheelcord=") + SqlTextLiteral(child)
                      + QStringLiteral(" where wheelcord=") + SqlTextLiteral(code);
    if (!runInTransaction(statements)) {
        AfxMessageBox(DB_ERROR_AGAIN);
        return;
    }
    // Reached after the commit; item number 1 matches the "01" written to the table.
    startEdit(newItem(item, 0, 1));
}

void depart::OnInsertSibling()
{
    QTreeWidgetItem *item = selectedItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    const int index = parent->indexOfChild(item);
    const int a = item->data(0, STRUCTURE_NUMBER_ROLE).toInt();
    // Behind the last sibling the bound 99 takes the place of a neighbour's number.
    const int b = index + 1 < parent->childCount()
                      ? parent->child(index + 1)->data(0, STRUCTURE_NUMBER_ROLE).toInt()
                      : kLastNumber;
    const std::optional<int> number = SiblingNumber(a, b);
    if (!number)
        return;
    // Placed right after its neighbour, the item keeps the siblings in ascending order, which the
    // next search for a free number relies on. Its row is written at the close.
    startEdit(newItem(parent, index + 1, *number));
}

void depart::OnRenameItem()
{
    if (QTreeWidgetItem *item = selectedItem())
        startEdit(item);
}

void depart::OnDeleteItem()
{
    // Drops a move still waiting from an earlier delete, so that its event finds nothing to do.
    m_deletedCode.clear();
    m_deletedItem = nullptr;
    QTreeWidgetItem *item = selectedItem();
    if (!item || !item->parent())
        return; // the company is never deleted
    if (item->childCount() > 0) {
        AfxMessageBox(kHasChildren);
        return;
    }
    const QString code = GetStructureCode(item);
    bool employees = false;
    bool failed = false;
    {
        // The block closes the shared Recordset and gives up the lock before a message is shown or
        // the transaction takes the lock again.
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(QStringLiteral("select * from persontable where wheelcord=")
                            + SqlTextLiteral(code));
            employees = !(g_recordset->BOF() && g_recordset->EndOfFile());
        } catch (const ado::Error &) {
            failed = true;
        }
        CloseSharedRecordset();
    }
    if (failed) {
        AfxMessageBox(DB_ERROR_AGAIN);
        return;
    }
    if (!employees) {
        // A sibling that was not saved yet has no row; the statement then deletes nothing and
        // still succeeds.
        if (!runInTransaction({QStringLiteral("delete strust where itemcord=") + SqlTextLiteral(code)})) {
            AfxMessageBox(DB_ERROR_AGAIN);
            return;
        }
        delete item;
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    // Only an only child below a department can pass its employees on.
    if (parent->childCount() == 1 && parent->parent()) {
        // With "000301" alone below "0003", its employees are to go to "0003". A department with
        // siblings or directly below the company is refused instead, and the move itself waits for
        // OnTreeDone.
        m_deletedCode = code;
        m_deletedItem = item;
        m_parentCode = GetStructureCode(parent);
        PostSimple(this, WM_TREEDONE);
        return;
    }
    AfxMessageBox(kInUse);
}

void depart::OnTreeDone()
{
    QTreeWidgetItem *item = m_deletedItem;
    const QString deleted = m_deletedCode;
    // Cleared before the work starts, so a second event does nothing.
    m_deletedItem = nullptr;
    m_deletedCode.clear();
    if (!item || deleted.isEmpty() || m_parentCode == deleted)
        return;
    // The employees move before the row goes, both in one transaction, so none is left with a code
    // that strust no longer has.
    if (!runInTransaction({QStringLiteral("update persontable set wheelcord=")
                               + SqlTextLiteral(m_parentCode) + QStringLiteral(" where wheelcord=")
                               + SqlTextLiteral(deleted),
                           QStringLiteral("delete strust where itemcord=") + SqlTextLiteral(deleted)})) {
        AfxMessageBox(DB_ERROR_AGAIN);
        return;
    }
    delete item;
}

void depart::collapseSiblings(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *sibling = parent ? parent->child(i) : m_tree->topLevelItem(i);
        // Keeps one branch open per level. Collapsing does not emit itemExpanded, so this slot is
        // not entered again.
        if (sibling != item)
            sibling->setExpanded(false);
    }
}

// ---- the close -----------------------------------------------------------------------------

bool depart::SaveStructure()
{
    QTreeWidgetItem *company = companyItem();
    if (!company)
        return true;
    // A failing statement does not stop the save: the others still run, then the first failure is
    // logged and one message covers them all.
    QStringList failures;
    for (int i = 0; i < company->childCount(); ++i)
        WriteStructureItem(company->child(i), failures);
    // This text serves the error log alone; UpdateValue makes the change.
    const QString update = QStringLiteral("update contrast set chna=") + SqlTextLiteral(company->text(0))
                           + QStringLiteral(" where nober=1");
    if (!UpdateValue(QStringLiteral("contrast"), QStringLiteral("chna"), company->text(0),
                     QStringLiteral("nober=1"), false))
        failures << update;
    if (failures.isEmpty())
        return true;
    WriteErrorText(failures.first());
    AfxMessageBox(DB_ERROR_AGAIN);
    return false;
}

// Tries the insert first and falls back to an update: a loaded department meets the duplicate key
// and has its name updated, while a new sibling gets its row. Other errors are collected in
// failures.
void depart::WriteStructureItem(QTreeWidgetItem *item, QStringList &failures)
{
    const QString code = GetStructureCode(item);
    const QString name = item->text(0);
    const QString insert = QStringLiteral("insert strust(itemcord,itemname) values(")
                           + SqlTextLiteral(code) + u',' + SqlTextLiteral(name) + u')';
    {
        auto lock = LockSharedConnection();
        try {
            execute(insert);
        } catch (const ado::Error &e) {
            if (e.nativeError() != kPrimaryKeyViolation) {
                failures << insert;
            } else {
                const QString update = QStringLiteral("update strust set itemname=")
                                       + SqlTextLiteral(name) + QStringLiteral(" where itemcord=")
                                       + SqlTextLiteral(code);
                try {
                    execute(update);
                } catch (const ado::Error &) {
                    failures << update;
                }
            }
        }
        // The ancestors' names are written again for each department, since renaming one changes
        // the cord columns of everything below it.
        for (const QString &sql : cordStatements(code, TreeItemPath(item))) {
            try {
                execute(sql);
            } catch (const ado::Error &) {
                failures << sql;
            }
        }
    }
    // The lock is released by now; each child takes it again for its own statements.
    for (int i = 0; i < item->childCount(); ++i)
        WriteStructureItem(item->child(i), failures);
}

void depart::done(int result)
{
    // Every way out writes the tree: the close box, the system menu, Esc and Enter.
    if (m_loaded) {
        // Cleared before the save, because SaveStructure may show a message box and another done()
        // in the meantime must not write again. A failed save does not keep the dialog open.
        m_loaded = false;
        SaveStructure();
    }
    QDialog::done(result);
}

void depart::keyPressEvent(QKeyEvent *e)
{
    // The dialog has no button for Enter to press, so the key is turned into a close here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool depart::event(QEvent *e)
{
    // The event posted by OnDeleteItem comes back here once that method has returned.
    if (e->type() == WM_TREEDONE) {
        OnTreeDone();
        return true;
    }
    return QDialog::event(e);
}
