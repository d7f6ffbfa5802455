// The backup dialog and its database workers against the embedded server: a backup, a change
// and a restore through the dialog; a bad backup file; a failed backup; the reset; the texts
// and the file rules of the dialog.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "DatabaseWorkers.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "QuestionBox.h"
#include "ModalHelpers.h"
#include "StatisticsWorker.h"
#include "backsql.h"

#include "ado/Ado.h"
#include "shell/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString connectionString(const QString &database)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;PassWord=;"
                          "Initial Catalog=")
           + database + QStringLiteral(";Data Source=") + shell::computerName();
}

class BackupTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        g_serverName = shell::computerName().toUpper();
        g_computerName = shell::computerName().toUpper();
        g_databaseName = QStringLiteral("backtest");
        g_userName.clear();
        g_password.clear();
        g_workerArgument.clear();
        SetWorkerRunning(false);

        auto master = ado::Connection::create();
        master->Open(connectionString(QStringLiteral("master")));
        try {
            master->Execute(QStringLiteral("drop database backtest"));
        } catch (const ado::Error &) {
        }
        master->Execute(QStringLiteral("create database backtest"));
        master->Close();

        g_connection = ado::Connection::create();
        g_command = ado::Command::create();
        g_recordset = ado::Recordset::create();
        g_connection->Open(connectionString(g_databaseName));
        g_command->setActiveConnection(g_connection);
        g_connection->Execute(QStringLiteral("create table stock (name nvarchar(20), qty int)"));
        g_connection->Execute(QStringLiteral("insert stock values ('a', 1)"));
        g_connection->Execute(QStringLiteral("insert stock values ('b', 2)"));

        SetMessageBoxHook([this](const QString &text) { messages << text; });
        SetQuestionBoxHook([this](const QString &text) {
            questions << text;
            return answer;
        });
        SetEndProgramHook([](int) { FAIL() << "EndProgram called"; });
        backsql::SetQuitHook([this] { ++quits; });
        backsql::SetPauseHook([this](int ms) { pauses << ms; });
    }

    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetQuestionBoxHook(nullptr);
        SetEndProgramHook(nullptr);
        backsql::SetQuitHook(nullptr);
        backsql::SetPauseHook(nullptr);
        backsql::SetChooseFileHook(nullptr);
        g_recordset.reset();
        g_command.reset();
        g_connection.reset();
        SetWorkerRunning(false);
        AppFolderTest::TearDown();
    }

    // The rows of table stock of the database as "name=qty", read on a connection of its own;
    // "gone" when the database cannot be opened.
    static QString stockOf(const QString &database)
    {
        auto c = ado::Connection::create();
        try {
            c->Open(connectionString(database));
        } catch (const ado::Error &) {
            return QStringLiteral("gone");
        }
        auto rs = c->Execute(QStringLiteral("select name, qty from stock order by name"));
        QStringList rows;
        for (; !rs->EndOfFile(); rs->MoveNext())
            rows << rs->Fields().Item(0).Value().toString() + u'='
                        + rs->Fields().Item(1).Value().toString();
        c->Close();
        return rows.join(u' ');
    }

    // A dialog of the mode, initialised but not shown.
    std::unique_ptr<backsql> dialog(const char *mode)
    {
        auto d = std::make_unique<backsql>();
        d->m_mode = QString::fromLatin1(mode);
        d->OnInitDialog();
        return d;
    }

    QLineEdit *fileField(backsql &d)
    {
        return static_cast<QLineEdit *>(d.control(backsql::IDC_FILE));
    }
    QString status(backsql &d)
    {
        return static_cast<QLabel *>(d.control(backsql::IDC_STATUS))->text();
    }
    QString label(backsql &d)
    {
        return static_cast<QLabel *>(d.control(backsql::IDC_LABEL))->text();
    }
    bool shown(backsql &d, int id) { return !d.control(id)->isHidden(); }

    // Starts the job with the file typed into the field and waits for its result.
    void runJob(backsql &d, const QString &file)
    {
        fileField(d)->setText(file);
        d.OnStartJob();
        ASSERT_TRUE(d.jobRunning());
        EXPECT_TRUE(WorkerRunning());
        EXPECT_FALSE(shown(d, backsql::IDC_OK));
        EXPECT_FALSE(shown(d, backsql::IDC_CANCEL));
        EXPECT_TRUE(shown(d, backsql::IDC_PROGRESS));
        QTRY_VERIFY_WITH_TIMEOUT(!d.jobRunning(), 20000);
        EXPECT_FALSE(WorkerRunning());
        EXPECT_FALSE(shown(d, backsql::IDC_PROGRESS));
    }

    QString path(const QString &name) const { return dir.path() + u'/' + name; }

    QStringList messages;
    QStringList questions;
    int answer = IDOK;
    int quits = 0;
    QList<int> pauses;
};

// The modes of [system] sql: missing or exactly "sql2000" runs the eight-column
// connection-ending batch alone; any other text (the comparison is case-sensitive) the
// nine-column batch and the tail-log backup. The embedded server's sp_who gives the eight
// columns of the "sql2000" form, so there the other mode fails at its first batch, before
// anything has changed.
struct Mode
{
    const char *sql;
    bool sql2000;
};

void PrintTo(const Mode &m, std::ostream *os)
{
    *os << "sql=\"" << m.sql << '"';
}

class BackupRoundTrip : public BackupTest, public ::testing::WithParamInterface<Mode>
{
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        if (*GetParam().sql)
            WriteIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                           QStringLiteral("sql"), QString::fromLatin1(GetParam().sql));
    }
};

TEST_P(BackupRoundTrip, BackupChangeRestoreGivesTheSavedDataAndEndsTheProgram)
{
    // A quote in the path reaches the server as part of the path; ".dbk" is appended.
    const QString typed = path(QStringLiteral("month's end"));
    {
        auto d = dialog("back");
        runJob(*d, typed);
        EXPECT_EQ(status(*d), QStringLiteral("备份完成"));
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(pauses, QList<int>{1000});
    }
    ASSERT_TRUE(QFile::exists(typed + QStringLiteral(".dbk")));
    EXPECT_EQ(quits, 0);

    g_connection->Execute(QStringLiteral("delete stock where name = 'a'"));
    g_connection->Execute(QStringLiteral("insert stock values ('c', 3)"));
    ASSERT_EQ(stockOf(g_databaseName), QStringLiteral("b=2 c=3"));

    // Another program's connection to the database is ended by the restore.
    auto other = ado::Connection::create();
    other->Open(connectionString(g_databaseName));

    // A typed restore file is taken as typed: no ".dbk" is appended.
    ASSERT_TRUE(QFile::copy(typed + QStringLiteral(".dbk"), path(QStringLiteral("plain"))));
    pauses.clear();
    auto d = dialog("restor");
    runJob(*d, path(QStringLiteral("plain")));
    EXPECT_EQ(g_workerArgument, path(QStringLiteral("plain")));
    EXPECT_EQ(quits, 1);
    // The shared connection stays on master.
    EXPECT_EQ(g_connection->DefaultDatabase().toLower(), QStringLiteral("master"));
    if (!GetParam().sql2000) {
        EXPECT_EQ(status(*d), QStringLiteral("恢复失败，请稍后再试。"));
        EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("b=2 c=3"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Last.bak"))));
        return;
    }
    EXPECT_EQ(status(*d), QStringLiteral("恢复完成，请退出重新登入。"));
    EXPECT_EQ(pauses, QList<int>{1000});
    EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("a=1 b=2"));
    EXPECT_THROW(other->Execute(QStringLiteral("select count(*) from stock")), ado::Error);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_P(BackupRoundTrip, BadBackupFileLeavesTheDatabaseAsItWas)
{
    QFile bad(path(QStringLiteral("bad.dbk")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is no backup\n");
    bad.close();
    const QString files[] = {path(QStringLiteral("bad.dbk")), path(QStringLiteral("missing.dbk"))};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        quits = 0;
        pauses.clear();
        // the file is checked before anything happens: other users stay connected
        auto other = ado::Connection::create();
        other->Open(connectionString(g_databaseName));
        auto d = dialog("restor");
        runJob(*d, file);
        EXPECT_NO_THROW(other->Execute(QStringLiteral("select count(*) from stock")));
        EXPECT_EQ(status(*d), QStringLiteral("恢复失败，请稍后再试。"));
        EXPECT_TRUE(shown(*d, backsql::IDC_LABEL));
        EXPECT_EQ(pauses, QList<int>{2000});
        EXPECT_EQ(quits, 1); // a failed restore ends the program as well
        EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("a=1 b=2"));
        // the database is usable, not left restoring
        auto c = ado::Connection::create();
        c->Open(connectionString(g_databaseName));
        EXPECT_NO_THROW(c->Execute(QStringLiteral("insert stock values ('z', 9)")));
        c->Execute(QStringLiteral("delete stock where name = 'z'"));
        c->Close();
        // the next round starts on the user's database again
        g_connection->Close();
        g_connection->Open(connectionString(g_databaseName));
    }
}

TEST_P(BackupRoundTrip, ResetDropsTheDatabaseAfterTheQuestion)
{
    auto d = dialog("clear");
    EXPECT_FALSE(shown(*d, backsql::IDC_FILE));
    EXPECT_TRUE(shown(*d, backsql::IDC_STATUS));

    answer = IDCANCEL;
    d->OnStartJob();
    EXPECT_FALSE(d->jobRunning());
    EXPECT_TRUE(shown(*d, backsql::IDC_OK));
    EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("a=1 b=2"));

    answer = IDOK;
    runJob(*d, QString()); // the field is not looked at
    EXPECT_EQ(questions, QStringList(2, QStringLiteral(
                                            "警告！系统复位将清除数据库中的所有数据及设置。要继续吗?")));
    EXPECT_EQ(quits, 1);
    if (!GetParam().sql2000) {
        EXPECT_EQ(status(*d), QStringLiteral("复位失败，请稍后再试。"));
        EXPECT_FALSE(shown(*d, backsql::IDC_LABEL));
        EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("a=1 b=2"));
        return;
    }
    EXPECT_EQ(status(*d), QStringLiteral("复位完成，请退出重新登入。"));
    EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("gone"));
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupRoundTrip,
                         ::testing::Values(Mode{"", true}, Mode{"sql2000", true},
                                           Mode{"SQL2000", false}, Mode{"sql2005", false}));

// The other mode's tail-log backup on its own (the server's sp_who does not let the workers
// reach it): it leaves the database restoring, and the restore replaces it or the reset's own
// drop removes it, each without an error. A database name with a bracket and a quote is a
// name in every statement.
TEST_F(BackupTest, TailLogBackupLeavesTheDatabaseToTheRestoreOrTheDrop)
{
    const QString name = QStringLiteral("back]te'st");
    auto master = ado::Connection::create();
    master->Open(connectionString(QStringLiteral("master")));
    try {
        master->Execute(QStringLiteral("drop database [back]]te'st]"));
    } catch (const ado::Error &) {
    }
    master->Execute(QStringLiteral("create database [back]]te'st]"));
    master->Close();
    g_databaseName = name;
    g_connection->Close();
    g_connection->Open(connectionString(name));
    g_connection->Execute(QStringLiteral("create table stock (name nvarchar(20), qty int)"));
    g_connection->Execute(QStringLiteral("insert stock values ('a', 1)"));

    const QString file = path(QStringLiteral("saved.dbk"));
    g_connection->Execute(BackupStatement(file));
    EXPECT_EQ(BackupFileDatabase(file), name);
    g_connection->Execute(QStringLiteral("insert stock values ('c', 3)"));
    g_connection->Close();
    g_connection->Open(MasterConnectionString());
    g_connection->Execute(TailLogBatch());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Last.bak"))));
    g_connection->Execute(RestoreStatement(file));
    EXPECT_EQ(stockOf(name), QStringLiteral("a=1"));

    g_connection->Execute(TailLogBatch());
    EXPECT_NO_THROW(g_connection->Execute(DropDatabaseStatement()));
    EXPECT_EQ(stockOf(name), QStringLiteral("gone"));
}

// The backup of another database is refused before any connection to this one is ended.
TEST_F(BackupTest, ABackupOfAnotherDatabaseIsRefusedBeforeAnySessionEnds)
{
    const QString file = path(QStringLiteral("other.dbk"));
    g_connection->Execute(BackupStatement(file));
    g_connection->Execute(QStringLiteral("insert stock values ('c', 3)"));
    g_databaseName = QStringLiteral("backtest2");
    auto master = ado::Connection::create();
    master->Open(connectionString(QStringLiteral("master")));
    try {
        master->Execute(QStringLiteral("drop database backtest2"));
    } catch (const ado::Error &) {
    }
    master->Execute(QStringLiteral("create database backtest2"));
    master->Close();
    g_connection->Close();
    g_connection->Open(connectionString(g_databaseName));
    g_connection->Execute(QStringLiteral("create table stock (name nvarchar(20), qty int)"));
    g_connection->Execute(QStringLiteral("insert stock values ('x', 7)"));

    auto other = ado::Connection::create();
    other->Open(connectionString(g_databaseName));
    auto d = dialog("restor");
    runJob(*d, file);
    EXPECT_EQ(status(*d), QStringLiteral("恢复失败，请稍后再试。"));
    EXPECT_NO_THROW(other->Execute(QStringLiteral("select count(*) from stock")));
    EXPECT_EQ(stockOf(QStringLiteral("backtest2")), QStringLiteral("x=7"));
    EXPECT_EQ(stockOf(QStringLiteral("backtest")), QStringLiteral("a=1 b=2 c=3"));
    EXPECT_EQ(BackupFileDatabase(file), QStringLiteral("backtest"));
    EXPECT_TRUE(BackupFileDatabase(path(QStringLiteral("none.dbk"))).isEmpty());
}

// While a job runs, neither Esc nor the close box closes the dialog: the result needs its
// receiver. The job is held at the shared connection until the test lets it go.
TEST_F(BackupTest, EscapeAndTheCloseBoxAreRefusedWhileAJobRuns)
{
    auto d = dialog("back");
    d->show();
    QCoreApplication::processEvents();
    fileField(*d)->setText(path(QStringLiteral("held")));
    {
        auto hold = g_connection->lock();
        d->OnStartJob();
        ASSERT_TRUE(d->jobRunning());
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->close());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->jobRunning());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!d->jobRunning(), 20000);
    EXPECT_EQ(status(*d), QStringLiteral("备份完成"));
    EXPECT_FALSE(d->isVisible());
    // Without a job Esc closes it.
    auto idle = dialog("back");
    idle->show();
    QCoreApplication::processEvents();
    QTest::keyClick(idle.get(), Qt::Key_Escape);
    EXPECT_FALSE(idle->isVisible());
}

// The backup's browse button names a file that need not exist yet: a save dialog.
TEST_F(BackupTest, TheBackupsBrowseButtonNamesANewFile)
{
    auto d = dialog("back");
    int mode = -1;
    whenShown<QFileDialog>([&](QFileDialog *chooser) {
        mode = chooser->acceptMode();
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path(QStringLiteral("new-backup")));
        QMetaObject::invokeMethod(chooser, "accept");
    });
    d->OnBrowseFile();
    EXPECT_EQ(mode, int(QFileDialog::AcceptSave));
    EXPECT_EQ(QDir::fromNativeSeparators(fileField(*d)->text()),
              path(QStringLiteral("new-backup.dbk")));

    auto r = dialog("restor");
    whenShown<QFileDialog>([&](QFileDialog *chooser) {
        mode = chooser->acceptMode();
        chooser->reject();
    });
    r->OnBrowseFile();
    EXPECT_EQ(mode, int(QFileDialog::AcceptOpen));
    EXPECT_TRUE(fileField(*r)->text().isEmpty());
}

TEST_F(BackupTest, FailedBackupLetsTheUserTryAgain)
{
    auto d = dialog("back");
    runJob(*d, QStringLiteral("/no/such/folder/x"));
    EXPECT_EQ(status(*d), QStringLiteral("备份失败"));
    EXPECT_EQ(label(*d), QStringLiteral("备份到...."));
    for (int id : {backsql::IDC_LABEL, backsql::IDC_FILE, backsql::IDC_BROWSE, backsql::IDC_OK,
                   backsql::IDC_CANCEL})
        EXPECT_TRUE(shown(*d, id)) << id;
    EXPECT_EQ(d->result(), 0); // still open
    EXPECT_EQ(quits, 0);

    runJob(*d, path(QStringLiteral("second.DBK")));
    EXPECT_EQ(status(*d), QStringLiteral("备份完成"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("second.DBK.dbk"))));
}

TEST_F(BackupTest, EmptyFileNameStartsNothing)
{
    for (const char *mode : {"back", "restor"}) {
        auto d = dialog(mode);
        d->OnStartJob();
        EXPECT_FALSE(d->jobRunning());
        EXPECT_FALSE(WorkerRunning());
    }
    EXPECT_EQ(messages, QStringList(2, QStringLiteral("文件名不可为空")));
}

TEST_F(BackupTest, TextsOfTheModes)
{

    struct
    {
        const char *mode, *title, *label, *button;
    } cases[] = {{"back", "备份数据", "备份到：", "备份"},
                 {"restor", "恢复数据", "请选择备份文件：", "恢复"},
                 {"clear", "系统复位", nullptr, "复位"}};
    for (const auto &c : cases) {
        auto d = dialog(c.mode);
        EXPECT_EQ(static_cast<QLabel *>(d->control(backsql::IDC_TITLE))->text(),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(static_cast<QPushButton *>(d->control(backsql::IDC_OK))->text(),
                  QString::fromUtf8(c.button));
        if (c.label) {
            EXPECT_EQ(label(*d), QString::fromUtf8(c.label));
            EXPECT_FALSE(shown(*d, backsql::IDC_STATUS));
            EXPECT_FALSE(shown(*d, backsql::IDC_PROGRESS));
        } else {
            EXPECT_FALSE(shown(*d, backsql::IDC_LABEL));
            EXPECT_TRUE(shown(*d, backsql::IDC_PROGRESS));
        }
    }
}

TEST_F(BackupTest, BrowsedFileGetsItsExtensionAndMustBeANetworkPathForAServerElsewhere)
{
    QString chosen;
    QString startFolder = QStringLiteral("unset");
    backsql::SetChooseFileHook([&](const QString &folder) {
        startFolder = folder;
        return chosen;
    });
    auto d = dialog("restor");
    chosen = QStringLiteral("/data/FILE.DBK");
    d->OnBrowseFile();
    EXPECT_EQ(fileField(*d)->text(), QStringLiteral("/data/FILE.DBK.dbk"));
    EXPECT_EQ(startFolder, QString());
    EXPECT_EQ(QDir::currentPath(), QDir(g_appDir).absolutePath());

    g_serverName = QStringLiteral("OTHERHOST");
    d->OnBrowseFile(); // not a network path: refused
    EXPECT_EQ(messages, QStringList{QStringLiteral("请通过网上领居选择文件")});
    EXPECT_EQ(fileField(*d)->text(), QStringLiteral("/data/FILE.DBK.dbk"));
    EXPECT_EQ(startFolder, QStringLiteral("\\\\") + g_computerName);

    chosen = QStringLiteral("\\\\OTHERHOST\\share\\old.dbk");
    d->OnBrowseFile();
    EXPECT_EQ(fileField(*d)->text(), chosen);

    chosen.clear(); // cancelled: the field stays
    d->OnBrowseFile();
    EXPECT_EQ(fileField(*d)->text(), QStringLiteral("\\\\OTHERHOST\\share\\old.dbk"));
}

TEST_F(BackupTest, StatementsQuoteTheirValues)
{
    // The database is a delimited name, the path a literal.
    g_databaseName = QStringLiteral("cor]vane");
    g_appDir = QStringLiteral("C:\\app's");
    EXPECT_EQ(BackupStatement(QStringLiteral("C:\\a'b.dbk")),
              QStringLiteral("BACKUP DATABASE [cor]]vane] TO DISK = 'C:\\a''b.dbk' WITH INIT"));
    EXPECT_EQ(RestoreStatement(QStringLiteral("C:\\a'b.dbk")),
              QStringLiteral("RESTORE DATABASE [cor]]vane] FROM DISK = 'C:\\a''b.dbk'"));
    EXPECT_EQ(TailLogBatch(), QStringLiteral("BACKUP LOG [cor]]vane] TO DISK = "
                                             "'C:\\app''s\\Last.bak' WITH NORECOVERY"));
    EXPECT_EQ(DropDatabaseStatement(), QStringLiteral("drop database  [cor]]vane]"));
    // a ';' in the password cannot add an attribute to the master connection string
    g_userName = QStringLiteral("admin");
    g_password = QStringLiteral("x;Initial Catalog=other");
    g_serverName = QStringLiteral("PC1");
    EXPECT_EQ(MasterConnectionString(),
              QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=admin;"
                             "PassWord=\"x;Initial Catalog=other\";Initial Catalog=master;"
                             "Data Source=PC1"));
}

// The system reset tests its condition again before it opens the dialog: the administrator
// or the designer, with the server on this computer.
TEST_F(BackupTest, SystemResetOpensTheDialogOnlyForAdministratorOrDesignerOnThisComputer)
{
    struct Frame : CMainFrame
    {
        using CMainFrame::OnSystemReset;
    } frame;
    const QString here = g_serverName;
    const struct
    {
        QString user, server;
    } refused[] = {{QStringLiteral("clerk"), here}, {ADMIN_ACCOUNT, QStringLiteral("OTHERHOST")}};
    bool opened = false;
    for (const auto &r : refused) {
        g_userName = r.user;
        g_loggedInUser = r.user;
        g_serverName = r.server;
        // a dialog that opens after all is closed again, so that the test goes on
        QTimer::singleShot(50, [&opened] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<backsql *>(w); d && d->isVisible()) {
                    opened = true;
                    static_cast<QDialog *>(d)->reject();
                }
        });
        frame.OnSystemReset();
        QTest::qWait(100);
    }
    EXPECT_FALSE(opened);
    // "admin" typed at a login that failed is refused as well.
    g_userName = ADMIN_ACCOUNT;
    g_loggedInUser.clear();
    g_serverName = here;
    frame.OnSystemReset();
    QTest::qWait(100);
    EXPECT_FALSE(opened);
    for (const QString &user : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        g_userName = user;
        g_loggedInUser = user;
        g_serverName = here + QStringLiteral("\\SQLEXPRESS");
        QString mode;
        whenShown<backsql>([&mode](backsql *dialog) {
            mode = dialog->m_mode;
            static_cast<QDialog *>(dialog)->reject();
        });
        frame.OnSystemReset();
        EXPECT_EQ(mode, QStringLiteral("clear"));
    }
    g_loggedInUser.clear();
    EXPECT_EQ(stockOf(g_databaseName), QStringLiteral("a=1 b=2"));
}

TEST_F(BackupTest, ResultsOfOtherJobsOnlyClearTheFlag)
{
    auto d = dialog("back");
    SetWorkerRunning(true);
    d->OnJobDone(7, 0);
    EXPECT_FALSE(WorkerRunning());
    d->OnJobDone(DBJOB_RESTORE, -1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(pauses.isEmpty());
}

} // namespace
