// A T-SQL batch run through the embedded server, in a data folder of its own. Batches that
// would touch files outside it (BACKUP/RESTORE TO DISK, OPENROWSET) or loop until killed
// (WHILE, WAITFOR, GOTO) are passed over: they are not faults of the engine.

#include "FuzzSupport.h"

#include "sqlserver/SqlServer.h"

using namespace sqlserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::shared_ptr<Server> server = Server::open(fuzz::scratchFolder() + QStringLiteral("/data"));
    static std::unique_ptr<Session> session = [] {
        auto s = server->connect(QString(), QString());
        s->execute(QStringLiteral("create database fuzz use fuzz create table t (a int, b nvarchar(20))"
                                  " insert t values (1, 'x')"));
        return s;
    }();
    if (size > 4096)
        return 0;
    const QString batch = QString::fromUtf8(fuzz::bytes(data, size));
    for (const char *word : {"disk", "openrowset", "while", "waitfor", "goto", "shutdown", "kill"})
        if (batch.contains(QLatin1String(word), Qt::CaseInsensitive))
            return 0;
    try {
        session->execute(batch);
    } catch (const SqlError &) {
    }
    if (session->currentDatabase().compare(QLatin1String("fuzz"), Qt::CaseInsensitive) != 0) {
        try {
            session->execute(QStringLiteral("use fuzz"));
        } catch (const SqlError &) {
            session = server->connect(QString(), QString());
        }
    }
    return 0;
}
