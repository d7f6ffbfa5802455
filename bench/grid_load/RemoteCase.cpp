/*
 * Times one SELECT over the same generated rows twice, through an ADO connection and through an
 * external bsqldb process, and prints the best of up to three runs of each with their ratio. A
 * connection to master creates the scratch database and drops it at the end, while a second
 * connection fills the table and reads it back. The rows must be in place before either reader
 * starts, since both read the same grid table. The server comes from an environment variable, and
 * without it the case prints one line and returns.
 */
#include "RemoteCase.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Points a connection string at one database by appending a key and leaving the rest as given. The
// semicolon is added when missing, so that the new key can't run into the last value: "Data
// Source=h" becomes "Data Source=h;" before Initial Catalog follows.
QString withDatabase(const QString &connectionString, const QString &database)
{
    QString text = connectionString.trimmed();
    if (!text.endsWith(u';'))
        text += u';';
    return text + QStringLiteral("Initial Catalog=") + ado::quoteConnectionValue(database);
}

} // namespace

void runRemoteCase(int rows, const char *select)
{
    const QString target = qEnvironmentVariable("CORVANE_TEST_SQLSERVER");
    if (target.isEmpty()) {
        std::printf("remote SQL Server: not measured (CORVANE_TEST_SQLSERVER is not set)\n");
        return;
    }
    ado::ConnectionString cs;
    ado::ConnectionString::parse(target, &cs);
    // The millisecond clock in the name gives separate runs databases of their own on a shared
    // server.
    const QString database = QStringLiteral("corvane_bench_%1").arg(QDateTime::currentMSecsSinceEpoch());
    try {
        auto master = ado::Connection::create();
        master->Open(withDatabase(target, QStringLiteral("master")));
        master->Execute(QStringLiteral("CREATE DATABASE [") + database + QStringLiteral("] COLLATE Chinese_PRC_CI_AS"));
        auto c = ado::Connection::create();
        c->Open(withDatabase(target, database));
        c->Execute(QStringLiteral(
            "CREATE TABLE grid (d1 nvarchar(30), d2 nvarchar(30), d3 nvarchar(30), d4 nvarchar(30), d5 nvarchar(30),"
            " d6 nvarchar(30), d7 nvarchar(30), d8 nvarchar(30), d9 nvarchar(30), d10 nvarchar(30), d11 int,"
            " d12 decimal(18,2), d13 decimal(18,2), d14 decimal(18,2), d15 decimal(18,2),"
            " id int identity(1,1) primary key)"));
        // The server makes the rows itself in one statement, so filling sends no row data over the
        // network. The triple cross join supplies enough rows for TOP to cut at the wanted count,
        // and ROW_NUMBER numbers them from 1. For i = 38 the department ends in 1 (38 % 37), the
        // post in 5 (38 % 11) and d12 is 0.38.
        c->Execute(QStringLiteral(
            "WITH n AS (SELECT TOP (%1) ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS i"
            " FROM sys.all_objects a CROSS JOIN sys.all_objects b CROSS JOIN sys.all_objects c)"
            " INSERT INTO grid (d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15)"
            " SELECT N'员工' + CAST(i AS nvarchar(10)), N'部门' + CAST(i % 37 AS nvarchar(10)), N'车间一', N'班组',"
            " N'岗位' + CAST(i % 11 AS nvarchar(10)), N'男', N'汉族', N'本科', N'13800000000', N'备注',"
            " i, i / 100.0, i % 1000, 12.5, -3.25 FROM n").arg(rows));

        qint64 bestProvider = -1;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            auto rs = c->Execute(QString::fromLatin1(select));
            // Read before the row count is checked, so the figure covers Execute alone; a wrong
            // count is reported but doesn't stop the runs.
            const qint64 ns = t.nsecsElapsed();
            if (rs->RecordCount() != rows)
                std::printf("remote: %lld rows read, %d expected\n", (long long)rs->RecordCount(), rows);
            if (bestProvider < 0 || ns < bestProvider)
                bestProvider = ns;
        }

        // bsqldb on the same server, the password on its standard input ("-P -"), never on
        // its command line.
        QTemporaryFile sql;
        sql.open();
        sql.write(select);
        sql.write("\n");
        // Another process opens this file by name, so the buffered query has to reach it first.
        sql.flush();
        qint64 bestTool = -1;
        for (int run = 0; run < 3; ++run) {
            QProcess p;
            // bsqldb takes host:port where the connection string has host,port: "tcp:db1,1433"
            // turns into "tcp:db1:1433" and then "db1:1433".
            QStringList args{QStringLiteral("-S"), cs.server().replace(u',', u':').remove(QStringLiteral("tcp:")),
                             QStringLiteral("-D"), database, QStringLiteral("-i"), sql.fileName(),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-q")};
            if (!cs.user().isEmpty())
                args << QStringLiteral("-U") << cs.user() << QStringLiteral("-P") << QStringLiteral("-");
            // This time includes starting the process and logging in, whereas the provider's runs
            // use a connection already open.
            QElapsedTimer t;
            t.start();
            p.start(QStringLiteral("bsqldb"), args);
            if (!cs.user().isEmpty())
                p.write(cs.password().toUtf8() + '\n');
            p.closeWriteChannel();
            // Ten minutes is the limit for a run. A program that can't be started also ends here,
            // and the break keeps the best time of earlier runs; if there was none, bestTool stays
            // -1 and its line isn't printed.
            if (!p.waitForFinished(600000) || p.exitCode() != 0) {
                std::printf("bsqldb failed: %s\n", p.readAllStandardError().constData());
                break;
            }
            const qint64 ns = t.nsecsElapsed();
            if (bestTool < 0 || ns < bestTool)
                bestTool = ns;
        }
        std::printf("remote SQL Server, %d rows x 15 columns:\n", rows);
        std::printf("  through the provider into a Recordset: %8.1f ms\n", bestProvider / 1e6);
        if (bestTool > 0)
            std::printf("  bsqldb (FreeTDS) into /dev/null:        %8.1f ms (ratio %.2f)\n", bestTool / 1e6,
                        double(bestProvider) / double(bestTool));
        // SQL Server refuses to drop a database in use, so this connection closes first and the
        // drop goes through master.
        c->Close();
        master->Execute(QStringLiteral("DROP DATABASE [") + database + u']');
    } catch (const ado::Error &e) {
        std::printf("remote SQL Server: %s\n", e.what());
    }
}
