#pragma once
// Running the module builders' statement lists: each statement is one T-SQL text, run in order
// as command text through the shared g_command; the first one that fails ends the run.

#include <QString>
#include <QStringList>

// Runs one schema statement through g_command as a text command; false when there is no
// command or the server refused the statement. Results are discarded.
bool RunSchemaStatement(const QString &sql);

// Runs the statements in order and stops at the first failing one (nothing after it runs).
// Returns true when every statement ran; *failedAt gets the index of the failing statement,
// or -1.
bool RunSchemaStatements(const QStringList &statements, int *failedAt = nullptr);

// "pattern" with %1 replaced by every number from first to last, joined by ", ": the runs of
// numbered columns of the schema texts ("fljust%1 decimal(18,6) null", "personview.cord%1").
QString NumberedList(const QString &pattern, int first, int last);
