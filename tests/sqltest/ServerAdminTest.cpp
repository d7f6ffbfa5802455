// The server's administration through its public interface: a backup-change-restore round
// trip checked by a content checksum of every table, KILL of an idle and of a busy session
// and of one long LIKE or PATINDEX call, how passwords are kept, and the column types of
// OPENROWSET.

#include "sqlserver/SqlServer.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace sqlserver;

namespace {

QString cell(const Value &v)
{
    const ValueData &d = v.data;
    if (std::holds_alternative<std::monostate>(d))
        return QStringLiteral("<null>");
    if (auto *i = std::get_if<qint64>(&d))
        return QString::number(*i);
    if (auto *x = std::get_if<Decimal>(&d))
        return x->toString();
    if (auto *f = std::get_if<double>(&d))
        return QString::number(*f, 'g', 17);
    if (auto *t = std::get_if<DateTime>(&d))
        return t->toString();
    if (auto *s = std::get_if<QString>(&d))
        return u'\'' + *s + u'\'';
    return QString::fromLatin1(std::get<QByteArray>(d).toHex());
}

void waitUntilRunning(Session &admin, int spid)
{
    for (int i = 0; i < 500; ++i) {
        const BatchResult w = admin.execute(QStringLiteral("exec sp_who %1").arg(spid));
        if (!w.resultSets[0].rows.isEmpty() &&
            std::get<QString>(w.resultSets[0].rows[0][2].data) == QLatin1String("runnable"))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Every user table of the session's database with a checksum of its columns, types and rows.
QMap<QString, QByteArray> contentChecksums(Session &s)
{
    QMap<QString, QByteArray> sums;
    const BatchResult tables = s.execute(QStringLiteral("select name from sysobjects where xtype = 'U' order by name"));
    for (const QVector<Value> &row : tables.resultSets[0].rows) {
        const QString name = std::get<QString>(row[0].data);
        const BatchResult r = s.execute(QStringLiteral("select * from [%1]").arg(name));
        QStringList lines;
        QString head;
        for (const ColumnInfo &c : r.resultSets[0].columns)
            head += c.name + u' ' + c.type.name() + u';';
        for (const QVector<Value> &values : r.resultSets[0].rows) {
            QStringList cells;
            for (const Value &v : values)
                cells << cell(v);
            lines << cells.join(u'|');
        }
        lines.sort(); // the order of rows is not content
        sums.insert(name, QCryptographicHash::hash((head + lines.join(u'\n')).toUtf8(), QCryptographicHash::Sha256));
    }
    return sums;
}

class ServerAdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = Server::open(dir.path());
        admin = server->connect(QString(), QString());
    }
    QTemporaryDir dir;
    std::shared_ptr<Server> server;
    std::unique_ptr<Session> admin;
};

TEST_F(ServerAdminTest, BackupChangeRestoreBringsEveryTableBack)
{
    admin->execute(QStringLiteral(
        "create database corvane\n"
        "use corvane\n"
        "create table goods (id int identity(1,1) primary key, name nvarchar(20) not null, price decimal(18,2) null,"
        " weight float null, made datetime null, photo image null)\n"
        "create table [O'Brien] (nou int not null primary key, t1 nvarchar(5) null)\n"
        "create table empty1 (a int)\n"
        "create index goods_name on goods (name)\n"
        "insert goods(name, price, weight, made, photo) values ('螺丝', 1.25, 0.5, '2026-01-02 03:04:05.997', 0x00FF10)\n"
        "insert goods(name, price, weight, made, photo) values ('O''Brien 垫片', NULL, NULL, NULL, NULL)\n"
        "declare @i int set @i = 0 while @i < 300 begin insert goods(name, price) values ('件' + convert(varchar, @i), @i) set @i = @i + 1 end\n"
        "insert [O'Brien] values (1, '√')\n"));
    const QMap<QString, QByteArray> before = contentChecksums(*admin);
    ASSERT_EQ(before.size(), 3);

    admin->execute(QStringLiteral("BACKUP DATABASE corvane TO DISK = 'round.dbk' WITH INIT"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("backup/round.dbk"))));
    admin->execute(QStringLiteral(
        "update goods set price = price + 1 delete goods where id < 10 insert goods(name) values ('新')\n"
        "drop table [O'Brien] create table later (x int) insert empty1 values (7)"));
    EXPECT_NE(contentChecksums(*admin), before);

    // a second session in the database blocks the restore until it is killed
    std::unique_ptr<Session> other = server->connect(QString(), QString(), QStringLiteral("corvane"));
    admin->execute(QStringLiteral("use master"));
    try {
        admin->execute(QStringLiteral("RESTORE DATABASE corvane FROM DISK = 'round.dbk'"));
        FAIL() << "restored while in use";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 3101);
    }
    admin->execute(QStringLiteral("kill %1").arg(other->spid()));
    admin->execute(QStringLiteral("RESTORE DATABASE corvane FROM DISK = 'round.dbk'"));

    admin->execute(QStringLiteral("use corvane"));
    EXPECT_EQ(contentChecksums(*admin), before);
    // identity and index survive: the next id follows the restored rows, the index is there
    const BatchResult r = admin->execute(QStringLiteral(
        "insert goods(name) values ('后') select max(id) from goods"));
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 303);
}

TEST_F(ServerAdminTest, KilledSessionsFailAsBrokenConnections)
{
    std::unique_ptr<Session> idle = server->connect(QString(), QString());
    std::unique_ptr<Session> busy = server->connect(QString(), QString());
    admin->execute(QStringLiteral("kill %1").arg(idle->spid()));
    EXPECT_FALSE(idle->isOpen());
    try {
        idle->execute(QStringLiteral("select 1"));
        FAIL() << "a killed session ran a batch";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 10054);
    }

    // a session in the middle of a long batch is stopped there
    SqlError failure(0, 0, QString());
    bool failed = false;
    std::thread worker([&] {
        try {
            busy->execute(QStringLiteral("declare @i int set @i = 0 while @i < 100000000 set @i = @i + 1"));
        } catch (const SqlError &e) {
            failure = e;
            failed = true;
        }
    });
    const int spid = busy->spid();
    waitUntilRunning(*admin, spid);
    admin->execute(QStringLiteral("kill %1").arg(spid));
    worker.join();
    EXPECT_TRUE(failed);
    try {
        busy->execute(QStringLiteral("select 1"));
        FAIL() << "a killed session ran a batch";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 10054);
    }
}

// One LIKE or PATINDEX call is a single step for SQLite, which checks a KILL only between its
// steps: the matcher itself must notice. These calls take the text's length times the pattern's
// (262,144 x 262,144 positions, far longer than any test run), so only a stop ends them.
TEST_F(ServerAdminTest, KillStopsALongPatternMatch)
{
    const QString setup = QStringLiteral("declare @t varchar(max), @p varchar(max) set @t = 'a' set @p = '%a' "
                                         "while len(@t) < 200000 select @t = @t + @t, @p = @p + @p "
                                         "set @p = @p + '%b' ");
    // the third is a search for a run of 131,073 characters between two %
    for (const QString &call : {QStringLiteral("select case when @t like @p then 1 else 0 end"),
                                QStringLiteral("select patindex(@p + '%', @t)"),
                                QStringLiteral("select case when @t like '%' + left(@t, 131072) + 'b%' then 1 else 0 end")}) {
        SCOPED_TRACE(call.toStdString());
        std::unique_ptr<Session> busy = server->connect(QString(), QString());
        int failure = 0;
        std::thread worker([&] {
            try {
                busy->execute(setup + call);
            } catch (const SqlError &e) {
                failure = e.number();
            }
        });
        waitUntilRunning(*admin, busy->spid());
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // into the match itself
        admin->execute(QStringLiteral("kill %1").arg(busy->spid()));
        worker.join();
        EXPECT_EQ(failure, 10054);
    }
}

TEST_F(ServerAdminTest, PasswordsAreKeptOnlyAsHashes)
{
    const QString secret = QStringLiteral("Geheim-583921");
    admin->execute(QStringLiteral("exec sp_addlogin 'u1', '%1' exec sp_password NULL, '%1x', 'u1'").arg(secret));
    std::unique_ptr<Session> u = server->connect(QStringLiteral("u1"), secret + u'x');
    u->execute(QStringLiteral("select 1"));
    // a check that succeeded is remembered; a changed password is not
    server->connect(QStringLiteral("u1"), secret + u'x');
    admin->execute(QStringLiteral("exec sp_password NULL, 'other', 'u1'"));
    EXPECT_THROW(server->connect(QStringLiteral("u1"), secret + u'x'), SqlError);
    try {
        server->connect(QStringLiteral("u1"), secret);
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 18456);
        EXPECT_FALSE(e.message().contains(secret));
    }
    admin.reset();
    u.reset();
    // nothing of the data folder holds a password in the clear
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray bytes = testsupport::readFile(it.next());
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << it.filePath().toStdString();
        EXPECT_FALSE(bytes.contains(QByteArrayLiteral("other\0"))) << it.filePath().toStdString();
    }
}

TEST(ServerAdmin, DamagedMasterFailsEveryConnectionClearly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("master.sqlite")), QByteArrayLiteral("not a database")));
    std::shared_ptr<Server> server = Server::open(dir.path());
    try {
        server->connect(QString(), QString());
        FAIL() << "connected without master";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 4060);
        EXPECT_TRUE(e.message().contains(QStringLiteral("master"))) << e.message().toStdString();
    }
    EXPECT_EQ(testsupport::readFile(dir.filePath(QStringLiteral("master.sqlite"))), QByteArrayLiteral("not a database"));
}

TEST_F(ServerAdminTest, OpenRowsetGivesTheProvidersColumnTypes)
{
    admin->execute(QStringLiteral("EXEC sp_configure 'show advanced options', 1  RECONFIGURE  "
                                  "EXEC sp_configure 'Ad Hoc Distributed Queries', 1  RECONFIGURE"));
    for (const char *file : {"people.xls", "people.xlsx"}) {
        const BatchResult r = admin->execute(
            QStringLiteral("select * from openrowset('Microsoft.Jet.OLEDB.4.0', 'Excel 8.0;HDR=yes;Database=%1',"
                           " 'select * from [人员$]')")
                .arg(testsupport::fixturePath(QStringLiteral("office/") + QLatin1String(file))));
        const QVector<ColumnInfo> &c = r.resultSets[0].columns;
        ASSERT_EQ(c.size(), 5) << file;
        EXPECT_EQ(c[0].name, QStringLiteral("编号"));
        EXPECT_EQ(c[0].type.type, SqlType::Float) << file;
        EXPECT_EQ(c[1].type.name(), QStringLiteral("nvarchar(255)")) << file;
        EXPECT_EQ(c[2].type.type, SqlType::Float) << file;
        EXPECT_EQ(c[3].type.type, SqlType::DateTime) << file;
        EXPECT_EQ(c[4].type.name(), QStringLiteral("nvarchar(255)")) << file;
        EXPECT_EQ(r.resultSets[0].rows.size(), 4) << file;
    }
}

// A damaged .xls that crashes the workbook library is the provider's error, and the session
// (and the program around it) goes on.
TEST_F(ServerAdminTest, OpenRowsetOfADamagedXlsIsAnErrorNotACrash)
{
    admin->execute(QStringLiteral("EXEC sp_configure 'show advanced options', 1  RECONFIGURE  "
                                  "EXEC sp_configure 'Ad Hoc Distributed Queries', 1  RECONFIGURE"));
    // A byte that crashes the library, in the field dictionary workbook the fuzzer found it in.
    QByteArray bytes = testsupport::readFile(testsupport::fixturePath(QStringLiteral("office/dictionary.xls")));
    bytes[2716] = char(0xff);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contrast.XLS"));
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    try {
        admin->execute(QStringLiteral("select * into imported from openrowset('Microsoft.Jet.OLEDB.4.0',"
                                      " 'Excel 5.0;HDR=no;IMEX=1;Database=%1', 'select * from [contrast$]')")
                           .arg(path));
        FAIL() << "a damaged workbook imported";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 7303);
        EXPECT_TRUE(e.message().contains(QStringLiteral("工作簿文件已损坏，无法读取。"))) << e.message().toStdString();
    }
    const BatchResult r = admin->execute(QStringLiteral("select count(*) from sysobjects where name = 'imported'"));
    EXPECT_EQ(std::get<qint64>(r.resultSets[0].rows[0][0].data), 0);
}

} // namespace
