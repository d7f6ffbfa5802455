// The purchase order's header: the supplier lines, number, dates, status and terms from the
// header query; the supplier pick list under the supplier line; numbering a new order; the
// close-ups of the order date and of the delivery deadline.

#include "morder.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "DocumentNumber.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "SqlText.h"
#include "gridlist.h"

#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QDateEdit>

namespace {

const QString kForm = QStringLiteral("form");
const QString kRunNote = QStringLiteral(" 执行错误");
const QString kSystemFault = QStringLiteral("系统异常，请稍后再试");
const QString kDateMismatch = QStringLiteral("这样改可不行哦，单号与日期不匹配");
const QString kNoSupplier = QStringLiteral("请先选择客户/供货商。");

// The supplier lines: control, caption, column of the header query.
struct SupplierLine
{
    int id;
    const char *caption;
    const char *column;
};
// One table serves both uses in ShowOrderHeader: clearing shows the captions alone, loading adds
// the column's text. A configured puttext has to return each column named here, because looking up
// an unknown field raises an error.
const SupplierLine kSupplierLines[] = {
    {morder::IDC_ADDRESS, "地  址：  ", "maddres"},
    {morder::IDC_PHONE, "电  话：  ", "mtelno"},
    {morder::IDC_FAX, "传  真：  ", "mfaxno"},
    {morder::IDC_CONTACT, "联系人：  ", "mperson"},
    {morder::IDC_MOBILE, "手  机：  ", "mptext1"},
};

QString fieldText(const std::shared_ptr<ado::Recordset> &rs, const char *name)
{
    return VariantToText(rs->Fields().Item(QLatin1String(name)).Value());
}

} // namespace

// The header query used when the form has no puttext. It finds the supplier by name and returns
// null for the number, both dates and the status, so it describes an order not yet made. The
// columns keep the names ShowOrderHeader reads, and %listsele% stays in the text for it to fill.
QString morder::DefaultHeaderQuery(const QString &say)
{
    QString quoted = say;
    // The terms stand inside the query's quotes: each quote of them doubles.
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("select clino, maname  ,mtelno ,mfaxno  ,maddres ,mperson  ,mptext1 "
                          ",null as morderno,null as morderday,null as mdeliveryday ,null as "
                          "ordtext10,'")
           + quoted
           + QStringLiteral("' as condition   from mclitable  where maname='%listsele%'");
}

void morder::LoadFormHeader(const QString &listValue, bool clear)
{
    ShowOrderHeader(listValue, clear);
}

void morder::OnListPicked(const QString &text)
{
    ShowOrderHeader(text, false);
    GridFormPane::OnListPicked(text);
}

// Fills the header from the row the query finds for listValue, or with clear set resets the texts
// without touching the database. The two date pickers keep their dates on a clear.
void morder::ShowOrderHeader(const QString &listValue, bool clear)
{
    const QString S = FormIni();
    // Emptied before anything else, so that after a failed or empty look-up MakeOrderNo finds no
    // supplier and refuses to number the order.
    for (QString &text : m_headerTexts)
        text.clear();
    const QString sorc = GetIniString(S, kForm, QStringLiteral("sorc"), QStringLiteral("供货商："));
    if (clear) {
        setControlText(IDC_SUPPLIER, sorc);
        for (const SupplierLine &line : kSupplierLines)
            setControlText(line.id, QString::fromUtf8(line.caption));
        for (int id : {IDC_TERMS, IDC_NUMBER, IDC_STATUS})
            setControlText(id, QString());
        m_loadedNumber.clear();
        m_editFlag = false;
        surface()->update();
        return;
    }

    const QString say = GetIniString(S, kForm, QStringLiteral("say"), QString());
    QString query = ExpandFormMacros(GetIniString(S, kForm, QStringLiteral("puttext"),
                                                  DefaultHeaderQuery(say), MacroTarget::Sql));
    // The picked value goes in after the macros are expanded, so a macro name inside a supplier's
    // name is not expanded.
    ReplaceSqlValue(query, u"%listsele%", listValue);
    g_workString = query;
    // Held to the end of the function, since the fields are read from the shared Recordset that
    // another look-up would replace.
    auto lock = LockSharedConnection();
    try {
        RunSharedLookup(query);
        // Without a row the lines on the form stay as they are; just the stored header texts have
        // been emptied.
        if (!g_recordset || g_recordset->State() != ado::adStateOpen
            || (g_recordset->BOF() && g_recordset->EndOfFile()))
            return;
        const auto rs = g_recordset;
        // Taken by position, not by name: a configured puttext has to return the supplier's key as
        // its first column, as the default does with clino.
        m_headerTexts[0] = VariantToText(rs->Fields().Item(0).Value());
        setControlText(IDC_SUPPLIER, sorc + QStringLiteral("  ") + fieldText(rs, "maname"));
        for (const SupplierLine &line : kSupplierLines)
            setControlText(line.id, QString::fromUtf8(line.caption) + fieldText(rs, line.column));
        setControlText(IDC_NUMBER, fieldText(rs, "morderno"));
        // Remembers which number came from the database, so that OnOrderDateCloseUp can tell a
        // loaded order from a number just made.
        m_loadedNumber = controlText(IDC_NUMBER);
        const QDate ordered = HeaderDate(rs->Fields().Item(QStringLiteral("morderday")).Value());
        // A row without a valid date leaves the picker at the date it shows; the same holds for
        // the delivery date.
        if (ordered.isValid())
            control<QDateEdit>(IDC_DATE)->setDate(ordered);
        const QDate due = HeaderDate(rs->Fields().Item(QStringLiteral("mdeliveryday")).Value());
        if (due.isValid())
            control<QDateEdit>(IDC_DELIVERY)->setDate(due);
        setControlText(IDC_STATUS, fieldText(rs, "ordtext10"));
        QString terms = fieldText(rs, "condition");
        // In the stored terms '^' stands for a line break.
        terms.replace(u'^', QStringLiteral("\r\n"));
        setControlText(IDC_TERMS, terms);
        CloseSharedRecordset();
    } catch (const ado::Error &) {
        ReportSqlError(query, kRunNote, QString());
    }
    ApplyLabelColours();
    surface()->update();
}

// Opens the supplier list right under the supplier line. The list is created at the first use and
// kept, so its owner, mode, result and query are set anew at each opening.
void morder::OnSelectSupplier()
{
    QWidget *line = control(IDC_SUPPLIER);
    const QRect r(line->mapToGlobal(QPoint(0, 0)), line->size());
    const int rows = IniNumber(GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                                            QStringLiteral("listhight"), QStringLiteral("10")));
    if (!m_pickList)
        m_pickList = new gridlist(this);
    m_pickList->m_owner = this;
    m_pickList->m_cellMode = false;
    m_pickList->m_resultCode = 0;
    m_pickList->m_listSql = ExpandFormMacros(
        GetIniString(FormIni(), kForm, QStringLiteral("listtext"), QString(), MacroTarget::Sql));
    m_pickList->Create(this);
    // Twenty pixels for each row: the default of 10 gives a list 200 high. It is 50 pixels
    // narrower than the line above it.
    m_pickList->setGeometry(QRect(QPoint(r.left(), r.bottom() + 1),
                                  QPoint(r.right() - 50, r.bottom() + 20 * rows)));
    m_pickList->show();
}

void morder::OnNewOrderNo()
{
    MakeOrderNo();
}

// Takes the next number for the date in the order date picker and shows it. False means that a
// message was given and the number on the form is unchanged.
bool morder::MakeOrderNo()
{
    if (m_headerTexts[0].isEmpty()) {
        AfxMessageBox(kNoSupplier);
        return false;
    }
    NumberingRule rule;
    rule.table = NumberedTable::Order;
    rule.prefix = GetIniString(FormIni(), kForm, QStringLiteral("numfirst"), QStringLiteral("B"));
    rule.numlist = GetIniString(FormIni(), kForm, QStringLiteral("numlist"), QStringLiteral("0001"));
    NumberingResult taken;
    {
        // The block ends the lock before the result is looked at, so the message below does not
        // hold up the shared connection.
        auto lock = LockSharedConnection();
        CloseSharedRecordset();
        taken = TakeDocumentNumber(g_connection, rule, control<QDateEdit>(IDC_DATE)->date());
    }
    if (taken.status != NumberingResult::Taken) {
        AfxMessageBox(kSystemFault);
        return false;
    }
    // m_loadedNumber is left alone, so a later change of the order date treats this number as new
    // and empties it.
    setControlText(IDC_NUMBER, taken.number);
    return true;
}

void morder::OnCalendarClosed(int id)
{
    if (id == IDC_DATE)
        OnOrderDateCloseUp();
    else if (id == IDC_DELIVERY)
        OnDeliveryDateCloseUp();
}

// Keeps the order's number and date in step, since the number contains year and month. There are
// three outcomes: a new number is emptied, a loaded number of another month has the date change
// refused, and otherwise the change is accepted and marked in m_editFlag.
void morder::OnOrderDateCloseUp()
{
    auto *picker = control<QDateEdit>(IDC_DATE);
    const QString number = controlText(IDC_NUMBER).trimmed();
    // A form set up for new orders empties a number made for the old date, but never the
    // number of an order the header query loaded.
    if (control(IDC_NEW_NUMBER)->isEnabled() && (number.isEmpty() || number != m_loadedNumber)) {
        setControlText(IDC_NUMBER, QString());
        m_editFlag = true;
        return;
    }
    const QString prefix = GetIniString(FormIni(), kForm, QStringLiteral("numfirst"), QStringLiteral("B"));
    // The six characters after the prefix are year and month. With prefix "B" and number
    // "B2030050001" they are "203005": another day in that month passes, a day in the next month
    // gives "203006" and is refused.
    if (!number.isEmpty()
        && number.mid(prefix.size(), 6) != picker->date().toString(QStringLiteral("yyyyMM"))) {
        AfxMessageBox(kDateMismatch);
        m_editFlag = false;
        // Puts back the date the picker had when its calendar opened; without a valid one the
        // picker keeps the refused date.
        const QDate before = DateAtCalendarOpen(IDC_DATE);
        if (before.isValid())
            picker->setDate(before);
        return;
    }
    m_editFlag = true;
}

void morder::OnDeliveryDateCloseUp()
{
    // The delivery date is not part of the number, so there is nothing to compare.
    m_editFlag = true;
}
