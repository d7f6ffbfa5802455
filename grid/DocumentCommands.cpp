// The commands of the two document forms where they differ from the grid pane's: print,
// preview and export through the document print, copy and paste with the form's own pending
// flag, the pane-message commands guarded while blank, and the insert entry that fills the
// document's header texts.

#include "DocumentForm.h"

#include "CommandIds.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "InsertQuery.h"
#include "insertdata.h"

namespace {

const QString kOrder = QStringLiteral("order");
const QString kInsert = QStringLiteral("insert");
constexpr int kInsertPage = 27;

} // namespace

void DocumentFormPane::updateCommand(int id, CommandState &state)
{
    if (id == ID_FORM_PASTE) {
        // The form's own flag: a copy in a grid pane of the screen offers no paste here.
        const bool configured =
            !GetIniString(FormIni(), kOrder, QStringLiteral("pasttext1"), QString()).isEmpty();
        state.enabled = m_copyPending && configured && IsCommandEnabled(QStringLiteral("past"));
        state.handled = true;
        return;
    }
    GridFormPane::updateCommand(id, state);
}

bool DocumentFormPane::onCommand(int id)
{
    switch (id) {
    case ID_FORM_PRINT:
        PrintDocument(1);
        return true;
    case ID_FORM_PREVIEW:
        PreviewPrint();
        return true;
    case ID_FORM_EXPORT:
        PrintDocument(3);
        return true;
    case ID_FORM_COPY:
        // Only a copy that ran to its end offers a paste, and only a paste that ran takes it.
        if (RunAction(QStringLiteral("copy")))
            m_copyPending = true;
        return true;
    case ID_FORM_PASTE:
        if (RunAction(QStringLiteral("past")))
            m_copyPending = false;
        return true;
    case ID_FORM_GRIDMSG:
        if (m_recordset && !m_blank)
            RunAction(QStringLiteral("gridmsg"));
        return true;
    default:
        return GridFormPane::onCommand(id);
    }
}

void DocumentFormPane::OpenInsertForm()
{
    // The first text is the document's own (the order's supplier code) and stays.
    for (int i = 1; i < HEADER_TEXT_COUNT; ++i)
        m_headerTexts[i].clear();
    const QString sql = ExpandFormMacros(
        GetIniString(FormIni(), kInsert, QStringLiteral("vartext"), QString(), MacroTarget::Sql));
    if (sql.isEmpty()) {
        SelectPage(kInsertPage);
        return;
    }
    // Columns past the twentieth have no text to go to and are left out.
    QStringList values;
    bool rowFound = false;
    const bool ran = ReadInsertRow(sql, HEADER_TEXT_COUNT, &values, &rowFound);
    if (!ran || !rowFound) {
        if (LogsInsertFailure())
            WriteErrorText(g_workString);
        return;
    }
    for (int i = 1; i < values.size(); ++i)
        m_headerTexts[i] = values.at(i);
    m_headerTexts[18] = m_tableName;
    m_headerTexts[19] = m_arrangeName;

    insertdata dialog(this);
    dialog.m_settingsName = FormIni();
    dialog.m_ownerValues = &m_headerTexts;
    dialog.m_owner = this;
    dialog.DoModal();
}
