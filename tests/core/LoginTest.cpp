// The login dialog driven with keys and clicks: its set-up from the settings, the designer
// preset, the refusals and their messages, the key rules, the user list, the help page, the
// colours and the connection string; against the embedded server the first login, a wrong
// password, the rights and profile of a fixture rights table and the menus they enable, the
// after-login texts and a statistics run.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "ErrorReport.h"
#include "FirstRun.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "ModalHelpers.h"
#include "StatisticsWorker.h"
#include "TestSupport.h"
#include "innter.h"

#include "ado/ConnectionString.h"
#include "registry/Registry.h"
#include "shell/Shell.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kNoRights = QStringLiteral("用户( %1 )未获得使用Velmora软件的权限，请用授权用户名登入。");
const QString kLoginFailed = QStringLiteral("登录失败,请检查后重试。");

// The login's owner: records the commands posted to it.
class Owner : public QWidget
{
public:
    QList<int> commands;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == WM_COMMAND) {
            commands << static_cast<CommandEvent *>(e)->id();
            return true;
        }
        return QWidget::event(e);
    }
};

class Login : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        g_editionNo = 110;
        g_uiBusy = false;
        g_pendingStockDocuments = true;
        g_databaseName = QStringLiteral("corvane");
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        registry::deleteTree(QStringLiteral("Control Panel"));
    }
    void TearDown() override
    {
        m_dialog.reset();
        shell::setOpener({});
        std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
        g_uiBusy = false;
        AppFolderTest::TearDown();
    }

    static QString system(const QString &key)
    {
        return GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"), key, QString());
    }

    innter *dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<innter>(&m_owner);
            m_dialog->show();
            QApplication::setActiveWindow(m_dialog.get());
            QCoreApplication::processEvents();
        }
        return m_dialog.get();
    }

    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Types the three fields as a user would: each field emptied and typed anew.
    void type(const QString &server, const QString &user, const QString &password)
    {
        innter *d = dialog();
        QLineEdit *serverEdit = d->serverBox()->lineEdit();
        serverEdit->clear();
        QTest::keyClicks(serverEdit, server);
        if (d->userBox()->isEnabled()) {
            d->userBox()->lineEdit()->clear();
            QTest::keyClicks(d->userBox()->lineEdit(), user);
        }
        d->passwordEdit()->clear();
        QTest::keyClicks(d->passwordEdit(), password);
    }

    // Presses "登入" with Enter, answering the message boxes that come; their texts.
    QStringList pressLogin()
    {
        auto *ok = static_cast<QPushButton *>(dialog()->control(innter::IDC_OK));
        return messagesDuring([&] {
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Return);
            QCoreApplication::processEvents();
        });
    }

    Owner m_owner;
    std::unique_ptr<innter> m_dialog;
};

TEST_F(Login, SetUpShowsTheLastServerAndTheRecentUsersAndWritesTheDateFormat)
{
    settings(QStringLiteral("[system]\nsqlserver=DBHOST\nuser1=张三\nuser3=李四\n"));
    innter *d = dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Velmora软件"));
    EXPECT_EQ(items(d->serverBox()), QStringList{"DBHOST"});
    EXPECT_EQ(d->serverBox()->currentText(), QStringLiteral("DBHOST"));
    EXPECT_EQ(items(d->userBox()), (QStringList{"张三", "李四"})); // no blank for user2
    EXPECT_EQ(d->userBox()->currentText(), QStringLiteral("张三"));
    EXPECT_TRUE(d->userBox()->isEnabled());
    EXPECT_EQ(d->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(g_computerName, shell::computerName());
    const QString intl = QStringLiteral("Control Panel\\International");
    EXPECT_EQ(registry::stringValue(intl, QStringLiteral("sShortDate")), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(registry::stringValue(intl, QStringLiteral("iLZero")), QStringLiteral("1"));

    // The texts and the hidden enumeration button.
    auto text = [d](int id) {
        QWidget *w = d->control(id);
        if (auto *b = qobject_cast<QPushButton *>(w))
            return b->text();
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text();
        return QString();
    };
    EXPECT_EQ(text(innter::IDC_OK), QStringLiteral("登入"));
    EXPECT_EQ(text(innter::IDC_HELP), QStringLiteral("帮助"));
    EXPECT_EQ(text(innter::IDC_CANCEL), QStringLiteral("取消"));
    EXPECT_EQ(text(innter::IDC_LABEL_SERVER), QStringLiteral("服务器"));
    EXPECT_EQ(text(innter::IDC_LABEL_USER), QStringLiteral("用户名"));
    EXPECT_EQ(text(innter::IDC_LABEL_PASSWORD), QStringLiteral("密  码"));
    EXPECT_FALSE(d->control(innter::IDC_ENUM_SERVERS)->isVisible());

    // The layout: twice the bitmap's height, every control inside the window.
    EXPECT_EQ(d->height(), 2 * 160);
    for (int id : {innter::IDC_SERVER, innter::IDC_USER, innter::IDC_PASSWORD, innter::IDC_OK})
        EXPECT_TRUE(d->rect().contains(d->control(id)->geometry())) << id;
}

TEST_F(Login, WithoutALastServerThisComputerIsOffered)
{
    innter *d = dialog();
    EXPECT_EQ(items(d->serverBox()), QStringList{shell::computerName()});
    EXPECT_EQ(d->userBox()->count(), 0); // no recent user, no blank entries
}

TEST_F(Login, TheDesignerPresetCannotBeChanged)
{
    g_userName = DESIGNER_ACCOUNT;
    settings(QStringLiteral("[system]\nuser1=admin\n"));
    innter *d = dialog();
    EXPECT_EQ(d->userBox()->currentText(), DESIGNER_ACCOUNT);
    EXPECT_FALSE(d->userBox()->isEnabled());
    EXPECT_TRUE(d->serverBox()->isEnabled());
    EXPECT_TRUE(d->passwordEdit()->isEnabled());
}

TEST_F(Login, RefusalsKeepTheDialogOpenWithTheirMessages)
{
    const struct
    {
        const char *server;
        const char *user;
        const char *message;
    } cases[] = {
        {"", "admin", "服务器名称不可为空"},
        {"   ", "admin", "服务器名称不可为空"},
        {"dbhost", "", "用户名称不可为空"},
        {"dbhost", "   ", "用户名称不可为空"},
        {"dbhost", "sa", "此用户名已禁用,请使用其他用户名登入。"},
        {"dbhost", "SA", "此用户名已禁用,请使用其他用户名登入。"},
        {"dbhost", "Sa  ", "此用户名已禁用,请使用其他用户名登入。"},
    };
    for (const auto &c : cases) {
        type(QString::fromUtf8(c.server), QString::fromUtf8(c.user), QStringLiteral("pw"));
        EXPECT_EQ(pressLogin(), QStringList{QString::fromUtf8(c.message)}) << c.server << "/" << c.user;
        EXPECT_TRUE(dialog()->isVisible());
        EXPECT_EQ(dialog()->result(), 0);
        EXPECT_FALSE(g_uiBusy);
    }
    EXPECT_TRUE(m_owner.commands.isEmpty());
    // The fields were taken before the checks: trimmed at the end, the server in upper case.
    EXPECT_EQ(g_serverName, QStringLiteral("DBHOST"));
    EXPECT_EQ(g_userName, QStringLiteral("Sa"));
    EXPECT_EQ(g_password, QStringLiteral("pw"));
    // Refusals write nothing.
    EXPECT_EQ(system(QStringLiteral("sqlserver")), QString());
    EXPECT_EQ(system(QStringLiteral("user1")), QString());
}

TEST_F(Login, AServerOnAnotherComputerThatCannotBeReachedLeavesTheDialogOpen)
{
    type(QStringLiteral("elsewhere-") + shell::computerName(), QStringLiteral("admin"), QStringLiteral("x"));
    EXPECT_EQ(pressLogin(), QStringList{kLoginFailed});
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(g_uiBusy);
    EXPECT_EQ(system(QStringLiteral("sqlserver")), QString());
    EXPECT_TRUE(m_owner.commands.isEmpty());
    // The typed values stay for another try.
    EXPECT_EQ(dialog()->userBox()->currentText(), QStringLiteral("admin"));
}

TEST_F(Login, AFailedFirstRunClosesTheDialogAsCancelled)
{
    // No server can be reached here (no connection objects): the first run gives up.
    type(shell::computerName().toLower(), QStringLiteral("nobody"), QStringLiteral("x"));
    const QStringList texts = pressLogin();
    QTest::qWait(50);
    EXPECT_EQ(texts, QStringList{QStringLiteral("SQL未启动，请先启动SQL重试。")});
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(dialog()->result(), int(QDialog::Rejected));
    EXPECT_FALSE(g_uiBusy);
    EXPECT_TRUE(m_owner.commands.isEmpty());
}

TEST_F(Login, EnterMovesOnAndPressesOnlyTheLoginButtonF12NeedsCtrl)
{
    settings(QStringLiteral("[system]\nsqlserver=DBHOST\n"));
    innter *d = dialog();
    d->serverBox()->lineEdit()->setFocus();
    QTest::keyClick(d->serverBox()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(d->userBox()->hasFocus() || d->userBox()->lineEdit()->hasFocus());
    QTest::keyClick(d->userBox()->lineEdit(), Qt::Key_Enter);
    EXPECT_TRUE(d->passwordEdit()->hasFocus());
    QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
    EXPECT_TRUE(d->control(innter::IDC_OK)->hasFocus());
    EXPECT_TRUE(d->isVisible()); // nothing was pressed on the way

    // F12 alone does nothing; Ctrl+F12 enumerates: without network servers only this
    // computer is left, selected.
    QTest::keyClick(d->passwordEdit(), Qt::Key_F12);
    EXPECT_EQ(items(d->serverBox()), QStringList{"DBHOST"});
    QTest::keyClick(d->passwordEdit(), Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(items(d->serverBox()), QStringList{shell::computerName()});
    EXPECT_EQ(d->serverBox()->currentText(), shell::computerName());
    EXPECT_FALSE(g_uiBusy);

    // Escape cancels.
    QTest::keyClick(d->passwordEdit(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), int(QDialog::Rejected));
    EXPECT_TRUE(m_owner.commands.isEmpty());
}

TEST_F(Login, CtrlF12ListsTheServersFreeTdsIsSetUpFor)
{
    // The user's own FreeTDS file (the home folder of the tests is a private one); Debian's
    // examples of the system's file are left out.
    const QString path = QDir::homePath() + QStringLiteral("/.freetds.conf");
    QFile conf(path);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[Zentrale]\n\thost = 10.1.2.3\n[egServer73]\n\thost = x\n[Lager]\n\thost = lager\n");
    conf.close();
    innter *d = dialog();
    QTest::keyClick(d->passwordEdit(), Qt::Key_F12, Qt::ControlModifier);
    QFile::remove(path);
    EXPECT_EQ(items(d->serverBox()).mid(0, 2), (QStringList{"Zentrale", "Lager"}));
    EXPECT_FALSE(items(d->serverBox()).contains(QStringLiteral("egServer73")));
    EXPECT_EQ(d->serverBox()->currentText(), QStringLiteral("Zentrale"));
}

TEST_F(Login, TheUserListIsReadAgainWhenItOpens)
{
    settings(QStringLiteral("[system]\nuser1=a\n"));
    innter *d = dialog();
    WriteIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"), QStringLiteral("user2"),
                   QStringLiteral("b"));
    d->userBox()->showPopup();
    EXPECT_EQ(items(d->userBox()), (QStringList{"a", "b"}));
    d->userBox()->hidePopup();
}

TEST_F(Login, TheUserListHoldsOnlyTheNamesThatAreThere)
{
    // user1 gone (its key deleted by an empty value), the second name is the first entry.
    settings(QStringLiteral("[system]\nuser1=\nuser2=王五\n"));
    innter *d = dialog();
    EXPECT_EQ(items(d->userBox()), QStringList{"王五"});
    EXPECT_EQ(d->userBox()->currentText(), QStringLiteral("王五"));
    d->userBox()->showPopup();
    EXPECT_EQ(items(d->userBox()), QStringList{"王五"});
    d->userBox()->hidePopup();
}

TEST_F(Login, RecentUsersKeepTheLatestFirst)
{
    const struct
    {
        const char *before[3];
        const char *user;
        const char *after[3];
    } cases[] = {
        {{"a", "b", "c"}, "a", {"a", "b", "c"}},
        {{"a", "b", "c"}, "b", {"b", "a", "c"}},
        {{"a", "b", "c"}, "c", {"c", "a", "b"}},
        {{"a", "b", "c"}, "d", {"d", "a", "b"}},
        {{"", "", ""}, "d", {"d", "", ""}},
        {{"a", "", ""}, "d", {"d", "a", ""}},
    };
    for (const auto &c : cases) {
        settings(QStringLiteral("[system]\nuser1=%1\nuser2=%2\nuser3=%3\n")
                     .arg(QString::fromUtf8(c.before[0]), QString::fromUtf8(c.before[1]),
                          QString::fromUtf8(c.before[2])));
        innter::RememberRecentUser(QString::fromUtf8(c.user));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(system(QStringLiteral("user%1").arg(k + 1)), QString::fromUtf8(c.after[k]))
                << c.user << " user" << k + 1;
    }
}

TEST_F(Login, HelpOpensTheConfiguredPageOrTheMakersOne)
{
    QStringList opened;
    shell::setOpener([&](const QString &target) {
        opened << target;
        return true;
    });
    static_cast<QPushButton *>(dialog()->control(innter::IDC_HELP))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/corvane/help.htm"))) << opened[0].toStdString();

    // A file of the settings, written with '\', is opened by its native path.
    settings(QStringLiteral("[system]\nhelp=%path%\\html\\help.htm\n"));
    innter::OpenHelpPage();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], g_appDir + QStringLiteral("/html/help.htm"));
}

TEST_F(Login, LabelsAndFieldsAreBlue)
{
    innter *d = dialog();
    const QColor blue(0, 0, 255);
    for (int id : {innter::IDC_LABEL_SERVER, innter::IDC_LABEL_USER, innter::IDC_LABEL_PASSWORD}) {
        QWidget *label = d->control(id);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), blue) << id;
        EXPECT_FALSE(label->autoFillBackground()) << id;
    }
    EXPECT_EQ(d->serverBox()->lineEdit()->palette().color(QPalette::Text), blue);
    EXPECT_EQ(d->userBox()->lineEdit()->palette().color(QPalette::Text), blue);
    EXPECT_EQ(d->passwordEdit()->palette().color(QPalette::Text), blue);
}

TEST_F(Login, TypedValuesCannotAddAttributesToTheConnectionString)
{
    g_serverName = QStringLiteral("HOST;Initial Catalog=master");
    g_userName = QStringLiteral("o'neil");
    g_password = QStringLiteral("a;Data Source=evil\"x'");
    g_databaseName = QStringLiteral("corvane");
    ado::ConnectionString cs;
    ASSERT_TRUE(ado::ConnectionString::parse(innter::LoginConnectionString(), &cs));
    EXPECT_EQ(cs.provider(), QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(cs.server(), g_serverName);
    EXPECT_EQ(cs.user(), g_userName);
    EXPECT_EQ(cs.password(), g_password);
    EXPECT_EQ(cs.database(), QStringLiteral("corvane"));
    EXPECT_EQ(cs.value(QStringLiteral("Persist Security Info")), QStringLiteral("False"));
}

TEST_F(Login, Screenshot)
{
    const QString shot = qEnvironmentVariable("CORVANE_LOGIN_SCREENSHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "CORVANE_LOGIN_SCREENSHOT names the picture to write";
    settings(QStringLiteral("[system]\nsqlserver=%1\nuser1=admin\nuser2=张三\n").arg(shell::computerName()));
    innter *d = dialog();
    QTest::keyClicks(d->passwordEdit(), QStringLiteral("secret"));
    EXPECT_TRUE(d->grab().save(shot));
}

// ---------------------------------------------------------------------------------------------
// Against the embedded server.


struct ProgramEnded
{
    int exitCode;
};

// The integrated login (empty user id) of the data folder's owner.
QString adminString(const QString &database)
{
    return QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
           + QStringLiteral(";Database=") + database + QStringLiteral(";Uid=;pwd=");
}

// What the engine can do yet: make databases with CREATE DATABASE (without it the tests work
// in master, which always exists), and check the passwords of logins.
struct EngineAbilities
{
    QString noMaster;         // why master cannot be opened; empty when it can
    QString noCreateDatabase; // why CREATE DATABASE fails; empty when it works
    bool checksLogins = false;
};

const EngineAbilities &engine()
{
    static const EngineAbilities abilities = [] {
        EngineAbilities a;
        try {
            auto master = ado::Connection::create();
            master->Open(adminString(QStringLiteral("master")));
            try {
                master->Execute(QStringLiteral("create database loginprobe"));
            } catch (const ado::Error &e) {
                a.noCreateDatabase = e.description();
            }
            master->Close();
        } catch (const ado::Error &e) {
            a.noMaster = e.description();
            return a;
        }
        try {
            auto c = ado::Connection::create();
            c->Open(QStringLiteral("Driver={SQL Server};Server=") + shell::computerName()
                    + QStringLiteral(";Database=master;Uid=nosuchlogin;pwd=wrong"));
        } catch (const ado::Error &) {
            a.checksLogins = true;
        }
        return a;
    }();
    return abilities;
}

class LoginDatabase : public Login
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine().noMaster.isEmpty()) << "the embedded server cannot be reached: "
                                                 << engine().noMaster.toStdString();
        m_ready = true;
        Login::SetUp();
        // One database per test, which the first run of each makes; master when the engine
        // cannot make databases yet.
        static int counter = 0;
        g_databaseName = engine().noCreateDatabase.isEmpty()
                             ? QStringLiteral("logintest%1").arg(++counter)
                             : QStringLiteral("master");
        g_recordset = ado::Recordset::create();
        g_connection = ado::Connection::create();
        g_command = ado::Command::create();
        settings(QStringLiteral("[system]\ninitpwd=583921\ntemppwd=pxqmvt\n"));
        // The delivered workbooks that the first run imports.
        for (const char *name : {"Contrast.XLS", "menue.xls"})
            ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + QStringLiteral("/appdir/") + QLatin1String(name),
                                    dir.path() + u'/' + QLatin1String(name)));
    }
    void TearDown() override
    {
        if (!m_ready)
            return;
        if (g_connection && g_connection->State() == ado::adStateOpen)
            g_connection->Close();
        g_recordset.reset();
        g_command.reset();
        g_connection.reset();
        Login::TearDown();
    }

    bool m_ready = false;

    // Runs batches in the test's database through the integrated login.
    static void exec(const QString &sql)
    {
        auto c = ado::Connection::create();
        c->Open(adminString(g_databaseName));
        c->Execute(sql);
        c->Close();
    }
    static int count(const QString &sql)
    {
        auto c = ado::Connection::create();
        c->Open(adminString(g_databaseName));
        auto rs = c->Execute(sql);
        const int n = rs->Fields().Item(0).Value().toInt();
        c->Close();
        return n;
    }

    // The database with the logins of the special accounts, as the first run makes it, and
    // the tables the login reads.
    void makeDatabase()
    {
        g_serverName = shell::computerName();
        ASSERT_TRUE(CreateDatabaseIfMissing());
        g_connection->Close();
        // In master, the tables of an earlier test go first.
        for (const char *table : {"admin", "accedit", "contrast", "inventory", "log1", "keep1"}) {
            try {
                exec(QStringLiteral("drop table ") + QString::fromLatin1(table));
            } catch (const ado::Error &) {
            }
        }
        fillFixture();
    }

    // The tables the login reads, with a rights table whose menu C column holds the check
    // mark in several spellings.
    static void fillFixture()
    {
        exec(QStringLiteral(
            "create table admin(nou int not null primary key, t1 nvarchar(5) null, c1 nvarchar(50) null,"
            " t2 nvarchar(5) null, c2 nvarchar(50) null, t3 nvarchar(5) null, c3 nvarchar(50) null,"
            " t4 nvarchar(5) null, c4 nvarchar(50) null, t5 nvarchar(5) null, c5 nvarchar(50) null)"));
        exec(QStringLiteral(
            "insert admin(nou,t1,t2,t3,t4,t5) values(1,'√',null,' √ ',null,null)"
            " insert admin(nou,t1,t3) values(2,null,'1')"
            " insert admin(nou,t1,t3) values(3,null,'Y')"
            " insert admin(nou,t1,t3,t5) values(7,'√ ',null,'√')"
            " insert admin(nou,t2) values(20,'√')"));
        exec(QStringLiteral(
            "create table accedit(name nvarchar(16) not null primary key, uname nvarchar(50) null,"
            " utel nvarchar(50) null, ufax nvarchar(50) null, umob nvarchar(50) null,"
            " uother1 nvarchar(50) null, uother2 nvarchar(50) null, mark1 nvarchar(16) null,"
            " mark2 nvarchar(16) null, mark3 nvarchar(16) null)"
            " insert accedit values('admin','王五','010-1','010-2','139','o1','o2','0102','分厂','B')"));
        exec(QStringLiteral(
            "create table contrast(chna nvarchar(100) not null, engl nvarchar(30) not null,"
            " sele nvarchar(30) null, withe int null, nub int null, note nvarchar(100) null,"
            " nober int not null primary key)"
            " insert contrast(chna,engl,nober) values('某某公司 %user%','c1',1)"
            " insert contrast(chna,engl,nober) values('北京路1号','c2',2)"
            " insert contrast(chna,engl,nober) values('税号123','c3',3)"
            " insert contrast(chna,engl,nober) values('部门','d1',41)"
            " insert contrast(chna,engl,nober) values('班组h','d2',42)"
            " insert contrast(chna,engl,nober) values('cb值','cb',99)"));
    }

    // The enable state of a configurable command on a main frame after the login.
    static bool enabled(CMainFrame &frame, int id) { return frame.router()->state(id).enabled; }
};

TEST_F(LoginDatabase, TheFirstLoginMakesTheDatabaseAndItsLogins)
{
    ASSERT_TRUE(engine().noCreateDatabase.isEmpty()) << "the embedded server cannot make databases: "
                                                     << engine().noCreateDatabase.toStdString();
    // The first run makes the database with the delivered rows and the two logins; the login
    // then goes through with the template rights of admin (items 1 to 15 of every menu).
    type(shell::computerName().toLower(), QStringLiteral("admin"), QStringLiteral("583921"));
    SetEndProgramHook([](int code) { throw ProgramEnded{code}; });
    int exitCode = -1;
    const QStringList texts = messagesDuring([&] {
        try {
            dialog()->OnOK();
        } catch (const ProgramEnded &e) {
            exitCode = e.exitCode;
        }
    });
    SetEndProgramHook({});
    EXPECT_EQ(texts, QStringList());
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(dialog()->result(), int(QDialog::Accepted));
    // The connection was opened with the admin login and its initial password.
    EXPECT_EQ(g_connection->State(), ado::adStateOpen);
    EXPECT_EQ(g_command->ActiveConnection(), g_connection);
    EXPECT_EQ(g_serverName, shell::computerName());
    EXPECT_EQ(system(QStringLiteral("sqlserver")), shell::computerName());
    EXPECT_EQ(system(QStringLiteral("user1")), QStringLiteral("admin"));
    for (int m = 0; m < 5; ++m)
        for (int k = 1; k <= 15; ++k)
            EXPECT_EQ(g_menuRights[m][k], 1) << m << ' ' << k;
    EXPECT_FALSE(g_companyName.isEmpty()); // contrast row 1 of Contrast.XLS
    // The designer's login exists as well (where the server checks logins).
    if (engine().checksLogins) {
        auto designer = ado::Connection::create();
        g_userName = DESIGNER_ACCOUNT;
        designer->Open(innter::LoginConnectionString());
        EXPECT_EQ(designer->State(), ado::adStateOpen);
    }

    // A second first run finds the database and changes nothing.
    exec(QStringLiteral("create table keep1(k int null)"));
    EXPECT_TRUE(CreateDatabaseIfMissing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from keep1")), 0);
}

TEST_F(LoginDatabase, AWrongPasswordIsRefusedAndTheNextTryWorks)
{
    ASSERT_TRUE(engine().checksLogins) << "the embedded server does not check logins";
    makeDatabase();
    g_loggedInUser.clear();
    type(shell::computerName(), QStringLiteral("admin"), QStringLiteral("wrong"));
    EXPECT_EQ(pressLogin(), QStringList{kLoginFailed});
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(g_uiBusy);
    // "admin" typed at a failed login is nobody's login: the special tools stay closed.
    EXPECT_EQ(g_userName, QStringLiteral("admin"));
    EXPECT_TRUE(g_loggedInUser.isEmpty());

    dialog()->passwordEdit()->clear();
    QTest::keyClicks(dialog()->passwordEdit(), QStringLiteral("583921"));
    EXPECT_EQ(pressLogin(), QStringList());
    EXPECT_EQ(dialog()->result(), int(QDialog::Accepted));
    EXPECT_EQ(g_connection->State(), ado::adStateOpen);
    EXPECT_EQ(g_loggedInUser, QStringLiteral("admin"));
    QCoreApplication::sendPostedEvents(&m_owner, WM_COMMAND);
    EXPECT_EQ(m_owner.commands, QList<int>{ID_RUN_START_SQL});
}

TEST_F(LoginDatabase, RightsProfileAndCompanyTextsComeFromTheDatabase)
{
    makeDatabase();
    type(shell::computerName(), QStringLiteral("admin"), QStringLiteral("583921"));
    EXPECT_EQ(pressLogin(), QStringList());
    ASSERT_EQ(dialog()->result(), int(QDialog::Accepted));

    // Items are the rows in nou order: row 4 (nou 7) is item 4; the check mark counts with
    // blanks around it, "1", "Y" and NULL do not.
    int expected[5][20] = {};
    expected[0][1] = 1; // A1
    expected[2][1] = 1; // C1, " √ "
    expected[0][4] = 1; // A4, "√ "
    expected[4][4] = 1; // E4
    expected[1][5] = 1; // B5, the row of nou 20 is the fifth row
    for (int m = 0; m < 5; ++m)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(g_menuRights[m][k], expected[m][k]) << "menu " << m + 1 << " item " << k;

    EXPECT_EQ(g_userContactName, QStringLiteral("王五"));
    EXPECT_EQ(g_userTel, QStringLiteral("010-1"));
    EXPECT_EQ(g_userFax, QStringLiteral("010-2"));
    EXPECT_EQ(g_userMobile, QStringLiteral("139"));
    EXPECT_EQ(g_userOther1, QStringLiteral("o1"));
    EXPECT_EQ(g_userOther2, QStringLiteral("o2"));
    EXPECT_EQ(g_branchCode, QStringLiteral("0102"));
    EXPECT_EQ(g_branchName, QStringLiteral("分厂"));
    EXPECT_EQ(g_branchFilter, QStringLiteral("B"));
    EXPECT_EQ(g_cbValue, QStringLiteral("cb值"));
    EXPECT_EQ(g_companyName, QStringLiteral("某某公司 admin")); // macros expanded
    EXPECT_EQ(g_companyAddress, QStringLiteral("北京路1号"));
    EXPECT_EQ(g_companyTaxNo, QStringLiteral("税号123"));
    EXPECT_EQ(g_dpCaptions[0], QStringLiteral("部门"));
    EXPECT_EQ(g_dpCaptions[1], QStringLiteral("班组h"));
    EXPECT_EQ(g_dpCaptions[2], QString());

    // The menus enable exactly these items.
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    for (int id = ID_SCREEN_FIRST; id <= ID_SCREEN_LAST; ++id)
        EXPECT_EQ(enabled(frame, id), expected[ScreenMenuOf(id) - 1][ScreenItemOf(id)] != 0) << id;
}

TEST_F(LoginDatabase, AUserNameWithQuotesAndBracketsIsANameNotSql)
{
    makeDatabase();
    if (engine().checksLogins)
        exec(QStringLiteral("Exec sp_addlogin 'o''neil]x','pw'," ) + g_databaseName
             + QStringLiteral(",NULL Exec sp_adduser 'o''neil]x',NULL,'db_owner'"));
    // The rights table is named after the user, the profile row found by the name.
    exec(QStringLiteral("select * into [o'neil]]x] from admin"
                        " insert accedit(name,uname) values('o''neil]x','奥尼尔')"));
    type(shell::computerName(), QStringLiteral("o'neil]x"), QStringLiteral("pw"));
    EXPECT_EQ(pressLogin(), QStringList());
    ASSERT_EQ(dialog()->result(), int(QDialog::Accepted));
    EXPECT_EQ(g_menuRights[0][1], 1);
    EXPECT_EQ(g_menuRights[2][1], 1);
    EXPECT_EQ(g_userContactName, QStringLiteral("奥尼尔"));
    EXPECT_EQ(system(QStringLiteral("user1")), QStringLiteral("o'neil]x"));
}

TEST_F(LoginDatabase, PendingStockDocumentsKeepA12DisabledInTheMaterialsEditions)
{
    makeDatabase();
    exec(QStringLiteral("create table inventory(documno nvarchar(20) null, matindata5 decimal(18,2) null,"
                        " matintext3 nvarchar(20) null)"
                        " insert inventory values('R001',5,null)"));
    g_editionNo = 320;
    exec(QStringLiteral("update admin set t1='√' where nou=12"));
    type(shell::computerName(), QStringLiteral("admin"), QStringLiteral("583921"));
    pressLogin();
    ASSERT_EQ(dialog()->result(), int(QDialog::Accepted));
    EXPECT_TRUE(g_pendingStockDocuments);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame());
        EXPECT_FALSE(enabled(frame, ScreenCommandId(1, 12)));
    }

    m_dialog.reset();
    exec(QStringLiteral("update inventory set matintext3='2026-12'"));
    type(shell::computerName(), QStringLiteral("admin"), QStringLiteral("583921"));
    pressLogin();
    ASSERT_EQ(dialog()->result(), int(QDialog::Accepted));
    EXPECT_FALSE(g_pendingStockDocuments);
}

TEST_F(LoginDatabase, AfterLoginTextsAndAStatisticsRunWorkInTheDatabase)
{
    makeDatabase();
    exec(QStringLiteral("create table log1(k int null, who nvarchar(20) null)"));
    settings(QStringLiteral("[system]\ninitpwd=583921\n[start]\n"
                            "order1=insert log1 values(1,'%user%')\n"
                            "order2=insert nosuchtable values(2)\n"
                            "order4=insert log1 values(4,'x')\n"));
    ASSERT_TRUE(testsupport::writeCp936(
        inifo(QStringLiteral("solcount.ini")),
        QStringLiteral("[count]\r\norder1=insert nosuchtable values(1)\r\n"
                       "order3=insert log1 values(13,'%database%')\r\n")));
    type(shell::computerName(), QStringLiteral("admin"), QStringLiteral("583921"));
    pressLogin();
    ASSERT_EQ(dialog()->result(), int(QDialog::Accepted));

    // ID_RUN_START_SQL on the main frame: order2 fails, order3 is empty, order4 still runs.
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.routeCommand(ID_RUN_START_SQL);
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1 where k=1 and who='admin'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1 where k=4")), 1);

    // One statistics tick: the worker runs the texts of solcount.ini on its own connection.
    g_workerRunning = false;
    frame.OnStatisticsTimer();
    ASSERT_NE(frame.statisticsThread(), nullptr);
    ASSERT_TRUE(frame.statisticsThread()->wait(20000));
    EXPECT_FALSE(WorkerRunning());
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1 where k=13 and who='") + g_databaseName
                    + u'\''),
              1);
    // The shared connection is untouched by the worker.
    EXPECT_EQ(g_connection->State(), ado::adStateOpen);
}


} // namespace
