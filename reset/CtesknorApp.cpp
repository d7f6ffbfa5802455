#include "CtesknorApp.h"

#include "QtTranslations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kRegistryRoot = QStringLiteral("应用程序向导生成的本地应用程序");
const QString kMainProgramTitle = QStringLiteral("Velmora软件");
const QString kDoneMessage = QStringLiteral("重置完成");
const QString kFailedMessage = QStringLiteral("重置失败");

// The root folder of the key store (docs/registry-store.md).
QString storeRoot()
{
    const QString store = qEnvironmentVariable("CORVANE_REGISTRY_ROOT");
    if (!store.isEmpty())
        return store;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/corvane/registry");
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

CtesknorApp::CtesknorApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tesknor"));
    LoadQtTranslations();
}

QString CtesknorApp::mainProgramKeyFolder()
{
    // Each name is the existing folder of that name in any case, as the store finds it; once
    // a name is missing the rest keep their spelling.
    QString folder = storeRoot();
    bool found = QDir(folder).exists();
    for (const QString &name : {QStringLiteral("Software"), kRegistryRoot, kMainProgramTitle}) {
        QString match = name;
        if (found) {
            found = false;
            const QStringList entries =
                QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &entry : entries) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    found = true;
                    break;
                }
            }
        }
        folder += u'/' + match;
    }
    return folder;
}

bool CtesknorApp::InitInstance()
{
    // The counterpart of "REG DELETE <key> /f" in a hidden command shell: the key is a folder,
    // deleted with everything under it; rm does not follow the symbolic links inside it. The
    // folder travels as an argument of the shell, never inside its command text. The tool
    // waits for the command and then looks whether the folder is gone.
    const QString key = mainProgramKeyFolder();
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("rm -rf -- \"$1\""),
                                            QStringLiteral("tesknor"), key});
    const bool ran = shell.waitForStarted() && shell.waitForFinished(-1)
                     && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    const bool reset = ran && !present(key);
    m_exitCode = reset ? 0 : 1;
    showMessage(reset ? kDoneMessage : kFailedMessage);
    return false;
}

void CtesknorApp::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationName(), text, QMessageBox::Ok);
    // The tests' seam: with TESKNOR_MESSAGE_LOG set, the message is written to that file and
    // answered as soon as it shows.
    const QString log = qEnvironmentVariable("TESKNOR_MESSAGE_LOG");
    if (!log.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(text.toUtf8() + '\n');
        QTimer::singleShot(0, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
    }
    box.exec();
}
