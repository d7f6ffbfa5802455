/*
 * Masks the login password in SQL texts, reports failing statements and ends the process. The
 * designer's box and the settings file both receive masked text, and the end of the process passes
 * through a replaceable hook first.
 */
#include "ErrorReport.h"

#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"

#include "text/Cp936.h"

#include <cstdio>
#include <cstdlib>

namespace {

EndProgramHook &endProgramHook()
{
    // Built on first use, so setting a hook does not depend on the order in which static objects
    // are initialised.
    static EndProgramHook hook;
    return hook;
}

} // namespace

QString MaskPassword(const QString &text)
{
    if (g_password.isEmpty())
        return text;
    QString masked = text;
    // The design counts the password's length as the ANSI text does: in bytes.
    const QString stars(text::cp936Length(g_password), u'*');
    masked.replace(g_password, stars, Qt::CaseSensitive);
    // The plain pass misses the doubled form: for the password a'b, the text a'b has become three
    // stars, while a''b is left for this pass and becomes four.
    if (g_password.contains(u'\'')) {
        QString quoted = g_password;
        quoted.replace(u'\'', QStringLiteral("''"));
        masked.replace(quoted, QString(text::cp936Length(quoted), u'*'), Qt::CaseSensitive);
    }
    return masked;
}

void WriteErrorText(const QString &sqlText)
{
    WriteIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                   QStringLiteral("errortext"), MaskPassword(sqlText));
}

void ReportSqlError(const QString &sqlText, const QString &designerNote,
                    const QString &userMessage)
{
    if (g_userName == DESIGNER_ACCOUNT)
        AfxMessageBox(MaskPassword(sqlText) + designerNote);
    else if (!userMessage.isEmpty())
        AfxMessageBox(userMessage);
    WriteErrorText(sqlText);
}

void SetEndProgramHook(EndProgramHook hook)
{
    endProgramHook() = std::move(hook);
}

void EndProgram(int exitCode)
{
    if (const EndProgramHook &hook = endProgramHook())
        hook(exitCode);
    // No window is asked and no destructor runs: the process ends here.
    std::fflush(nullptr);
    // _Exit need not flush C streams, hence the fflush before it.
    std::_Exit(exitCode);
}
