// The program's message box, the report of a failing SQL text with the password masked in the
// box and in error.ini, ending the program, and the busy guard.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "UiBusyGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

// Checks how the program tells the user about trouble and how it stops. The message box is first
// opened for real and clicked by a timer; the report tests then replace it by a hook that collects
// the texts, since a real box would wait for a click. What a report shows depends on two globals
// that have to be set before the call: the password, which is masked, and the user name, which
// decides between the SQL text and a general message. Ending the program is tested in a child
// process and through a hook, and the busy guard on nested use and on an exception.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Collects the texts of the message boxes while it lives.
struct MessageLog
{
    // The hook holds a pointer to this object, so it must not be copied or moved while it lives.
    // The destructor removes the hook without restoring an earlier one, so two logs must not
    // overlap.
    MessageLog()
    {
        SetMessageBoxHook([this](const QString &text) { texts.append(text); });
    }
    ~MessageLog() { SetMessageBoxHook(nullptr); }
    QStringList texts;
};

QString errorText()
{
    return GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QStringLiteral("<none>"));
}

} // namespace

TEST(MessageBoxTest, IsPlainWithTheApplicationTitleAndOneOkButton)
{
    QString title, text, buttonText;
    // Starts at a value no box can give, as the icon starts at Warning, so a callback that did not
    // run cannot pass for a correct box.
    int buttons = -1;
    QMessageBox::Icon icon = QMessageBox::Warning;
    // Has to be armed before the call: AfxMessageBox blocks in an event loop of its own, and the
    // callback runs from inside that loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        buttonText = box->buttons().value(0) ? box->buttons().value(0)->text() : QString();
        box->buttons().value(0)->click();
    });
    EXPECT_EQ(AfxMessageBox(QStringLiteral("select 1 <b>x</b>")), IDOK);
    EXPECT_EQ(title, CMainFrame::APPLICATION_TITLE);
    EXPECT_EQ(title, QStringLiteral("Velmora软件"));
    EXPECT_EQ(text, QStringLiteral("select 1 <b>x</b>"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(buttonText, QStringLiteral("确定"));
}

struct MaskCase
{
    // Becomes part of the gtest name, so it may hold letters, digits and underscores but no
    // blanks.
    const char *name;
    const char16_t *password;
    const char16_t *text;
    const char16_t *masked;
};

class MaskPasswordTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskPasswordTest, HidesThePasswordWithAsterisksOfItsLength)
{
    const MaskCase &c = GetParam();
    g_password = QString::fromUtf16(c.password);
    EXPECT_EQ(MaskPassword(QString::fromUtf16(c.text)), QString::fromUtf16(c.masked));
    // The password is global and this fixture has no TearDown to reset it; the check above is not
    // fatal, so this line is reached after a mismatch too.
    g_password.clear();
}

// The mask is as long as the text it covers: 密码1 takes 2 + 2 + 1 = 5 asterisks, the doubled a''b
// takes 4 and the raw a'b 3. Matches inside a longer word count as well, so ab-xab becomes **-x**.
// The new password in the first case stays readable, because just the current one is looked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPasswordTest,
    ::testing::Values(
        MaskCase{"plain", u"secret", u"sp_password 'secret','new1',sa", u"sp_password '******','new1',sa"},
        MaskCase{"every_occurrence", u"ab", u"ab-xab", u"**-x**"},
        MaskCase{"case_sensitive", u"Secret", u"secret", u"secret"},
        MaskCase{"empty_password_masks_nothing", u"", u"select ''", u"select ''"},
        // counted in code page 936 bytes, as the ANSI text counts
        MaskCase{"chinese", u"密码1", u"pwd=密码1;", u"pwd=*****;"},
        // a quote doubled inside an SQL literal is masked as well
        MaskCase{"quoted", u"a'b", u"login 'a''b' raw a'b", u"login '****' raw ***"}),
    [](const auto &info) { return std::string(info.param.name); });

class ErrorReportTest : public AppFolderTest
{
protected:
    void TearDown() override
    {
        // Left set, the password would mask matching text in later tests of the same process.
        g_password.clear();
        AppFolderTest::TearDown();
    }
};

TEST_F(ErrorReportTest, DesignerSeesTheTextAndNoteOthersTheMessageBothGetTheFile)
{
    const QString sql = QStringLiteral("exec sp_addlogin 'x','pw9' select * from 表1 where a='it''s'");
    g_password = QStringLiteral("pw9");

    g_userName = DESIGNER_ACCOUNT;
    {
        MessageLog log;
        ReportSqlError(sql, SQL_ERROR_NOTE, DB_ERROR_RETRY);
        ASSERT_EQ(log.texts.size(), 1);
        // The note is joined directly to the masked statement, and the general retry message is
        // not used for this account. The doubled quote in it''s has to come through unchanged.
        EXPECT_EQ(log.texts[0], QStringLiteral("exec sp_addlogin 'x','***' select * from 表1 where "
                                               "a='it''s'  执行错误，请检查指令后重试。"));
    }
    // The file gets the masked statement without the note.
    EXPECT_EQ(errorText(), QStringLiteral("exec sp_addlogin 'x','***' select * from 表1 where a='it''s'"));

    // Emptied so that the text found after the second report cannot be left over from the first.
    WriteIniString(QStringLiteral("error"), QStringLiteral("errortext"), QStringLiteral("errortext"),
                   QString());
    g_userName = QStringLiteral("张三");
    {
        MessageLog log;
        ReportSqlError(sql, SQL_ERROR_NOTE, DB_ERROR_RETRY);
        EXPECT_EQ(log.texts, QStringList{QStringLiteral("数据库异常，请稍后重试。")});
    }
    EXPECT_EQ(errorText(), QStringLiteral("exec sp_addlogin 'x','***' select * from 表1 where a='it''s'"));

    // A place without a message of its own shows nothing but still logs the text.
    {
        MessageLog log;
        ReportSqlError(QStringLiteral("select 2"), SQL_ERROR_NOTE, QString());
        EXPECT_TRUE(log.texts.isEmpty());
    }
    EXPECT_EQ(errorText(), QStringLiteral("select 2"));
}

TEST(EndProgramTest, EndsTheProcessWithTheCodeOrCallsTheHook)
{
    // Runs in a child process, and before a hook is set, so the real exit is taken.
    EXPECT_EXIT(EndProgram(1), ::testing::ExitedWithCode(1), "");

    // Throwing is how the hook keeps EndProgram from returning to its caller; the exception text
    // carries the code out.
    SetEndProgramHook([](int code) { throw std::runtime_error(std::to_string(code)); });
    try {
        EndProgram(1);
        ADD_FAILURE() << "the hook was not called";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "1");
    }
    SetEndProgramHook(nullptr);
}

TEST(UiBusyGuardTest, SetsTheFlagOnceAndClearsItOnEveryWayOut)
{
    g_uiBusy = false;
    {
        UiBusyGuard outer;
        EXPECT_TRUE(bool(outer));
        EXPECT_TRUE(g_uiBusy);
        {
            UiBusyGuard inner; // a re-entry: refused, and it must not clear the outer's flag
            EXPECT_FALSE(bool(inner));
        }
        // The inner guard has been destroyed by now, and the flag still belongs to the outer one.
        EXPECT_TRUE(g_uiBusy);
    }
    EXPECT_FALSE(g_uiBusy);

    try {
        // The guard is destroyed while the exception unwinds the block, before the handler is
        // entered.
        UiBusyGuard busy;
        throw std::runtime_error("database error");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(g_uiBusy);
}
