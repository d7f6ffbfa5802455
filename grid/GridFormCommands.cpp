// The grid pane's commands that work on the grid itself: refresh and import, check all rows,
// sort direction, hide and show columns, reload, the edit commands, the close check, and the
// ids the pane takes and leaves inert. Their enable rules are here too; the dialogs' commands
// (value filter, column-choice panel, totals) are in GridDialogCommands.cpp.

#include "GridFormPane.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "UiBusyGuard.h"

#include "ado/Connection.h"
#include "ado/Error.h"
#include "ado/Recordset.h"
#include "datagrid/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kGrid = QStringLiteral("grid");
const QString kOrder = QStringLiteral("order");
const QString kYes = QStringLiteral("yes");
const QString kSaveQuestion = QStringLiteral("是否保存对文件的修改？");
const QString kCheckMark = QStringLiteral("√");

constexpr int ID_FORM_STORE_SETTINGS = 32931;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;

// Ids of the standard toolbar that a grid pane takes and does nothing with: their buttons
// stay enabled while a grid pane is active.
bool isInert(int id)
{
    static const int kInert[] = {32855, 32857, 32860, 32863, 32866, 32867, 32871, 32876,
                                 32879, 32880, 32881, 32884, 32886, 32887, 32889};
    for (int inert : kInert) {
        if (id == inert)
            return true;
    }
    return id >= 32894 && id <= 32913;
}

enum class EditAction { Copy, Cut, Paste };

template <typename Edit>
void runEdit(Edit *edit, EditAction action)
{
    switch (action) {
    case EditAction::Copy:
        edit->copy();
        break;
    case EditAction::Cut:
        edit->cut();
        break;
    case EditAction::Paste:
        edit->paste();
        break;
    }
}

// The focus widget's own copy, cut or paste: a line edit (the grid's cell editor, an editable
// list) or a text edit.
void editFocusWidget(EditAction action)
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        focus = combo->lineEdit();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        runEdit(line, action);
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        runEdit(text, action);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        runEdit(plain, action);
}

} // namespace

bool GridFormPane::UpdateFormCommand(int id, CommandState &state)
{
    const QString ini = FormIni();
    const bool loaded = m_recordset != nullptr;
    const bool shown = loaded && !m_blank;
    const bool selected = m_grid && m_grid->SelStartCol() >= 0;
    const auto format = [&](const char *key) {
        return GetIniString(ini, kFormat, QLatin1String(key), QString());
    };
    switch (id) {
    case ID_FORM_REFRESH:
    case ID_FORM_SHOW_ALL_COLUMNS:
        state.enabled = shown;
        break;
    case ID_FORM_SELECT_ALL:
        state.enabled = shown && !m_empty && !format("hassele").isEmpty();
        break;
    case ID_FORM_PAGE_GROUP:
    case ID_FORM_GROUP:
    case ID_FORM_SORT_COLUMNS:
        state.enabled = shown && !m_empty;
        break;
    case ID_FORM_TOTALS:
    case ID_FORM_FILTER:
    case ID_FORM_HIDE_COLUMN:
    case ID_FORM_SHOW_COLUMN:
        state.enabled = shown && selected;
        break;
    case ID_FORM_IMPORT:
        // The import has no mask: its first text and a shown grid are enough.
        state.enabled =
            shown && !GetIniString(ini, kOrder, QStringLiteral("inporttext1"), QString()).isEmpty();
        break;
    case ID_FORM_SORT_DIRECTION:
        state.enabled = shown && !m_empty && !format("sosort").isEmpty();
        break;
    case ID_FORM_RELOAD: {
        const QString screenIni =
            m_frame ? QStringLiteral("dt") + m_frame->m_mainGridName : QString();
        state.enabled = loaded && !screenIni.isEmpty()
                        && GetIniString(screenIni, kGrid, QStringLiteral("screen"), kYes) != kYes;
        break;
    }
    case ID_FORM_STORE_SETTINGS:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
        state.enabled = true;
        break;
    default:
        if (!isInert(id))
            return false;
        state.enabled = true;
        break;
    }
    state.handled = true;
    return true;
}

bool GridFormPane::OnFormCommand(int id)
{
    switch (id) {
    case ID_FORM_REFRESH:
        RunAction(QStringLiteral("refresh"));
        return true;
    case ID_FORM_IMPORT:
        RunAction(QStringLiteral("inport"));
        return true;
    case ID_FORM_SELECT_ALL:
        OnSelectAll();
        return true;
    case ID_FORM_PAGE_GROUP:
        OpenColumnPanel(1);
        return true;
    case ID_FORM_GROUP:
        OpenColumnPanel(2);
        return true;
    case ID_FORM_SORT_COLUMNS:
        OpenColumnPanel(3);
        return true;
    case ID_FORM_TOTALS:
        OnTotals();
        return true;
    case ID_FORM_SORT_DIRECTION:
        OnSortDirection();
        return true;
    case ID_FORM_FILTER:
        OnValueFilter();
        return true;
    case ID_FORM_RELOAD:
        OnReloadForm();
        return true;
    case ID_FORM_HIDE_COLUMN:
        OnHideColumns();
        return true;
    case ID_FORM_SHOW_COLUMN:
        OnShowColumns();
        return true;
    case ID_FORM_SHOW_ALL_COLUMNS:
        OnShowAllColumns();
        return true;
    case ID_EDIT_COPY:
        OnEditCopy();
        return true;
    case ID_EDIT_CUT:
        OnEditCut();
        return true;
    case ID_EDIT_PASTE:
        OnEditPaste();
        return true;
    case ID_FORM_STORE_SETTINGS:
        // Storing gridini.ini in the database comes with the settings upload.
        return true;
    default:
        return isInert(id);
    }
}

bool GridFormPane::CanCloseForm()
{
    if (m_closeCheckForTest)
        return m_closeCheckForTest();
    // Yes keeps the screen open: the user saves with the save command first.
    if (m_editable == u"1" && m_editFlag && AfxMessageBoxYesNo(kSaveQuestion) == IDYES)
        return false;
    return RunAction(QStringLiteral("close"));
}

void GridFormPane::OnSelectAll()
{
    if (!m_recordset || m_blank || m_empty)
        return;
    UiBusyGuard busy;
    if (!busy)
        return;
    const QString ini = FormIni();
    const QString dotclik = GetIniString(ini, kFormat, QStringLiteral("dotclik"), QString());
    // Without the key the main frame shows image 10 (check all), so the first press checks.
    const bool check =
        GetIniString(ini, kGrid, QStringLiteral("selallimg"), QStringLiteral("10")) == u"10";
    ado::Recordset &rs = *m_recordset;
    const int fieldCount = rs.Fields().Count();
    QVector<int> marks;
    for (int i = 0; i < fieldCount && i < GRID_COLUMN_COUNT; ++i) {
        if (m_columns[i].checkMark == 1)
            marks << i;
    }
    // A dotclik field the rows do not have locks every row, as it does for a click.
    const int lockField = dotclik.isEmpty() ? -1 : rs.Fields().indexOf(dotclik);
    const bool allLocked = !dotclik.isEmpty() && lockField < 0;
    const ado::Variant mark(check ? kCheckMark : QStringLiteral(" "));
    std::shared_ptr<ado::Connection> connection = rs.ActiveConnection();
    int counted = 0;
    bool inTransaction = false;
    try {
        if (!rs.BOF() || !rs.EndOfFile())
            rs.MoveFirst();
        for (; !rs.EndOfFile() && !allLocked; rs.MoveNext()) {
            if (lockField >= 0 && rs.Fields().Item(lockField).Value().isNull())
                continue;
            for (int f : marks) {
                rs.Fields().Item(f).setValue(mark);
                ++counted;
            }
        }
        // All rows or none: a row that fails undoes the rows written before it.
        if (connection) {
            connection->BeginTrans();
            inTransaction = true;
        }
        rs.UpdateBatch(ado::adAffectAll);
        if (connection)
            connection->CommitTrans();
        inTransaction = false;
    } catch (const ado::Error &e) {
        if (inTransaction) {
            try {
                connection->RollbackTrans();
            } catch (const ado::Error &) {
            }
        }
        try {
            rs.CancelBatch(ado::adAffectAll);
            rs.Requery();
        } catch (const ado::Error &) {
            // the rows stay as the grid shows them; the next load reads them again
        }
        m_dirtyCount = 0;
        if (g_userName == DESIGNER_ACCOUNT)
            AfxMessageBox(e.description() + SQL_ERROR_NOTE);
        else
            AfxMessageBox(DB_ERROR_RETRY);
        m_grid->Refresh();
        return;
    }
    m_dirtyCount = check ? counted : 0;
    WriteIniString(ini, kGrid, QStringLiteral("selallimg"),
                   check ? QStringLiteral("37") : QStringLiteral("10"));
    try {
        if (!rs.BOF() || !rs.EndOfFile())
            rs.MoveFirst();
    } catch (const ado::Error &) {
    }
    m_grid->Refresh();
    PublishActiveForm();
}

void GridFormPane::OnSortDirection()
{
    const QString ini = FormIni();
    if (GetIniString(ini, kGrid, QStringLiteral("ascimg"), QString()) == u"19") {
        m_sortDir = QStringLiteral("asc");
        WriteIniString(ini, kGrid, QStringLiteral("ascimg"), QStringLiteral("36"));
    } else {
        m_sortDir = QStringLiteral("desc");
        WriteIniString(ini, kGrid, QStringLiteral("ascimg"), QStringLiteral("19"));
    }
    ApplySort();
    if (m_grid)
        m_grid->Refresh();
    PublishActiveForm();
}

void GridFormPane::OnHideColumns()
{
    const int first = m_grid->SelStartCol();
    if (first < 0)
        return;
    for (int c = first; c <= m_grid->SelEndCol() && c < GRID_COLUMN_COUNT; ++c) {
        m_columns[c].visible = 0;
        WriteIniString(FormIni(), kFormat, QStringLiteral("hi") + QString::number(c),
                       QStringLiteral("0"));
    }
    FormatGrid();
}

void GridFormPane::OnShowColumns()
{
    // A selection up to the last column in view takes the hidden columns right of it too.
    if (m_grid->SelEndCol() >= m_grid->VisibleCols())
        m_grid->setSelEndCol(m_grid->Columns().Count() - 1);
    const int first = m_grid->SelStartCol();
    if (first < 0)
        return;
    for (int c = first; c <= m_grid->SelEndCol() && c < GRID_COLUMN_COUNT; ++c) {
        m_columns[c].visible = 1;
        WriteIniString(FormIni(), kFormat, QStringLiteral("hi") + QString::number(c), QString());
    }
    FormatGrid();
}

void GridFormPane::OnShowAllColumns()
{
    for (int c = 0; c < m_grid->Columns().Count() && c < GRID_COLUMN_COUNT; ++c) {
        m_columns[c].visible = 1;
        WriteIniString(FormIni(), kFormat, QStringLiteral("hi") + QString::number(c), QString());
    }
    FormatGrid();
}

void GridFormPane::OnReloadForm()
{
    PostFormAction(this, FA_LOAD);
}

void GridFormPane::OnEditCopy()
{
    editFocusWidget(EditAction::Copy);
}

void GridFormPane::OnEditCut()
{
    editFocusWidget(EditAction::Cut);
}

void GridFormPane::OnEditPaste()
{
    editFocusWidget(EditAction::Paste);
}
