/*
 * Supplies the SQL texts of the loading steps and runs them on the shared Command. The Read
 * functions fetch a text, StepDropTexts and RunDropTexts clear the tables a step is about to
 * create, and RunLoadText runs the step itself. RunLoadText reports nothing and just returns
 * success or failure: the drops ignore that answer, while for a real step the caller can pass the
 * text to ReportStepError or ReportShowError.
 */
#include "LoadSteps.h"

#include "CMainFrame.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "SqlText.h"

#include "ado/Command.h"
#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QApplication>

namespace {

const QString kOrder = QStringLiteral("order");

constexpr int kScratchTables = 7;

bool isBlank(QChar c)
{
    return c.isSpace();
}

QString withoutTrailingBlanks(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text[n - 1]))
        --n;
    text.truncate(n);
    return text;
}

// The text without the lower-case word at its end, or the text itself when it does not end in
// that word standing alone (after a blank or a closing parenthesis).
QString cutWord(const QString &text, const QString &word, bool *cut)
{
    *cut = false;
    // A text that is nothing but the word is kept, as there is no character before it to test.
    if (!text.endsWith(word, Qt::CaseSensitive) || text.size() == word.size())
        return text;
    const QChar before = text[text.size() - word.size() - 1];
    if (!isBlank(before) && before != u')')
        return text;
    *cut = true;
    return text.left(text.size() - word.size());
}

} // namespace

QString ReadSourceText(const QString &firstPageIni)
{
    return GetIniString(firstPageIni, kOrder, QStringLiteral("source"), QString(), MacroTarget::Sql);
}

QString ReadArrangeText(const QString &formIni)
{
    return GetIniString(formIni, kOrder, QStringLiteral("arrange"), QString(), MacroTarget::Sql);
}

QString ReadShowQuery(const QString &formIni)
{
    // blankfil is read first because it serves as the default of fil.
    const QString blankfil =
        GetIniString(formIni, kOrder, QStringLiteral("blankfil"), BLANK_QUERY, MacroTarget::Sql);
    return GetIniString(formIni, kOrder, QStringLiteral("fil"), blankfil, MacroTarget::Sql);
}

QStringList StepDropTexts(const QString &table, const QString &login)
{
    const QString drop = QStringLiteral("drop table ");
    // The table name goes in as given, while the login is delimited below; the caller has to pass
    // a name that is valid in SQL.
    QStringList texts{drop + table};
    for (int k = 1; k <= kScratchTables; ++k)
        texts << drop + SqlDelimitedName(login) + QStringLiteral(".#") + QString::number(k);
    return texts;
}

QString TrailingCut(const QString &query)
{
    bool cut = false;
    QString text = withoutTrailingBlanks(query);
    text = cutWord(text, QStringLiteral("where"), &cut);
    if (cut)
        text = withoutTrailingBlanks(text);
    // "where" is cut first, so "a=1 and where " loses both words. The blank before a cut "and"
    // stays: "a=1 and" becomes "a=1 ".
    return cutWord(text, QStringLiteral("and"), &cut);
}

bool RunLoadText(const QString &text)
{
    if (!g_command)
        return false;
    auto lock = LockSharedConnection();
    try {
        // The shared Recordset is closed here, so rows of an earlier look-up are gone after this
        // call.
        CloseSharedRecordset();
        g_command->setCommandText(text);
        g_command->setCommandType(ado::adCmdText);
        std::shared_ptr<ado::Recordset> result = g_command->Execute();
        // A batch gives one result per statement, and an error in a later statement can surface
        // only when its result is reached. Stopping at the first would report such a batch as
        // successful.
        while (result)
            result = result->NextRecordset();
        return true;
    } catch (const ado::Error &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

void RunDropTexts(const QStringList &texts)
{
    // Each drop is a run of its own, so a missing table does not keep the following ones from
    // being dropped.
    for (const QString &text : texts)
        RunLoadText(text);
}

void ReportStepError(const QString &text)
{
    ReportSqlError(text, STEP_ERROR_NOTE, DB_ERROR_RETRY);
}

void ReportShowError(const QString &text)
{
    ReportSqlError(text, SHOW_ERROR_NOTE, DB_ERROR_RETRY);
}

void RefreshMainCursor()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *frame = dynamic_cast<CMainFrame *>(w)) {
            frame->updateCommandStates();
            return;
        }
    }
}
