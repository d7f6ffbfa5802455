// The first run against a fresh embedded server: the database with its base tables, the rows
// of the delivered workbooks, the module schema by edition and the two logins; a second run;
// the drop of the new database on a failure; the master connection by [system] sql; the
// paths of a server that cannot be reached.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "ErrorReport.h"
#include "FirstRun.h"
#include "Globals.h"
#include "MessageBox.h"
#include "Passwords.h"
#include "PersonnelSchema.h"
#include "SchemaRunner.h"
#include "TestSupport.h"
#include "ValueText.h"

#include "ado/Ado.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"
#include "shell/Shell.h"
#include "sqlserver/SqlServer.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <variant>

// It stays in the global namespace beside QString, because GoogleTest finds printers by
// argument-dependent lookup. A failed comparison then shows quoted UTF-8 text, with the quotes
// making empty strings and trailing blanks visible.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Thrown by the end-program hook that SetUp installs, so that a path that would end the process
// unwinds back into the test, which can then check the exit code.
struct ProgramEnded
{
    int exitCode;
};

// Written in lower case because the tests compare it with DefaultDatabase().toLower().
const QString kDatabase = QStringLiteral("corvanefirst");

// A database null comes out as the text NULL, which expectations such as "admin|NULL|NULL" rely
// on.
QString text(const sqlserver::Value &value)
{
    return ValueText(value);
}

// The fixture plays the part of the login: it fills the globals the first run reads, calls nothing
// itself, and lets the tests look at the result through m_server. Those checks use sessions of
// their own, so they do not depend on the state in which g_connection was left.
class FirstRunTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // A server folder of its own for every test: each starts with no database.
        static int count = 0;
        // Kept so that TearDown can put it back. Without that the next test would build its folder
        // under this one, as in firstrun1/firstrun2, instead of beside it.
        m_savedDataFolder = qgetenv("CORVANE_SQL_DATA");
        m_dataFolder = QString::fromLocal8Bit(m_savedDataFolder) + QStringLiteral("/firstrun%1").arg(++count);
        qputenv("CORVANE_SQL_DATA", m_dataFolder.toLocal8Bit());
        // Opened on the same folder that the environment variable now names, so the fixture and
        // the code under test see the same databases.
        m_server = sqlserver::Server::open(m_dataFolder);

        // The delivered workbooks in the application folder, as the program finds them.
        for (const char *name : {"Contrast.XLS", "menue.xls"})
            ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + QStringLiteral("/appdir/") + QLatin1String(name),
                                    dir.path() + u'/' + QLatin1String(name)));

        // The server is this computer; the tests of an unreachable server put another name here.
        g_serverName = shell::computerName();
        g_userName = QStringLiteral("张三");
        g_password = QStringLiteral("typed");
        g_databaseName = kDatabase;
        // Edition 200 gets neither the personnel nor the materials tables, so a test that needs
        // module tables has to set its own number before the first run.
        g_editionNo = 200;
        g_uiBusy = false;
        g_recordset = ado::Recordset::create();
        g_connection = ado::Connection::create();
        g_command = ado::Command::create();
        // Messages are collected instead of shown, which keeps the run from waiting for a user and
        // lets the tests compare the exact texts.
        SetMessageBoxHook([this](const QString &text) { messages.append(text); });
        SetEndProgramHook([](int code) { throw ProgramEnded{code}; });
    }

    // The hooks that single tests install are cleared here too, because a failed ASSERT leaves the
    // test body early. They may refer to locals of the test or to this fixture, so they must not
    // stay installed for the next test.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetEndProgramHook(nullptr);
        SetSqlServerInstalledProbe(nullptr);
        SetFirstRunQuestionHook(nullptr);
        SetModuleSchemaBuilder(nullptr);
        shell::setOpener(nullptr);
        g_recordset.reset();
        g_command.reset();
        g_connection.reset();
        g_editionNo = 0;
        g_uiBusy = false;
        qputenv("CORVANE_SQL_DATA", m_savedDataFolder);
        AppFolderTest::TearDown();
    }

    // The text handed over is the whole content of the file, one section with one key, so this
    // does not combine with other settings a test wants to keep.
    void setSystemKey(const QString &key, const QString &value)
    {
        testsupport::writeCp936(inifo(QStringLiteral("cliuseinfo.ini")),
                                QStringLiteral("[system]\r\n") + key + u'=' + value + QStringLiteral("\r\n"));
    }

    // Existence is tested by connecting: a SqlError of whatever number counts as absent. The
    // session is closed at once, since an open one would keep the database in use and could stand
    // in the way of a drop.
    bool databaseExists()
    {
        try {
            m_server->connect(QString(), QString(), kDatabase)->close();
            return true;
        } catch (const sqlserver::SqlError &) {
            return false;
        }
    }

    // Every row of the first result set in the new database, fields as text joined by '|'. The
    // session is closed again, so that it never keeps the database in use.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        try {
            auto session = m_server->connect(QString(), QString(), kDatabase);
            const sqlserver::BatchResult result = session->execute(sql);
            // Marks a batch without a SELECT, so that it differs from a SELECT that found no rows,
            // which gives an empty list.
            if (result.resultSets.isEmpty())
                return {QStringLiteral("(no result set)")};
            for (const auto &row : result.resultSets.first().rows) {
                QStringList fields;
                for (const auto &field : row)
                    fields << text(field);
                out << fields.join(u'|');
            }
        } catch (const sqlserver::SqlError &e) {
            // An SQL error becomes a line of the result instead of an exception, so the comparison
            // in the test fails and prints the server's message.
            out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
        }
        return out;
    }

    // Returns the whole first row, not just its first field: three columns give a text such as
    // "19|1|19". No rows give an empty string, and an error gives its text, which toInt() turns
    // into 0.
    QString value(const QString &sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }

    // A table's columns as "name type" with " not null" where nulls are refused, in order.
    QStringList columns(const QString &table)
    {
        QStringList out;
        try {
            auto session = m_server->connect(QString(), QString(), kDatabase);
            // The condition is never true, so the result carries the column descriptions without
            // rows, whatever the table holds.
            const sqlserver::BatchResult result =
                session->execute(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0"));
            for (const auto &column : result.resultSets.first().columns)
                out << column.name + u' ' + column.type.name()
                           + (column.nullable ? QString() : QStringLiteral(" not null"));
        } catch (const sqlserver::SqlError &e) {
            // The error line is the first entry of the list, and tableExists depends on its
            // opening word.
            out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
        }
        return out;
    }

    // columns() returns at least one entry, a column or the error line, so first() is valid. The
    // test holds as long as no table asked about has a first column whose name starts with
    // "error".
    bool tableExists(const QString &table) { return !columns(table).first().startsWith(u"error"); }

    // 0 when the login connects with the password, else the server's error number.
    int loginError(const QString &login, const QString &password)
    {
        try {
            // Connects to master, so the login is judged by itself and the answer does not depend
            // on the new database being there.
            m_server->connect(login, password, QStringLiteral("master"))->close();
            return 0;
        } catch (const sqlserver::SqlError &e) {
            return e.number();
        }
    }

    // Tries a login that does not exist. If the server let it in, checks for a refused password
    // would prove nothing, so the tests about logins assert this first.
    bool serverChecksLogins() { return loginError(QStringLiteral("nosuchlogin"), QStringLiteral("x")) != 0; }

    // Filled by the message box hook in the order of the calls; tests that run the set-up several
    // times clear it in between.
    QStringList messages;
    QString m_dataFolder;
    QByteArray m_savedDataFolder;
    std::shared_ptr<sqlserver::Server> m_server;
};

// The rows of the delivered Contrast.XLS that the import takes, read with the workbook reader:
// column A not "chna" and column G not empty.
int importableContrastRows(const QString &path)
{
    // Counts with the workbook reader rather than by SQL, so the expected number comes from the
    // file itself. The result is -1 when the workbook or its sheet cannot be read, a value that no
    // count(*) can equal.
    office::Workbook book;
    if (!book.open(path))
        return -1;
    const office::Sheet *sheet = book.sheet(QStringLiteral("contrast"));
    if (!sheet)
        return -1;
    int n = 0;
    for (int r = 0; r < sheet->rowCount(); ++r) {
        const office::Cell &a = sheet->cell(r, 0);
        // Index 6 is column G. A row with the text "chna" in column A is left out even when G
        // holds a number, like row 122 in WorkbookRowsOutsideTheRangesAreNotImported.
        if (!(a.type == office::Cell::Type::Text && a.text == u"chna") && !sheet->cell(r, 6).isEmpty())
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// One first run per edition: a personnel, a materials and an edition without module tables.

struct EditionCase
{
    const char *name;
    int edition;
    bool personnel;
    bool materials;
};

// Without this overload GoogleTest would print the parameter as raw bytes. It shares the unnamed
// namespace with EditionCase so that the lookup finds it.
void PrintTo(const EditionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture with the parameter. SetUp still stores edition 200 first, so the test body has
// to replace it before it starts the run.
class FirstRunEdition : public FirstRunTest, public ::testing::WithParamInterface<EditionCase>
{
};

TEST_P(FirstRunEdition, MakesTheDatabaseItsRowsAndLogins)
{
    const EditionCase &c = GetParam();
    // Set before the call, because the edition decides which module tables the run makes.
    g_editionNo = c.edition;
    ASSERT_TRUE(CreateDatabaseIfMissing()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The flag was false before the call and has to be false again after it, or the user interface
    // would stay locked.
    EXPECT_FALSE(g_uiBusy);
    // Left open in the new database, g_command bound to it.
    ASSERT_EQ(g_connection->State(), ado::adStateOpen);
    EXPECT_EQ(g_connection->DefaultDatabase().toLower(), kDatabase);
    EXPECT_EQ(g_command->ActiveConnection(), g_connection);

    // The column order of the base tables, with d21, d23 and d22 last in blank.
    EXPECT_EQ(columns(QStringLiteral("blank")).mid(19).join(u','),
              QStringLiteral("d20 decimal(18,2),d21 datetime,d23 datetime,d22 int not null"));
    EXPECT_EQ(columns(QStringLiteral("accedit")).first(), QStringLiteral("name nvarchar(16) not null"));
    EXPECT_EQ(columns(QStringLiteral("contrast")).join(u','),
              QStringLiteral("chna nvarchar(100) not null,engl nvarchar(30) not null,sele nvarchar(30),"
                             "withe int,nub int,note nvarchar(100),nober int not null"));
    // The count together with the last name catches a column that is added, lost or moved to the
    // end, without listing all 25.
    EXPECT_EQ(columns(QStringLiteral("usertable")).size(), 25);
    EXPECT_EQ(columns(QStringLiteral("usertable")).last(), QStringLiteral("used22 int not null"));
    EXPECT_EQ(columns(QStringLiteral("pic")).size(), 12);
    EXPECT_EQ(columns(QStringLiteral("floatdata")).size(), 61);
    EXPECT_EQ(columns(QStringLiteral("otpe")).size(), 42);

    // The delivered rows: every importable row of Contrast.XLS with its fixed rows, the 19
    // menu rows with the template rights on items 1 to 15.
    EXPECT_EQ(value(QStringLiteral("select count(*) from contrast")).toInt(),
              importableContrastRows(dir.path() + QStringLiteral("/Contrast.XLS")));
    // The list holds 3 + 14 + 3 numbers: 1 to 3, 37 to 50, and 77, 98, 99. The count is 20 when
    // each of them was imported once.
    EXPECT_EQ(value(QStringLiteral("select count(*) from contrast where nober in (1,2,3,37,38,39,40,"
                                   "41,42,43,44,45,46,47,48,49,50,77,98,99)")),
              QStringLiteral("20"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from contrast where chna='chna' or nober is null")),
              QStringLiteral("0"));
    // 19 rows with a lowest number of 1 and a highest of 19.
    EXPECT_EQ(value(QStringLiteral("select count(*), min(nou), max(nou) from admin")),
              QStringLiteral("19|1|19"));
    // t1 and t5 stand for the first and the last of the five menus. These 15 rows and the 4 of the
    // next check add up to the 19 rows.
    EXPECT_EQ(value(QStringLiteral("select count(*) from admin where nou<=15 and t1=N'√' and t5=N'√'")),
              QStringLiteral("15"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from admin where nou>15 and t1 is null")),
              QStringLiteral("4"));

    // The designer's rights table: the columns and rows of admin, without its key.
    EXPECT_EQ(columns(QStringLiteral("设计师")), columns(QStringLiteral("admin")));
    // Compared before the insert below, which adds a row to the designer's table and would make
    // the two differ.
    EXPECT_EQ(rows(QStringLiteral("select * from 设计师 order by nou")),
              rows(QStringLiteral("select * from admin order by nou")));
    // A second row with item number 1 is accepted, so the copy has no unique key on nou. The count
    // is then 2, the copied row and the new one.
    EXPECT_EQ(rows(QStringLiteral("insert 设计师(nou) values(1) select count(*) from 设计师 where nou=1")),
              QStringList{QStringLiteral("2")});

    EXPECT_EQ(rows(QStringLiteral("select name, uname, mark1 from accedit order by name")),
              (QStringList{QStringLiteral("admin|NULL|NULL"), QStringLiteral("设计师|NULL|NULL")}));
    // 199 distinct whole numbers between 1 and 199 leave no gap and no duplicate, so each number
    // occurs once.
    EXPECT_EQ(value(QStringLiteral("select count(*), min(d22), max(d22), count(distinct d22) from blank "
                                   "where d1='' and d2 is null")),
              QStringLiteral("199|1|199|199"));
    // The same total without the condition shows that no row has other values in d1 or d2.
    EXPECT_EQ(value(QStringLiteral("select count(*) from blank")), QStringLiteral("199"));

    // The module tables of the edition and no others.
    EXPECT_EQ(tableExists(QStringLiteral("persontable")), c.personnel);
    // Two tables per module are checked against the same flag, so a schema that stops after its
    // first table shows up here.
    EXPECT_EQ(tableExists(QStringLiteral("wagetry")), c.personnel);
    EXPECT_EQ(tableExists(QStringLiteral("material")), c.materials);
    EXPECT_EQ(tableExists(QStringLiteral("inventory")), c.materials);

    // The two logins with the initial password, not with the temporary one.
    ASSERT_TRUE(serverChecksLogins()) << "the embedded server does not check logins";
    for (const QString &account : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        SCOPED_TRACE(account.toStdString());
        // 0 means that the login was accepted. 18456 in the next check is SQL Server's number for
        // a failed login, which tells a refused password from other errors.
        EXPECT_EQ(loginError(account, InitialAccountPassword()), 0);
        EXPECT_EQ(loginError(account, TempLoginPassword()), 18456);
    }
}

// The last argument makes the case name part of the test name, so a name may hold only letters,
// digits and underscores, as in base_only.
INSTANTIATE_TEST_SUITE_P(Editions, FirstRunEdition,
                         ::testing::Values(EditionCase{"personnel", 110, true, false},
                                           EditionCase{"materials", 320, false, true},
                                           EditionCase{"base_only", 200, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(FirstRunTest, ASecondRunChangesNothing)
{
    // This call makes the database; the edits below then give the second run something it could
    // overwrite.
    ASSERT_TRUE(CreateDatabaseIfMissing());
    // Adds a third account, clears one right and deletes the blank rows 101 to 199, which leaves
    // 100. Only the last statement returns a result set, so that is the one rows() reads.
    ASSERT_EQ(rows(QStringLiteral("insert accedit(name, uname) values('王五', N'王') "
                                  "update admin set t1=NULL where nou=1 delete blank where d22>100 "
                                  "select count(*) from blank")),
              QStringList{QStringLiteral("100")});

    ASSERT_TRUE(CreateDatabaseIfMissing());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Found, not made: the connection stays on master, the rows are as they were.
    EXPECT_EQ(g_connection->DefaultDatabase().toLower(), QStringLiteral("master"));
    // The two accounts of the first run and the one added above. Had the rows been written again,
    // this number, the cleared right or the 100 blank rows would differ.
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select t1 from admin where nou=1")), QStringLiteral("NULL"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from blank")), QStringLiteral("100"));
}

TEST_F(FirstRunTest, TheLoginsOfASecondRunAreNotTouched)
{
    ASSERT_TRUE(serverChecksLogins()) << "the embedded server does not check logins";
    ASSERT_TRUE(CreateDatabaseIfMissing());
    // The password is changed on the server between the two runs, through a session apart from
    // g_connection.
    m_server->connect(QString(), QString())->execute(
        QStringLiteral("exec sp_password NULL, 'changed', 'admin'"));
    ASSERT_TRUE(CreateDatabaseIfMissing());
    EXPECT_EQ(loginError(ADMIN_ACCOUNT, QStringLiteral("changed")), 0);
    // If the second run had set up the login again, the initial password would work here.
    EXPECT_EQ(loginError(ADMIN_ACCOUNT, InitialAccountPassword()), 18456);
}

TEST_F(FirstRunTest, TheLoginPasswordsComeFromTheSettings)
{
    ASSERT_TRUE(serverChecksLogins()) << "the embedded server does not check logins";
    // The passwords contain an apostrophe, a semicolon and a double quote, characters with a
    // meaning in SQL text or in a connection string. Both have to reach the server unchanged.
    testsupport::writeCp936(inifo(QStringLiteral("cliuseinfo.ini")),
                            QStringLiteral("[system]\r\ntemppwd=t'mp;1\r\ninitpwd=in'it\"2\r\n"));
    ASSERT_TRUE(CreateDatabaseIfMissing());
    EXPECT_EQ(loginError(DESIGNER_ACCOUNT, QStringLiteral("in'it\"2")), 0);
    // The temporary password must have been replaced by the end of the run, also when both come
    // from the settings.
    EXPECT_EQ(loginError(DESIGNER_ACCOUNT, QStringLiteral("t'mp;1")), 18456);
    EXPECT_EQ(loginError(DESIGNER_ACCOUNT, QStringLiteral("583921")), 18456);
}

TEST_F(FirstRunTest, ADatabaseNameFromTheSettingsIsOneName)
{
    // A quote and a bracket in the configured name neither break nor change the statements.
    g_databaseName = QStringLiteral("odd]name'x");
    ASSERT_TRUE(CreateDatabaseIfMissing()) << messages.join(u'\n').toStdString();
    // Compared without toLower(), so the name has to arrive in its exact spelling, bracket and
    // apostrophe included.
    EXPECT_EQ(g_connection->DefaultDatabase(), g_databaseName);
    // A session of its own is needed because rows() and value() connect to kDatabase, which this
    // test does not create.
    auto session = m_server->connect(QString(), QString(), g_databaseName);
    EXPECT_EQ(text(session->execute(QStringLiteral("select count(*) from blank")).resultSets.first().rows.first().first()),
              QStringLiteral("199"));
    session->close();
    // The second run has to find the database under the same odd name; trying to make it again
    // would fail or leave a message.
    ASSERT_TRUE(CreateDatabaseIfMissing());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(databaseExists()); // nothing was made under another name
}

// ---------------------------------------------------------------------------------------------
// Failures inside the set-up block drop the new database, so the next login starts over.

TEST_F(FirstRunTest, AFailingModuleStatementDropsTheDatabase)
{
    // The personnel edition, so that the later run with the real schema has persontable to show.
    g_editionNo = 110;
    int ran = 0;
    bool busyWhileRunning = false;
    // Replaces the module step of the first run. The lambda counts its calls and records the state
    // of the user interface, which can be seen only while the run is under way.
    SetModuleSchemaBuilder([&] {
        ++ran;
        // The wait cursor and the busy flag for as long as the first run takes.
        busyWhileRunning = g_uiBusy && QApplication::overrideCursor()
                           && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The first statement is a real one and the second names a table that does not exist, so
        // the failure comes when the database already has content to be dropped.
        return RunSchemaStatements({PersonnelSchemaStatements().first(),
                                    QStringLiteral("create view brokenview as select x from nosuchtable")});
    });
    EXPECT_FALSE(CreateDatabaseIfMissing());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_FALSE(g_uiBusy);
    // The cursor must be taken back on the failure path too, otherwise the program would keep
    // showing the wait cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(databaseExists());
    // The user is told why (the server's message names the missing table).
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"nosuchtable")) << messages.first().toStdString();

    // The next login makes it again, with the real module schema.
    SetModuleSchemaBuilder(nullptr);
    messages.clear();
    ASSERT_TRUE(CreateDatabaseIfMissing()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(tableExists(QStringLiteral("persontable")));
    // The view belonged to the replaced builder, so it must not appear in the new database.
    EXPECT_FALSE(tableExists(QStringLiteral("brokenview")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from blank")), QStringLiteral("199"));
}

TEST_F(FirstRunTest, ABadWorkbookDropsTheDatabase)
{
    struct Case
    {
        const char *label;
        const char *file;
        QByteArray content; // empty: the file is missing
    };
    const Case cases[] = {
        {"menue.xls missing", "menue.xls", QByteArray()},
        {"Contrast.XLS not a workbook", "Contrast.XLS", QByteArray("chna,engl\r\n1,2\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dir.path() + u'/' + QLatin1String(c.file);
        const QString kept = path + QStringLiteral(".kept");
        // The delivered file is moved aside rather than deleted, so that the next case and the
        // final run get the same content back.
        ASSERT_TRUE(QFile::rename(path, kept));
        // With empty content nothing is written, and the file is missing for the run; otherwise a
        // text file takes the workbook's name.
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(testsupport::writeFile(path, c.content));
        }
        messages.clear();
        EXPECT_FALSE(CreateDatabaseIfMissing());
        // Also the condition for the next case: a database left behind would be found by the next
        // call, which would then not read the workbooks at all.
        EXPECT_FALSE(databaseExists());
        EXPECT_EQ(messages.size(), 1);
        // QFile::rename does not overwrite, so the bad file has to go before the kept one can
        // return. In the case of the missing file there is nothing to remove, hence no check of
        // the result.
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(kept, path));
    }
    messages.clear();
    // With both workbooks back in place the same folder gives a complete first run, so the
    // failures left nothing that blocks it.
    EXPECT_TRUE(CreateDatabaseIfMissing()) << messages.join(u'\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Rows of the workbooks outside the imported ranges.

TEST_F(FirstRunTest, WorkbookRowsOutsideTheRangesAreNotImported)
{
    // Workbooks of our own under the delivered names (the reader goes by content, not by
    // extension).
    auto write = [this](const QString &name, const QString &sheet,
                        const QVector<QVector<QVariant>> &rows) {
        // Written under a name of its own first, then renamed to the delivered name once the file
        // is closed and complete.
        office::XlsxWriter w(dir.path() + QStringLiteral("/made"));
        // The ASSERT macros return from the lambda only, so after a failure here the test body
        // still goes on to its next step.
        ASSERT_TRUE(w.addSheet(sheet));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant &v = rows[r][c];
                // Whole numbers and doubles become number cells, other values text cells. A null
                // value writes nothing, which leaves the cell empty for the reader.
                if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double) {
                    ASSERT_TRUE(w.writeNumber(r, c, v.toDouble()));
                } else if (!v.isNull()) {
                    ASSERT_TRUE(w.writeText(r, c, v.toString()));
                }
            }
        ASSERT_TRUE(w.close()) << w.errorText().toStdString();
        // The delivered workbook copied by SetUp is removed first, because QFile::rename refuses
        // an existing target.
        QFile::remove(dir.path() + u'/' + name);
        ASSERT_TRUE(QFile::rename(w.path(), dir.path() + u'/' + name));
    };
    // An invalid QVariant is null, so it stands for an empty cell in the tables below.
    const QVariant none;
    const QString tick = QStringLiteral("√");
    // Each row: the item number, then the same right and description for all five menus.
    const QVector<std::pair<QVariant, std::pair<QVariant, QVariant>>> items = {
        {QStringLiteral("nou"), {QStringLiteral("t"), QStringLiteral("c")}},
        {1, {tick, QStringLiteral("一")}},
        {0, {tick, QStringLiteral("零")}},
        {19, {none, QStringLiteral("十九")}},
        {20, {tick, QStringLiteral("二十")}},
        {none, {tick, QStringLiteral("空")}},
        {-3, {tick, QStringLiteral("负")}},
        {7, {tick, none}},
        {45, {tick, QStringLiteral("大")}},
    };
    QVector<QVector<QVariant>> menu;
    for (const auto &item : items) {
        // Each row gets 11 cells: the item number and then five pairs of right and description.
        QVector<QVariant> row{item.first};
        for (int m = 1; m <= 5; ++m)
            row << item.second.first << item.second.second;
        menu << row;
    }
    write(QStringLiteral("menue.xls"), QStringLiteral("Sheet1"), menu);
    // Rows 1, 120 and 123 are to be kept, 120 although its sele is empty. The others fall out for
    // a missing name, a missing number or the text "chna" as name, and the heading row for that
    // text as well.
    QVector<QVector<QVariant>> contrast = {
        {QStringLiteral("chna"), QStringLiteral("engl"), QStringLiteral("sele"), QStringLiteral("withe"),
         QStringLiteral("nub"), QStringLiteral("note"), QStringLiteral("nober")},
        {QStringLiteral("公司"), QStringLiteral("sys_compname"), QStringLiteral("系统参数"), 20, 0,
         QStringLiteral("备注"), 1},
        {QStringLiteral("无选择"), QStringLiteral("workno"), none, 8, 0, none, 120},
        {none, QStringLiteral("noname"), QStringLiteral("x"), 8, 0, none, 121},
        {QStringLiteral("无编号"), QStringLiteral("nonumber"), QStringLiteral("x"), 8, 0, none, none},
        {QStringLiteral("chna"), QStringLiteral("again"), QStringLiteral("x"), 8, 0, none, 122},
        {QStringLiteral("金额"), QStringLiteral("amount"), QStringLiteral("x"), 10, 2, none, 123},
    };
    write(QStringLiteral("Contrast.XLS"), QStringLiteral("contrast"), contrast);

    ASSERT_TRUE(CreateDatabaseIfMissing()) << messages.join(u'\n').toStdString();
    // Items 1 to 19 are taken, both ends included, so 0, 20, -3 and 45 are left out along with the
    // heading and the row without a number. Item 7 shows that an empty description does not
    // exclude a row.
    EXPECT_EQ(rows(QStringLiteral("select nou, t1, c1 from admin order by nou")),
              (QStringList{QStringLiteral("1|√|一"), QStringLiteral("7|√|NULL"),
                           QStringLiteral("19|NULL|十九")}));
    EXPECT_EQ(rows(QStringLiteral("select nober, chna, engl, sele, nub from contrast order by nober")),
              (QStringList{QStringLiteral("1|公司|sys_compname|系统参数|0"),
                           QStringLiteral("120|无选择|workno|NULL|0"),
                           QStringLiteral("123|金额|amount|x|2")}));
    // The designer's table holds the same items, so it follows the imported rows and not a fixed
    // list of 19.
    EXPECT_EQ(rows(QStringLiteral("select nou from 设计师 order by nou")),
              (QStringList{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("19")}));
}

// ---------------------------------------------------------------------------------------------
// The connection to master: [system] sql.

TEST_F(FirstRunTest, MasterIsReachedByTheSqlSetting)
{
    ASSERT_TRUE(serverChecksLogins()) << "the embedded server does not check logins";
    // This account does not exist, so a run that succeeds with it must have reached master by the
    // integrated login.
    g_userName = QStringLiteral("nosuchuser");
    // If the password went into the connection string unquoted, the semicolon would start a new
    // key there.
    g_password = QStringLiteral("wrong;Database=master");
    struct Case
    {
        const char *label;
        const char *setting; // nullptr: no key
        bool reached;
    };
    const Case cases[] = {
        {"no key: integrated login", nullptr, true},
        {"empty: integrated login", "", true},
        {"sql2000: integrated login", "sql2000", true},
        {"other text: the typed login", "sql2005", false},
    };
    // The first case makes the database and the next two find it; both count as reached. The last
    // case fails at the connection although the database exists.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.setting)
            setSystemKey(QStringLiteral("sql"), QString::fromUtf8(c.setting));
        else
            QFile::remove(inifo(QStringLiteral("cliuseinfo.ini")));
        messages.clear();
        EXPECT_EQ(CreateDatabaseIfMissing(), c.reached);
        // The lists are compared whole, so a second message or a different text fails as well.
        EXPECT_EQ(messages, c.reached ? QStringList() : QStringList{QStringLiteral("SQL未启动，请先启动SQL重试。")});
    }

    // With the typed login of an account that exists.
    setSystemKey(QStringLiteral("sql"), QStringLiteral("sql2005"));
    g_userName = ADMIN_ACCOUNT;
    g_password = InitialAccountPassword();
    messages.clear();
    EXPECT_TRUE(CreateDatabaseIfMissing());
    EXPECT_TRUE(messages.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// A server that cannot be reached.

TEST_F(FirstRunTest, AServerThatDoesNotAnswerClosesTheMainWindow)
{
    // Counts close events on their way to the window. The filter returns false, so the window
    // still receives them. It is declared before the frame and therefore outlives it.
    struct CloseCounter : QObject
    {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                ++closes;
            return false;
        }
    } counter;
    CMainFrame frame;
    frame.installEventFilter(&counter);
    QStringList started;
    // Records each program that would be started and reports success, so no process runs.
    shell::setRunner([&started](const QString &program, const QStringList &arguments) {
        started << program + u' ' + arguments.join(u' ');
        return true;
    });

    g_serverName = QStringLiteral("NOSUCHSERVER") + shell::computerName(); // not this computer
    g_uiBusy = true; // held by the login
    EXPECT_FALSE(CreateDatabaseIfMissing());
    // Reset before the checks, because TearDown does not clear the runner and the lambda refers to
    // a local list.
    shell::setRunner(nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("SQL未启动，请先启动SQL重试。")});
    EXPECT_TRUE(g_uiBusy); // the login clears it
    EXPECT_TRUE(started.isEmpty()); // "net start" means nothing here
    EXPECT_EQ(counter.closes, 0); // posted, not sent
    // Delivers the posted events; only now does the close reach the window and the counter.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.closes, 1);
}

TEST_F(FirstRunTest, NoSqlServerInstalledEndsTheProgram)
{
    g_serverName = QStringLiteral("NOSUCHSERVER") + shell::computerName(); // not this computer
    // Makes the run believe that no SQL Server is installed. An unreachable server then leads to
    // the question and the end of the program rather than to the message of the test above.
    SetSqlServerInstalledProbe([] { return false; });
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        QStringList asked;
        QStringList opened;
        // The hook answers for the user and keeps the text of the question. It refers to locals of
        // this pass and is replaced in the next one.
        SetFirstRunQuestionHook([&asked, yes](const QString &text) {
            asked << text;
            return yes;
        });
        shell::setOpener([&opened](const QString &target) {
            opened << target;
            return true;
        });
        // Stays at -1 if the program is not ended, which tells that case from an exit with code 0.
        int exitCode = -1;
        try {
            CreateDatabaseIfMissing();
        } catch (const ProgramEnded &e) {
            exitCode = e.exitCode;
        }
        EXPECT_EQ(exitCode, 0);
        // The program is left by an exception here, so the busy flag has to be cleared before the
        // end or while unwinding.
        EXPECT_FALSE(g_uiBusy);
        EXPECT_EQ(asked, QStringList{QStringLiteral(
                             "系统未找到 MS SQL 无法继续运行.请先安装SQL后再试。您是否需要下载SQL简易版(MSDE.rar)?")});
        EXPECT_EQ(opened.size(), yes ? 1 : 0);
        // The size check above is an EXPECT and does not stop the test, so first() needs this
        // guard against an empty list.
        if (yes && !opened.isEmpty()) {
            EXPECT_TRUE(opened.first().endsWith(u"?sort=reqmsde")) << opened.first().toStdString();
        }
        // The question goes through its own hook, so an empty list means that no message box was
        // shown besides it.
        EXPECT_TRUE(messages.isEmpty());
    }
}

} // namespace
