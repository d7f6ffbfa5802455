// Guessing logins: an unknown login costs what a wrong password costs, failures of one login
// slow its next checks until a success, and a password longer than the server keeps is refused
// when it is set.

#include "sqlserver/SqlServer.h"
#include "sqlserver/Logins.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sqlserver;
using std::chrono::milliseconds;

namespace {

class LoginsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    Logins logins{dir.path(), true};

    // Milliseconds a failing check of login with password takes.
    qint64 failingCheck(const QString &login, const QString &password)
    {
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(logins.authenticate(login, password), SqlError) << login.toStdString();
        return t.elapsed();
    }
};

// Before, an unknown name failed about a hundred times faster than a wrong password. Each
// name fails once, so no pause for repeated failures is part of the times.
TEST_F(LoginsTest, AnUnknownLoginCostsWhatAWrongPasswordCosts)
{
    qint64 wrong = std::numeric_limits<qint64>::max();
    qint64 unknown = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("clerk%1").arg(i);
        logins.add(name, QStringLiteral("right-%1").arg(i), QStringLiteral("master"), QString());
        wrong = qMin(wrong, failingCheck(name, QStringLiteral("wrong")));
        unknown = qMin(unknown, failingCheck(QStringLiteral("nobody%1").arg(i), QStringLiteral("wrong")));
    }
    EXPECT_GT(unknown * 3, wrong) << "unknown " << unknown << " ms, wrong password " << wrong << " ms";
}

TEST_F(LoginsTest, FailuresOfOneLoginSlowItsChecksUntilASuccess)
{
    logins.add(QStringLiteral("clerk"), QStringLiteral("right"), QStringLiteral("master"), QString());
    EXPECT_EQ(logins.pauseBefore(QStringLiteral("clerk")), milliseconds(0));
    const QList<milliseconds> pauses{milliseconds(100), milliseconds(200), milliseconds(400)};
    for (const milliseconds pause : pauses) {
        failingCheck(QStringLiteral("CLERK"), QStringLiteral("guess"));
        EXPECT_EQ(logins.pauseBefore(QStringLiteral("clerk")), pause);
    }
    // another login is not slowed; an unknown one is counted as well
    EXPECT_EQ(logins.pauseBefore(QStringLiteral("other")), milliseconds(0));
    failingCheck(QStringLiteral("nobody"), QStringLiteral("guess"));
    EXPECT_EQ(logins.pauseBefore(QStringLiteral("nobody")), milliseconds(100));

    // the next check waits the pause, the right password included, and a success ends it
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(logins.authenticate(QStringLiteral("clerk"), QStringLiteral("right")), QStringLiteral("clerk"));
    EXPECT_GE(t.elapsed(), 400);
    EXPECT_EQ(logins.pauseBefore(QStringLiteral("clerk")), milliseconds(0));
}

TEST(Logins, APasswordLongerThanTheServerKeepsIsRefusedWhenSet)
{
    QTemporaryDir dir;
    std::shared_ptr<Server> server = Server::open(dir.path());
    std::unique_ptr<Session> admin = server->connect(QString(), QString());
    const QString longest(Logins::kMaxPasswordLength, u'p');
    const QString tooLong = longest + u'q';
    try {
        admin->execute(QStringLiteral("exec sp_addlogin 'u1', '%1'").arg(tooLong));
        FAIL() << "a login with a password past the limit";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 15114);
    }
    EXPECT_TRUE(admin->execute(QStringLiteral("select name from master.dbo.syslogins where name = 'u1'"))
                    .resultSets[0].rows.isEmpty());

    admin->execute(QStringLiteral("exec sp_addlogin 'u1', '%1'").arg(longest));
    server->connect(QStringLiteral("u1"), longest);
    EXPECT_THROW(server->connect(QStringLiteral("u1"), longest.left(127)), SqlError);
    try {
        admin->execute(QStringLiteral("exec sp_password NULL, '%1', 'u1'").arg(tooLong + tooLong));
        FAIL() << "a password past the limit was set";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number(), 15114);
    }
    server->connect(QStringLiteral("u1"), longest); // the old password holds
}

} // namespace
