/*
 * Builds the settings dialog from three control tables, one per group box, fills it from a
 * PagsetState and gathers the controls into a new one on saving. The number in a table row ties
 * the parts together: BuildControls makes it the widget's object name, and loading, disabling and
 * reading find the widget by that name. The first show runs the set-up, so m_openMode and m_params
 * must be set before it. Values are loaded first, then controls are disabled by mode and by
 * account.
 */
#include "pagset.h"

#include "Globals.h"
#include "Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("参数设置");
const QString kSave = QStringLiteral("保存");
const QString kCancel = QStringLiteral("取消");
const QString kSystemGroup = QStringLiteral("系统参数");
const QString kPageGroup = QStringLiteral("页面参数");
const QString kColumnGroup = QStringLiteral("列参数");
// The legend for the two alignment edits: 0 left, 1 right, 2 centre.
const QString kAlignCodes = QStringLiteral("(0左,1右,2中)");

// Decides the widget BuildControls creates, and with it which of edit(), check() and combo() can
// find the control.
enum Kind { Edit, Check, Combo };
struct Control
{
    // Becomes the object name in decimal, so it must be unique in the whole dialog, including "1"
    // and "2" of the buttons and "1362" of the title.
    int id;
    const char *label;
    Kind kind;
};

const Control kSystemControls[] = {
    {1093, "行间距", Edit},   {1037, "行高", Edit},     {1091, "左边距", Edit},
    {1092, "右边距", Edit},   {1012, "单色报表", Check}, {1342, "千分号", Check},
    {1344, "自定对齐", Check}, {1345, "格式化", Check},   {1003, "超数控制", Combo},
};
// The order matters: BuildControls puts the alignment legend beside rows 2 and 3, counted from 0,
// which must stay 1030 and 1028.
const Control kPageControls[] = {
    {1029, "报表名称", Edit},  {1057, "表头行数", Edit},  {1030, "文本对齐", Edit},
    {1028, "数字对齐", Edit},  {1364, "字号", Combo},     {1311, "千分号", Check},
    {1343, "自定对齐", Check}, {1346, "格式化", Check},   {1347, "显示行头", Check},
    {1348, "自动排序", Check}, {1349, "自动查询", Check},
};
const Control kColumnControls[] = {
    {1038, "列标题", Edit}, {1300, "打印", Edit},         {1039, "小数位", Edit},
    {1124, "数字格式", Edit}, {1040, "重复不打印", Check},
};

// The dialog's size: that of its background picture, 650 by 450.
constexpr int kWidth = 650;
constexpr int kHeight = 450;

} // namespace

pagset::pagset(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    BuildControls();
}

void pagset::BuildControls()
{
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("1362"));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    auto *groups = new QHBoxLayout;
    // Turns one table into one group box, a grid row per entry. The range is passed as two
    // pointers because the tables differ in length.
    const auto addGroup = [&](const QString &name, const Control *begin, const Control *end) {
        auto *box = new QGroupBox(name, this);
        auto *grid = new QGridLayout(box);
        int row = 0;
        for (const Control *c = begin; c != end; ++c, ++row) {
            const QString text = QString::fromUtf8(c->label);
            QWidget *w = nullptr;
            if (c->kind == Check) {
                w = new QCheckBox(text, box);
                // A check box carries its own text, so it spans both columns and gets no separate
                // label; EnableByMode allows for that.
                grid->addWidget(w, row, 0, 1, 2);
            } else {
                auto *label = new QLabel(text, box);
                // The "label" prefix keeps the name apart from the control's and lets EnableByMode
                // grey both.
                label->setObjectName(QStringLiteral("label") + QString::number(c->id));
                grid->addWidget(label, row, 0);
                if (c->kind == Edit) {
                    w = new QLineEdit(box);
                } else {
                    auto *cb = new QComboBox(box);
                    // Any combo other than 1003 gets the font entries, so a new Combo row needs
                    // its own case here.
                    cb->addItems(c->id == 1003 ? PagsetWarningEntries() : PagsetFontEntries());
                    w = cb;
                }
                grid->addWidget(w, row, 1);
            }
            w->setObjectName(QString::number(c->id));
        }
        // The page group is recognised by the address of its table. The legend goes into a third
        // column and spans two rows.
        if (begin == kPageControls) {
            auto *codes = new QLabel(kAlignCodes, box);
            codes->setObjectName(QStringLiteral("aligncodes"));
            grid->addWidget(codes, 2, 2, 2, 1);
        }
        // After the loop row is the first empty row, 9 for the system group; giving it the stretch
        // keeps shorter groups packed at the top.
        grid->setRowStretch(row, 1);
        groups->addWidget(box, 1);
    };
    addGroup(kSystemGroup, std::begin(kSystemControls), std::end(kSystemControls));
    addGroup(kPageGroup, std::begin(kPageControls), std::end(kPageControls));
    addGroup(kColumnGroup, std::begin(kColumnControls), std::end(kColumnControls));
    outer->addLayout(groups, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(kSave, this);
    m_save->setObjectName(QStringLiteral("1"));
    m_save->setDefault(true);
    auto *cancel = new QPushButton(kCancel, this);
    cancel->setObjectName(QStringLiteral("2"));
    // Without auto-default the button does not take Enter as a click, so the key reaches
    // keyPressEvent and moves the focus on instead of closing the dialog.
    cancel->setAutoDefault(false);
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &pagset::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// These three return null when the id is absent or belongs to another widget type. The callers use
// the result unchecked, so ids and kinds must agree with the tables.
QLineEdit *pagset::edit(int id) const { return findChild<QLineEdit *>(QString::number(id)); }
QCheckBox *pagset::check(int id) const { return findChild<QCheckBox *>(QString::number(id)); }
QComboBox *pagset::combo(int id) const { return findChild<QComboBox *>(QString::number(id)); }

void pagset::showEvent(QShowEvent *e)
{
    // Only the first show loads the settings; hiding and showing again keeps what the user has
    // entered. Calling OnInitDialog beforehand also counts as the first time.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(e);
}

void pagset::OnInitDialog()
{
    m_initialised = true;
    if (g_titleFont)
        findChild<QLabel *>(QStringLiteral("1362"))->setFont(*g_titleFont);
    // Even sides, centred on the screen.
    setFixedSize(kWidth & ~1, kHeight & ~1);
    // Centre minus half the dialog's size: with 1920 by 1040 available, (959, 519) - (324, 224)
    // puts the corner at (635, 295).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    LoadPrintSettings();
    EnableByMode();
}

void pagset::LoadPrintSettings()
{
    // Must mirror ControlState field by field: an id paired with a different field there would
    // swap values on the next save.
    const PagsetState s = LoadPagsetState(m_params);
    edit(1093)->setText(s.hight);
    edit(1037)->setText(s.hi);
    edit(1091)->setText(s.left);
    edit(1092)->setText(s.right);
    check(1012)->setChecked(s.singl);
    check(1342)->setChecked(s.thou);
    check(1344)->setChecked(s.ali);
    check(1345)->setChecked(s.isformat);
    combo(1003)->setCurrentIndex(s.warning);
    edit(1029)->setText(s.rpname);
    edit(1057)->setText(s.tr);
    edit(1030)->setText(s.arl);
    edit(1028)->setText(s.arl1);
    combo(1364)->setCurrentIndex(s.font);
    check(1311)->setChecked(s.formThou);
    check(1343)->setChecked(s.formAli);
    check(1346)->setChecked(s.formIsformat);
    check(1347)->setChecked(s.gridissele);
    check(1348)->setChecked(s.nosort);
    check(1349)->setChecked(s.screen);
    edit(1038)->setText(s.caption);
    edit(1300)->setText(s.prn);
    edit(1039)->setText(s.decimals);
    edit(1124)->setText(s.so1);
    check(1040)->setChecked(s.sup);
}

void pagset::EnableByMode()
{
    // Only ever disables, so a control ruled out by mode and again by account just stays off.
    // Check boxes have no label widget, hence the null test.
    const auto disable = [this](int id) {
        findChild<QWidget *>(QString::number(id))->setEnabled(false);
        if (QWidget *label = findChild<QWidget *>(QStringLiteral("label") + QString::number(id)))
            label->setEnabled(false);
    };
    // The tests add up: mode 2 loses the column group, mode 0 loses the column and page groups,
    // and mode 3 keeps all three.
    if (m_openMode < 3) {
        for (const Control &c : kColumnControls)
            disable(c.id);
    }
    if (m_openMode < 2) {
        for (const Control &c : kPageControls)
            disable(c.id);
        findChild<QWidget *>(QStringLiteral("aligncodes"))->setEnabled(false);
    }
    // Applies in every mode. Other accounts in mode 3 lose the column's title and decimals but
    // keep its remaining settings.
    if (!LoggedInAsAdminOrDesigner()) {
        for (int id : {1038, 1039, 1003})
            disable(id);
    }
}

PagsetState pagset::ControlState() const
{
    // Reads disabled controls too, so groups outside the mode return their loaded values; OnOK
    // passes the mode along with the state.
    PagsetState s;
    s.hight = edit(1093)->text();
    s.hi = edit(1037)->text();
    s.left = edit(1091)->text();
    s.right = edit(1092)->text();
    s.singl = check(1012)->isChecked();
    s.thou = check(1342)->isChecked();
    s.ali = check(1344)->isChecked();
    s.isformat = check(1345)->isChecked();
    s.warning = combo(1003)->currentIndex();
    s.rpname = edit(1029)->text();
    s.tr = edit(1057)->text();
    s.arl = edit(1030)->text();
    s.arl1 = edit(1028)->text();
    s.font = combo(1364)->currentIndex();
    s.formThou = check(1311)->isChecked();
    s.formAli = check(1343)->isChecked();
    s.formIsformat = check(1346)->isChecked();
    s.gridissele = check(1347)->isChecked();
    s.nosort = check(1348)->isChecked();
    s.screen = check(1349)->isChecked();
    s.caption = edit(1038)->text();
    s.prn = edit(1300)->text();
    s.decimals = edit(1039)->text();
    s.so1 = edit(1124)->text();
    s.sup = check(1040)->isChecked();
    return s;
}

void pagset::OnOK()
{
    // Saving comes before the message, so the settings are already written when the owner acts on
    // FA_SHOW.
    SavePagsetState(ControlState(), m_openMode, m_params);
    if (m_owner)
        PostFormAction(m_owner, FA_SHOW);
    accept();
}

void pagset::keyPressEvent(QKeyEvent *e)
{
    // Enter moves to the next control, as Tab does; only on "保存" does it save.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() != m_save) {
        // Returning without the base call matters: QDialog would answer Enter by clicking the
        // default button, which saves.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
