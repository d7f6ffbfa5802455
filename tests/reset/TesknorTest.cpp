#include "CtesknorApp.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QTemporaryDir *g_store = nullptr;

// Runs the reset and answers its message box; returns the text the box showed.
QString runResetAndAnswer()
{
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(static_cast<CtesknorApp *>(qApp)->InitInstance());
    return shown;
}

TEST(Tesknor, DeletesTheMainProgramsKeyWithEverythingUnderIt)
{
    const QString key = CtesknorApp::mainProgramKeyFolder();
    ASSERT_TRUE(key.startsWith(g_store->path()));
    ASSERT_TRUE(QDir().mkpath(key + "/Workspace/MFCToolBar-342"));
    const QString sibling = g_store->path() + "/Software/应用程序向导生成的本地应用程序/other";
    ASSERT_TRUE(QDir().mkpath(sibling));

    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成"));
    // The command runs detached; the message does not wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(key).exists(); }, 10000));
    EXPECT_TRUE(QDir(sibling).exists());
}

TEST(Tesknor, MissingKeyGivesTheSameMessage)
{
    ASSERT_FALSE(QDir(CtesknorApp::mainProgramKeyFolder()).exists());
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成"));
}

TEST(Tesknor, AQuoteInTheFolderNameDeletesOnlyThatFolder)
{
    QTemporaryDir odd(g_store->path() + "/it's \"odd\" $(x)-XXXXXX");
    const QByteArray saved = qgetenv("CORVANE_REGISTRY_ROOT");
    qputenv("CORVANE_REGISTRY_ROOT", odd.path().toLocal8Bit());
    const QString key = CtesknorApp::mainProgramKeyFolder();
    ASSERT_TRUE(QDir().mkpath(key));
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(key).exists(); }, 10000));
    EXPECT_TRUE(QDir(odd.path()).exists());
    qputenv("CORVANE_REGISTRY_ROOT", saved);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir store;
    g_store = &store;
    qputenv("CORVANE_REGISTRY_ROOT", store.path().toLocal8Bit());
    CtesknorApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
