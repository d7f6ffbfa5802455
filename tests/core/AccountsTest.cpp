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

TEST_F(AccountsTest, RenamingToTheSameNameMakesTheLoginAnew)
{
    REQUIRE_LOGINS();
    uses({QStringLiteral("dave")});
    add(QStringLiteral("dave"));
    exec(QStringLiteral("Exec sp_password NULL,'changed','dave'"));
    ASSERT_TRUE(canConnect(QStringLiteral("dave"), QStringLiteral("changed")));
    // The table rename to its own name is attempted; where the server refuses it the
    // account still has its new login.
    const QStringList shown = rename(QStringLiteral("dave"), QStringLiteral("dave"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0] == successMessage() || shown[0] == kSqlFailed) << shown[0].toStdString();
    EXPECT_TRUE(canConnect(QStringLiteral("dave"), InitialAccountPassword()));
    EXPECT_EQ(listed(), QStringList{"dave"});
    EXPECT_EQ(value(QStringLiteral("select count(*) from dave")), "2");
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

TEST_F(AccountsTest, AFailingStepStopsWithItsMessageAndKeepsWhatWasDone)
{
    REQUIRE_LOGINS();
    uses({QStringLiteral("hank"), QStringLiteral("ivy")});
    // A table of the new name exists already: the copy fails after the login was made.
    exec(QStringLiteral("create table hank(x int null)"));
    EXPECT_EQ(add(QStringLiteral("hank")), QStringList{kSqlFailed});
    EXPECT_EQ(listed(), QStringList{"hank"}); // the failure came after the item took its name
    EXPECT_TRUE(hasLogin(QStringLiteral("hank")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='hank'")), "0");

    // A rename whose old login does not exist fails at its first batch: nothing changes.
    exec(QStringLiteral("insert accedit(name) values('ivy')"));
    m_dialog.reset();
    EXPECT_EQ(rename(QStringLiteral("ivy"), QStringLiteral("ivy2")), QStringList{kSqlFailed});
    EXPECT_TRUE(listed().contains(QStringLiteral("ivy")));
    EXPECT_FALSE(hasLogin(QStringLiteral("ivy2")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from accedit where name='ivy'")), "1");
}

TEST_F(AccountsTest, ANameLongerThanTheKeyIsRefusedBeforeAnythingIsMade)
{
    const QString name = QStringLiteral("abcdefghijklmnopq"); // 17 characters
    uses({name});
    EXPECT_EQ(add(name), QStringList{"用户名称不可超过16个字符。"});
    EXPECT_EQ(listed(), QStringList{"   "});
    if (m_hasLogins) {
        EXPECT_FALSE(hasLogin(name));
    }
    EXPECT_FALSE(query(QStringLiteral("select count(*) from ") + name).has_value());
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

// The console.

class ConsoleTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        dropTable(QStringLiteral("console1"));
        console.show();
        QCoreApplication::processEvents();
    }

    QString run(const QString &text)
    {
        console.sqlEdit()->setPlainText(text);
        console.OnExecute();
        return console.statusLine()->text();
    }

    createdatabase console;
};

TEST_F(ConsoleTest, TellsOnlyWhetherTheTextRan)
{
    EXPECT_EQ(console.statusLine()->text(), QStringLiteral("提示："));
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.text), c.status);
        EXPECT_EQ(console.sqlEdit()->toPlainText(), c.text); // the text stays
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
    QPlainTextEdit *edit = console.sqlEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("create table console1(a int)"));
    EXPECT_EQ(console.statusLine()->text(), QStringLiteral("提示:"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(console.statusLine()->text(), QStringLiteral("提示：执行完成"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("create table console1(a int)"));
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(console.statusLine()->text(), QStringLiteral("提示：执行失败")); // exists now
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(console.statusLine()->text(), QStringLiteral("提示:"));
    // "退出" closes the dialog.
    QTest::mouseClick(console.control(createdatabase::IDC_EXIT),
                      Qt::LeftButton);
    EXPECT_EQ(console.result(), int(QDialog::Rejected));
    EXPECT_FALSE(console.isVisible());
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
        EXPECT_TRUE(opensDialog<createdatabase>([&] { frame.routeCommand(ID_DB_CONSOLE); }))
            << user.toStdString();
    }
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
}

} // namespace
