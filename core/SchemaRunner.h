#pragma once
// Running the module builders' statement lists: each statement is one T-SQL text, run in order
// as command text on the shared connection; the first one that fails ends the run.

#include <QString>
#include <QStringList>

namespace sqlserver {
class Session;
}

// Runs one schema statement; false when the server refused it. Results are discarded.
bool RunSchemaStatement(const QString &sql);

// Runs the statements in order and stops at the first failing one (nothing after it runs).
// Returns true when every statement ran; *failedAt gets the index of the failing statement,
// or -1.
bool RunSchemaStatements(const QStringList &statements, int *failedAt = nullptr);

// The session RunSchemaStatement runs on, until the statements go through the shared ADO
// command.
void SetSchemaSession(sqlserver::Session *session);

// "pattern" with %1 replaced by every number from first to last, joined by ", ": the runs of
// numbered columns of the schema texts ("fljust%1 decimal(18,6) null", "personview.cord%1").
QString NumberedList(const QString &pattern, int first, int last);
