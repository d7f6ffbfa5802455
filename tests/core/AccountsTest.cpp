// The SQL console and the user accounts against the embedded server: the console runs a
// text and tells only whether it ran; the accounts dialog makes, renames and removes the
// login, database user, accedit row and rights table of an account with the names typed into
// its tree; neither opens for a user without the right, however the command arrives.

#include "CMainFrame.h"
#include "CommandIds.h"
#include "Database.h"
#include "Messages.h"
#include "Passwords.h"
#include "createdatabase.h"
#include "UserAccounts.h"
#include "serctrl.h"

#include "ado/ConnectionString.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

const QString kRoot = QStringLiteral("全部用户");
const QString kSqlFailed = QStringLiteral("SQL异常，请稍后再试");

QString successMessage()
{
    return QStringLiteral("添加/修改 成功，新密码'%1',请用户自行更改密码。").arg(InitialAccountPassword());
}

// Runs f; true when a dialog of type T came up meanwhile (it is closed at once).
template <typename T>
bool opensDialog(const std::function<void()> &f)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                seen = true;
                d->reject();
            }
        }
    });
    timer.start();
    f();
    return seen;
}

class AccountsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        g_databaseName = database();
        g_userName = ADMIN_ACCOUNT;
        dropTable(QStringLiteral("accedit"));
        dropTable(QStringLiteral("admin"));
        exec(QStringLiteral(
            "create table accedit(name nvarchar(16) not null primary key, changname nvarchar(30) null,"
            " changtim datetime null, acc1 int null, acc2 int null, mark1 nvarchar(16) null,"
            " mark2 nvarchar(16) null, mark3 nvarchar(16) null, uname nvarchar(50) null,"
            " utel nvarchar(50) null, ufax nvarchar(50) null, umob nvarchar(50) null,"
            " uother1 nvarchar(50) null, uother2 nvarchar(50) null)"
            " create table admin(nou int not null primary key, t1 nvarchar(5) null, c1 nvarchar(50) null,"
            " t2 nvarchar(5) null, c2 nvarchar(50) null, t3 nvarchar(5) null, c3 nvarchar(50) null,"
            " t4 nvarchar(5) null, c4 nvarchar(50) null, t5 nvarchar(5) null, c5 nvarchar(50) null)"
            " insert admin values(1,'√','备份',null,'档案',' ','报表','√ ','入库','1','出库')"
            " insert admin values(2,null,'恢复','√','工资',null,null,null,null,'√','盘点')"
            " insert accedit(name) values('admin') insert accedit(name) values('设计师')"
            " insert accedit(name) values('sa')"));
        m_hasLogins = query(QStringLiteral("select count(*) from master.dbo.syslogins")).has_value();
    }

    void TearDown() override
    {
        m_dialog.reset();
        for (const QString &name : std::as_const(m_made))
            forget(name);
        g_userName.clear();
        DatabaseTest::TearDown();
    }

    // The first value of the first row, or nothing when the select fails; "NULL" for null.
    std::optional<QString> query(const QString &sql)
    {
        try {
            auto rs = g_connection->Execute(sql);
            if (!rs || rs->State() != ado::adStateOpen || rs->EndOfFile())
                return QString();
            const ado::Variant v = rs->Fields().Item(0).Value();
            return v.isNull() ? QStringLiteral("NULL") : v.toString();
        } catch (const ado::Error &) {
            return std::nullopt;
        }
    }

    QString value(const QString &sql) { return query(sql).value_or(QStringLiteral("<failed>")); }

    bool hasLogin(const QString &name)
    {
        return !value(QStringLiteral("select name from master.dbo.syslogins where name='")
                      + QString(name).replace(u'\'', QStringLiteral("''")) + u'\'')
                    .isEmpty();
    }

    bool canConnect(const QString &name, const QString &password, QString db = QString())
    {
        if (db.isEmpty())
            db = database();
        try {
            auto c = ado::Connection::create();
            c->Open(QStringLiteral("Provider=SQLOLEDB.1;User ID=") + ado::quoteConnectionValue(name)
                    + QStringLiteral(";PassWord=") + ado::quoteConnectionValue(password)
                    + QStringLiteral(";Initial Catalog=") + db
                    + QStringLiteral(";Data Source=") + shell::computerName());
            return true;
        } catch (const ado::Error &) {
            return false;
        }
    }

    // Removes every trace of an account that a test made.
    void forget(const QString &name)
    {
        const QString n = u'\'' + QString(name).replace(u'\'', QStringLiteral("''")) + u'\'';
        for (const QString &sql :
             {QStringLiteral("Exec sp_dropuser ") + n, QStringLiteral("Exec sp_droplogin ") + n,
              QStringLiteral("drop table [") + QString(name).replace(u']', QStringLiteral("]]")) + u']'}) {
            try {
                exec(sql);
            } catch (const ado::Error &) {
            }
        }
    }

    // Accounts the test may make; cleaned up before and after.
    void uses(const QStringList &names)
    {
        for (const QString &name : names) {
            forget(name);
            m_made << name;
        }
    }

    // What an account operation may change, read back: logins (with their sysadmin mark),
    // database users, tables and views, the account rows and admin's rights.
    QString snapshot()
    {
        QStringList parts;
        for (const QString &sql :
             {QStringLiteral("select name + ':' + cast(sysadmin as nvarchar(5)) from master.dbo.syslogins"),
              QStringLiteral("select name from sysusers"),
              QStringLiteral("select TABLE_SCHEMA + '.' + TABLE_NAME from INFORMATION_SCHEMA.TABLES"),
              QStringLiteral("select name from accedit"),
              QStringLiteral("select cast(nou as nvarchar(5)) + isnull(t1,'-') + isnull(c1,'-')"
                             " + isnull(t2,'-') + isnull(c2,'-') + isnull(t5,'-') + isnull(c5,'-')"
                             " from admin")}) {
            QStringList rows;
            try {
                auto rs = g_connection->Execute(sql);
                for (; !rs->EndOfFile(); rs->MoveNext())
                    rows << rs->Fields().Item(0).Value().toString();
            } catch (const ado::Error &) {
                rows << QStringLiteral("<failed>");
            }
            rows.sort();
            parts << rows.join(u',');
        }
        return parts.join(u'\n');
    }

    serctrl *dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<serctrl>();
            m_dialog->show();
            QCoreApplication::processEvents();
        }
        return m_dialog.get();
    }

    QStringList listed()
    {
        QStringList names;
        if (QTreeWidgetItem *root = dialog()->rootItem())
            for (int i = 0; i < root->childCount(); ++i)
                names << root->child(i)->text(0);
        return names;
    }

    QTreeWidgetItem *item(const QString &name)
    {
        QTreeWidgetItem *root = dialog()->rootItem();
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return root->child(i);
        return nullptr;
    }

    // The open label editor (a closed one is hidden until it is deleted), or null.
    QLineEdit *labelEditor()
    {
        for (QLineEdit *e : dialog()->tree()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Types text into the open label editor and ends the edit with key; the messages shown.
    QStringList finishEdit(const QString &text, Qt::Key key = Qt::Key_Return)
    {
        QLineEdit *editor = labelEditor();
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return {};
        editor->setText(text); // QTest types only ASCII
        QTest::keyClick(editor, Qt::Key_End);
        messages.clear();
        QTest::keyClick(editor, key);
        QCoreApplication::processEvents();
        return messages;
    }

    QStringList add(const QString &name)
    {
        dialog()->OnAddUser();
        return finishEdit(name);
    }

    QStringList rename(const QString &from, const QString &to, Qt::Key key = Qt::Key_Return)
    {
        dialog()->tree()->setCurrentItem(item(from));
        dialog()->OnRenameUser();
        return finishEdit(to, key);
    }

    bool m_hasLogins = false;
    QStringList m_made;
    std::unique_ptr<serctrl> m_dialog;
};

#define REQUIRE_LOGINS() ASSERT_TRUE(m_hasLogins) << "the embedded server has no master.dbo.syslogins"

TEST_F(AccountsTest, TheListLeavesOutTheSpecialAccountsAndAFailingListLeavesTheTreeEmpty)
{
    exec(QStringLiteral("insert accedit(name) values('张三  ') insert accedit(name) values('o''k')"));
    QStringList names = listed();
    names.sort();
    EXPECT_EQ(names, (QStringList{"o'k", "张三"}));
    QTreeWidgetItem *root = dialog()->rootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), kRoot);
    EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(messages.isEmpty());

    m_dialog.reset();
    dropTable(QStringLiteral("accedit"));
    dialog();
    EXPECT_EQ(messages, QStringList{"数据库异，请稍后再试"});
    EXPECT_EQ(dialog()->tree()->topLevelItemCount(), 0);
    dialog()->OnAddUser(); // nothing to add to
    EXPECT_EQ(dialog()->tree()->topLevelItemCount(), 0);
}

TEST_F(AccountsTest, ANewAccountGetsItsLoginItsRowAndItsRightsCopiedFromAdmin)
{
    REQUIRE_LOGINS();
    uses({QStringLiteral("bob")});
    EXPECT_EQ(add(QStringLiteral("bob   ")), QStringList{successMessage()});
    EXPECT_EQ(listed(), QStringList{"bob"});
    EXPECT_EQ(dialog()->tree()->currentItem(), item(QStringLiteral("bob")));

    EXPECT_TRUE(hasLogin(QStringLiteral("bob")));
    EXPECT_TRUE(canConnect(QStringLiteral("bob"), InitialAccountPassword()));
    EXPECT_FALSE(canConnect(QStringLiteral("bob"), TempLoginPassword()));
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='bob'")), "1");
    EXPECT_EQ(value(QStringLiteral("select isnull(uname,'NULL') from accedit where name='bob'")),
              "NULL");
    // Every t empty; a c kept only where admin's t of that menu and row is the check mark.
    EXPECT_EQ(value(QStringLiteral("select count(*) from bob where t1 is not null or t2 is not null"
                                   " or t3 is not null or t4 is not null or t5 is not null")),
              "0");
    const QString row1 = QStringLiteral(
        "select isnull(c1,'-')+isnull(c2,'-')+isnull(c3,'-')+isnull(c4,'-')+isnull(c5,'-')"
        " from bob where nou=");
    EXPECT_EQ(value(row1 + u'1'), QStringLiteral("备份--入库-"));
    EXPECT_EQ(value(row1 + u'2'), QStringLiteral("-工资--盘点"));
    // admin itself is untouched
    EXPECT_EQ(value(QStringLiteral("select t1+c1 from admin where nou=1")), QStringLiteral("√备份"));
}

TEST_F(AccountsTest, AnExistingLoginKeepsItsPassword)
{
    REQUIRE_LOGINS();
    uses({QStringLiteral("carol")});
    exec(QStringLiteral("Exec sp_addlogin 'carol','old-pw',") + database());
    EXPECT_EQ(add(QStringLiteral("carol")), QStringList{successMessage()});
    // (a login without a user in the database reaches master only)
    EXPECT_TRUE(canConnect(QStringLiteral("carol"), QStringLiteral("old-pw"), QStringLiteral("master")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from carol")), "2");
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='carol'")), "1");
}

TEST_F(AccountsTest, AQuoteABracketOrADotInTheNameStaysAName)
{
    REQUIRE_LOGINS();
    const QString first = QStringLiteral("o'k]x");
    const QString second = QStringLiteral("d.[e]'f");
    uses({first, second});
    EXPECT_EQ(add(first), QStringList{successMessage()});
    EXPECT_TRUE(canConnect(first, InitialAccountPassword()));
    EXPECT_EQ(value(QStringLiteral("select count(*) from [o'k]]x]")), "2");
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='o''k]x'")), "1");

    EXPECT_EQ(rename(first, second), QStringList{successMessage()});
    EXPECT_EQ(listed(), QStringList{second});
    EXPECT_FALSE(hasLogin(first));
    EXPECT_TRUE(canConnect(second, InitialAccountPassword()));
    EXPECT_EQ(value(QStringLiteral("select count(*) from [d.[e]]'f]")), "2");
    EXPECT_FALSE(query(QStringLiteral("select count(*) from [o'k]]x]")).has_value());
    EXPECT_EQ(value(QStringLiteral("select name from accedit where name like 'd.%'")), second);

    dialog()->tree()->setCurrentItem(item(second));
    messages.clear();
    dialog()->OnDeleteUser();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(hasLogin(second));
    EXPECT_FALSE(query(QStringLiteral("select count(*) from [d.[e]]'f]")).has_value());
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name<>'admin' and"
                                   " name<>'设计师' and name<>'sa'")),
              "0");
}

TEST_F(AccountsTest, EscapeOrAnEmptyNameChangesNothing)
{
    exec(QStringLiteral("insert accedit(name) values('erin')"));
    const QString accounts = QStringLiteral("select count(*) from accedit");
    struct Case
    {
        const char *name;
        QString text;
        Qt::Key key;
    };
    const Case cases[] = {{"escape", QStringLiteral("x"), Qt::Key_Escape},
                          {"empty", QString(), Qt::Key_Return},
                          {"blanks", QStringLiteral("   "), Qt::Key_Return}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialog()->OnAddUser();
        EXPECT_EQ(listed().size(), 2);
        EXPECT_TRUE(finishEdit(c.text, c.key).isEmpty());
        EXPECT_EQ(listed(), QStringList{"erin"});

        EXPECT_TRUE(rename(QStringLiteral("erin"), c.text, c.key).isEmpty());
        EXPECT_EQ(listed(), QStringList{"erin"});
        EXPECT_EQ(value(accounts), "4");
        EXPECT_TRUE(dialog()->isVisible()); // Esc ends the edit, not the dialog
    }
}

TEST_F(AccountsTest, TheRootCannotBeRenamedOrDeleted)
{
    exec(QStringLiteral("insert accedit(name) values('frank')"));
    QTreeWidget *tree = dialog()->tree();
    QTreeWidgetItem *root = dialog()->rootItem();
    tree->setCurrentItem(root);
    dialog()->OnDeleteUser();
    dialog()->OnRenameUser();
    EXPECT_EQ(labelEditor(), nullptr);
    // A label edit of the root (a click on the selected root) is refused when it ends.
    tree->editItem(root);
    EXPECT_TRUE(finishEdit(QStringLiteral("新名称")).isEmpty());
    EXPECT_EQ(root->text(0), kRoot);
    EXPECT_EQ(listed(), QStringList{"frank"});

    // The pop-up menu greys delete and rename for the root and for no item.
    auto enabledEntries = [&](QTreeWidgetItem *at) {
        std::unique_ptr<QMenu> menu(dialog()->createPopupMenu(at));
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                texts << a->text().section(u' ', 0, 0);
        return texts;
    };
    EXPECT_EQ(enabledEntries(root), (QStringList{"新增用户", "帮助"}));
    EXPECT_EQ(enabledEntries(nullptr), (QStringList{"新增用户", "帮助"}));
    EXPECT_EQ(enabledEntries(item(QStringLiteral("frank"))),
              (QStringList{"新增用户", "删除用户", "修改名称", "帮助"}));

    // A right click selects the item under the mouse; its menu's add starts a new label.
    const QPoint at = tree->visualItemRect(item(QStringLiteral("frank"))).center();
    QTimer::singleShot(50, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (a->data().toInt() == serctrl::ID_ADD_USER)
                    a->trigger();
            menu->close();
        }
    });
    dialog()->OnTreeRightClick(at);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{"frank", "   "}));
    EXPECT_NE(labelEditor(), nullptr);
    finishEdit(QString(), Qt::Key_Escape);
    EXPECT_EQ(listed(), QStringList{"frank"});
}

TEST_F(AccountsTest, DeletingAnAccountWithoutLoginOrTableAsksAndReportsNothing)
{
    exec(QStringLiteral("insert accedit(name) values('gina')"));
    dialog()->tree()->setCurrentItem(item(QStringLiteral("gina")));
    dialog()->OnDeleteUser();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='gina'")), "0");
}

// A rename to the unchanged name does nothing: no message, the login keeps its password.
TEST_F(AccountsTest, RenamingToTheSameNameDoesNothing)
{
    uses({QStringLiteral("dave")});
    add(QStringLiteral("dave"));
    exec(QStringLiteral("Exec sp_password NULL,'changed','dave'"));
    const QString before = snapshot();
    EXPECT_TRUE(rename(QStringLiteral("dave"), QStringLiteral("dave  ")).isEmpty());
    EXPECT_TRUE(canConnect(QStringLiteral("dave"), QStringLiteral("changed")));
    EXPECT_EQ(listed(), QStringList{"dave"});
    EXPECT_EQ(snapshot(), before);
}

// Names that cannot become an account, and a login call that the server refuses, change
// nothing: neither an add nor a rename of an existing account (which keeps its login).
TEST_F(AccountsTest, UnusableNamesAndARefusedLoginChangeNothing)
{
    uses({QStringLiteral("kate"), QStringLiteral("lena"), QStringLiteral("carol"),
          QStringLiteral("x\\y"), QStringLiteral("guest")});
    ASSERT_EQ(add(QStringLiteral("kate")), QStringList{successMessage()});
    ASSERT_EQ(add(QStringLiteral("lena")), QStringList{successMessage()});
    exec(QStringLiteral("Exec sp_addlogin 'carol','old-pw',") + database());
    dropTable(QStringLiteral("inventory"));
    exec(QStringLiteral("create table inventory(documno nvarchar(20) null) "
                        "insert inventory values('D1')"));
    const QString refused = QStringLiteral("该名称不可用，请换一个名称。");
    struct Case
    {
        const char *name;
        QString typed;
        QString message;
        bool forAdd, forRename;
    };
    const Case cases[] = {
        {"17 characters", QStringLiteral("abcdefghijklmnopq"), refused, true, true},
        {"admin", QStringLiteral("admin"), refused, true, true},
        {"ADMIN", QStringLiteral("ADMIN"), refused, true, true},
        {"designer", DESIGNER_ACCOUNT, refused, true, true},
        {"sa", QStringLiteral("Sa"), refused, true, true},
        {"an existing account", QStringLiteral("LENA"), refused, true, true},
        {"a business table", QStringLiteral("inventory"), refused, true, true},
        {"a control character", QStringLiteral("a\tb"), refused, true, true},
        {"an existing login", QStringLiteral("carol"), refused, false, true},
        {"a refused sp_addlogin", QStringLiteral("x\\y"), kSqlFailed, true, true},
        // sp_addlogin takes it, sp_adduser does not: the new login goes again
        {"a refused sp_adduser", QStringLiteral("guest"), kSqlFailed, true, true},
    };
    const QString before = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.forAdd) {
            EXPECT_EQ(add(c.typed), QStringList{c.message});
            EXPECT_EQ(listed(), (QStringList{"kate", "lena", "   "}));
            delete item(QStringLiteral("   ")); // the refused item stays blank until removed
            EXPECT_EQ(snapshot(), before);
        }
        if (c.forRename) {
            EXPECT_EQ(rename(QStringLiteral("kate"), c.typed), QStringList{c.message});
            EXPECT_EQ(listed(), (QStringList{"kate", "lena"}));
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(canConnect(QStringLiteral("kate"), InitialAccountPassword()));
        }
    }
    dropTable(QStringLiteral("inventory"));
}

// A failure in the rights batch takes the add back: no login without its account is left.
TEST_F(AccountsTest, AFailedRightsCopyTakesTheNewLoginBack)
{
    uses({QStringLiteral("hank")});
    exec(QStringLiteral("create trigger noaccount on accedit after insert as "
                        "raiserror('refused', 16, 1)"));
    const QString before = snapshot();
    EXPECT_EQ(add(QStringLiteral("hank")), QStringList{kSqlFailed});
    exec(QStringLiteral("drop trigger noaccount"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(hasLogin(QStringLiteral("hank")));

    // A rename whose old login is missing fails at the old account's drop: the new login goes
    // again and the old account stays as it was.
    exec(QStringLiteral("insert accedit(name) values('ivy')"));
    m_dialog.reset();
    const QString withIvy = snapshot();
    EXPECT_EQ(rename(QStringLiteral("ivy"), QStringLiteral("ivy2")), QStringList{kSqlFailed});
    EXPECT_TRUE(listed().contains(QStringLiteral("ivy")));
    EXPECT_FALSE(hasLogin(QStringLiteral("ivy2")));
    EXPECT_EQ(snapshot(), withIvy);
}

// Deleting removes the account's own tables with its user and login, so that the name can be
// made again; the special accounts are never touched, whatever the tree holds.
TEST_F(AccountsTest, DeletingRemovesEveryPartSoTheNameCanBeAddedAgain)
{
    uses({QStringLiteral("mona")});
    const QString before = snapshot();
    ASSERT_EQ(add(QStringLiteral("mona")), QStringList{successMessage()});
    exec(QStringLiteral("create table mona.comtable(a int null) create table mona.printcord(cord int null)"));
    dialog()->tree()->setCurrentItem(item(QStringLiteral("mona")));
    dialog()->OnDeleteUser();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(add(QStringLiteral("mona")), QStringList{successMessage()});
    EXPECT_TRUE(canConnect(QStringLiteral("mona"), InitialAccountPassword()));

    const QString withMona = snapshot();
    DeleteAccount(QStringLiteral("ADMIN"));
    DeleteAccount(DESIGNER_ACCOUNT);
    EXPECT_EQ(snapshot(), withMona);
}

// The accounts' SQL without the dialog.
TEST_F(AccountsTest, TheAccountsSqlWorksWithoutTheDialog)
{
    uses({QStringLiteral("nina"), QStringLiteral("nora")});
    EXPECT_EQ(CheckAccountName(QStringLiteral("nina")), AccountResult::Done);
    EXPECT_EQ(AddAccount(QStringLiteral("nina")), AccountResult::Done);
    EXPECT_EQ(CheckAccountName(QStringLiteral("NINA")), AccountResult::Refused);
    EXPECT_EQ(ListAccounts(), std::optional<QStringList>(QStringList{"nina"}));
    EXPECT_EQ(RenameAccount(QStringLiteral("nina"), QStringLiteral("nina")), AccountResult::Unchanged);
    EXPECT_EQ(RenameAccount(QStringLiteral("nina"), QStringLiteral("nora")), AccountResult::Done);
    EXPECT_FALSE(hasLogin(QStringLiteral("nina")));
    EXPECT_TRUE(canConnect(QStringLiteral("nora"), InitialAccountPassword()));
    EXPECT_EQ(value(QStringLiteral("select count(*) from nora")), "2");
    DeleteAccount(QStringLiteral("nora"));
    EXPECT_EQ(ListAccounts(), std::optional<QStringList>(QStringList{}));
    EXPECT_FALSE(hasLogin(QStringLiteral("nora")));
    breakConnection();
    EXPECT_EQ(CheckAccountName(QStringLiteral("nina")), AccountResult::Failed);
    EXPECT_FALSE(ListAccounts().has_value());
}

TEST_F(AccountsTest, Screenshot)
{
    exec(QStringLiteral("insert accedit(name) values('张三') insert accedit(name) values('李四')"
                        " insert accedit(name) values('仓库')"));
    dialog()->tree()->setCurrentItem(item(QStringLiteral("李四")));
    const QByteArray path = qgetenv("CORVANE_ACCOUNTS_SCREENSHOT");
    if (path.isEmpty())
        GTEST_SKIP() << "CORVANE_ACCOUNTS_SCREENSHOT names the picture to write";
    EXPECT_TRUE(dialog()->grab().save(QString::fromLocal8Bit(path)));
}

// The console->

class ConsoleTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        dropTable(QStringLiteral("console1"));
        g_connectionString = connectionString(database());
        console = std::make_unique<createdatabase>();
        console->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        console.reset();
        g_connectionString.clear();
        DatabaseTest::TearDown();
    }

    QString sharedValue(const QString &sql)
    {
        return g_connection->Execute(sql)->Fields().Item(0).Value().toString();
    }

    QString run(const QString &text)
    {
        console->sqlEdit()->setPlainText(text);
        console->OnExecute();
        return console->statusLine()->text();
    }

    std::unique_ptr<createdatabase> console;
};

TEST_F(ConsoleTest, TellsOnlyWhetherTheTextRan)
{
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示："));
    struct Case
    {
        const char *name;
        QString text;
        QString status;
    };
    const QString done = QStringLiteral("提示：执行完成");
    const QString failed = QStringLiteral("提示：执行失败");
    const Case cases[] = {
        {"empty", QString(), failed},
        {"blanks", QStringLiteral("  \n\t "), failed},
        {"batch", QStringLiteral("  create table console1(a int, b nvarchar(10))\n"
                                 "insert console1 values(1,'%to%') insert console1 values(2,'x')  "),
         done},
        {"select", QStringLiteral("select * from console1"), done},
        {"error", QStringLiteral("select * from no_such_table"), failed},
        {"syntax", QStringLiteral("selec 1"), failed},
        {"error after a good statement",
         QStringLiteral("insert console1 values(3,'y') select * from no_such_table"), failed},
        {"error before a good statement",
         QStringLiteral("insert console1 values(1,'12345678901') insert console1 values(4,'z')"),
         failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.text), c.status);
        EXPECT_EQ(console->sqlEdit()->toPlainText(), c.text); // the text stays
    }
    // Macros are not replaced; no box and no error file for the failures.
    EXPECT_EQ(g_connection->Execute(QStringLiteral("select b from console1 where a=1"))
                  ->Fields().Item(0).Value().toString(),
              QStringLiteral("%to%"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFile::exists(inifo(QStringLiteral("error.ini"))));
    // g_recordset is not touched, and the shared command still works.
    EXPECT_EQ(run(QStringLiteral("delete console1")), done);
}

TEST_F(ConsoleTest, EnterRunsTheTextAndTypingResetsTheStatus)
{
    QPlainTextEdit *edit = console->sqlEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("create table console1(a int)"));
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示:"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示：执行完成"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("create table console1(a int)"));
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示：执行失败")); // exists now
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示:"));
    // Ctrl+Enter makes a new line and runs nothing.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("select 1"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("select 2"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("select 1\nselect 2"));
    EXPECT_EQ(console->statusLine()->text(), QStringLiteral("提示:"));
    // "退出" closes the dialog.
    QTest::mouseClick(console->control(createdatabase::IDC_EXIT),
                      Qt::LeftButton);
    EXPECT_EQ(console->result(), int(QDialog::Rejected));
    EXPECT_FALSE(console->isVisible());
}

// The console's texts run on a connection of its own: a database switch or an open
// transaction typed there never reaches the program's session, and the console's connection
// goes with the dialog.
TEST_F(ConsoleTest, ItsDatabaseAndTransactionStayInTheConsole)
{
    exec(QStringLiteral("create table console1(a int)"));
    const QString done = QStringLiteral("提示：执行完成");
    EXPECT_EQ(run(QStringLiteral("use master")), done);
    EXPECT_EQ(sharedValue(QStringLiteral("select db_name()")).toLower(), database());
    EXPECT_EQ(run(QStringLiteral("use ") + database()), done);
    EXPECT_EQ(run(QStringLiteral("begin tran insert console1 values(1)")), done);
    EXPECT_EQ(sharedValue(QStringLiteral("select @@trancount")), QStringLiteral("0"));
    console->reject(); // "退出" closes the dialog and its connection: the insert is undone
    EXPECT_EQ(sharedValue(QStringLiteral("select count(*) from console1")), QStringLiteral("0"));
    EXPECT_NO_THROW(exec(QStringLiteral("insert console1 values(2)")));

    // Without a connection of its own (the login's data do not open one) every run fails.
    g_connectionString = connectionString(QStringLiteral("no_such_database"));
    createdatabase orphan;
    orphan.sqlEdit()->setPlainText(QStringLiteral("select 1"));
    orphan.OnExecute();
    EXPECT_EQ(orphan.statusLine()->text(), QStringLiteral("提示：执行失败"));
}

// Who reaches them: the console for admin and 设计师, the accounts for a user with the right
// of menu A's third place; a posted command is checked again at the handler.

TEST_F(AccountsTest, OnlyUsersWithTheRightReachEitherDialog)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.show();
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
    const int accounts = ID_SCREEN_FIRST + 2;

    g_userName = QStringLiteral("bob");
    g_loggedInUser = g_userName;
    EXPECT_FALSE(opensDialog<createdatabase>([&] { frame.routeCommand(ID_DB_CONSOLE); }));
    EXPECT_FALSE(opensDialog<createdatabase>([&] {
        PostCommand(&frame, ID_DB_CONSOLE);
        QCoreApplication::sendPostedEvents(&frame, WM_COMMAND);
    }));
    EXPECT_FALSE(opensDialog<serctrl>([&] {
        PostCommand(&frame, accounts);
        QCoreApplication::sendPostedEvents(&frame, WM_COMMAND);
    }));

    g_menuRights[ScreenMenuOf(accounts) - 1][ScreenItemOf(accounts)] = 1;
    EXPECT_TRUE(opensDialog<serctrl>([&] { frame.routeCommand(accounts); }));
    EXPECT_FALSE(opensDialog<createdatabase>([&] { frame.routeCommand(ID_DB_CONSOLE); }));

    for (const QString &user : {ADMIN_ACCOUNT, DESIGNER_ACCOUNT}) {
        g_userName = user;
        g_loggedInUser = user;
        EXPECT_TRUE(opensDialog<createdatabase>([&] { frame.routeCommand(ID_DB_CONSOLE); }))
            << user.toStdString();
    }
    // The administrator's name typed at a failed login opens no console.
    g_userName = ADMIN_ACCOUNT;
    g_loggedInUser.clear();
    EXPECT_FALSE(opensDialog<createdatabase>([&] { frame.routeCommand(ID_DB_CONSOLE); }));
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
}

} // namespace
