// The grid pane's print, preview, export and card-report commands through a report frame,
// and its print settings command (pagset).

#include "GridFormPane.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "ReportInputs.h"
#include "pagset.h"

#include "panes/Sreportfrm.h"

#include "ado/Command.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"
#include "report/ReportError.h"

namespace {

const QString kReport = QStringLiteral("report");
const QString kFormat = QStringLiteral("format");
const QString kCrLf = QStringLiteral("\r\n");

// Works on its own copy, so the caller's text stays as it was. A comma in a setting stands for a
// line break: "a,b" becomes "a", CR LF, "b".
QString Lines(QString text)
{
    return text.replace(u',', kCrLf);
}

} // namespace

// The rectangle a new report frame opens in: that of the main window, or 1024 by 720 at the screen
// origin when there is no main window.
QRect MainFrameRect()
{
    if (QWidget *main = GridMainWindow())
        return main->geometry();
    return QRect(0, 0, 1024, 720);
}

// Copies the pane's rows, columns and form settings into a new report frame; it must run before
// the frame builds its report. The caller passes expand, so the macros are resolved by the pane
// that prints. Section2, font, tr, thou and hbbs are taken as they stand in the file, without
// macros.
void FillReportInputs(GridFormPane &pane, Sreportfrm &frame,
                      const std::function<QString(const QString &)> &expand)
{
    const QString ini = pane.FormIni();
    const auto read = [&](const QString &section, const QString &key, const QString &def) {
        return GetIniString(ini, section, key, def);
    };
    const auto expanded = [&](const QString &section, const QString &key, const QString &def) {
        return expand(read(section, key, def));
    };
    frame.SetDataRecordset(pane.m_recordset);
    // The frame gets a pointer to the pane's columns, not a copy: the pane has to live as long as
    // the frame reads them.
    frame.m_columns = &pane.m_columns;
    frame.m_params[20] = read(kReport, QStringLiteral("Section2"),
                              QStringLiteral("GroupHeaderSection2"));
    frame.m_params[11] = expanded(kFormat, QStringLiteral("pacaip"), QString());
    frame.m_params[6] = expanded(kFormat, QStringLiteral("pasort"), QString());
    frame.m_params[12] = expanded(kFormat, QStringLiteral("grcaip"), QString());
    frame.m_params[7] = expanded(kFormat, QStringLiteral("grsort"), QString());
    frame.m_params[8] = expanded(kFormat, QStringLiteral("sosort"), QString());
    frame.m_footers[0] = Lines(expanded(kReport, QStringLiteral("foot0"), QStringLiteral("复核")));
    frame.m_footers[1] = Lines(expanded(kReport, QStringLiteral("foot1"), QString()));
    frame.m_footers[2] = Lines(expanded(kReport, QStringLiteral("foot2"), QStringLiteral("制表")));
    // The report name goes in through FormulaLiteral, unlike the captions and sort texts above,
    // which are passed as expanded.
    frame.m_params[1] =
        FormulaLiteral(expanded(kReport, QStringLiteral("rpname"), QStringLiteral("草 稿")));
    frame.m_fontNumber = IniNumber(read(kFormat, QStringLiteral("font"), QStringLiteral("5")));
    frame.m_captionRows = IniNumber(read(kFormat, QStringLiteral("tr"), QStringLiteral("1")));
    frame.m_params[10] = pane.m_sortDir;
    // The system-wide thou setting is the default of the form's own one, so the form wins where it
    // has the key: system "yes" with form "no" gives 0. The comparison is exact, and "Yes" or "1"
    // also give 0.
    const QString systemThou = GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                                            QStringLiteral("thou"), QString());
    frame.m_thousands = read(kFormat, QStringLiteral("thou"), systemThou) == u"yes" ? 1 : 0;
    frame.m_hbbs = read(kReport, QStringLiteral("hbbs"), QString());
}

void GridFormPane::PreviewPrint()
{
    PrintGrid(2);
}

// mode is 1 for print, 2 for preview and 3 for export, as OnPrintCommand and PreviewPrint pass it.
// All inputs are set before BuildGridReport, which is the last step before the frame is either
// shown or deleted.
void GridFormPane::PrintGrid(int mode)
{
    const QString ini = FormIni();
    auto *frame = new Sreportfrm(MainFrameRect());
    m_reportFrame = frame;
    FillReportInputs(*this, *frame, [this](const QString &text) { return ExpandFormMacros(text); });
    if (m_frame) {
        frame->m_params[2] = FormulaLiteral(m_frame->m_dateFrom);
        frame->m_params[3] = FormulaLiteral(m_frame->m_dateTo);
        frame->m_params[4] = FormulaLiteral(m_frame->m_date);
    } else {
        // Without a child frame there are no dates; slots 2 to 4 still get the literal of an empty
        // text, so they hold a well-formed value in both cases.
        for (int i = 2; i <= 4; ++i)
            frame->m_params[i] = FormulaLiteral(QString());
    }
    QString subtitle =
        ExpandFormMacros(GetIniString(ini, kFormat, QStringLiteral("curtabcaip"), QString()));
    // The full-width comma is turned into a line break here and the ASCII comma by Lines below, so
    // a subtitle can be split with either: "a，b,c" gives three lines.
    subtitle.replace(u'，', kCrLf);
    frame->m_params[5] = Lines(subtitle);
    frame->BuildGridReport(mode);
    if (mode == 2) {
        frame->showNormal();
    } else {
        // A frame that printed or exported is never shown nor used again.
        delete frame;
    }
}

// Prints cards from a query of its own, independent of the pane's rows. The query runs first, then
// the report is built and shown. A failure at either stage deletes the frame and returns, so the
// message fields and the requery at the end are reached after success alone.
void GridFormPane::OnCardReport()
{
    const QString ini = FormIni();
    const auto expanded = [&](const QString &key, const QString &def) {
        return ExpandFormMacros(GetIniString(ini, kFormat, key, def));
    };
    auto *frame = new Sreportfrm(MainFrameRect());
    m_reportFrame = frame;
    // The settings name just the file; the folder is the report directory below the application's.
    frame->m_templatePath = g_appDir + QStringLiteral("\\report\\")
                            + expanded(QStringLiteral("reportname"),
                                       QStringLiteral("cordreportnor.rpt"));
    const QString source = expanded(QStringLiteral("reportsource"),
                                    QStringLiteral(" select * from %user%.printcord order by cord"));
    // The catch block only notes the failure. The error is reported after the block has ended and
    // released the shared connection, so nobody waits for the connection while a message is open.
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            g_workString = source;
            RunSharedLookup(g_workString);
            // The rows are taken now: the next look-up on the shared Recordset does not
            // reach an open preview.
            frame->SetDataRecordset(g_recordset);
        } catch (const ado::Error &) {
            failed = true;
        }
    }
    if (failed) {
        delete frame;
        ReportSqlError(source, QString(), DB_ERROR_RETRY);
        return;
    }
    // In a card report slot 1 carries a query text, whereas FillReportInputs puts the report name
    // there.
    frame->m_params[1] =
        QStringLiteral("select tex.cord from ") + g_userName + QStringLiteral(".printcord order by nu");
    try {
        frame->ShowCardReport();
    } catch (const report::Error &e) {
        delete frame;
        // The designer account sees the report engine's own message, other users the general retry
        // text; the query is written out for both.
        AfxMessageBox(g_userName == DESIGNER_ACCOUNT ? e.message() : DB_ERROR_RETRY);
        WriteErrorText(source);
        return;
    }
    frame->showNormal();
    m_messageText = m_savedMessage.text;
    m_messageFromPage = m_savedMessage.fromPage;
    PostFormAction(this, FA_REQUERY);
}

// Opens the settings dialog for the whole form or for one column, depending on the grid's
// selection. Slots 0 and 1 name the form and its page in both cases; slots 2 to 6 are filled for a
// column alone.
void GridFormPane::OnFormParams()
{
    pagset dialog(this);
    dialog.m_owner = this;
    dialog.m_params[0] = m_name;
    dialog.m_params[1] = m_tab + m_page;
    // A pane without a grid counts as one without a selected column. The range check that follows
    // also protects the index into m_columns.
    const int c = m_grid ? m_grid->SelStartCol() : -1;
    if (c < 0 || c >= GRID_COLUMN_COUNT) {
        dialog.m_openMode = 2;
    } else {
        const GridColumnRecord &column = m_columns[c];
        dialog.m_openMode = 3;
        dialog.m_params[2] = QString::number(c);
        dialog.m_params[3] = column.caption;
        dialog.m_params[4] = QString::number(column.width);
        dialog.m_params[5] = QString::number(column.decimals);
        dialog.m_params[6] = column.fieldName;
    }
    // The grid is formatted again only after the dialog was accepted, and only when there is a
    // recordset to format.
    if (dialog.exec() == QDialog::Accepted && m_recordset)
        FormatGrid();
}

// Answers for the five commands that OnPrintCommand runs. For another id it returns false and
// leaves state untouched, so the caller can ask elsewhere.
bool GridFormPane::UpdatePrintCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_FORM_PARAMS:
    case ID_FORM_CARDREPORT:
        state.enabled = true;
        break;
    case ID_FORM_PRINT:
    case ID_FORM_PREVIEW:
    case ID_FORM_EXPORT:
        // Print, preview and export need rows in the pane. The two commands above do not: the
        // settings dialog opens without data and the card report runs its own query.
        state.enabled = m_recordset && !m_blank && !m_empty;
        break;
    default:
        return false;
    }
    state.handled = true;
    return true;
}

// Returns true for a command it has run, whatever the outcome. A new print command needs a case
// here and in UpdatePrintCommand.
bool GridFormPane::OnPrintCommand(int id)
{
    switch (id) {
    case ID_FORM_PARAMS:
        OnFormParams();
        return true;
    case ID_FORM_PRINT:
        PrintGrid(1);
        return true;
    case ID_FORM_PREVIEW:
        PreviewPrint();
        return true;
    case ID_FORM_EXPORT:
        PrintGrid(3);
        return true;
    case ID_FORM_CARDREPORT:
        OnCardReport();
        return true;
    default:
        return false;
    }
}
