/*
 * Creates the application's database when the server does not have it and fills it with its
 * starting tables. The shared connection is opened on master, with one attempt to start the server
 * if that fails; then the database is created, the base tables are made, two workbooks are
 * imported and the edition's own schema is built. A failing build drops the new database again,
 * and a finished one is followed by the login batches of two accounts. All statements run through
 * one command on one connection, so their order matters.
 */
#include "FirstRun.h"

#include "CMainFrame.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "LoginBatch.h"
#include "MaterialSchema.h"
#include "MessageBox.h"
#include "Openers.h"
#include "PersonnelSchema.h"
#include "SqlText.h"
#include "UiBusyGuard.h"

#include "ado/Ado.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

namespace {

const QString kNotInstalled = QStringLiteral(
    "系统未找到 MS SQL 无法继续运行.请先安装SQL后再试。您是否需要下载SQL简易版(MSDE.rar)?");
const QString kNotStarted = QStringLiteral("SQL未启动，请先启动SQL重试。");
// Shown when the new database had to be dropped again; followed by the server's reason.
const QString kCreationFailed = QStringLiteral("数据库创建失败，已撤销，请检查后重试。\n");
// The download page of the free database engine on the maker's web host.
const QString kDownloadPage = MAKER_SITE + QStringLiteral("/corvane/download.htm?sort=reqmsde");
const QString kStartServer = QStringLiteral("Cmd.exe /C net start mssqlserver");
const QString kStartDtc = QStringLiteral("Cmd.exe /C net start msdtc");
const QString kWorkbookProvider = QStringLiteral("MicroSoft.Jet.OleDB.4.0");

// The second option is an advanced one, so the first has to be set and put into effect before it
// can be changed. The workbook imports depend on it, as they read through openrowset.
const QString kAllowImports = QStringLiteral(
    "EXEC sp_configure 'show advanced options', 1  RECONFIGURE  "
    "EXEC sp_configure 'Ad Hoc Distributed Queries', 1  RECONFIGURE  ");

const QString kCreateAccedit = QStringLiteral(
    "create table accedit (name nvarchar(16) not null primary key, changname nvarchar(30) null, "
    "changtim datetime null, acc1 int null, acc2 int null, mark1 nvarchar(16) null, "
    "mark2 nvarchar(16) null, mark3 nvarchar(16) null, uname nvarchar(50) null, "
    "utel nvarchar(50) null, ufax nvarchar(50) null, umob nvarchar(50) null, "
    "uother1 nvarchar(50) null, uother2 nvarchar(50) null)");

// Because nober is the primary key, a number that occurs twice in the workbook makes the import
// fail, and with it the whole build.
const QString kCreateContrast = QStringLiteral(
    "create table contrast (chna nvarchar(100) not null, engl nvarchar(30) not null, "
    "sele nvarchar(30) null, withe int null, nub int null, note nvarchar(100) null, "
    "nober int not null primary key)");

const QString kCreateAdmin = QStringLiteral(
    "create table admin (nou int not null primary key, t1 nvarchar(5) null, c1 nvarchar(50) null, "
    "t2 nvarchar(5) null, c2 nvarchar(50) null, t3 nvarchar(5) null, c3 nvarchar(50) null, "
    "t4 nvarchar(5) null, c4 nvarchar(50) null, t5 nvarchar(5) null, c5 nvarchar(50) null)");

// Adds 199 rows, for @t from 1 to 199. Only d1 gets a value: d22 numbers itself and the other
// columns stay null.
const QString kFillBlank = QStringLiteral(
    "declare @t int set @t=1 while @t<200 begin insert  blank(d1) values('') set @t=@t+1 end ");

// "prefix1 type, prefix2 type, ..." for the numbers first to last.
QString columns(const char *prefix, int first, int last, const char *type)
{
    // Both ends are included: prefix "d" with 1 to 2 and "int null" gives "d1 int null, d2 int
    // null". A first number above the last gives an empty text.
    QStringList list;
    for (int i = first; i <= last; ++i)
        list << QString::fromLatin1(prefix) + QString::number(i) + u' ' + QString::fromLatin1(type);
    return list.join(QStringLiteral(", "));
}

QString createBlank()
{
    return QStringLiteral("create table blank (") + columns("d", 1, 10, "nvarchar(30) null")
           + QStringLiteral(", d11 int null, ") + columns("d", 12, 20, "decimal(18,2) null")
           + QStringLiteral(", d21 datetime null, d23 datetime null, "
                            "d22 int identity(1,1) primary key)");
}

QString createUsertable()
{
    // The numbering runs parallel to blank: 1 to 10 texts, 11 a whole number, 12 to 20 decimals,
    // 21 and 23 dates, 22 the identity key. Here the texts are longer and the dates 24 and 25 are
    // added.
    return QStringLiteral("create table usertable (")
           + columns("used", 1, 10, "nvarchar(100) null") + QStringLiteral(", used11 int null, ")
           + columns("used", 12, 20, "decimal(18,2) null")
           + QStringLiteral(", used21 datetime null, used23 datetime null, used24 datetime null, "
                            "used25 datetime null, used22 int identity(1,1) primary key)");
}

QString createPic()
{
    return QStringLiteral("create table pic (id int identity(1,1) primary key, ")
           + columns("e", 1, 8, "nvarchar(30) null")
           + QStringLiteral(", photo image null, photo1 image null, photo2 image null)");
}

QString createFloatdata()
{
    return QStringLiteral("create table floatdata (") + columns("fd", 1, 10, "datetime null")
           + QStringLiteral(", ") + columns("fd", 11, 20, "nvarchar(100) null")
           + QStringLiteral(", ") + columns("fd", 21, 59, "decimal(18,2) null")
           + QStringLiteral(", fd60 int null, fd61 int identity(1,1) primary key)");
}

QString createOtpe()
{
    // The numbers 41 to 49 do not exist, so code that walks the columns by number must skip from
    // 40 to 50.
    return QStringLiteral("create table otpe (") + columns("otpe", 1, 5, "datetime null")
           + QStringLiteral(", ") + columns("otpe", 6, 20, "nvarchar(100) null")
           + QStringLiteral(", ") + columns("otpe", 21, 40, "decimal(18,2) null")
           + QStringLiteral(", otpe50 int null, otpe51 int identity(1,1) primary key)");
}

// The database name as a delimited identifier, so that a name from the settings cannot change
// what the statement does.
QString databaseIdentifier()
{
    return SqlDelimitedName(g_databaseName);
}

// openrowset(...) over a sheet of a workbook in the application folder; the server opens the
// file itself (it runs on this computer).
QString workbookRowset(const QString &file, const QString &sheet)
{
    // With HDR=no the provider names the columns F1, F2 and so on and returns a heading row as
    // data. The imports therefore select by these names and filter the rows themselves.
    const QString providerString = QStringLiteral("Excel 5.0;HDR=no;Database=") + g_appDir
                                   + u'\\' + file;
    // The sheet name goes in as it stands, so it must hold no quote or bracket; both callers pass
    // fixed names.
    return QStringLiteral("openrowset(") + SqlTextLiteral(kWorkbookProvider) + u','
           + SqlTextLiteral(providerString)
           + QStringLiteral(",'select * from [") + sheet + QStringLiteral("$]')");
}

QString importContrast()
{
    // The last two columns change places: f7 supplies nober and f6 supplies note. The condition
    // drops the heading row, whose first cell is "chna", and rows without a number, which the key
    // would refuse.
    return QStringLiteral("insert contrast(chna,engl,sele,withe,nub,nober,note) "
                          "select f1,f2,nullif(f3,''),f4,f5,f7,f6 from ")
           + workbookRowset(QStringLiteral("Contrast.XLS"), QStringLiteral("contrast"))
           + QStringLiteral(" where f1<>'chna' and f7 is not null ");
}

QString importAdmin()
{
    QStringList values;
    // The insert names no columns, so f1 to f11 must match the eleven columns of admin in their
    // order. Empty cells become null.
    for (int i = 1; i <= 11; ++i)
        values << QStringLiteral("nullif(f%1,'')").arg(i);
    return QStringLiteral("insert admin select ") + values.join(u',') + QStringLiteral(" from ")
           + workbookRowset(QStringLiteral("menue.xls"), QStringLiteral("Sheet1"))
           + QStringLiteral(" where f1>0 and f1<20 ");
}

// The connection string to master: "sql2000" (the default, also for an empty value) logs in
// with the integrated login, anything else with the user and password typed at the login.
QString masterConnectionString()
{
    QString text = QStringLiteral("Driver={SQL Server};Server=")
                   + ado::quoteConnectionValue(g_serverName) + QStringLiteral(";Database=master;Uid=");
    if (GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"), QStringLiteral("sql"),
                     QStringLiteral("sql2000"))
        == QStringLiteral("sql2000"))
        return text + QStringLiteral(";pwd=");
    return text + ado::quoteConnectionValue(g_userName) + QStringLiteral(";pwd=")
           + ado::quoteConnectionValue(g_password);
}

bool openMaster(const QString &connectionString)
{
    // ADO refuses to open a connection that is already open, so it is closed first. A false result
    // lets the caller try again with the same text.
    try {
        if (g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_connection->Open(connectionString);
        return true;
    } catch (const ado::Error &) {
        return false;
    }
}

void run(const QString &sql)
{
    // Needs the command's active connection to be set already. Failures leave as ado::Error, and
    // g_recordset is not touched.
    g_command->setCommandText(sql);
    g_command->setCommandType(ado::adCmdText);
    g_command->Execute();
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<CMainFrame *>(w))
            return w;
    // Null when no main frame exists among the top-level windows; the caller then has nothing to
    // close.
    return nullptr;
}

SqlServerInstalledProbe &installedProbe()
{
    static SqlServerInstalledProbe probe;
    return probe;
}

FirstRunQuestionHook &questionHook()
{
    static FirstRunQuestionHook hook;
    return hook;
}

ModuleSchemaBuilder &moduleBuilder()
{
    static ModuleSchemaBuilder builder;
    return builder;
}

bool sqlServerInstalled()
{
    // On Windows: the key SOFTWARE\Microsoft\MSSQLServer\MSSQLServer\CurrentVersion under the
    // local machine's root. The embedded server needs no installation.
    if (const SqlServerInstalledProbe &probe = installedProbe())
        return probe();
    return true;
}

bool askYesNo(const QString &text)
{
    if (const FirstRunQuestionHook &hook = questionHook())
        return hook(text);
    QMessageBox box(QMessageBox::NoIcon, CMainFrame::APPLICATION_TITLE, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Leaving the box with Escape counts as no, so the download page is not opened.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// The wait cursor at once, for as long as the first run takes.
class WaitCursor
{
public:
    WaitCursor()
    {
        // Override cursors need a QApplication. Without one the cursor is left alone, and m_set
        // keeps the destructor from restoring a cursor that was not set here.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            m_set = false;
    }
    ~WaitCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_set = true;
};

// The set-up block in the new database; throws ado::Error at the first failing statement.
void buildDatabase()
{
    shell::startHidden(kStartDtc);
    // Gives the service a second before the first statement runs.
    QThread::msleep(1000);
    // The tables below are named without a database, so this has to come before them; otherwise
    // they would be made in master.
    run(QStringLiteral("use ") + databaseIdentifier());
    try {
        run(kAllowImports);
    } catch (const ado::Error &) {
        // the imports may be allowed already; when they are not, the import says so
    }
    run(kCreateAccedit);
    run(kCreateContrast);
    run(importContrast());
    run(kCreateAdmin);
    run(importAdmin());
    run(QStringLiteral("insert accedit(name) values('admin')"));
    // Creates the table with the columns and rows that admin has at this moment, so it must follow
    // the import. The primary key is not carried over.
    run(QStringLiteral("select * into 设计师  from admin "));
    run(QStringLiteral("insert accedit(name) values('设计师')"));
    run(createBlank());
    run(createUsertable());
    run(kFillBlank);
    run(createPic());
    run(createFloatdata());
    run(createOtpe());

    bool hasModule = true;
    bool built = true;
    // A builder set from outside stands in for both schema functions, yet it is called only in
    // editions that have a module. Other editions get the base tables alone.
    if (const ModuleSchemaBuilder &builder = moduleBuilder();
        builder && (IsPersonnelEdition(g_editionNo) || IsMaterialsEdition(g_editionNo)))
        built = builder();
    else if (IsPersonnelEdition(g_editionNo))
        built = CreatePersonnelSchema();
    else if (IsMaterialsEdition(g_editionNo))
        built = CreateMaterialSchema();
    else
        hasModule = false;
    if (hasModule && !built) {
        // The builders report nothing themselves; the connection keeps the server's reason.
        const QVector<ado::Error> errors = g_connection->Errors();
        if (!errors.isEmpty())
            throw errors.first();
        // Used when the connection lists no error, so that a failed builder still reaches the
        // caller as an ado::Error and the database is dropped.
        throw ado::Error(ado::DB_E_ERRORSINCOMMAND, QString());
    }
}

} // namespace

void SetSqlServerInstalledProbe(SqlServerInstalledProbe probe)
{
    installedProbe() = std::move(probe);
}

void SetFirstRunQuestionHook(FirstRunQuestionHook hook)
{
    questionHook() = std::move(hook);
}

void SetModuleSchemaBuilder(ModuleSchemaBuilder builder)
{
    moduleBuilder() = std::move(builder);
}

// Returns false when there is no connection object, when the server cannot be reached, or when the
// build failed. True means that the database was built or that CREATE DATABASE was refused.
bool CreateDatabaseIfMissing()
{
    // The login holds the flag already; the guard then leaves it to the login.
    UiBusyGuard busy;
    WaitCursor cursor;
    if (!g_connection || !g_command) {
        AfxMessageBox(kNotStarted);
        return false;
    }
    // Held until the function returns, so that other users of the lock run nothing between these
    // statements while the connection moves from master to the new database.
    auto lock = LockSharedConnection();

    const QString master = masterConnectionString();
    if (!openMaster(master)) {
        // Asked only after a failed connection: without an installed server there is nothing to
        // start, so the program offers the download and ends.
        if (!sqlServerInstalled()) {
            if (askYesNo(kNotInstalled))
                shell::openWithAssociated(kDownloadPage);
            g_uiBusy = false;
            EndProgram(0);
        }
        shell::startHidden(kStartServer);
        QThread::msleep(1000);
        if (!openMaster(master)) {
            AfxMessageBox(kNotStarted);
            // The close is queued, so it runs from the event loop after this function has returned
            // and released its lock.
            if (QWidget *frame = mainWindow())
                QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
            return false;
        }
    }
    g_command->setActiveConnection(g_connection);

    try {
        // Kept out of the try block below on purpose: a refusal because the database exists must
        // not reach the drop there, which would delete the user's data.
        run(QStringLiteral("CREATE DATABASE ") + databaseIdentifier());
    } catch (const ado::Error &) {
        return true; // it exists already (or cannot be made): left as it is
    }

    try {
        buildDatabase();
    } catch (const ado::Error &e) {
        try {
            // A database that is in use cannot be dropped, so the connection goes back to master
            // first.
            run(QStringLiteral("use master"));
            run(QStringLiteral("drop database ") + databaseIdentifier());
        } catch (const ado::Error &) {
        }
        // The reason shown is that of the failed build; an error during the drop is swallowed and
        // does not replace it.
        AfxMessageBox(kCreationFailed + e.description());
        return false;
    }

    for (const QString &account : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        // Each account has its own try block, so a failure for the first does not keep the second
        // from being made.
        try {
            run(LoginBatch(account));
        } catch (const ado::Error &) {
            // a login that cannot be made is left out; the database stays
        }
    }
    return true;
}
