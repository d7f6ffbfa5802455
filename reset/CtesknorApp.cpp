#include "CtesknorApp.h"

#include "QtTranslations.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>

namespace {

const QString kRegistryRoot = QStringLiteral("应用程序向导生成的本地应用程序");
const QString kMainProgramTitle = QStringLiteral("Velmora软件");
const QString kDoneMessage = QStringLiteral("重置完成");

} // namespace

CtesknorApp::CtesknorApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tesknor"));
    LoadQtTranslations();
}

QString CtesknorApp::mainProgramKeyFolder()
{
    QString store = qEnvironmentVariable("CORVANE_REGISTRY_ROOT");
    if (store.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        store = config + QStringLiteral("/corvane/registry");
    }
    return store + QStringLiteral("/Software/") + kRegistryRoot + u'/' + kMainProgramTitle;
}

bool CtesknorApp::InitInstance()
{
    // The counterpart of "REG DELETE <key> /f" in a hidden command shell: the key is a folder,
    // deleted with everything under it. The folder travels as an argument of the shell, never
    // inside its command text. Neither the start nor the result is checked.
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("rm -rf -- \"$1\""),
                             QStringLiteral("tesknor"), mainProgramKeyFolder()});

    QMessageBox box(QMessageBox::NoIcon, applicationName(), kDoneMessage, QMessageBox::Ok);
    box.exec();
    return false;
}
