#include "SchemaRunner.h"

#include "platform/sqlserver/SqlServer.h"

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
    } catch (const sqlserver::SqlError &) {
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
