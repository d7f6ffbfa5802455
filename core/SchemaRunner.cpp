#include "SchemaRunner.h"

#include "Globals.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Recordset.h"

#include <QtGlobal>

#include <mutex>

bool RunSchemaStatement(const QString &sql)
{
    if (!g_command)
        return false;
    // The command is shared with the workers: its text and its run stay together.
    std::unique_lock<std::recursive_mutex> guard;
    if (const std::shared_ptr<ado::Connection> connection = g_command->ActiveConnection())
        guard = connection->lock();
    try {
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        g_command->Execute();
        return true;
    } catch (const ado::Error &e) {
        // Not shown to the user: the caller drops the new database. The log names the cause.
        qWarning("schema statement failed: error %d: %s\n  in %s", e.nativeError(),
                 qPrintable(e.description()), qPrintable(sql.left(120)));
        return false;
    }
}

bool RunSchemaStatements(const QStringList &statements, int *failedAt)
{
    if (failedAt)
        *failedAt = -1;
    for (int i = 0; i < statements.size(); ++i) {
        if (!RunSchemaStatement(statements.at(i))) {
            if (failedAt)
                *failedAt = i;
            return false;
        }
    }
    return true;
}

QString NumberedList(const QString &pattern, int first, int last)
{
    QStringList items;
    for (int n = first; n <= last; ++n)
        items << pattern.arg(n);
    return items.join(QStringLiteral(", "));
}
