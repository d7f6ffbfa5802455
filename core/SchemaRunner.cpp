#include "SchemaRunner.h"

#include "platform/sqlserver/SqlServer.h"

#include <QtGlobal>

namespace {
sqlserver::Session *s_session = nullptr;
}

void SetSchemaSession(sqlserver::Session *session)
{
    s_session = session;
}

bool RunSchemaStatement(const QString &sql)
{
    if (!s_session)
        return false;
    try {
        s_session->execute(sql);
        return true;
    } catch (const sqlserver::SqlError &e) {
        // Not shown to the user: the caller drops the new database. The log names the cause.
        qWarning("schema statement failed: error %d: %s\n  in %s", e.number(),
                 qPrintable(e.message()), qPrintable(sql.left(120)));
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
