/*
 * A small modal dialog that lets the user pick or type one value. Its list is filled each time it
 * is dropped down: from m_listSql when that is set, otherwise with months running from a stored
 * start date to some time after the server's date. The caller sets the caption and the query
 * before DoModal and reads m_result after IDOK. Database errors are reported once the connection
 * lock is released, and the dialog stays usable with whatever the list holds.
 */
#include "comsele.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "DropdownCombo.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "MessageBox.h"
#include "QuestionBox.h"

#include "ado/Ado.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>

namespace {

// The month choice's own message for a failing list or date query.
const QString LIST_ERROR = QStringLiteral("数据库异常，请检查后重试");
const QString SERVER_DATE_SQL = QStringLiteral("select getdate() as maxdate ");

// The server's date; an invalid date when it cannot be asked (reported).
QDate serverDate()
{
    // Empty unless the query succeeds, and an empty text parses to an invalid date, which
    // MonthList answers with an empty list.
    QString text;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(SERVER_DATE_SQL);
            text = VariantToText(g_recordset->Fields().Item(QStringLiteral("maxdate")).Value());
        } catch (const ado::Error &) {
            failed = true;
        }
        CloseSharedRecordset();
    }
    if (failed)
        ReportSqlError(SERVER_DATE_SQL, QString(), LIST_ERROR);
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

comsele::comsele(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(300, 130);
    // The selector names this class, so the border is not passed on to the label and buttons
    // inside.
    setStyleSheet(QStringLiteral("comsele { border: 1px solid palette(dark); }"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QString::number(IDC_PROMPT));
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    m_prompt->setGeometry(12, 10, 276, 40);
    m_value = new DropdownCombo([this] { OnDropdown(); }, this);
    m_value->setObjectName(QString::number(IDC_VALUE));
    m_value->setEditable(true);
    // Text confirmed with Enter is not added to the list.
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

// The caption is copied to the label here, so it has to be set before the call.
int comsele::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void comsele::OnInitDialog()
{
    m_prompt->setText(m_caption);
}

// Drops a time part and accepts slashes as well as single digits: "2024/3/5 0:00:00" is cut to
// "2024/3/5", becomes "2024-3-5" and gives 5 March 2024. Anything else gives an invalid date.
QDate comsele::TextToDate(const QString &text)
{
    QString t = text.trimmed();
    t = t.left(t.indexOf(u' ') < 0 ? t.size() : t.indexOf(u' '));
    t.replace(u'/', u'-');
    return QDate::fromString(t, QStringLiteral("yyyy-M-d"));
}

QDate comsele::StartDate(const QString &startText)
{
    const QDate start = TextToDate(startText);
    return start.isValid() ? start : QDate(2013, 1, 1);
}

// Newest month first. A step of 28 days is never longer than a month, so no month is skipped; a
// step that stays within its month adds nothing. From 2024-01-15 to 2024-02-20 the steps reach
// 02-12 and 03-11, giving 2024-03, 2024-02, 2024-01: the last step may pass the end and bring in
// the following month. A start after the end gives the start month alone.
QStringList comsele::MonthList(const QDate &start, const QDate &end)
{
    QStringList months{start.toString(QStringLiteral("yyyy-MM"))};
    for (QDate current = start; current <= end;) {
        const QDate next = current.addDays(28);
        if (next.month() != current.month())
            months.prepend(next.toString(QStringLiteral("yyyy-MM")));
        current = next;
    }
    return months;
}

QStringList comsele::MonthList(const QString &startText, const QDate &serverDate)
{
    if (!serverDate.isValid())
        return {};
    return MonthList(StartDate(startText), serverDate.addDays(90));
}

void comsele::OnDropdown()
{
    // clear() also empties the edit field, so the typed text is saved and put back after the
    // refill.
    const QString text = m_value->currentText();
    m_value->clear();
    if (m_listSql.isEmpty())
        fillMonths();
    else
        fillFromQuery();
    m_value->setEditText(text);
}

void comsele::fillFromQuery()
{
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(m_listSql);
            if (!(g_recordset->BOF() && g_recordset->EndOfFile())) {
                // Each row goes in at the top, so the list shows the query's order reversed: rows
                // A, B, C appear as C, B, A.
                for (g_recordset->MoveFirst(); !g_recordset->EndOfFile(); g_recordset->MoveNext())
                    m_value->insertItem(0, VariantToText(g_recordset->Fields().Item(0).Value()));
            }
        } catch (const ado::Error &) {
            failed = true;
        }
        CloseSharedRecordset();
    }
    // The list stays as filled so far and the dialog stays open.
    if (failed)
        ReportSqlError(m_listSql, QString(), LIST_ERROR);
}

void comsele::fillMonths()
{
    // When this value is no readable date, StartDate lets the list begin at January 2013.
    const QString start = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                      QStringLiteral("nober=77"));
    m_value->addItems(MonthList(start, serverDate()));
}

// Takes whatever stands in the edit field, whether picked, typed or empty. Cancel does not come
// through here, so m_result then keeps its former value.
void comsele::OnOK()
{
    m_result = m_value->currentText().trimmed();
    accept();
}
