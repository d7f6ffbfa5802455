// The grid pane's text intake from the other panes of its screen (command 32915): a condition
// source that begins with "$P" or "$T" and selects from inputview or personview is a look-up,
// run as a query whose result goes into the pane's rows or its arrange table; any other text
// only runs the action "treemsg" and is never run itself.
//
// A look-up's select is configuration (a tree pane's texts, the msgctrl template, a web pane's
// template); the values in it were put there by the value rule when it was filled, so it runs
// as built. What the program adds to SQL itself (the arrange table's update) goes in as
// literals with their quotes doubled, and the one number only once it reads as a number.

#include "GridFormPane.h"

#include "CChildFrame.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "LoadSteps.h"
#include "SqlText.h"
#include "UiBusyGuard.h"

#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <QVector>

namespace {

const QString kInputView = QStringLiteral("from inputview");
const QString kPersonView = QStringLiteral("from personview");
const QString kRowMarker = QStringLiteral("$P");
const QString kTableMarker = QStringLiteral("$T");
const QString kLookupError = QStringLiteral(" 有错误。");

// A pane column and the result column it takes; kDateSource: the frame's date instead.
struct LookupColumn
{
    const char *name;
    int source;
};
constexpr int kDateSource = -1;

const QVector<LookupColumn> kInputRow = {
    {"proddate", kDateSource}, {"gustorder", 0},   {"guestname", 1},
    {"nuber", 2},              {"proname", 3},     {"pronet", 4},
    {"processnuber", 5},       {"processname", 6}, {"processunit", 7},
    {"prounit", 8},
};
const QVector<LookupColumn> kPersonRow = {
    {"proddate", kDateSource}, {"workno", 0}, {"name", 1}, {"idno", 2}, {"pdata6", 3},
};
const QVector<LookupColumn> kPersonRows = {
    {"proddate", kDateSource}, {"workno", 0}, {"name", 1},
    {"idno", 2},               {"pdata6", 3}, {"worktime", 4},
};

// The arrange table's columns in the order of the update, with their result columns.
const QVector<LookupColumn> kArrangeColumns = {
    {"d3", 0}, {"d4", 1}, {"d5", 2}, {"d6", 3}, {"d7", 4},
    {"d11", 5}, {"d8", 6}, {"d31", 7}, {"d32", 8},
};
const QString kArrangeNumber = QStringLiteral("d11");

using ResultRow = QVector<ado::Variant>;

// The view a text addresses counts only where its "from <view>" is not the text's beginning.
bool namesView(const QString &text, const QString &fromView)
{
    return text.indexOf(fromView, 1) >= 1;
}

bool hasCurrentRow(const std::shared_ptr<ado::Recordset> &rs)
{
    if (!rs || rs->State() != ado::adStateOpen)
        return false;
    return !rs->BOF() && !rs->EndOfFile();
}

// A failing look-up, a pane column it cannot fill, or a row the database refused: the
// designer sees the query (and the column) with the note, and the error file keeps it for
// every account.
void reportLookupError(const QString &query, const QString &column = QString())
{
    ReportSqlError(column.isEmpty() ? query : query + u' ' + column, kLookupError, QString());
}

enum class LookupResult { Failed, NoRows, Rows };

// Runs the query on the shared Command into g_recordset and copies up to maxRows of its rows.
// A look-up that found rows leaves g_recordset closed. The caller reports a failure, once the
// shared connection is let go.
LookupResult runLookupQuery(const QString &query, int maxRows, QVector<ResultRow> *rows)
{
    auto lock = LockSharedConnection();
    try {
        g_workString = query;
        RunSharedLookup(query);
        if (!g_recordset || g_recordset->State() != ado::adStateOpen
            || g_recordset->EndOfFile())
            return LookupResult::NoRows;
        const int fields = g_recordset->Fields().Count();
        while (!g_recordset->EndOfFile() && rows->size() < maxRows) {
            ResultRow row;
            for (int i = 0; i < fields; ++i)
                row << g_recordset->Fields().Item(i).Value();
            rows->append(row);
            g_recordset->MoveNext();
        }
        CloseSharedRecordset();
        return LookupResult::Rows;
    } catch (const ado::Error &) {
        CloseSharedRecordset();
        return LookupResult::Failed;
    }
}

void cancelRowEdit(ado::Recordset &rs)
{
    try {
        rs.CancelUpdate();
    } catch (const ado::Error &) {
    }
}

// Writes one result row into the current row of rs and saves that row at once, as an edited
// cell is saved. Every pane column and every result column is checked before anything is
// written; a missing one, a value the Recordset refuses or a save the database refuses is
// reported and leaves the row as it was read.
bool writeLookupRow(ado::Recordset &rs, const QVector<LookupColumn> &columns,
                    const ResultRow &values, const QString &date, const QString &query)
{
    for (const LookupColumn &c : columns) {
        const QString name = QLatin1String(c.name);
        if (rs.Fields().indexOf(name) < 0 || c.source >= values.size()) {
            reportLookupError(query, name);
            return false;
        }
    }
    for (const LookupColumn &c : columns) {
        const ado::Variant value = c.source == kDateSource ? ado::Variant(date) : values[c.source];
        try {
            rs.Update(QLatin1String(c.name), value);
        } catch (const ado::Error &) {
            cancelRowEdit(rs);
            reportLookupError(query, QLatin1String(c.name));
            return false;
        }
    }
    try {
        rs.UpdateBatch(ado::adAffectCurrent);
    } catch (const ado::Error &) {
        cancelRowEdit(rs);
        reportLookupError(query);
        return false;
    }
    return true;
}

// The arrange table's update from the first result row; empty when d11's value is not a
// number, so that nothing of the database row reaches the SQL text except as a literal.
QString arrangeUpdateText(const QString &arrangeTable, const ResultRow &values)
{
    QStringList sets;
    for (const LookupColumn &c : kArrangeColumns) {
        const QString text =
            c.source < values.size() ? VariantToText(values[c.source]) : QString();
        const QString name = QLatin1String(c.name);
        if (name == kArrangeNumber) {
            if (!IsPlainSqlNumber(text))
                return QString();
            sets << name + u'=' + text;
        } else {
            sets << name + u'=' + SqlTextLiteral(text);
        }
    }
    return QStringLiteral("update ") + arrangeTable + QStringLiteral(" set ")
           + sets.join(u',') + QStringLiteral(" where d9 is not null and d9<>''");
}

} // namespace

void GridFormPane::OnLookupMessage()
{
    const QString T = WhereText();
    const bool input = namesView(T, kInputView);
    if (!input && !namesView(T, kPersonView)) {
        {
            auto lock = LockSharedConnection();
            CloseSharedRecordset();
        }
        RunAction(QStringLiteral("treemsg"));
        return;
    }
    const bool rowForm = T.startsWith(kRowMarker);
    if ((!rowForm && !T.startsWith(kTableMarker)) || !hasCurrentRow(m_recordset))
        return;
    const QString date = m_frame ? m_frame->m_date : QString();

    // The select without its marker, with the pane's macros, run; a text whose row fields
    // cannot be read fails like a query that fails.
    QString query;
    QVector<ResultRow> rows;
    const auto lookUp = [&](int maxRows) {
        if (!ExpandStepText(T.mid(kRowMarker.size()), &query))
            return LookupResult::Failed;
        return runLookupQuery(query, maxRows, &rows);
    };
    const auto lookUpFirstRow = [&] {
        const LookupResult result = lookUp(1);
        if (result == LookupResult::Failed)
            reportLookupError(query);
        return result == LookupResult::Rows;
    };

    if (rowForm) {
        if (!lookUpFirstRow())
            return;
        m_editFlag = true;
        if (writeLookupRow(*m_recordset, input ? kInputRow : kPersonRow, rows.first(), date,
                           query)) {
            try {
                m_recordset->MoveNext();
            } catch (const ado::Error &) {
                // the last row stays current
            }
        }
        m_grid->Refresh();
        return;
    }

    if (input) {
        if (!lookUpFirstRow())
            return;
        const QString update = arrangeUpdateText(m_arrangeName, rows.first());
        if (!update.isEmpty())
            RunLoadText(update); // a failure leaves the table as it was
        try {
            m_recordset->Resync(ado::adAffectAll, ado::adResyncAllValues);
        } catch (const ado::Error &) {
            // the rows show what they showed
        }
        m_grid->Refresh();
        return;
    }

    // "$T" over personview: the pane loaded again, then the result rows into its rows, one
    // after the other, under the busy state.
    if (g_uiBusy)
        return;
    LoadFormSource();
    LookupResult result;
    {
        UiBusyGuard busy;
        if (!busy)
            return;
        const int paneRows = m_recordset ? int(m_recordset->RecordCount()) : 0;
        result = lookUp(qMax(paneRows, 1));
        if (result == LookupResult::Rows && m_recordset) {
            m_editFlag = true;
            try {
                m_recordset->MoveFirst();
            } catch (const ado::Error &) {
            }
            for (const ResultRow &row : rows) {
                // A row that cannot be written ends the intake: the next ones would fail alike.
                if (!hasCurrentRow(m_recordset)
                    || !writeLookupRow(*m_recordset, kPersonRows, row, date, query))
                    break;
                try {
                    m_recordset->MoveNext();
                } catch (const ado::Error &) {
                    break;
                }
            }
            m_grid->Refresh();
        }
    }
    if (result == LookupResult::Failed)
        reportLookupError(query);
}
