// The loading steps of a grid pane (source, arrange, show), the formatting of its columns,
// and the requery and resync of its rows (FA_REQUERY, FA_RESYNC).
//
// Each step holds the busy state only while its own SQL runs and lets it go before it starts
// the next one, whose own test must pass. A step that finds the busy state set does nothing:
// the load is dropped, not retried. The source and arrange texts run on the shared Command;
// the show query is the data control's record source and runs on the control's own
// connection. The tables a step builds are seen by the other connection at once; the #1..#7
// scratch tables stay private to the shared connection, as on SQL Server.

#include "GridFormPane.h"

#include "ColumnTable.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "LoadSteps.h"
#include "UiBusyGuard.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/AdoDataControl.h"
#include "datagrid/DataGrid.h"

#include <functional>

namespace {

const QString kGrid = QStringLiteral("grid");
const QString kAscending = QStringLiteral("asc");


enum class BuildStep { Dropped, Failed, Done };

// The source and the arrange step alike: under the scoped busy guard (a step that arrives while
// busy is dropped), the configured text expanded; when it is not empty, the table the step
// builds and the scratch tables dropped, then the text run. A failure is reported and the
// cursor refreshed once the guard is released.
BuildStep RunBuildStep(const QString &configured, const QString &dropTable,
                       const std::function<bool(const QString &, QString *)> &expand)
{
    bool failed = false;
    {
        UiBusyGuard busy;
        if (!busy)
            return BuildStep::Dropped;
        QString text;
        failed = !expand(configured, &text);
        if (!failed && !text.isEmpty()) {
            RunDropTexts(StepDropTexts(dropTable, g_userName));
            failed = !RunLoadText(text);
        }
        if (failed)
            ReportStepError(text);
    }
    if (failed) {
        RefreshMainCursor();
        return BuildStep::Failed;
    }
    return BuildStep::Done;
}

} // namespace

bool GridFormPane::ExpandStepText(const QString &text, QString *expanded)
{
    try {
        *expanded = ExpandFormMacros(text);
        return true;
    } catch (const ado::Error &) {
        // The current row could not be read for %f<i>%: the text cannot be built.
        *expanded = text;
        return false;
    }
}

bool GridFormPane::LoadFormSource()
{
    const BuildStep step = RunBuildStep(
        ReadSourceText(FirstPageIni()), m_arrangeName,
        [this](const QString &text, QString *expanded) { return ExpandStepText(text, expanded); });
    if (step == BuildStep::Dropped)
        return true;
    if (step == BuildStep::Failed)
        return false;
    LoadFormHeader(QString(), true);
    LoadFormHeader(QString(), false);
    ArrangeFormData();
    return true;
}

bool GridFormPane::ArrangeFormData()
{
    if (g_uiBusy)
        return true;
    if (!RunAction(QStringLiteral("startmsg")))
        return false;
    const BuildStep step = RunBuildStep(
        ReadArrangeText(FormIni()), m_tableName,
        [this](const QString &text, QString *expanded) { return ExpandStepText(text, expanded); });
    if (step == BuildStep::Dropped)
        return true;
    if (step == BuildStep::Failed)
        return false;
    OpenRecordSource();
    return true;
}

bool GridFormPane::OpenRecordSource()
{
    bool refreshFailed = false;
    {
        UiBusyGuard busy;
        if (!busy)
            return true;
        // A document form shows nothing without a configured query; only the designer sees
        // the blank query then.
        const QString configured =
            IsDocumentForm() && g_userName != DESIGNER_ACCOUNT
                ? GetIniString(FormIni(), QStringLiteral("order"), QStringLiteral("fil"),
                               QString(), MacroTarget::Sql)
                : ReadShowQuery(FormIni());
        if (configured.isEmpty())
            return true;
        QString query;
        if (!ExpandStepText(configured, &query)) {
            ReportShowError(query);
            return false;
        }
        query = TrailingCut(query);

        // The designer's test run: the query runs once on the shared Command, where a failure
        // can be shown with its text, and then again as the data control's record source. A
        // show query that changes data therefore changes it twice for the designer.
        if (g_userName == DESIGNER_ACCOUNT && !RunLoadText(query)) {
            ReportShowError(query);
            return false;
        }
        {
            auto lock = LockSharedConnection();
            CloseSharedRecordset();
        }

        const QString previous = m_dataControl->RecordSource();
        m_dataControl->setRecordSource(query);
        try {
            m_dataControl->Refresh();
        } catch (const ado::Error &) {
            // The control keeps its previous Recordset, and the grid its rows.
            m_dataControl->setRecordSource(previous);
            ReportShowError(query);
            refreshFailed = true;
        }
        if (!refreshFailed) {
            SetBoundRecordset(m_dataControl->Recordset());
            m_grid->setDataSource(m_recordset);
            if (IsDocumentForm())
                m_blank = WhereText() == EmptyDocumentCondition();
            FormatGrid();
            m_dirtyCount = 0;
        }
    }
    if (refreshFailed) {
        RefreshMainCursor();
        return false;
    }

    // FormatGrid sorted with the direction of the last load; the rows follow the ascending
    // direction that the sort button shows from now on.
    const bool turned = m_sortDir != kAscending;
    m_sortDir = kAscending;
    if (turned)
        ApplySort();
    WriteIniString(FormIni(), kGrid, QStringLiteral("ascimg"), QStringLiteral("36"));

    m_editable = GetIniString(FormIni(), kGrid, QStringLiteral("readonly"), QString())
                         == QLatin1String("yes")
                     ? QStringLiteral("0")
                     : QStringLiteral("1");
    m_grid->setAllowUpdate(m_editable == QLatin1String("1"));
    PublishActiveForm();
    NotifyRowChanged();
    return true;
}

void GridFormPane::FormatGrid()
{
    // No busy state is taken or released here: the callers (the show step, the requery, the
    // column commands) hold their own.
    const GridFormat format =
        ComputeGridFormat(FormIni(), GridFields(m_recordset.get()), m_columns, m_blank, m_sortDir);
    m_columns = format.columns;
    ApplyGridFormat(format, *m_grid, m_recordset.get());
}

void GridFormPane::RequeryRecordSource()
{
    // The requery does not test the busy state (an action's hid posts it while the action
    // holds it), and so it leaves the busy state alone.
    if (!m_recordset || m_recordset->State() != ado::adStateOpen)
        return;
    ado::Variant bookmark;
    bool kept = false;
    try {
        bookmark = m_recordset->Bookmark();
        kept = true;
    } catch (const ado::Error &) {
        // no current row: the rows start on their first one
    }
    try {
        m_recordset->Requery();
    } catch (const ado::Error &) {
        // The Recordset keeps the rows it had.
        ReportShowError(m_recordset->Source());
        return;
    }
    if (m_recordset->State() != ado::adStateOpen) {
        SetBoundRecordset(m_recordset); // the source gave no rows at all: the pane is empty
        return;
    }
    FormatGrid();
    m_empty = m_recordset->BOF() && m_recordset->EndOfFile();
    ApplySort();
    // A sort moves to the first row, so the kept row is put back after the sorts; a bookmark
    // is the row's place in the query's order, which a sort does not change.
    if (kept) {
        try {
            m_recordset->setBookmark(bookmark);
        } catch (const ado::Error &) {
            // the row is gone: the Recordset stays on its first row
        }
    }
    m_grid->Refresh();
    m_dirtyCount = 0;
    if (!IsDocumentForm())
        NotifyRowChanged();
}

void GridFormPane::ResyncCurrentRow()
{
    if (!m_recordset || m_recordset->State() != ado::adStateOpen)
        return;
    try {
        m_recordset->Resync(ado::adAffectCurrent, ado::adResyncAllValues);
    } catch (const ado::Error &) {
        return; // no row notice after a resync that failed
    }
    m_grid->Refresh();
    if (!IsDocumentForm())
        NotifyRowChanged();
}
