/*
 * Edits the date keys and one tree section of a screen settings file through a dialog built in
 * code. The constructor creates the controls and names them by id; DoModal then loads the file
 * into them and runs the dialog, and OnOK writes them back before closing. Loading and saving walk
 * one shared table for the plain lines and treat the combos, the check box and the multi-line
 * fields apart, so a new key outside the table has to be added on both sides. m_fileName and
 * m_tree must be set before DoModal, since they choose the file and the section.
 */
#include "desigtree.h"

#include "DropdownCombo.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MarkerField.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "ScreenDesignerFields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kDate = QStringLiteral("date");

} // namespace

// The flag sends tite to section date and the other keys to m_tree. Each id needs a QLineEdit made
// in the constructor, because loading and saving use the result of line() directly.
const desigtree::TextField desigtree::kTextFields[] = {
    {IDC_TITE, true, "tite"},           {IDC_MADTABLE, false, "madtable"},
    {IDC_CLEARTABLE, false, "cleartable"}, {IDC_ADDTEXT, false, "addtext"},
    {IDC_DELTEXT, false, "deltext"},    {IDC_PATH, false, "path"},
    {IDC_FILSORT, false, "filsort"},    {IDC_STARTSELE, false, "startsele"},
};

desigtree::desigtree(QWidget *parent) : QDialog(parent)
{
    const auto combo = [this](int id, QStringList list) {
        // The callback finds the box by id when it runs; the variable box has no value yet while
        // its own constructor arguments are evaluated.
        auto *box = new DropdownCombo(
            [this, id, list] { RefillList(qobject_cast<QComboBox *>(control(id)), list); },
            this);
        box->setObjectName(QString::number(id));
        box->setEditable(true);
        // Typed values are accepted as the field's text without being added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    const auto edit = [this](int id) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        return e;
    };
    const auto multiLine = [this](int id) {
        auto *e = new QPlainTextEdit(this);
        e->setObjectName(QString::number(id));
        // Tab leaves the field instead of entering a tab character, so the keyboard can get out of
        // it.
        e->setTabChangesFocus(true);
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        return e;
    };

    auto *date = new QGroupBox(QStringLiteral("时间选择器参数"), this);
    auto *dateLayout = new QGridLayout(date);
    m_sort = combo(IDC_SORT, {"1", "2", "3", "4"});
    dateLayout->addWidget(new QLabel(QStringLiteral("日期先择器类型"), date), 0, 0);
    dateLayout->addWidget(m_sort, 0, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral("标题"), date), 0, 2);
    dateLayout->addWidget(edit(IDC_TITE), 0, 3);

    auto *tree = new QGroupBox(QStringLiteral("树控件参数"), this);
    auto *treeLayout = new QGridLayout(tree);
    m_groups = multiLine(IDC_GROUPS);
    m_commands = multiLine(IDC_COMMANDS);
    treeLayout->addWidget(new QLabel(QStringLiteral("顶层标题及控制"), tree), 0, 0, 1, 2);
    treeLayout->addWidget(m_groups, 1, 0, 1, 2);
    treeLayout->addWidget(new QLabel(QStringLiteral("建树指令"), tree), 0, 2, 1, 2);
    treeLayout->addWidget(m_commands, 1, 2, 1, 2);
    m_treemod = combo(IDC_TREEMOD, {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
    m_message = combo(IDC_MESSAGE, {"0", "10", "11", "12", "20", "21", "22"});
    m_ischeck = new QCheckBox(QStringLiteral("复选框"), tree);
    m_ischeck->setObjectName(QString::number(IDC_ISCHECK));
    const struct
    {
        const char *label;
        QWidget *field;
    } rows[] = {{"树类型", m_treemod},
                {"启动级", edit(IDC_STARTSELE)},
                {"消息类型", m_message},
                {"建表指令", edit(IDC_MADTABLE)},
                {"清空指令", edit(IDC_CLEARTABLE)},
                {"复选添加指令", edit(IDC_ADDTEXT)},
                {"复选删除指令", edit(IDC_DELTEXT)},
                {"磁盘路径", edit(IDC_PATH)},
                {"文件名后缀", edit(IDC_FILSORT)}};
    int cell = 0; // two label-field pairs per row, under the multi-line fields
    for (const auto &r : rows) {
        // The counter advances by two grid columns per pair: at 6 the pair lands in row 6 / 4 + 2
        // = 3, columns 2 and 3.
        treeLayout->addWidget(new QLabel(QString::fromUtf8(r.label), tree), cell / 4 + 2,
                              cell % 4);
        treeLayout->addWidget(r.field, cell / 4 + 2, cell % 4 + 1);
        cell += 2;
    }
    // Nine pairs leave the counter at 18, so the check box takes the free half of row 6, columns 2
    // and 3.
    treeLayout->addWidget(m_ischeck, cell / 4 + 2, cell % 4, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(date);
    layout->addWidget(tree);
    layout->addLayout(DialogButtonRow(this, {{IDC_OK, "保存"}, {IDC_CANCEL, "取消"}}));
    connect(qobject_cast<QPushButton *>(control(IDC_OK)), &QPushButton::clicked, this,
            &desigtree::OnOK);
    connect(qobject_cast<QPushButton *>(control(IDC_CANCEL)), &QPushButton::clicked, this,
            &QDialog::reject);

    // This has to come after all controls exist. The search is recursive, so it also reaches the
    // line edits inside the editable combos.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

int desigtree::DoModal()
{
    // The tree pane's command checks the account too; the dialog does not rely on it.
    if (g_userName != DESIGNER_ACCOUNT)
        return IDCANCEL;
    // Loading waits until here because the caller sets the file and section after construction.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void desigtree::OnInitDialog()
{
    setWindowTitle(m_fileName);
    LoadDateTreeDesign();
}

QWidget *desigtree::control(int id) const
{
    // The search covers the whole subtree, so controls that the layouts moved into the group boxes
    // are still found. The result is null when no child has that name.
    return findChild<QWidget *>(QString::number(id));
}

QLineEdit *desigtree::line(int id) const
{
    return qobject_cast<QLineEdit *>(control(id));
}

QString desigtree::sectionOf(const TextField &f) const
{
    return f.date ? kDate : m_tree;
}

// The fallbacks for sort, message and treemod are the ones SaveDateTreeDesign hands to TextOr;
// change them in pairs.
void desigtree::LoadDateTreeDesign()
{
    const QString &file = m_fileName;
    m_sort->setEditText(GetIniStringRaw(file, kDate, QStringLiteral("sort"), QStringLiteral("0")));
    m_message->setEditText(
        GetIniStringRaw(file, m_tree, QStringLiteral("message"), QStringLiteral("10")));
    m_treemod->setEditText(
        GetIniStringRaw(file, m_tree, QStringLiteral("treemod"), QStringLiteral("0")));
    // Only the exact text yes ticks the box; a missing key gives the empty default and leaves it
    // clear.
    m_ischeck->setChecked(GetIniStringRaw(file, m_tree, QStringLiteral("ischeck"), QString())
                          == u"yes");
    for (const TextField &f : kTextFields) {
        // The pane reads start level 0 when the key is missing.
        const QString def = f.id == IDC_STARTSELE ? QStringLiteral("0") : QString();
        line(f.id)->setText(
            GetIniStringRaw(file, sectionOf(f), QString::fromLatin1(f.key), def));
    }
    LoadMarkerField(m_groups, MarkerField::treeGroups(), file, m_tree);
    LoadMarkerField(m_commands, MarkerField::treeCommands(), file, m_tree);
}

void desigtree::SaveDateTreeDesign()
{
    const QString &file = m_fileName;
    WriteIniString(file, kDate, QStringLiteral("sort"), TextOr(m_sort, QStringLiteral("0")));
    WriteIniString(file, m_tree, QStringLiteral("message"),
                   TextOr(m_message, QStringLiteral("10")));
    WriteIniString(file, m_tree, QStringLiteral("treemod"),
                   TextOr(m_treemod, QStringLiteral("0")));
    // These fields have no replacement text: an emptied one is passed on empty, while the combos
    // above have a fallback.
    for (const TextField &f : kTextFields) {
        WriteIniString(file, sectionOf(f), QString::fromLatin1(f.key),
                       line(f.id)->text().trimmed());
    }
    WriteIniString(file, m_tree, QStringLiteral("ischeck"),
                   m_ischeck->isChecked() ? QStringLiteral("yes") : QStringLiteral("no"));
    SaveMarkerField(m_groups, MarkerField::treeGroups(), file, m_tree);
    SaveMarkerField(m_commands, MarkerField::treeCommands(), file, m_tree);
}

// Saving comes before accept, so the values are written by the time DoModal returns IDOK. Cancel
// goes straight to reject and writes nothing.
void desigtree::OnOK()
{
    SaveDateTreeDesign();
    accept();
}

bool desigtree::eventFilter(QObject *watched, QEvent *e)
{
    if (EnterMovesOn(this, watched, e, {m_groups, m_commands})) {
        // Returning true consumes the key; otherwise Enter could go on to QDialog and press its
        // default button.
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
