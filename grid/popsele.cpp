/*
 * Asks for a filter on one column through three editable lists and hands the texts back in
 * m_condition. The opener sets the caption, grid rectangle and value source, then calls DoModal,
 * which prepares labels and position before the modal loop. The lists start empty and fetch their
 * values on opening. Only OnOK writes the condition, so cancelling leaves it as it was.
 */
#include "popsele.h"

#include "DropdownCombo.h"
#include "MessageBox.h"
#include "QuestionBox.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("筛选条件");
const QString kAnd = QStringLiteral("and");
const QString kEqual = QStringLiteral(" =");
const QString kFrom = QStringLiteral(" >=");
const QString kTo = QStringLiteral(" <=");

// 150 by 124 dialog units.
constexpr int kWidth = 270;
constexpr int kHeight = 230;

} // namespace

popsele::popsele(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kWidth, kHeight);
    // The selector is the class name, so the border applies to the dialog and not to its children;
    // renaming the class means changing it here too.
    setStyleSheet(QStringLiteral("popsele { border: 1px solid palette(dark); }"));
    auto *title = new QLabel(kTitle, this);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(10, 8, kWidth - 20, 20);
    auto *line = new QFrame(this);
    line->setStyleSheet(QStringLiteral("border-top: 1px dashed palette(dark);"));
    line->setGeometry(10, 32, kWidth - 20, 1);

    // The callback finds its box by object name, since the pointer does not exist yet when the
    // lambda is made. Each box spans 110 to 260, leaving a margin of 10 in the width of 270.
    const auto list = [this](int id, int y) {
        auto *box = new DropdownCombo(
            [this, id] { OnDropdown(findChild<QComboBox *>(QString::number(id))); }, this);
        box->setObjectName(QString::number(id));
        box->setEditable(true);
        // Typed text remains in the edit and is not added among the column's values.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(12);
        box->setGeometry(110, y, kWidth - 120, 24);
        // The key may arrive at the combo or at its inner line edit, so both are filtered.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        return box;
    };
    const auto label = [this](int id, int y) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::number(id));
        l->setGeometry(10, y, 96, 24);
        return l;
    };
    m_equalLabel = label(IDC_EQUAL_LABEL, 44);
    m_equal = list(IDC_EQUAL, 44);
    m_lowerLabel = label(IDC_LOWER_LABEL, 84);
    m_lower = list(IDC_LOWER, 84);
    auto *andLabel = new QLabel(kAnd, this);
    andLabel->setAlignment(Qt::AlignCenter);
    andLabel->setGeometry(110, 110, kWidth - 120, 18);
    m_upperLabel = label(IDC_UPPER_LABEL, 130);
    m_upper = list(IDC_UPPER, 130);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_ok->setDefault(true);
    m_ok->setGeometry(40, kHeight - 44, 80, 26);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QString::number(IDC_CANCEL));
    m_cancel->setGeometry(150, kHeight - 44, 80, 26);
    connect(m_ok, &QPushButton::clicked, this, &popsele::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Otherwise Enter on this button would click it and drop the input. OK has no filter, so Enter
    // there confirms.
    m_cancel->installEventFilter(this);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_equal);
    setTabOrder(m_equal, m_lower);
    setTabOrder(m_lower, m_upper);
}

int popsele::DoModal()
{
    OnInitDialog();
    // Esc ends as Rejected as well and gives IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void popsele::OnInitDialog()
{
    m_equalLabel->setText(m_caption + kEqual);
    m_lowerLabel->setText(m_caption + kFrom);
    m_upperLabel->setText(m_caption + kTo);
    // QRect::right() is left + width - 1, hence the + 1: a grid at 100 with width 800 gives 900 -
    // 270 = 630, so the right edges line up. Without a valid rectangle the position is left to Qt.
    if (m_gridRect.isValid())
        move(m_gridRect.right() + 1 - width(), m_gridRect.top());
    m_ok->setFocus();
}

void popsele::OnDropdown(QComboBox *list)
{
    // The text is saved first because clear() empties the edit and addItems() then selects the
    // first value; setEditText puts the user's input back.
    const QString text = list->currentText();
    list->clear();
    // Calling an empty std::function throws, so without a source the list simply opens empty.
    if (m_listValues)
        list->addItems(m_listValues());
    list->setEditText(text);
}

void popsele::OnOK()
{
    // Blanks alone become an empty string.
    m_condition.equal = m_equal->currentText().trimmed();
    m_condition.lower = m_lower->currentText().trimmed();
    m_condition.upper = m_upper->currentText().trimmed();
    accept();
}

bool popsele::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Swallows the key; passed on, it would reach the dialog and click the default button
            // OK.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
