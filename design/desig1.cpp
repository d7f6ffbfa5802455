/*
 * Edits the grid settings of one form, and the parameters of one of its columns when m_column is
 * not negative. Plain text fields are driven by kTextFields, which the constructor, the load and
 * the save all walk; the check boxes, combo boxes and list text are handled one by one. DoModal
 * checks the account, loads the fields and runs the dialog, and OnOK saves and closes. m_formName
 * and m_column must be set before DoModal, because they choose the file and the column keys.
 */
#include "desig1.h"

#include "DropdownCombo.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Openers.h"
#include "QuestionBox.h"
#include "SettingsTemplate.h"

#include "profile/PrivateProfile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kGrid = QStringLiteral("grid");
const QString kFormat = QStringLiteral("format");
const QString kMessage = QStringLiteral("message");

} // namespace

// Each entry ties a control id to a section and key of the form's file. The constructor's labels
// array runs parallel to this table, so an entry added, removed or moved here needs the same
// change there.
const desig1::TextField desig1::kTextFields[] = {
    {IDC_DOTCLIK, "format", "dotclik"},   {IDC_SOURCE, "grid", "source"},
    {IDC_ARRANGE, "grid", "arrange"},     {IDC_TABLE, "grid", "table"},
    {IDC_SAVE, "grid", "saveimg"},        {IDC_CANCELIMG, "grid", "cancelimg"},
    {IDC_DELETE, "grid", "deleteimg"},    {IDC_ADD, "grid", "addimg"},
    {IDC_INSERT, "grid", "insertimg"},    {IDC_TAB1, "grid", "tabcaip0"},
    {IDC_TAB2, "grid", "tabcaip1"},       {IDC_TAB3, "grid", "tabcaip2"},
    {IDC_TAB4, "grid", "tabcaip3"},       {IDC_TAB5, "grid", "tabcaip4"},
    {IDC_TAB6, "grid", "tabcaip5"},       {IDC_MSGCTRL, "message", "msgctrl"},
};

desig1::desig1(QWidget *parent) : QDialog(parent)
{
    auto *grid = new QGridLayout;
    m_readonly = new QCheckBox(QStringLiteral("唯读"), this);
    m_readonly->setObjectName(QString::number(IDC_READONLY));
    grid->addWidget(m_readonly, 0, 0, 1, 2);

    m_message = new DropdownCombo([this] { OnMessageDropdown(); }, this);
    m_message->setObjectName(QString::number(IDC_MESSAGE));
    m_start = new QComboBox(this); // no list: its value is typed
    m_start->setObjectName(QString::number(IDC_START));
    // NoInsert keeps typed text out of the drop-down list; the values are read from the edit line.
    for (QComboBox *box : {m_message, m_start}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    grid->addWidget(new QLabel(QStringLiteral("响应消息"), this), 1, 0);
    grid->addWidget(m_message, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("启动"), this), 1, 2);
    grid->addWidget(m_start, 1, 3);

    static const char *const labels[] = {"控制", nullptr, nullptr, "表名", "保存", "取消",
                                         "删除", "新增", "插入", "Tab1", "Tab2", "Tab3",
                                         "Tab4", "Tab5", "Tab6", "条件"};
    // cell / 4 + 1 is the grid row and cell % 4 the label's column: 4 gives row 2, column 0, 6
    // gives row 2, column 2, and 8 starts row 3.
    int cell = 4; // two label-field pairs per row, from row 2
    for (int i = 0; i < int(std::size(kTextFields)); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::number(kTextFields[i].id));
        // The hidden edits must still exist: load and save reach every table entry through line()
        // and use the result unchecked. Being skipped before cell advances, they leave no gap in
        // the grid.
        if (!labels[i]) { // source and arrange are kept, not shown
            edit->hide();
            continue;
        }
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), cell / 4 + 1, cell % 4);
        grid->addWidget(edit, cell / 4 + 1, cell % 4 + 1);
        cell += 2;
    }
    // The 14 visible fields take cell from 4 to 32, so the last one stands in row 8 and the column
    // group goes to row 10.
    const int row = cell / 4 + 2;

    auto *column = new QGroupBox(QStringLiteral("选定列参数"), this);
    auto *columnLayout = new QGridLayout(column);
    m_check = new QCheckBox(QStringLiteral("勾选 "), column);
    m_check->setObjectName(QString::number(IDC_CHECK));
    m_button = new QCheckBox(QStringLiteral("下拉"), column);
    m_button->setObjectName(QString::number(IDC_BUTTON));
    m_lock = new QCheckBox(QStringLiteral("锁定"), column);
    m_lock->setObjectName(QString::number(IDC_LOCK));
    // The group box is the parent, yet control() still finds these widgets, because findChild
    // searches all levels below the dialog.
    m_listText = new QPlainTextEdit(column);
    m_listText->setObjectName(QString::number(IDC_LISTTEXT));
    // Tab moves on from here, as Enter is left to the text for new lines.
    m_listText->setTabChangesFocus(true);
    columnLayout->addWidget(m_check, 0, 0);
    columnLayout->addWidget(m_button, 0, 1);
    columnLayout->addWidget(m_lock, 0, 2);
    columnLayout->addWidget(m_listText, 1, 0, 1, 3);
    grid->addWidget(column, row, 0, 1, 4);

    const struct
    {
        int id;
        const char *text;
    } buttons[] = {{IDC_OK, "保存"}, {IDC_EDIT_FILE, "编辑指令"}, {IDC_CANCEL, "取消"}};
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::number(b.id));
        // Enter is meant to walk through the fields, so no button may become the default one.
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    grid->addLayout(buttonRow, row + 1, 0, 1, 4);
    setLayout(grid);
    connect(qobject_cast<QPushButton *>(control(IDC_OK)), &QPushButton::clicked, this,
            &desig1::OnOK);
    connect(qobject_cast<QPushButton *>(control(IDC_EDIT_FILE)), &QPushButton::clicked, this,
            &desig1::EditFormSettingsFile);
    connect(qobject_cast<QPushButton *>(control(IDC_CANCEL)), &QPushButton::clicked, this,
            &QDialog::reject);

    // Installed once everything is built; the search also reaches the controls inside the group
    // box and the inner widgets of the text edit.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

int desig1::DoModal()
{
    // The design commands of the panes check the account too; the dialog does not rely on it.
    if (g_userName != DESIGNER_ACCOUNT)
        return IDCANCEL;
    // Loading comes before exec(), so the dialog opens with its values and with the column
    // controls already enabled or disabled.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void desig1::OnInitDialog()
{
    setWindowTitle(m_formName);
    LoadGridDesign();
    // A negative column means that none is selected: its controls are disabled, and SaveGridDesign
    // stops before the column keys.
    for (QWidget *w : {static_cast<QWidget *>(m_listText), static_cast<QWidget *>(m_check),
                       static_cast<QWidget *>(m_button), static_cast<QWidget *>(m_lock)})
        w->setEnabled(m_column >= 0);
}

QWidget *desig1::control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

// Null when the id is unknown or names another kind of control, so pass ids from kTextFields.
QLineEdit *desig1::line(int id) const
{
    return qobject_cast<QLineEdit *>(control(id));
}

// Column 3 gives rh3, button3, lock3 and listtext3.
QString desig1::columnKey(const char *prefix) const
{
    return QString::fromLatin1(prefix) + QString::number(m_column);
}

void desig1::LoadGridDesign()
{
    const QString &file = m_formName;
    // Anything but the exact text yes, a missing key included, shows as not read-only.
    m_readonly->setChecked(GetIniStringRaw(file, kGrid, QStringLiteral("readonly"), QString())
                           == u"yes");
    m_message->setEditText(GetIniStringRaw(file, kMessage, QStringLiteral("semsg"),
                                           QStringLiteral("0")));
    // The pane's own default: a file without startmsg loads at the start.
    m_start->setEditText(GetIniStringRaw(file, kFormat, QStringLiteral("startmsg"),
                                         QStringLiteral("1")));
    for (const TextField &f : kTextFields) {
        line(f.id)->setText(GetIniStringRaw(file, QString::fromLatin1(f.section),
                                            QString::fromLatin1(f.key), QString()));
    }
    // The value is compared as a number, and a missing key counts as 0, so the box stays clear.
    m_check->setChecked(
        IniNumber(GetIniStringRaw(file, kFormat, columnKey("rh"), QStringLiteral("0"))) == 1);
    m_button->setChecked(
        IniNumber(GetIniStringRaw(file, kFormat, columnKey("button"), QStringLiteral("0"))) == 1);
    m_listText->setPlainText(GetIniStringRaw(file, kFormat, columnKey("listtext"), QString()));
    m_lock->setChecked(GetIniString(file, kFormat, columnKey("lock"), QStringLiteral("0")) == u"1");
}

void desig1::SaveGridDesign()
{
    const QString &file = m_formName;
    // Both states are written out, so after a save the key holds yes or no.
    WriteIniString(file, kGrid, QStringLiteral("readonly"),
                   m_readonly->isChecked() ? QStringLiteral("yes") : QStringLiteral("no"));
    const QString message = m_message->currentText().trimmed();
    WriteIniString(file, kMessage, QStringLiteral("semsg"),
                   message.isEmpty() ? QStringLiteral("0") : message);
    const QString start = m_start->currentText().trimmed();
    // An emptied field is stored as 0 and not left out, since a missing startmsg would load as 1
    // the next time.
    WriteIniString(file, kFormat, QStringLiteral("startmsg"),
                   start.isEmpty() ? QStringLiteral("0") : start);
    for (const TextField &f : kTextFields) {
        // The hidden source and arrange pass through here as well and are written back as loaded,
        // apart from trimmed blanks.
        WriteIniString(file, QString::fromLatin1(f.section), QString::fromLatin1(f.key),
                       line(f.id)->text().trimmed());
    }
    // Everything above belongs to the whole grid and is saved in any case; what follows needs a
    // column number for its keys.
    if (m_column < 0)
        return;
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // Must be written before the scan below, which reads the ticks back from the file and has to
    // see this column's new state.
    WriteIniString(file, kFormat, columnKey("rh"), m_check->isChecked() ? one : zero);
    // Check-all stays on while any column of the file is ticked.
    static const QRegularExpression rhKey(QStringLiteral("^rh\\d+$"),
                                          QRegularExpression::CaseInsensitiveOption);
    bool anyTicked = false;
    // With rh2 and rh5 at 1, clearing column 2 writes rh2=0, the scan still finds rh5 and hassele
    // stays yes. Clearing column 5 later finds no tick, and hassele is written empty. The pattern
    // wants digits alone after rh, so other keys beginning with rh do not count.
    for (const QString &key : profile::keyNames(IniFilePath(file), kFormat)) {
        if (rhKey.match(key).hasMatch() && GetIniStringRaw(file, kFormat, key, QString()) == one)
            anyTicked = true;
    }
    WriteIniString(file, kFormat, QStringLiteral("hassele"),
                   anyTicked ? QStringLiteral("yes") : QString());
    WriteIniString(file, kFormat, columnKey("button"), m_button->isChecked() ? one : zero);
    WriteIniString(file, kFormat, columnKey("lock"), m_lock->isChecked() ? one : zero);
    // Blanks and line breaks at both ends are dropped; those inside the text are passed on.
    WriteIniString(file, kFormat, columnKey("listtext"), m_listText->toPlainText().trimmed());
}

void desig1::OnOK()
{
    // The save refuses nothing, so unlike a dialog with a required field this one closes on every
    // OK.
    SaveGridDesign();
    accept();
}

void desig1::EditFormSettingsFile()
{
    // Ensures the file first, so that there is one to open. The fields are not saved before, so
    // changes made in the dialog but not yet saved are absent from the opened file.
    EnsureSettingsFile(m_formName, QStringLiteral("idtab"), QStringLiteral("modini"), m_formName);
    OpenOrReport(IniFilePath(m_formName));
}

void desig1::OnMessageDropdown()
{
    // The typed text has to outlive the refill, as clear() empties the edit line and the first
    // added item would replace it with 0.
    const QString text = m_message->currentText();
    m_message->clear();
    m_message->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3")});
    m_message->setEditText(text);
}

bool desig1::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        auto *w = qobject_cast<QWidget *>(watched);
        // Key events can arrive at the text edit or at a widget inside it, so both count as the
        // list text, where Enter must start a new line. Everywhere else in the dialog, buttons
        // included, Enter moves the focus.
        const bool inListText = w && (w == m_listText || m_listText->isAncestorOf(w));
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w && w->window() == this
            && !inListText) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
