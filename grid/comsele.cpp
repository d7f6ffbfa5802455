#include "comsele.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "Globals.h"
#include "MessageBox.h"
#include "QuestionBox.h"

#include "ado/Ado.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>

namespace {

// A combo box that tells before its list opens.
class DropdownCombo : public QComboBox
{
public:
    DropdownCombo(comsele *owner, QWidget *parent) : QComboBox(parent), m_owner(owner) {}
    void showPopup() override
    {
        m_owner->OnDropdown();
        QComboBox::showPopup();
    }

private:
    comsele *m_owner;
};

// The platform's date conversion of a text: the date part, with '-' or '/' between its parts.
QDate textToDate(const QString &text)
{
    QString t = text.trimmed();
    t = t.left(t.indexOf(u' ') < 0 ? t.size() : t.indexOf(u' '));
    t.replace(u'/', u'-');
    return QDate::fromString(t, QStringLiteral("yyyy-M-d"));
}

// The server's date, or an invalid date when it cannot be asked.
QDate serverDate()
{
    QString text;
    auto lock = LockSharedConnection();
    try {
        RunSharedLookup(QStringLiteral("select getdate() as maxdate "));
        text = VariantToText(g_recordset->Fields().Item(QStringLiteral("maxdate")).Value());
    } catch (const ado::Error &) {
    }
    CloseSharedRecordset();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

comsele::comsele(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(300, 130);
    setStyleSheet(QStringLiteral("comsele { border: 1px solid palette(dark); }"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QString::number(IDC_PROMPT));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    m_prompt->setGeometry(12, 10, 276, 40);
    m_value = new DropdownCombo(this, this);
    m_value->setObjectName(QString::number(IDC_VALUE));
    m_value->setEditable(true);
    m_value->setInsertPolicy(QComboBox::NoInsert);
    m_value->setGeometry(50, 54, 200, 24);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    ok->setGeometry(60, 92, 80, 26);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    cancel->setGeometry(160, 92, 80, 26);
    connect(ok, &QPushButton::clicked, this, &comsele::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int comsele::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void comsele::OnInitDialog()
{
    m_prompt->setText(m_caption);
}

QStringList comsele::MonthList(const QString &startText, const QDate &serverDate)
{
    const QDate start = textToDate(startText == QLatin1String("0") ? QStringLiteral("2013/01/01")
                                                                     : startText);
    // No proper start date (row 77 missing or no date): no month can be listed.
    if (!start.isValid() || !serverDate.isValid())
        return {};
    const QDate end = serverDate.addDays(90);
    QStringList months{start.toString(QStringLiteral("yyyy-MM"))};
    for (QDate current = start; current <= end;) {
        const QDate next = current.addDays(28);
        if (next.month() != current.month())
            months.prepend(next.toString(QStringLiteral("yyyy-MM")));
        current = next;
    }
    return months;
}

void comsele::OnDropdown()
{
    const QString text = m_value->currentText();
    m_value->clear();
    const QString start = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                      QStringLiteral("nober=77"));
    m_value->addItems(MonthList(start, serverDate()));
    m_value->setEditText(text);
}

void comsele::OnOK()
{
    m_result = m_value->currentText().trimmed();
    accept();
}
