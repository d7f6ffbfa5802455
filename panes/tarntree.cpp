// The tree pane's life: its controls and layout, the start, the build of the three kinds of
// tree, the one-level-ahead fill of group trees, the folder listing and the refresh. The
// clicks, the check boxes and the notifications are in tarntreeClick.cpp.

#include "tarntree.h"

#include "PaneTreeWidget.h"
#include "StructureTree.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "Paths.h"
#include "QuestionBox.h"
#include "UiBusyGuard.h"
#include "design/ScreenDesigners.h"

#include "ado/Ado.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString kDefaultCaption = QStringLiteral("总产量");
const QString kRefreshQuestion = QStringLiteral("此页面刷新需要重新选择查询条件, 继续吗?");
const QString kLevelFailedNote = QStringLiteral(" 有错误。");
const QString kYes = QStringLiteral("yes");

// Left edge of the value field, just clear of the caption, which ends at 3 + 74 = 77.
constexpr int kValueLeft = 80;
const QRect kCaptionPlace(3, 4, 74, 16); // the static's place on the template

int colourPart(const QString &key)
{
    const int n = IniNumber(GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("font"), key,
                                         QStringLiteral("0")));
    // Wraps any number into 0 to 255. The C++ remainder keeps the sign, hence the second step: 300
    // gives 44, and -1 gives -1 + 256 = 255.
    return ((n % 256) + 256) % 256;
}

} // namespace

tarntree::tarntree(QWidget *parent) : tarntree(QStringLiteral("tree"), parent) {}

tarntree::tarntree(const QString &section, QWidget *parent) : FormPane(parent), m_section(section)
{
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QString::number(IDC_CANCEL));
    // Without a function, and under the tree on the template: never shown.
    m_ok->hide();
    m_cancel->hide();

    m_caption = new QLabel(this);
    m_caption->setObjectName(QString::number(IDC_CAPTION));
    m_caption->setGeometry(kCaptionPlace);
    m_caption->hide();
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(QString::number(IDC_VALUE));
    m_valueEdit->hide();
    // The filter catches the field's loss of focus, which hands its text to the frame, and the
    // Enter key, which moves the focus on.
    m_valueEdit->installEventFilter(this);

    m_tree = new PaneTreeWidget(this);
    m_tree->setObjectName(QString::number(IDC_TREE));
    m_tree->installEventFilter(this);
    m_tree->onButtonPress = [this](QTreeWidgetItem *item) { OnTreeClick(item, Hit::ExpandButton); };
    // The button has its own callback above; without this test a press on it could run OnTreeClick
    // twice.
    m_tree->onClick = [this](QTreeWidgetItem *item, Hit hit) {
        if (hit != Hit::ExpandButton)
            OnTreeClick(item, hit);
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this, &tarntree::onExpanded);
}

tarntree::~tarntree() = default;

QTreeWidget *tarntree::tree() const
{
    return m_tree;
}

QString tarntree::screenIni() const
{
    // Just "dt" as long as there is no frame, so settings are read only after OnInitialUpdate has
    // set it.
    return QStringLiteral("dt") + (m_frame ? m_frame->m_mainGridName : QString());
}

QString tarntree::ini(const QString &key, const QString &def) const
{
    return GetIniString(screenIni(), m_section, key, def);
}

QString tarntree::sqlKey(const QString &key) const
{
    return GetIniString(screenIni(), m_section, key, QString(), MacroTarget::Sql);
}

// Group values and the start and clear texts pass the global macros twice, so that a macro
// that a first pass put in is filled as well.
QString tarntree::sqlKeyTwice(const QString &key) const
{
    return ExpandGlobalMacros(sqlKey(key), MacroTarget::Sql);
}

bool tarntree::isGroupTree() const
{
    // Tells how the last build went, not what m_treeMod asks for: a folder tree without a path is
    // built as a group tree.
    return m_builtAsGroup;
}

QColor tarntree::textColour() const
{
    return QColor(colourPart(QStringLiteral("grir")), colourPart(QStringLiteral("grig")),
                  colourPart(QStringLiteral("grib")));
}

bool tarntree::IsChecked(const QTreeWidgetItem *item)
{
    // An item without a check state gives an invalid variant, which reads as 0, the value of
    // Qt::Unchecked. The test therefore also works in trees without check boxes.
    return item && item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A null parent makes a top item. In a group tree data is the item's level, which later picks the
// query for its children; the top item of an organisation tree carries a structure number instead,
// and folder trees count the depth.
QTreeWidgetItem *tarntree::addItem(QTreeWidgetItem *parent, const QString &text, int data)
{
    auto *item = parent ? new QTreeWidgetItem(parent, QStringList(text))
                        : new QTreeWidgetItem(m_tree, QStringList(text));
    item->setData(0, Qt::UserRole, data);
    if (m_checkBoxes)
        item->setData(0, Qt::CheckStateRole, Qt::Unchecked);
    return item;
}

void tarntree::markCheckBoxes(QTreeWidgetItem *item)
{
    if (!m_checkBoxes || !item)
        return;
    // Qt draws a check box only for an item that has a check state. An item that already has one
    // keeps it, so ticks are not lost here.
    if (!item->data(0, Qt::CheckStateRole).isValid())
        item->setData(0, Qt::CheckStateRole, Qt::Unchecked);
    for (int i = 0; i < item->childCount(); ++i)
        markCheckBoxes(item->child(i));
}

// For statements whose rows nobody reads. The error text goes to failure when the caller passed
// one; otherwise the result alone tells.
bool tarntree::runSql(const QString &sql, QString *failure)
{
    auto lock = LockSharedConnection();
    try {
        // Goes to the catch below, so a missing command is reported like a failed statement.
        if (!g_command)
            throw ado::Error::fromAdo(ado::adErrObjectClosed);
        g_workString = sql;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        g_command->Execute();
    } catch (const ado::Error &e) {
        if (failure)
            *failure = e.description();
        return false;
    }
    return true;
}

void tarntree::askFrameToClose()
{
    // The request is only posted, so the calling method still runs on to its own end.
    PostSimple(m_frame, WM_CLOSE_POSTED);
}

// ---- start ---------------------------------------------------------------------------------

void tarntree::OnInitialUpdate()
{
    // The order counts: the frame names the settings file, and the check box setting must be known
    // before the first item is made, because addItem reads it.
    m_frame = parentFrame();
    m_treeMod = ini(QStringLiteral("treemod"), QStringLiteral("0"));
    m_checkBoxes = ini(QStringLiteral("ischeck")) == kYes;
    m_tree->selectOnPress = !m_checkBoxes;

    // The start statement runs before the tree is built, so the level queries already see what it
    // changed. An empty key skips it.
    const QString startSql = sqlKeyTwice(QStringLiteral("madtable"));
    if (!startSql.isEmpty() && !runSql(startSql)) {
        AfxMessageBox(DB_ERROR_AGAIN);
        if (g_userName != DESIGNER_ACCOUNT)
            askFrameToClose();
        return;
    }
    // Only mode 8 shows the caption and the value field. layOut tests for the same mode to leave
    // room for them, so the two tests must change together.
    if (m_treeMod == QLatin1String("8")) {
        m_caption->setText(ini(QStringLiteral("caip"), kDefaultCaption));
        m_caption->show();
        m_valueEdit->show();
    }
    layOut();

    if (!BuildTree()) {
        AfxMessageBox(DB_ERROR_AGAIN);
        // The designer keeps the screen to see what was built.
        if (g_userName != DESIGNER_ACCOUNT)
            askFrameToClose();
        return;
    }
    // Without items there is nothing to select, and topLevelItem(0) below would be null.
    if (m_tree->topLevelItemCount() == 0)
        return;

    // A negative depth counts as 0: the first top item.
    const int depth = qMax(0, IniNumber(ini(QStringLiteral("startsele"), QStringLiteral("0"))));
    QTreeWidgetItem *item = m_tree->topLevelItem(0);
    // Each step goes to the first child: a depth of 2 ends at the first child of the first child
    // of the first top item. The walk stops early at an item without children.
    for (int steps = 0; steps < depth; ++steps) {
        // Going down opens the chain, so the level below is filled as before any opening.
        FillChildLevels(item);
        if (item->childCount() == 0)
            break;
        item = item->child(0);
    }
    m_tree->setCurrentItem(item);
    // Stored before the notification, so a pane that reacts to it finds the new condition in the
    // frame.
    if (m_frame)
        m_frame->m_treeFilter = SelectionCondition(item);
    // A tree of another section leaves its condition with the frame but announces no selection at
    // the start.
    if (m_section == QLatin1String("tree"))
        NotifyTreeSelection(item);
}

// ---- build ---------------------------------------------------------------------------------

bool tarntree::BuildTree()
{
    // The build opens items itself; their levels are filled here, not by the expansion.
    const QSignalBlocker quiet(m_tree);
    // The queries, captions and colours are read anew at each build, so a refresh goes through the
    // settings again.
    m_settings.treeTemplate = sqlKey(QStringLiteral("trectrl"));
    for (int i = 0; i < TreeBuildSettings::LEVEL_COUNT; ++i)
        m_settings.levelSql[i] = sqlKey(QStringLiteral("treeini") + QString::number(i + 1));
    QPalette p = m_tree->palette();
    p.setColor(QPalette::Text, textColour());
    m_tree->setPalette(p);
    p = m_caption->palette();
    p.setColor(QPalette::WindowText, textColour());
    m_caption->setPalette(p);

    m_tree->clear();
    // clear() deletes the items, so a pointer kept from an earlier refresh would dangle.
    m_foundItem = nullptr;
    for (int i = 0; i < TreeBuildSettings::GROUP_COUNT; ++i) {
        const QString n = QString::number(i + 1);
        m_settings.groupValues[i] = sqlKeyTwice(QStringLiteral("group") + n);
        m_settings.groupCaptions[i] = ExpandGlobalMacros(ini(QStringLiteral("groupcaip") + n));
    }

    // Reset before the kinds part: folder and organisation trees return early and must not be
    // taken for group trees, whose item data are levels.
    m_builtAsGroup = false;
    const TreeKind kind = TreeKindOf(m_treeMod);
    // An empty path leads past the folder branch, and the tree is built from the groups instead.
    const QString folder = kind == TreeKind::Folder ? ini(QStringLiteral("path")) : QString();
    if (!folder.isEmpty()) {
        QTreeWidgetItem *top = addItem(nullptr, folder, 0);
        ListDirectory(folder, top, ini(QStringLiteral("filsort")));
        top->setExpanded(true);
        return true;
    }
    if (kind == TreeKind::Organisation) {
        // With a branch code the tree starts at that branch and carries its structure number;
        // otherwise it starts at the company with number 0.
        const bool branch = !g_branchCode.isEmpty();
        QTreeWidgetItem *top = addItem(nullptr, branch ? g_branchName : g_companyName,
                                       branch ? StructureNumberOf(g_branchCode) : 0);
        const bool ok = LoadStructureTree(top, m_treeMod);
        // The loader is not told about check boxes, so its items get their check states
        // afterwards.
        markCheckBoxes(top);
        top->setExpanded(true);
        return ok;
    }

    m_builtAsGroup = true;
    // The first empty caption ends the list: with groupcaip1 and groupcaip3 set but groupcaip2
    // empty, only the first group is built.
    for (int i = 0; i < TreeBuildSettings::GROUP_COUNT && !m_settings.groupCaptions[i].isEmpty(); ++i) {
        if (!FillTreeLevel(addItem(nullptr, m_settings.groupCaptions[i], 0)))
            return false;
    }
    if (m_tree->topLevelItemCount() == 0)
        return true;
    UiBusyGuard busy;
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    // The items under the first caption get their own children now, so Qt shows an expand button
    // where there is something to open. Items under the other captions are filled when these are
    // opened.
    for (int i = 0; i < first->childCount(); ++i) {
        if (!FillTreeLevel(first->child(i)))
            return false;
    }
    first->setExpanded(true);
    return true;
}

// Adds the children of one item, and at most once, since an item with children is left alone. Its
// data picks the query: a caption has level 0 and uses treeini1, its children have level 1 and use
// treeini2. False means that the query failed; an item with nothing to read gives true.
bool tarntree::FillTreeLevel(QTreeWidgetItem *item)
{
    if (!item || item->childCount() > 0)
        return true;
    const int level = item->data(0, Qt::UserRole).toInt();
    // An item past the last level, or at a level without a query, is a leaf and no error.
    if (level < 0 || level >= TreeBuildSettings::LEVEL_COUNT || m_settings.levelSql[level].isEmpty())
        return true;
    const QString sql = TreeLevelQuery(m_settings, item);

    // The rows are collected as plain texts first. The items are made, and an error is shown, only
    // after the record set is closed and the lock released, so a waiting message box does not hold
    // the connection.
    QStringList texts;
    QString failure;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            g_workString = sql;
            RunSharedLookup(sql);
            if (g_recordset && g_recordset->State() == ado::adStateOpen
                && !(g_recordset->BOF() && g_recordset->EndOfFile())) {
                // Only the first column is used; its value becomes the item's text.
                for (g_recordset->MoveFirst(); !g_recordset->EndOfFile(); g_recordset->MoveNext())
                    texts << VariantToText(g_recordset->Fields().Item(0).Value());
            }
        } catch (const ado::Error &e) {
            failed = true;
            failure = e.description();
        }
        CloseSharedRecordset();
    }
    if (failed) {
        // The server's own text is for the designer account; other users get the general message
        // where the caller shows one.
        if (g_userName == DESIGNER_ACCOUNT)
            AfxMessageBox(failure + kLevelFailedNote);
        return false;
    }
    // The new items carry the next level, which selects the query for their own children.
    for (const QString &text : texts)
        addItem(item, text, level + 1);
    return true;
}

void tarntree::FillChildLevels(QTreeWidgetItem *item)
{
    // Organisation and folder trees are complete: their item data are no levels.
    if (!item || !isGroupTree())
        return;
    for (int i = 0; i < item->childCount(); ++i)
        FillTreeLevel(item->child(i));
}

void tarntree::onExpanded(QTreeWidgetItem *item)
{
    // Keys and double-clicks open items too; a click on the button has filled already, and
    // a filled level is not read again.
    UiBusyGuard busy;
    FillChildLevels(item);
}

// Adds an item for each subfolder and each file of the wanted type, and calls itself for the
// subfolders. The whole folder tree is read at once, so nothing has to be filled when an item is
// opened.
void tarntree::ListDirectory(const QString &folder, QTreeWidgetItem *parentItem,
                             const QString &fileType)
{
    if (!parentItem)
        return;
    const int data = parentItem->data(0, Qt::UserRole).toInt() + 1;
    // Leaving out "." and ".." is essential: the recursion would otherwise enter the same folder
    // again or climb out of it.
    const QFileInfoList entries = QDir(NativePath(folder)).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
            const qsizetype point = name.lastIndexOf(u'.');
            // The shown name is cut at its last point, so data.old appears as data; the recursion
            // below uses the full name.
            QTreeWidgetItem *child = addItem(parentItem, point < 0 ? name : name.left(point), data);
            // A linked folder is shown but not entered, because a link to a folder above would
            // make the recursion endless.
            if (!entry.isSymLink())
                ListDirectory(folder + u'\\' + name, child, fileType);
            continue;
        }
        if (!fileType.isEmpty()) {
            // The type starts at the first point: a.tar.gz has the type .tar.gz and does not match
            // .gz. The setting must include the point and match in case; a name without a point is
            // compared as a whole.
            const qsizetype point = name.indexOf(u'.');
            if ((point < 0 ? name : name.mid(point)) != fileType)
                continue;
        }
        addItem(parentItem, name, data);
    }
}

// ---- refresh -------------------------------------------------------------------------------

void tarntree::SaveSelectionPath(QTreeWidgetItem *item)
{
    // The old path is cleared first, so a call without an item leaves an empty path, which the
    // refresh takes as "nothing was selected".
    m_savedPath.fill(QString());
    if (!item)
        return;
    int depth = 0;
    for (const QTreeWidgetItem *i = item->parent(); i; i = i->parent())
        ++depth;
    // The first walk counted the ancestors; this one climbs again and puts each text at its own
    // depth, so the top item lands in place 0. For an item two levels down, depth runs 2, 1, 0.
    for (const QTreeWidgetItem *i = item; i; i = i->parent(), --depth) {
        // Levels deeper than the array are skipped, while the upper part of the path is still
        // kept.
        if (depth < int(m_savedPath.size()))
            m_savedPath[depth] = i->text(0);
    }
}

// Searches item and the siblings after it for text, then goes on below the match with the next
// text of the saved path. m_foundItem holds the deepest match so far, so if a lower item has
// vanished, its nearest remaining ancestor is selected.
void tarntree::ReselectPath(QTreeWidgetItem *item, const QString &text, int depth)
{
    if (!item || text.isEmpty())
        return;
    {
        QTreeWidgetItem *parent = item->parent();
        const int first = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
        QTreeWidgetItem *match = nullptr;
        for (int i = first; i < count && !match; ++i) {
            QTreeWidgetItem *sibling = parent ? parent->child(i) : m_tree->topLevelItem(i);
            if (sibling->text(0) == text)
                match = sibling;
        }
        if (!match)
            return;
        m_tree->setCurrentItem(match);
        // Keeps the tree filled one level ahead: the match's children get theirs before the search
        // goes down, as if the user had opened it.
        FillChildLevels(match);
        m_foundItem = match;
        // The path ends at the first empty text or at the end of the array.
        if (++depth >= int(m_savedPath.size()) || m_savedPath[depth].isEmpty())
            return;
        // A match without children passes null here, and the test at the top ends the search.
        ReselectPath(match->child(0), m_savedPath[depth], depth);
    }
}

void tarntree::OnRefreshTree()
{
    if (m_checkBoxes) {
        // A rebuild makes all items anew and unticked, so the user is asked before the ticks are
        // lost.
        if (AfxMessageBoxOkCancel(kRefreshQuestion) != IDOK)
            return;
        if (!BuildTree()) {
            AfxMessageBox(DB_ERROR_RETRY);
            askFrameToClose();
        }
        const QString clearSql = sqlKeyTwice(QStringLiteral("cleartable"));
        if (!clearSql.isEmpty() && !runSql(clearSql)) {
            AfxMessageBox(DB_ERROR_RETRY);
            if (g_userName != DESIGNER_ACCOUNT)
                askFrameToClose();
        }
        // This branch restores no selection and announces none; pane 1 gets its own message
        // instead.
        postToPane(1, FA_LOAD_BLANK);
        return;
    }

    // The selection, not the current item: the control makes an item current when it gets
    // the focus, without choosing it.
    const QList<QTreeWidgetItem *> chosen = m_tree->selectedItems();
    // The path is saved as texts and before the build, because BuildTree deletes the items
    // themselves.
    SaveSelectionPath(chosen.isEmpty() ? nullptr : chosen.first());
    if (!BuildTree()) {
        AfxMessageBox(DB_ERROR_RETRY);
        askFrameToClose();
    }
    if (m_tree->topLevelItemCount() == 0)
        return;
    // The fallback selection, which stands if the saved path is not found again.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // Nothing was selected before the refresh, so the other panes are not notified.
    if (m_savedPath[0].isEmpty())
        return;
    m_foundItem = nullptr;
    ReselectPath(m_tree->topLevelItem(0), m_savedPath[0], 0);
    if (m_foundItem)
        m_foundItem->setExpanded(true);
    // Sent even when the old item is gone; the other panes then follow the first top item.
    NotifyTreeSelection(m_foundItem ? m_foundItem : m_tree->topLevelItem(0));
}

// ---- controls, commands --------------------------------------------------------------------

void tarntree::layOut()
{
    // The tree takes all the height below the value field, or the whole pane in other modes. The
    // qMax calls keep the sizes from going negative, for instance when the pane is narrower than
    // 80.
    int top = 0;
    if (m_treeMod == QLatin1String("8")) {
        m_valueEdit->setGeometry(kValueLeft, 0, qMax(0, width() - kValueLeft),
                                 m_valueEdit->sizeHint().height());
        top = m_valueEdit->height();
    }
    m_tree->setGeometry(0, top, width(), qMax(0, height() - top));
}

void tarntree::resizeEvent(QResizeEvent *e)
{
    FormPane::resizeEvent(e);
    layOut();
}

bool tarntree::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter moves the focus on as Tab does. Returning true swallows the key, so neither the
        // tree nor the value field handles it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() != m_ok) {
            focusNextChild();
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && watched == m_valueEdit) {
        // The event is not swallowed: it goes on to the base filter below after the text has been
        // stored.
        OnValueKillFocus();
    }
    return FormPane::eventFilter(watched, e);
}

void tarntree::OnValueKillFocus()
{
    // Only the text for %to%: the grid panes read it at their next load.
    if (m_frame)
        m_frame->m_toText = m_valueEdit->text();
}

void tarntree::OnTreeSettings()
{
    // Tested here again because onCommand does not look at the enabled state; the designer also
    // needs the frame's main grid name.
    if (g_userName != DESIGNER_ACCOUNT || !m_frame)
        return;
    OpenTreeDesigner(m_frame->m_mainGridName, m_section, this);
}

void tarntree::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_FORM_REFRESH:
        state.enabled = true;
        break;
    case ID_DESIGN_TREE:
        state.enabled = g_userName == DESIGNER_ACCOUNT;
        break;
    default:
        // Leaves state untouched for a foreign id, so handled is set only for the two commands
        // this pane knows.
        return;
    }
    state.handled = true;
}

bool tarntree::onCommand(int id)
{
    switch (id) {
    case ID_FORM_REFRESH:
        OnRefreshTree();
        return true;
    case ID_DESIGN_TREE:
        OnTreeSettings();
        return true;
    default:
        return false;
    }
}
