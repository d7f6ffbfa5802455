// The action engine: what a configured command word of a grid-form pane does, from the keys
// of the word in [order] of the pane's form settings file: a file and a month choice, up to
// four SQL texts, then the follow-ups (a collapsed row, pane 3 refreshed, edit mode, the
// nested "check", tab and page moves, the follow-up message, the toolbar). Also the sort of
// the bound Recordset from [format] sosort.
//
// There is no transaction around an action: the texts before a failing one stay applied.

#include "GridFormPane.h"

#include "ActionChooser.h"
#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "StatisticsWorker.h"
#include "UiBusyGuard.h"
#include "comsele.h"

#include "ado/Command.h"
#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QDir>
#include <QFileDialog>
#include <QSplitter>

namespace {

const QString kOrder = QStringLiteral("order");
const QString kFormat = QStringLiteral("format");
const QString kYes = QStringLiteral("yes");
const QString kMonthPrompt = QStringLiteral("请选择月份,提交内容将记入该月工资表.");
const QString kNetworkFileOnly =
    QStringLiteral("导入/备份文件必须是共享文件,请从'网上邻居'中选择，以确保权限适当。");
// The design's filter is "(*.XLS)|*.XLS||"; workbooks of both formats are offered, whatever
// the case of their extension.
const QString kWorkbookFilter = QStringLiteral("(*.XLS) (*.[xX][lL][sS] *.[xX][lL][sS][xX])");

class DialogChooser : public ActionChooser
{
public:
    QString chooseFile(QWidget *owner, const QString &startFolder) override
    {
        return QFileDialog::getOpenFileName(owner, QString(), startFolder, kWorkbookFilter);
    }
    bool chooseMonth(QWidget *owner, const QString &prompt, const QString &listSql,
                     QString *chosen) override
    {
        comsele dialog(owner);
        dialog.m_caption = prompt;
        dialog.m_listSql = listSql;
        const bool ok = dialog.DoModal() == IDOK;
        *chosen = dialog.m_result;
        return ok;
    }
};

ActionChooser *&chooserSlot()
{
    static ActionChooser *chooser = nullptr;
    return chooser;
}

enum class TextResult { Done, DatabaseError, OtherError };

// Runs one action text on the shared Command; every result set it returns is read and
// dropped. A missing object (DB_E_NOTABLE) counts as done.
TextResult runActionText(const QString &text)
{
    if (!g_command)
        return TextResult::DatabaseError; // no shared objects: nothing can run
    auto lock = LockSharedConnection();
    try {
        CloseSharedRecordset();
        g_workString = text;
        g_command->setCommandText(text);
        g_command->setCommandType(ado::adCmdText);
        std::shared_ptr<ado::Recordset> result = g_command->Execute();
        while (result)
            result = result->NextRecordset();
        return TextResult::Done;
    } catch (const ado::Error &e) {
        return e.number() == ado::DB_E_NOTABLE ? TextResult::Done : TextResult::DatabaseError;
    } catch (const std::exception &) {
        return TextResult::OtherError;
    }
}

} // namespace

ActionChooser &CurrentActionChooser()
{
    static DialogChooser dialogs;
    return chooserSlot() ? *chooserSlot() : dialogs;
}

void SetActionChooser(ActionChooser *chooser)
{
    chooserSlot() = chooser;
}

bool GridFormPane::RunAction(const QString &word)
{
    UiBusyGuard busy;
    if (!busy)
        return false;
    return RunActionSteps(word);
}

bool GridFormPane::RunActionSteps(const QString &word)
{
    const QString S = FormIni();
    const auto read = [&](const QString &suffix, const QString &def = QString()) {
        return GetIniString(S, kOrder, word + suffix, def);
    };
    // The texts that run as SQL take the global value macros (%file%, %pasword%, ...) as
    // values.
    const auto readSql = [&](const QString &suffix) {
        return GetIniString(S, kOrder, word + suffix, QString(), MacroTarget::Sql);
    };

    // The file choice; the path becomes %file%.
    if (!read(QStringLiteral("hasfile")).isEmpty()) {
        const bool local = ServerIsOnThisComputer();
        const QString start = local ? QString() : QStringLiteral("\\\\") + g_computerName;
        const QString path = CurrentActionChooser().chooseFile(this, start);
        QDir::setCurrent(g_appDir);
        if (path.isEmpty())
            return false;
        SetChosenFile(path);
        // A server elsewhere reads the file itself: only a shared (network) path reaches it.
        if (!local && !path.startsWith(QStringLiteral("\\\\"))) {
            AfxMessageBox(kNetworkFileOnly);
            return false;
        }
    }

    // The month choice; the choice is kept whatever comes back.
    if (read(QStringLiteral("sele")) == kYes) {
        QString chosen;
        const bool ok = CurrentActionChooser().chooseMonth(
            this, read(QStringLiteral("selecaip"), kMonthPrompt),
            ExpandFormMacros(readSql(QStringLiteral("inserttext"))), &chosen);
        m_choiceValue = chosen;
        if (!ok || chosen.isEmpty())
            return false;
    }

    // The texts, up to the first empty one.
    for (int k = 1; k <= 4; ++k) {
        const QString n = QString::number(k);
        const QString text = ExpandFormMacros(readSql(QStringLiteral("text") + n));
        if (text.isEmpty())
            break;
        const TextResult result = runActionText(text);
        if (result == TextResult::Done)
            continue;
        const QString message = read(QStringLiteral("err") + n, DB_ERROR_RETRY);
        if (result == TextResult::OtherError && g_userName == DESIGNER_ACCOUNT) {
            // Not a database error: the designer sees the text and the action goes on.
            AfxMessageBox(MaskPassword(text) + SQL_ERROR_NOTE);
            continue;
        }
        ReportSqlError(text, SQL_ERROR_NOTE, message);
        return false;
    }

    // A row of the left column collapsed; the other pane there is requeried.
    const int hid = IniNumber(read(QStringLiteral("hid"), QStringLiteral("0")));
    if ((hid == 1 || hid == 2) && m_frame && m_frame->m_splitLeft) {
        QSplitter *splitter = m_frame->m_splitLeft;
        QList<int> sizes = splitter->sizes();
        if (sizes.size() >= 2) {
            sizes[0] = hid == 1 ? 0 : 2000;
            sizes[1] = hid == 1 ? 2000 : 0;
            splitter->setSizes(sizes);
        }
        PostFormAction(hid == 1 ? m_frame->m_pane2 : m_frame->m_pane1, FA_REQUERY);
    }

    if (read(QStringLiteral("posto3")) == kYes && m_frame)
        PostCommand(m_frame->m_pane3, ID_FORM_REFRESH);

    const QString isedit = read(QStringLiteral("isedit"));
    if (!isedit.isEmpty())
        m_editFlag = IniNumber(isedit) != 0;

    // The nested "check" runs under this action's busy state.
    if (read(QStringLiteral("check")) == kYes
        && GetIniString(S, kFormat, QStringLiteral("notwarinsof"), kYes) != kYes
        && word != QLatin1String("check"))
        RunActionSteps(QStringLiteral("check"));

    // The follow-up code is read before the tab and the page move.
    const QString postnu = read(QStringLiteral("postnu"), QStringLiteral("1"));

    m_tabNo += IniNumber(ExpandFormMacros(read(QStringLiteral("tabchang"), QStringLiteral("0"))));
    m_tab = QString::number(m_tabNo);
    // The page move is read from the file of the new tab.
    m_pageNo += IniNumber(ExpandFormMacros(
        GetIniString(FormIni(), kOrder, word + QStringLiteral("sortchang"), QStringLiteral("0"))));
    m_page = QString::number(m_pageNo);

    if (word != QLatin1String("startmsg") && word != QLatin1String("check")
        && word != QLatin1String("close")) {
        const int n = IniNumber(postnu);
        if (n < 1000)
            PostFormAction(this, n);
        else
            PostCommand(this, n);
    }

    PublishActiveForm();
    return true;
}

void GridFormPane::ApplySort()
{
    const QString sosort = GetIniString(FormIni(), kFormat, QStringLiteral("sosort"), QString());
    if (sosort.isEmpty() || m_blank || !m_recordset)
        return;
    QString sort = sosort;
    sort.replace(u',', u' ' + m_sortDir + u',');
    sort += u' ' + m_sortDir;
    try {
        m_recordset->setSort(sort);
    } catch (const ado::Error &) {
        // a field the rows do not have: the rows stay as they are
    }
}
