// The pane messages as a grid pane receives them (WM_FORMACTION), the routing of date and
// tree changes by [message] remsg, and the row-changed notice to the pane that follows this
// one.

#include "GridFormPane.h"

#include "CChildFrame.h"
#include "IniFiles.h"

namespace {

const QString kMessage = QStringLiteral("message");

// Change ids of date and tree changes: one per change, shared by every pane of the process.
qintptr nextChangeId()
{
    static qintptr last = 0;
    return ++last;
}

// How many change ids a pane remembers; more than the panes of a screen can pass around.
constexpr int kRememberedChanges = 16;

} // namespace

void GridFormPane::OnFormAction(const FormActionEvent &e)
{
    // The common start, for every code.
    m_page = QString::number(m_pageNo);
    m_blank = false;
    m_where = m_frame ? &m_frame->m_treeFilter : nullptr;
    if (!GetIniString(FormIni(), kMessage, QStringLiteral("msgctrl"), QString()).isEmpty()) {
        m_savedMessage = {m_messageText, m_messageFromPage};
        m_where = &m_messageText;
    }

    switch (e.code()) {
    case FA_LOAD_BLANK:
        if (IsDocumentForm()) {
            // The document form shows its empty document: the condition goes into the text
            // that %where% reads, the frame's tree filter (which the screen's other panes
            // read too) or the message text.
            const QString condition = EmptyDocumentCondition();
            if (m_where == &m_messageText)
                m_messageText = condition;
            else if (m_frame)
                m_frame->m_treeFilter = condition;
        } else {
            m_blank = true;
        }
        LoadFormSource();
        break;
    case FA_LOAD:
        LoadFormSource();
        break;
    case FA_ARRANGE:
        ArrangeFormData();
        break;
    case FA_SHOW:
        OpenRecordSource();
        break;
    case FA_REQUERY:
        if (m_recordset)
            RequeryRecordSource();
        break;
    case FA_DATE_CHANGED:
    case FA_FILTER_CHANGED:
        RouteChange(e.code(), e.number());
        break;
    case FA_HOOK:
        OnActionHook(FA_HOOK, e.param());
        break;
    case FA_RESYNC:
        if (m_recordset)
            ResyncCurrentRow();
        break;
    case FA_LIST_PICKED:
        OnListPicked(e.text());
        break;
    case FA_TAKE_RECORD:
        TakeSenderRecord(e.recordset());
        if (!GetIniString(FormIni(), kMessage, QStringLiteral("msgctrl"), QString()).isEmpty())
            PostCommand(this, ID_FORM_GRIDMSG);
        break;
    case FA_CELL_PICKED:
        if (m_recordset)
            OnCellPicked(e.text());
        break;
    case FA_TREE_PICKED:
        PostCommand(this, ID_FORM_POPUTREE);
        break;
    case FA_PAGE_DATA:
    case FA_PAGE_TEXT:
        m_messageText = e.text();
        m_messageFromPage = true;
        PostCommand(this, ID_FORM_HTMMSG);
        break;
    case FA_ROWS_INSERTED:
        RunAction(QStringLiteral("insertdata"));
        break;
    default:
        // 12, 14 and codes above 17: the common start only.
        break;
    }
}

void GridFormPane::OnListPicked(const QString &text)
{
    (void)text;
    RunAction(QStringLiteral("listng"));
}

void GridFormPane::RouteChange(int code, qintptr changeId)
{
    // A change travels with its id, so that a chain of panes that leads back to a pane (remsg
    // "11" naming the pane itself, two panes naming each other) ends there: each pane reacts
    // to one change once.
    const qintptr id = changeId ? changeId : nextChangeId();
    if (m_seenChanges.contains(id))
        return;
    m_seenChanges.append(id);
    if (m_seenChanges.size() > kRememberedChanges)
        m_seenChanges.removeFirst();

    const QString remsg =
        GetIniString(FormIni(), kMessage, QStringLiteral("remsg"), QStringLiteral("1"));
    FormPane *pane1 = m_frame ? m_frame->m_pane1 : nullptr;
    FormPane *pane2 = m_frame ? m_frame->m_pane2 : nullptr;
    const FormActionEvent::Param passOn(id);
    if (remsg == QLatin1String("1")) {
        PostCommand(this, code == FA_DATE_CHANGED ? ID_FORM_DATEMSG : ID_FORM_TREEMSG);
    } else if (remsg == QLatin1String("11")) {
        PostFormAction(this, FA_LOAD);
        PostFormAction(pane1, code, passOn);
    } else if (remsg == QLatin1String("12")) {
        PostFormAction(this, FA_LOAD);
        PostFormAction(pane2, code, passOn);
    } else if (remsg == QLatin1String("21")) {
        PostFormAction(pane1, code, passOn);
    } else if (remsg == QLatin1String("22")) {
        PostFormAction(pane2, code, passOn);
    }
}

void GridFormPane::NotifyRowChanged()
{
    if (!m_frame)
        return;
    const QString semsg =
        GetIniString(FormIni(), kMessage, QStringLiteral("semsg"), QStringLiteral("0"));
    FormPane *target = nullptr;
    if (semsg == QLatin1String("1"))
        target = m_frame->m_pane1;
    else if (semsg == QLatin1String("2"))
        target = m_frame->m_pane2;
    // The receiver reads the current row when it handles the message; the shared pointer
    // keeps this Recordset alive even when this pane has bound another one by then.
    if (target)
        PostFormAction(target, FA_TAKE_RECORD, m_recordset);
}
