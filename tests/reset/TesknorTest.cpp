#include "CtesknorApp.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QTemporaryDir *g_store = nullptr;

const QString kCompanyKey = QStringLiteral("/Software/应用程序向导生成的本地应用程序");

// Runs the reset and answers its message box; the caption and text the box showed and the
// exit code the tool ends with.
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
    auto *app = static_cast<CtesknorApp *>(qApp);
    EXPECT_FALSE(app->InitInstance());
    return shown + u'|' + QString::number(app->resetExitCode());
}

// Sets the key store's root for one test.
class StoreRoot
{
public:
    explicit StoreRoot(const QString &root) : m_saved(qgetenv("CORVANE_REGISTRY_ROOT"))
    {
        qputenv("CORVANE_REGISTRY_ROOT", root.toLocal8Bit());
    }
    ~StoreRoot() { qputenv("CORVANE_REGISTRY_ROOT", m_saved); }

private:
    QByteArray m_saved;
};

TEST(Tesknor, DeletesTheMainProgramsKeyWithEverythingUnderItBeforeItsMessage)
{
    const QString key = CtesknorApp::mainProgramKeyFolder();
    ASSERT_TRUE(key.startsWith(g_store->path()));
    ASSERT_TRUE(QDir().mkpath(key + "/Workspace/MFCToolBar-342"));
    const QString sibling = g_store->path() + kCompanyKey + "/other";
    ASSERT_TRUE(QDir().mkpath(sibling));

    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成|0"));
    // The tool waits for the command: the key is gone when the message shows.
    EXPECT_FALSE(QDir(key).exists());
    EXPECT_TRUE(QDir(sibling).exists());
}

TEST(Tesknor, MissingKeyGivesTheSameMessage)
{
    ASSERT_FALSE(QDir(CtesknorApp::mainProgramKeyFolder()).exists());
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成|0"));
}

TEST(Tesknor, AQuoteInTheFolderNameDeletesOnlyThatFolder)
{
    QTemporaryDir odd(g_store->path() + "/it's \"odd\" $(x)-XXXXXX");
    StoreRoot root(odd.path());
    const QString key = CtesknorApp::mainProgramKeyFolder();
    ASSERT_TRUE(QDir().mkpath(key));
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成|0"));
    EXPECT_FALSE(QDir(key).exists());
    EXPECT_TRUE(QDir(odd.path()).exists());
}

// The store matches key names without regard to case; the tool finds the folder the same way.
TEST(Tesknor, FindsTheKeyFolderInAnyCaseOfItsNames)
{
    QTemporaryDir other(g_store->path() + "/case-XXXXXX");
    StoreRoot root(other.path());
    const QString key = other.path() + "/SOFTWARE/应用程序向导生成的本地应用程序/velmora软件";
    ASSERT_TRUE(QDir().mkpath(key + "/Workspace"));
    EXPECT_EQ(CtesknorApp::mainProgramKeyFolder(), key);
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成|0"));
    EXPECT_FALSE(QDir(key).exists());
    EXPECT_TRUE(QDir(other.path() + "/SOFTWARE/应用程序向导生成的本地应用程序").exists());
}

// A symbolic link inside the key goes with the key; what it points to stays.
TEST(Tesknor, SymbolicLinksInsideTheKeyAreNotFollowed)
{
    QTemporaryDir outside(g_store->path() + "/outside-XXXXXX");
    ASSERT_TRUE(QDir().mkpath(outside.path() + "/keep"));
    QFile keep(outside.path() + "/keep/file");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("kept");
    keep.close();
    const QString key = CtesknorApp::mainProgramKeyFolder();
    ASSERT_TRUE(QDir().mkpath(key + "/Workspace"));
    ASSERT_TRUE(QFile::link(outside.path() + "/keep", key + "/Workspace/link"));
    ASSERT_TRUE(QFile::link(outside.path() + "/keep/file", key + "/filelink"));
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置完成|0"));
    EXPECT_FALSE(QDir(key).exists());
    EXPECT_TRUE(QFile::exists(outside.path() + "/keep/file"));
}

// A key that cannot be removed is reported as such, with exit code 1.
TEST(Tesknor, AKeyThatStaysGivesTheFailureMessage)
{
    const QString key = CtesknorApp::mainProgramKeyFolder();
    const QString locked = key + "/Workspace";
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile file(locked + "/.values");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Without write permission on the folder its file cannot go; the superuser ignores that,
    // so the folder is made immutable as well where the file system allows.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) == 0;
    EXPECT_EQ(runResetAndAnswer(), QStringLiteral("tesknor|重置失败|1"));
    EXPECT_TRUE(QFile::exists(locked + "/.values"));
    if (immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(key).removeRecursively());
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
