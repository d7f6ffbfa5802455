// The one contract between corvane and tesknor, which share no code: corvane writes its key
// through its registry layer (the look, the toolbar states), the built tesknor executable finds
// and removes exactly that key's folder, and the next main frame starts with its defaults.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "VisualLooks.h"

#include "registry/Registry.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The toolbars as a frame shows them: each one's visibility and its commands.
QStringList toolbars(CMainFrame &frame)
{
    QStringList out;
    for (QToolBar *bar : {frame.mainToolBar(), frame.extraToolBar(), frame.standardToolBar()}) {
        QStringList ids;
        for (QAction *a : bar->actions())
            ids << a->data().toString();
        out << bar->objectName() + (bar->isHidden() ? u'-' : u'+') + ids.join(u',');
    }
    return out;
}

class ResetContract : public AppFolderTest
{
};

TEST_F(ResetContract, TesknorRemovesExactlyTheKeyCorvaneWrote)
{
    const QString sibling = QStringLiteral("Software\\应用程序向导生成的本地应用程序\\Other");
    registry::setString(sibling, QStringLiteral("kept"), QStringLiteral("yes"));
    QStringList defaults;
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame());
        EXPECT_EQ(frame.applicationLook(), DEFAULT_APPLICATION_LOOK);
        defaults = toolbars(frame);
        frame.OnChooseLook(216);
    }
    registry::setString(CcorvaneApp::MAIN_TOOLBAR_STATE_KEY, QStringLiteral("Buttons"),
                        QStringLiteral("x"));
    registry::setString(CcorvaneApp::WORKSPACE_KEY + QStringLiteral("\\MFCToolBar-128"),
                        QStringLiteral("Hidden"), QStringLiteral("1"));
    const QString keyFolder = registry::keyFolder(CcorvaneApp::REGISTRY_KEY);
    ASSERT_TRUE(QFile::exists(keyFolder + QStringLiteral("/Workspace/.values")));

    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("message.txt"));
    QProcess tesknor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESKNOR_MESSAGE_LOG"), log);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tesknor.setProcessEnvironment(env);
    tesknor.start(QStringLiteral(TESKNOR_EXECUTABLE), {});
    ASSERT_TRUE(tesknor.waitForFinished(60000));
    EXPECT_EQ(tesknor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tesknor.exitCode(), 0);
    QFile message(log);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(message.readAll()), QStringLiteral("重置完成\n"));

    EXPECT_FALSE(QFile::exists(keyFolder));
    EXPECT_FALSE(registry::keyExists(CcorvaneApp::REGISTRY_KEY));
    EXPECT_EQ(registry::stringValue(sibling, QStringLiteral("kept")), QStringLiteral("yes"));

    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    EXPECT_EQ(frame.applicationLook(), 210);
    EXPECT_EQ(toolbars(frame), defaults);
}

} // namespace
