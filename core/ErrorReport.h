#pragma once
// Reporting a failing SQL text, and ending the program after a database failure it cannot go
// on without.
//
// Where a configured or program-built SQL text fails, the place that ran it calls
// ReportSqlError: the designer sees the text followed by the place's note, everybody else the
// place's fixed or configured message, and the text goes to section errortext of error.ini
// (opened by the designer with Ctrl+F11). The login password, inserted into texts by
// %pasword%, never leaves the program in the clear: it is masked in the box and in the file.

#include <QString>

#include <functional>

// The texts most places use.
inline const QString SQL_ERROR_NOTE = QStringLiteral("  执行错误，请检查指令后重试。");
inline const QString DB_ERROR_RETRY = QStringLiteral("数据库异常，请稍后重试。");
inline const QString DB_ERROR_AGAIN = QStringLiteral("数据库异常，请稍后再试。");

// The text with every occurrence of the login password (g_password) replaced by as many '*'
// as the password has bytes in code page 936. The password is also masked where it stands
// with its single quotes doubled, as a quoted SQL value holds it. An empty password masks
// nothing.
QString MaskPassword(const QString &text);

// Writes the failing text, masked, as key errortext of section errortext of the settings file
// error (error.ini in inifo).
void WriteErrorText(const QString &sqlText);

// The convention for a failing SQL text: the designer is shown sqlText + designerNote, other
// users userMessage (no box when it is empty); then the text is written with WriteErrorText.
void ReportSqlError(const QString &sqlText, const QString &designerNote,
                    const QString &userMessage);

// Ends the process at once with the exit code, without asking or closing any window.
[[noreturn]] void EndProgram(int exitCode);

// Test seam: while a hook is set, EndProgram calls it instead of ending the process. A hook
// is expected not to return (a test throws from it); when it does, the process ends after all.
using EndProgramHook = std::function<void(int exitCode)>;
void SetEndProgramHook(EndProgramHook hook);
