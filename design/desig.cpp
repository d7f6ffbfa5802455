/*
 * Edits the settings of one configurable menu command. DoModal loads them for m_commandId, and
 * OnOK saves them under the same id, closing the dialog if the save was accepted. The values lie
 * in two files: cliuseinfo holds the menu texts and toolbar flags, and a file per command holds
 * the layout. Load and save must use the same section and key for a value, or what was saved would
 * not come back.
 */
#include "desig.h"

#include "CommandIds.h"
#include "DropdownCombo.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "SettingsTemplate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("菜单及框架参数");
const QString kNoTopMenu = QStringLiteral("顶层菜单名称不可为空");
const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kYes = QStringLiteral("y");

// Each command has its own screen file: id 7 gives dtmf7.
QString screenFile(int id)
{
    return QStringLiteral("dtmf") + QString::number(id);
}

// The command id is the suffix of the key: men and 7 give men7, s and 7 give s7.
QString keyOf(const char *prefix, int id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

} // namespace

desig::desig(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kTitle);
    auto *grid = new QGridLayout;
    auto *title = new QLabel(kTitle, this);
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, 0, 1, 3);

    m_layout = new DropdownCombo([this] { OnLayoutDropdown(); }, this);
    m_layout->setEditable(true);
    m_layout->setInsertPolicy(QComboBox::NoInsert);
    m_topMenu = new QLineEdit(this);
    m_item = new QLineEdit(this);
    m_caption = new QLineEdit(this);
    const struct
    {
        QWidget *field;
        int id;
        const char *label;
    } fields[] = {
        {m_layout, IDC_LAYOUT, "子窗口类型"},
        {m_topMenu, IDC_TOPMENU, "顶层菜单名称"},
        {m_item, IDC_ITEM, "菜单项名称"},
        {m_caption, IDC_CAPTION, "工具栏标识"},
    };
    int row = 1;
    for (const auto &f : fields) {
        f.field->setObjectName(QString::number(f.id));
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), this), row, 0);
        grid->addWidget(f.field, row, 1);
        ++row;
    }
    // After the four fields row is 5, so row - 1 puts the hint beside the caption field. The check
    // boxes then take rows 5 and 6 and the buttons row 7.
    grid->addWidget(new QLabel(QStringLiteral("(4个中文字)"), this), row - 1, 2);

    m_tool = new QCheckBox(QStringLiteral("加入到工具栏"), this);
    m_tool->setObjectName(QString::number(IDC_TOOL));
    m_separator = new QCheckBox(QStringLiteral("添加分隔符"), this);
    m_separator->setObjectName(QString::number(IDC_SEPARATOR));
    grid->addWidget(m_tool, row, 1);
    grid->addWidget(m_separator, row + 1, 1);

    auto *ok = new QPushButton(QStringLiteral("保存"), this);
    ok->setObjectName(QString::number(IDC_OK));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row + 2, 0, 1, 3);
    setLayout(grid);
    connect(ok, &QPushButton::clicked, this, &desig::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after all controls are built, since a widget added later would not have the filter and
    // would handle Enter in its own way.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

int desig::DoModal()
{
    // The fields are filled from m_commandId at this moment; setting another id later would save
    // the shown values under that id.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void desig::OnInitDialog()
{
    LoadMenuSettings(m_commandId);
}

QString desig::TopMenuKey(int id)
{
    // Commands of one menu share a key, so a title saved for one of them is the title for the
    // others too. All ids that are no screen command share topmenue6.
    const int menu = IsScreenCommand(id) ? ScreenMenuOf(id) : 6;
    return QStringLiteral("topmenue") + QString::number(menu);
}

QWidget *desig::control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void desig::LoadMenuSettings(int id)
{
    // A screen without a stored layout shows 0. The text is set directly, so a value that is not
    // in the list still appears.
    m_layout->setEditText(GetIniStringRaw(screenFile(id), QStringLiteral("child"),
                                          QStringLiteral("chilsort"), QStringLiteral("0")));
    m_topMenu->setText(
        GetIniStringRaw(kCliuseinfo, QStringLiteral("topmenue"), TopMenuKey(id), QString()));
    m_item->setText(
        GetIniStringRaw(kCliuseinfo, QStringLiteral("menue"), keyOf("men", id), QString()));
    m_caption->setText(
        GetIniStringRaw(kCliuseinfo, QStringLiteral("caip"), keyOf("c", id), QString()));
    // Just the exact value y ticks a box; a missing key, an empty value or no leaves it clear.
    m_tool->setChecked(
        GetIniStringRaw(kCliuseinfo, QStringLiteral("tool"), keyOf("t", id), QString()) == kYes);
    m_separator->setChecked(GetIniStringRaw(kCliuseinfo, QStringLiteral("tsep"), keyOf("s", id),
                                            QStringLiteral("no"))
                            == kYes);
}

bool desig::SaveMenuSettings(int id)
{
    // Tested before the first write, so a refused save changes neither file. A name of blanks
    // alone counts as empty.
    const QString topMenu = m_topMenu->text().trimmed();
    if (topMenu.isEmpty()) {
        AfxMessageBox(kNoTopMenu);
        return false;
    }
    WriteIniString(kCliuseinfo, QStringLiteral("topmenue"), TopMenuKey(id), topMenu);
    WriteIniString(kCliuseinfo, QStringLiteral("menue"), keyOf("men", id), m_item->text().trimmed());
    WriteIniString(kCliuseinfo, QStringLiteral("caip"), keyOf("c", id), m_caption->text().trimmed());
    const QString file = screenFile(id);
    // The layout goes into the screen file after EnsureSettingsFile has run on it, so keep the two
    // in this order.
    EnsureSettingsFile(file, QStringLiteral("id"), QStringLiteral("dtmodini"), file, true);
    WriteIniString(file, QStringLiteral("child"), QStringLiteral("chilsort"),
                   m_layout->currentText().trimmed());
    // A cleared box writes an empty value instead of no, which loading takes as unticked as well.
    WriteIniString(kCliuseinfo, QStringLiteral("tool"), keyOf("t", id),
                   m_tool->isChecked() ? kYes : QString());
    WriteIniString(kCliuseinfo, QStringLiteral("tsep"), keyOf("s", id),
                   m_separator->isChecked() ? kYes : QString());
    return true;
}

void desig::OnOK()
{
    if (SaveMenuSettings(m_commandId))
        accept();
}

void desig::OnLayoutDropdown()
{
    const QString text = m_layout->currentText();
    // Clearing and refilling changes the edit line, so the text the user had typed is saved before
    // and restored after the items.
    m_layout->clear();
    for (int i = 0; i <= 10; ++i)
        m_layout->addItem(QString::number(i));
    m_layout->setEditText(text);
}

bool desig::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        auto *w = qobject_cast<QWidget *>(watched);
        // Enter is consumed on the buttons too, where it moves the focus instead of pressing them.
        // The window test leaves a pop-up list its own Enter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w && w->window() == this) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
