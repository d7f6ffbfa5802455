// The commands a grid pane answers for itself: the pop-up entries routed to the family's
// virtual operations, the commands it posts to itself after pane messages, the enable rule of
// the configured action commands, and the designer's grid command.

#include "GridFormPane.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "Globals.h"
#include "IniFiles.h"

#include "ado/Recordset.h"

namespace {

const QString kOrder = QStringLiteral("order");

// The commands whose availability is the action's first text and its mask.
struct ActionCommand
{
    int id;
    const char *word;
};
const ActionCommand kActionCommands[] = {
    {ID_FORM_SAVE, "save"},     {ID_FORM_CANCEL, "cancel"}, {ID_FORM_DELETE, "delete"},
    {ID_FORM_ADD, "add"},       {ID_FORM_EDIT, "edit"},     {ID_FORM_INSERT, "insert"},
    {ID_FORM_COPY, "copy"},     {ID_FORM_PASTE, "past"},
};

const char *actionWord(int id)
{
    for (const ActionCommand &c : kActionCommands) {
        if (c.id == id)
            return c.word;
    }
    return nullptr;
}

// Pop-up entry n calls the operation n places after OnActionHook.
using PopupOperation = void (GridFormPane::*)();
const PopupOperation kPopupOperations[GridFormPane::POPUP_COUNT] = {
    &GridFormPane::SelectPage1,  &GridFormPane::SelectPage2,  &GridFormPane::SelectPage3,
    &GridFormPane::SelectPage4,  &GridFormPane::SelectPage5,  &GridFormPane::SelectPage6,
    &GridFormPane::SelectPage7,  &GridFormPane::SelectPage8,  &GridFormPane::SelectPage9,
    &GridFormPane::SelectPage10, &GridFormPane::SelectPage11, &GridFormPane::SelectPage12,
    &GridFormPane::SelectPage13, &GridFormPane::SelectPage14, &GridFormPane::SelectPage15,
    &GridFormPane::SelectPage16, &GridFormPane::SelectPage17, &GridFormPane::SelectPage18,
    &GridFormPane::SelectPage19, &GridFormPane::SelectPage20, &GridFormPane::SelectPage21,
    &GridFormPane::SelectPage22, &GridFormPane::SelectPage23, &GridFormPane::SelectPage24,
    &GridFormPane::SelectPage25, &GridFormPane::SelectPage26, &GridFormPane::OpenInsertForm,
    &GridFormPane::ShowPopupTree, &GridFormPane::PreviewPrint, &GridFormPane::OpenHelpPage,
};

bool isSelfPostedCommand(int id)
{
    return id == GridFormPane::ID_FORM_DATEMSG || id == GridFormPane::ID_FORM_TREEMSG
           || id == GridFormPane::ID_FORM_POPUTREE || id == GridFormPane::ID_FORM_HTMMSG
           || id == GridFormPane::ID_FORM_GRIDMSG;
}

} // namespace

bool GridFormPane::IsCommandEnabled(const QString &word) const
{
    if (!m_recordset || m_blank)
        return false;
    // A short mask still has its first positions; a position beyond the end is off.
    const QString mask = GetIniString(FirstPageIni(), kOrder, word + QStringLiteral("unabl"),
                                      QStringLiteral("0000"))
                         + QStringLiteral("000");
    const auto on = [&mask](int position) { return mask.at(position) == u'1'; };
    bool noCurrentRow = true;
    try {
        noCurrentRow = m_recordset->BOF() || m_recordset->EndOfFile();
    } catch (const ado::Error &) {
        // a closed Recordset has no current row
    }
    if (on(0) && m_empty)
        return false;
    if (on(1) && noCurrentRow)
        return false;
    if (on(2) && !m_editFlag)
        return false;
    if (on(3) && m_dirtyCount <= 0)
        return false;
    if (on(4) && m_frame && m_frame->m_partialSelection)
        return false;
    return true;
}

void GridFormPane::updateCommand(int id, CommandState &state)
{
    if (UpdatePrintCommand(id, state) || UpdateFormCommand(id, state))
        return;
    if (id >= ID_POPUP_FIRST && id <= ID_POPUP_LAST) {
        state.enabled = true;
        state.handled = true;
    } else if (isSelfPostedCommand(id)) {
        state.enabled = true;
        state.handled = true;
    } else if (const char *word = actionWord(id)) {
        const QString w = QLatin1String(word);
        const bool configured =
            !GetIniString(FormIni(), kOrder, w + QStringLiteral("text1"), QString()).isEmpty();
        state.enabled = configured && IsCommandEnabled(w)
                        && (id != ID_FORM_PASTE || g_copyPending);
        state.handled = true;
    } else if (id == ID_DESIGN_GRID) {
        state.enabled = g_userName == DESIGNER_ACCOUNT;
        state.handled = true;
    }
}

bool GridFormPane::onCommand(int id)
{
    if (OnPrintCommand(id) || OnFormCommand(id))
        return true;
    if (id >= ID_POPUP_FIRST && id <= ID_POPUP_LAST) {
        (this->*kPopupOperations[id - ID_POPUP_FIRST])();
        return true;
    }
    if (const char *word = actionWord(id)) {
        // The command arrives only while enabled (event() drops a disabled one).
        const bool ran = RunAction(QLatin1String(word));
        if (ran && id == ID_FORM_COPY)
            g_copyPending = true;
        else if (ran && id == ID_FORM_PASTE)
            g_copyPending = false;
        return true;
    }
    switch (id) {
    case ID_FORM_DATEMSG:
        RunAction(QStringLiteral("datemsg"));
        return true;
    case ID_FORM_TREEMSG:
        RunAction(QStringLiteral("treemsg"));
        return true;
    case ID_FORM_POPUTREE:
        if (m_recordset && !m_blank)
            RunAction(QStringLiteral("poputree"));
        return true;
    case ID_FORM_HTMMSG:
        if (m_recordset && !m_blank)
            RunAction(QStringLiteral("htmmsg"));
        return true;
    case ID_FORM_GRIDMSG:
        RunAction(QStringLiteral("gridmsg"));
        return true;
    case ID_DESIGN_GRID:
        // The designer's command, checked again where it acts.
        if (g_userName == DESIGNER_ACCOUNT)
            OpenGridDesigner();
        return true;
    default:
        return false;
    }
}
