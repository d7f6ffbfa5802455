// The stock document's header: loading and clearing the paper, numbering a new document with
// the month-end lock, the date check after the calendar closed, the option list, and the
// settings page chosen by a query (command 32915).

#include "mcertif.h"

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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>

#include <algorithm>

namespace {

// Section names of the form settings file: captions and switches are read from form, the paper's
// title and footer from report.
const QString kForm = QStringLiteral("form");
const QString kReport = QStringLiteral("report");
const QString kRunNote = QStringLiteral(" 执行错误");
const QString kSystemFault = QStringLiteral("系统异常，请稍后再试");
const QString kDateMismatch = QStringLiteral("这样改可不行哦，单号与日期不匹配");
const QString kMonthClosed = QStringLiteral("月已经进行过月末处理，不可再录入单据。");

const QString kDefaultHeaderQuery = QStringLiteral(
    "select null as morderno, null as maname,null as documno ,null as busday   from %arrange% ");

// Used when the settings have no foot2. It carries the same two placeholders that
// LoadDocumentHeader blanks out and no comma, so it stays a single line.
QString defaultFooter()
{
    return QStringLiteral("审核:%ckname%") + QString(34, u' ') + QStringLiteral("经办人:")
           + QString(38, u' ') + QStringLiteral("制单:%chname%");
}

QString fieldText(const std::shared_ptr<ado::Recordset> &rs, const char *name)
{
    return VariantToText(rs->Fields().Item(QLatin1String(name)).Value());
}

} // namespace

void mcertif::LoadFormHeader(const QString &listValue, bool clear)
{
    LoadDocumentHeader(listValue, clear);
}

// Works in two stages. Captions, visibility and fonts come from the settings file and are applied
// on each call; after that the fields are either emptied (clear) or filled from the first row of
// the puttext query. Each early return therefore leaves the captions updated but the field values
// as that point found them.
void mcertif::LoadDocumentHeader(const QString &listValue, bool clear)
{
    const QString S = FormIni();
    for (QString &text : m_headerTexts)
        text.clear();
    setControlText(IDC_COMPANY, g_companyName);
    setControlText(IDC_TITLE, GetIniString(S, kReport, QStringLiteral("rpname"), QString()));
    // Both fonts are optional; without one the control keeps the font it has.
    if (g_titleFont)
        control(IDC_TITLE)->setFont(*g_titleFont);
    if (g_companyLineFont)
        control(IDC_COMPANY)->setFont(*g_companyLineFont);
    setControlText(IDC_NUMBER_LABEL,
                   GetIniString(S, kForm, QStringLiteral("docname"), QStringLiteral("单  号")));
    setControlText(IDC_SUPPLIER_LABEL,
                   GetIniString(S, kForm, QStringLiteral("sorc"), QStringLiteral("供应商:")));

    // This setting is used twice: as a number for the visibility of the four controls, and further
    // down as text, where exactly "1" is needed for the order and supplier to be filled in.
    const QString showeos = GetIniString(S, kForm, QStringLiteral("showeos"), QStringLiteral("1"));
    for (int id : {IDC_SUPPLIER, IDC_ORDER, IDC_ORDER_LABEL, IDC_SUPPLIER_LABEL})
        showControl(id, IniNumber(showeos));
    showControl(IDC_AUTO, IniNumber(GetIniString(S, kForm, QStringLiteral("showcheck"),
                                                 QStringLiteral("0"))));
    const int showcom =
        IniNumber(GetIniString(S, kForm, QStringLiteral("showcom"), QStringLiteral("0")));
    showControl(IDC_OPTION, showcom);
    setControlText(IDC_OPTION_CAPTION,
                   GetIniString(S, kForm, QStringLiteral("comcaip"), QStringLiteral("0")));
    showControl(IDC_OPTION_CAPTION, showcom);
    control<QCheckBox>(IDC_AUTO)->setChecked(false);

    // Commas of the settings text are its line breaks, so "a,b" becomes two lines. They are turned
    // before the placeholders are filled, which keeps a filled-in text from being split. Here both
    // placeholders become six blanks.
    QString footer = GetIniString(S, kReport, QStringLiteral("foot2"), defaultFooter());
    footer.replace(u',', QStringLiteral("\r\n"));
    footer.replace(QStringLiteral("%ckname%"), QString(6, u' '));
    footer.replace(QStringLiteral("%chname%"), QString(6, u' '));

    const auto repaint = [this] {
        ApplyLabelColours();
        surface()->update();
    };
    // Clearing needs no database: listValue is not used, and the date and the enabled state of the
    // number controls stay as they are.
    if (clear) {
        for (int id : {IDC_ORDER, IDC_SUPPLIER, IDC_NUMBER})
            setControlText(id, QString());
        setControlText(IDC_FOOTER, footer);
        control<QComboBox>(IDC_OPTION)->setEditText(QString());
        showControl(IDC_VOID, 0);
        m_editFlag = false;
        repaint();
        return;
    }
    // Any value other than exactly "yes" ends the load here, before the query is built; the fields
    // and the footer keep what they showed.
    if (GetIniString(S, kForm, QStringLiteral("twowindow"), QStringLiteral("yes"))
        != QLatin1String("yes"))
        return;

    QString query = ExpandFormMacros(
        GetIniString(S, kForm, QStringLiteral("puttext"), kDefaultHeaderQuery, MacroTarget::Sql));
    // The picked text is a value: inside the quotes of the default query its quotes double.
    ReplaceSqlValue(query, u"%listsele%", listValue);
    // The expanded query is left in the global work text, as SelectVariantByQuery does with its
    // own.
    g_workString = query;
    // Held until the method returns, because the lookup leaves its rows in the shared g_recordset
    // and the fields are read from there afterwards.
    auto lock = LockSharedConnection();
    try {
        RunSharedLookup(query);
        if (!g_recordset || g_recordset->State() != ado::adStateOpen
            || (g_recordset->BOF() && g_recordset->EndOfFile()))
            return;
        const auto rs = g_recordset;
        const bool showValues = showeos == QLatin1String("1");
        setControlText(IDC_ORDER, showValues ? fieldText(rs, "morderno") : QString());
        setControlText(IDC_SUPPLIER, showValues ? fieldText(rs, "maname") : QString());
        const QString number = fieldText(rs, "documno");
        if (!number.isEmpty())
            setControlText(IDC_NUMBER, number);
        // A stored number is the document's own: no other can be made for it.
        control(IDC_NUMBER)->setEnabled(number.isEmpty());
        // The enabled state of this button is also the mark by which OnDateCloseUp tells a paper
        // that may still be numbered from one with a stored number. Changing it here changes the
        // date check too.
        control(IDC_NEW_NUMBER)->setEnabled(number.isEmpty());
        // A row without a usable date leaves the date field alone.
        const QDate busday = HeaderDate(rs->Fields().Item(QStringLiteral("busday")).Value());
        if (busday.isValid())
            control<QDateEdit>(IDC_DATE)->setDate(busday);
        setControlText(IDC_FOOTER, footer);
        CloseSharedRecordset();
    } catch (const ado::Error &) {
        ReportSqlError(query, kRunNote, QString());
    }
    repaint();
}

void mcertif::OnNewDocumentNumber()
{
    MakeDocumentNumber();
}

// Takes a number for the date now shown and puts it in the number field. False is returned for a
// failed numbering only; a closed month gives its message and returns true with the number field
// unchanged, so true alone does not mean that a number was taken.
bool mcertif::MakeDocumentNumber()
{
    const QDate date = control<QDateEdit>(IDC_DATE)->date();
    NumberingRule rule;
    rule.table = NumberedTable::Stock;
    // OnDateCloseUp reads the same numfirst setting to find where the month starts inside a
    // number, so both must keep using the same key.
    rule.prefix = GetIniString(FormIni(), kForm, QStringLiteral("numfirst"), QString());
    rule.numlist = GetIniString(FormIni(), kForm, QStringLiteral("numlist"), QStringLiteral("0001"));
    // Declared outside the block so that the lock is released before the message boxes below,
    // which wait for the user.
    NumberingResult taken;
    {
        auto lock = LockSharedConnection();
        // The numbering works on the shared connection directly, so a lookup result still open
        // there is closed first.
        CloseSharedRecordset();
        taken = TakeDocumentNumber(g_connection, rule, date);
    }
    switch (taken.status) {
    case NumberingResult::MonthClosed:
        // The constant begins with 月, so the month goes directly in front of it: "2024-05" gives
        // "2024-05月已经进行过月末处理…".
        AfxMessageBox(date.toString(QStringLiteral("yyyy-MM")) + kMonthClosed);
        return true;
    case NumberingResult::Failed:
        AfxMessageBox(kSystemFault);
        return false;
    case NumberingResult::Taken:
        break;
    }
    setControlText(IDC_NUMBER, taken.number);
    return true;
}

void mcertif::OnCalendarClosed(int id)
{
    if (id == IDC_DATE)
        OnDateCloseUp();
}

// Decides whether a new date may stand. While a number can still be made, the date is free and the
// old number is dropped; with a stored number the date may move only within the month written in
// that number. m_editFlag ends true when the date is accepted and false when it is refused.
void mcertif::OnDateCloseUp()
{
    auto *picker = control<QDateEdit>(IDC_DATE);
    if (control(IDC_NEW_NUMBER)->isEnabled()) {
        // A number made for the old date no longer holds.
        setControlText(IDC_NUMBER, QString());
        m_editFlag = true;
        return;
    }
    // The month is expected as six digits right after the prefix. With prefix "A" and number
    // "A2024050001", mid(1, 6) gives "202405", so any day of May 2024 passes and 1 June ("202406")
    // is refused. An empty number is not checked.
    const QString number = controlText(IDC_NUMBER).trimmed();
    const QString prefix = GetIniString(FormIni(), kForm, QStringLiteral("numfirst"), QString());
    const QString month = picker->date().toString(QStringLiteral("yyyyMM"));
    if (!number.isEmpty() && number.mid(prefix.size(), 6) != month) {
        AfxMessageBox(kDateMismatch);
        m_editFlag = false;
        // The date goes back to the one that matches the number.
        const QDate before = DateAtCalendarOpen(IDC_DATE);
        if (before.isValid())
            picker->setDate(before);
        return;
    }
    m_editFlag = true;
}

void mcertif::OnComboDropDown(int id)
{
    if (id == IDC_OPTION)
        OnDropDownOption();
}

// Holding Shift while opening the list asks for the entries that match the typed text; otherwise
// the full list is wanted.
void mcertif::OnDropDownOption()
{
    FillOptionList(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

// Collects the entries from the comtext query or, when there is none, from the numbered settings,
// then sorts and shows them. The edit field ends empty in either case, so the text typed before
// survives only as the search value.
void mcertif::FillOptionList(bool shift)
{
    auto *combo = control<QComboBox>(IDC_OPTION);
    // Must be read before clear(), which empties the edit field along with the list.
    const QString typed = combo->currentText().trimmed();
    combo->clear();
    combo->setEditText(QString());
    QString query = ExpandFormMacros(
        GetIniString(FormIni(), kForm, QStringLiteral("comtext"), QString(), MacroTarget::Sql));
    QStringList entries;
    if (query.isEmpty()) {
        // Reads com0 to com19 from the settings named by m_name, not from the form settings. Gaps
        // are allowed: an empty entry is skipped and the search goes on.
        for (int i = 0; i < 20; ++i) {
            const QString entry = GetIniString(m_name, QStringLiteral("commbom"),
                                               QStringLiteral("com") + QString::number(i),
                                               QString());
            if (!entry.isEmpty())
                entries << entry;
        }
    } else {
        if (shift && !typed.isEmpty()) {
            ReplaceSqlValue(query, u"%cur%", typed);
        } else {
            // Without a typed text the condition on %cur% is turned round, so that a
            // charindex(...)>0 test lists every entry.
            query.remove(QStringLiteral("%cur%"));
            // For example charindex('%cur%',name)>0 becomes charindex('',name)=0, which SQL Server
            // finds true for each name that is not null, since the position of an empty text is 0.
            // The replacement touches every ")>0" of the query, so a comtext with another such
            // test has that one turned as well.
            query.replace(QStringLiteral(")>0"), QStringLiteral(")=0"));
        }
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(query);
            if (!g_recordset || g_recordset->State() != ado::adStateOpen
                || (g_recordset->BOF() && g_recordset->EndOfFile())) {
                // An empty result is only written down with its query; the user simply sees an
                // empty list.
                WriteErrorText(query);
            } else {
                for (; !g_recordset->EndOfFile(); g_recordset->MoveNext())
                    entries << VariantToText(g_recordset->Fields().Item(0).Value());
            }
            CloseSharedRecordset();
        } catch (const ado::Error &) {
            // Entries read before the error are kept and still reach the list below.
            WriteErrorText(query);
            AfxMessageBox(kSystemFault);
        }
    }
    // The combo of the template sorts its entries, in the order the pick list sorts by.
    std::sort(entries.begin(), entries.end(), gridlist::ListOrder);
    // Adding items to an empty combo makes Qt select the first one. Signals are blocked until the
    // method ends, so neither that selection nor its reset to -1 reaches a handler.
    const QSignalBlocker block(combo);
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

// Chooses the settings page from the first column of the first row of puttext1, then runs the
// treemsg action. An empty query keeps the current page and still runs the action; a failing one
// is reported and the action is left out.
void mcertif::SelectVariantByQuery()
{
    const QString query = ExpandFormMacros(
        GetIniString(FormIni(), kForm, QStringLiteral("puttext1"), QString(), MacroTarget::Sql));
    g_workString = query;
    if (!query.isEmpty()) {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(query);
            if (!g_recordset || g_recordset->State() != ado::adStateOpen
                || (g_recordset->BOF() && g_recordset->EndOfFile())) {
                // No row means page 1.
                m_pageNo = 1;
            } else {
                m_pageNo = IniNumber(VariantToText(g_recordset->Fields().Item(0).Value()));
            }
            // The page is held as a number and as text; both are set together, before the action
            // runs.
            m_page = QString::number(m_pageNo);
            CloseSharedRecordset();
        } catch (const ado::Error &) {
            ReportSqlError(query, kRunNote, QString());
            return;
        }
    }
    // Reached after the block above has released the connection lock, so the action does not start
    // with it held.
    RunAction(QStringLiteral("treemsg"));
}
