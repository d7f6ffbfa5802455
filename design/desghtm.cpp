/*
 * Edits one web pane's section of a settings file through a form. The constructor builds the
 * controls and names them by id, and loading and saving find them again through control(). DoModal
 * checks the account, fills the fields and runs the dialog; OnOK writes them back before
 * accepting, while cancelling writes nothing. m_fileName and m_section must be set before DoModal,
 * as both load and save use them.
 */
#include "desghtm.h"

#include "DropdownCombo.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MarkerField.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "ScreenDesignerFields.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The single-line fields, in the order they are loaded and saved.
const struct
{
    int id;
    const char *label;
    const char *key;
} kTextFields[] = {{desghtm::IDC_HTM, "默认URL", "htm"},
                   {desghtm::IDC_PICTURE, "图片位置", "picture"},
                   {desghtm::IDC_REPORT, "提交字符", "report"}};

} // namespace

desghtm::desghtm(QWidget *parent) : QDialog(parent)
{
    auto *form = new QFormLayout;
    m_semsg = new DropdownCombo(
        [this] {
            RefillList(m_semsg, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3"), QStringLiteral("4")});
        },
        this);
    m_semsg->setObjectName(QString::number(IDC_SEMSG));
    m_semsg->setEditable(true);
    m_semsg->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("消息类型"), m_semsg);
    for (const auto &f : kTextFields) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::number(f.id));
        edit->setMinimumWidth(360);
        form->addRow(QString::fromUtf8(f.label), edit);
    }
    m_inport = new QPlainTextEdit(this);
    m_inport->setObjectName(QString::number(IDC_INPORT));
    // Enter starts a new line in this field, so Tab has to be the key that leaves it.
    m_inport->setTabChangesFocus(true);
    m_inport->setLineWrapMode(QPlainTextEdit::NoWrap);
    form->addRow(QStringLiteral("传入字符"), m_inport);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(DialogButtonRow(this, {{IDC_OK, "确定"}, {IDC_CANCEL, "取消"}}));
    // The lookup needs the button's object name and its place under the dialog, both set by
    // DialogButtonRow.
    connect(qobject_cast<QPushButton *>(control(IDC_OK)), &QPushButton::clicked, this,
            &desghtm::OnOK);
    connect(qobject_cast<QPushButton *>(control(IDC_CANCEL)), &QPushButton::clicked, this,
            &QDialog::reject);

    // Runs last because it reaches just the widgets that exist by now. findChildren descends, so
    // the inner widgets of the combo box and the text edit are included.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

int desghtm::DoModal()
{
    // The web pane's command checks the account too; the dialog does not rely on it.
    if (g_userName != DESIGNER_ACCOUNT)
        return IDCANCEL;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void desghtm::OnInitDialog()
{
    setWindowTitle(m_fileName);
    LoadWebDesign();
}

QWidget *desghtm::control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void desghtm::LoadWebDesign()
{
    // Sets the text instead of selecting an item, so a stored value outside the list 0 to 4 is
    // shown too.
    m_semsg->setEditText(
        GetIniStringRaw(m_fileName, m_section, QStringLiteral("semsg"), QStringLiteral("0")));
    for (const auto &f : kTextFields) {
        qobject_cast<QLineEdit *>(control(f.id))
            ->setText(GetIniStringRaw(m_fileName, m_section, QString::fromLatin1(f.key),
                                      QString()));
    }
    LoadMarkerField(m_inport, MarkerField::webParameters(), m_fileName, m_section);
}

void desghtm::SaveWebDesign()
{
    // A cleared message type is stored as 0, the same value that a missing key loads as.
    WriteIniString(m_fileName, m_section, QStringLiteral("semsg"),
                   TextOr(m_semsg, QStringLiteral("0")));
    for (const auto &f : kTextFields) {
        WriteIniString(m_fileName, m_section, QString::fromLatin1(f.key),
                       qobject_cast<QLineEdit *>(control(f.id))->text().trimmed());
    }
    // inport7 too: the field shows its value, so what the designer types there is kept.
    SaveMarkerField(m_inport, MarkerField::webParameters(), m_fileName, m_section);
}

void desghtm::OnOK()
{
    SaveWebDesign();
    accept();
}

bool desghtm::eventFilter(QObject *watched, QEvent *e)
{
    // Returning true ends the event here, so Enter neither presses a focused button nor reaches
    // the dialog's own key handling.
    if (EnterMovesOn(this, watched, e, {m_inport})) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
