#include "MonthProcessing.h"

#include "CMainFrame.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "grid/comsele.h"

#include "ado/Ado.h"

#include <QApplication>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
constexpr int kMonthStampCommand = 32785; // A13
constexpr int kMonthEndCommand = 32786;   // A14

// The month chosen in the month choice with the prompt of key; empty when none was chosen.
QString chooseMonth(const QString &key, const QString &defaultPrompt)
{
    comsele dialog(QApplication::activeWindow());
    dialog.m_caption = GetIniString(kCliuseinfo, QStringLiteral("system"), key, defaultPrompt);
    dialog.DoModal();
    return dialog.m_result.trimmed();
}

// Runs sql with its markers bound to values, on g_command; throws ado::Error.
void runWithValues(const QString &sql, const QVector<ado::Variant> &values)
{
    CloseSharedRecordset();
    g_command->setCommandType(ado::adCmdText);
    g_command->setCommandText(sql);
    g_command->Parameters().clear();
    g_command->Execute(nullptr, values);
}

} // namespace

QString MonthStampSql()
{
    return QStringLiteral("update invmatcliview set matintext5 = ? where mmonth = ?");
}

QString MonthEndSql(bool byBatch)
{
    const QString keys = byBatch ? QStringLiteral("mcoding, mstyle, matcolor, msize, matintext4")
                                 : QStringLiteral("mcoding, mstyle, matcolor, msize");
    return QStringLiteral("select ") + keys
           + QStringLiteral(
               ", sum(isnull(quantity, 0) - isnull(matindata1, 0)) as quantity, "
               "sum(isnull(mmoney, 0) - isnull(matindata1, 0) * isnull(matindata4, 0)) as mmoney "
               "into #monthend from invenview where busday < ? group by ")
           + keys
           + QStringLiteral(
               " delete from inventory where busday < ? "
               "insert into inventory (note, bussort, documno, mcoding, mstyle, matcolor, msize, "
               "quantity, matprice, matindata5, matindata4, busday, mmoney, matintext4, "
               "matintext5, matintext10, mdateday1, changname, changtime) "
               "select '期初余额', '结转', '', mcoding, mstyle, matcolor, msize, quantity, "
               "case when quantity = 0 or mmoney = 0 then null else mmoney / quantity end, 0, "
               "case when quantity = 0 or mmoney = 0 then null else mmoney / quantity end, "
               "?, mmoney, ")
           + (byBatch ? QStringLiteral("matintext4") : QStringLiteral("null"))
           + QStringLiteral(", ?, ?, getdate(), ?, getdate() from #monthend "
                            "update contrast set chna = ? where nober = 77");
}

void CMainFrame::OnMonthStamp()
{
    if (!IsMaterialsEdition(g_editionNo)) {
        OpenWorkScreen(kMonthStampCommand);
        return;
    }
    const QString month = chooseMonth(QStringLiteral("32829selecaip"),
                                      QStringLiteral("请选择处理的月份"));
    if (month.isEmpty())
        return;
    bool ok = true;
    {
        auto lock = LockSharedConnection();
        try {
            runWithValues(MonthStampSql(), {ado::Variant(g_userName), ado::Variant(month)});
        } catch (const ado::Error &) {
            ok = false;
        }
    }
    AfxMessageBox(ok ? QStringLiteral("处理完成。") : QStringLiteral("SQL异常，请联系Velmora客服"));
}

void CMainFrame::OnMonthEnd()
{
    if (!IsMaterialsEdition(g_editionNo)) {
        OpenWorkScreen(kMonthEndCommand);
        return;
    }
    const QString month = chooseMonth(QStringLiteral("32830selecaip"),
                                      QStringLiteral("请选择一个月份，此前的明细记录将依规则清除。"));
    if (month.isEmpty())
        return;
    if (AfxMessageBoxOkCancel(QStringLiteral("清理后无法恢复，请确认您已做好备份！")) != IDOK)
        return;
    const QString firstDay = month + QStringLiteral("-01");
    const bool byBatch = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                     QStringLiteral("nober=98"))
                         == QLatin1String("yes");
    g_workString = MonthEndSql(byBatch);
    bool ok = true;
    {
        auto lock = LockSharedConnection();
        // The work table is the session's own (no other session can see or drop it). It goes
        // before the run, in case an earlier one was interrupted, and after it, so that the
        // session does not carry the summary around.
        const auto dropWorkTable = [] {
            try {
                runWithValues(QStringLiteral("drop table #monthend"), {});
            } catch (const ado::Error &) {
            }
        };
        dropWorkTable();
        // The deletion, the opening balances and the new start of the month lists (row 77)
        // stand or fall together: a failure anywhere leaves all of them as they were.
        try {
            g_connection->BeginTrans();
            try {
                const ado::Variant d(firstDay), user(g_userName);
                runWithValues(g_workString, {d, d, d, user, user, user, d});
                g_connection->CommitTrans();
            } catch (const ado::Error &) {
                g_connection->RollbackTrans();
                throw;
            }
        } catch (const ado::Error &) {
            ok = false;
        }
        dropWorkTable();
    }
    if (!ok) {
        AfxMessageBox(QStringLiteral("处理异常，请稍后再试。"));
        WriteErrorText(g_workString);
        return;
    }
    AfxMessageBox(firstDay + QStringLiteral(" 以前的单据已全部依规则清理。"));
}
