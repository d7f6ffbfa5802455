/*
 * Answers requests to open a target or start a process, going either to a replacement function or
 * to Qt's desktop and process services. The two replacements are process-wide state, looked up
 * afresh at each call, so setting one affects later calls only. Hidden commands pass through the
 * skip test before a replacement sees them, and detached starts report only whether the process
 * began, not how it ended.
 */
#include "shell/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

namespace shell {

namespace {

// The static local is constructed on first use, so a replacement can be set even during static
// initialisation; an empty function means none is set.
Opener &opener()
{
    static Opener o;
    return o;
}

Runner &runner()
{
    static Runner r;
    return r;
}

QString withoutCmdPrefix(const QString &commandLine)
{
    static const QRegularExpression prefix(QStringLiteral("^\\s*cmd(\\.exe)?\\s+/c\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString s = commandLine;
    s.remove(prefix);
    return s.trimmed();
}

} // namespace

QString computerName()
{
    const QByteArray env = qgetenv("CORVANE_COMPUTER_NAME");
    QString name = env.isEmpty() ? QSysInfo::machineHostName() : QString::fromLocal8Bit(env);
    // The Windows computer name is the host name without its domain part.
    const qsizetype dot = name.indexOf(u'.');
    // "pc1.example.lan" becomes "pc1"; a dot at position 0 is left, since cutting there would
    // empty the name.
    if (dot > 0)
        name.truncate(dot);
    return name.toUpper();
}

bool openWithAssociated(const QString &target)
{
    if (opener())
        return opener()(target);
    // A target without a scheme is a file path. A file that is not there cannot be opened:
    // the desktop's opener would start and fail out of sight, as the Windows shell refuses
    // such a file at once.
    if (target.trimmed().isEmpty())
        return false;
    const QUrl address(target);
    // A one-letter scheme is taken as a drive letter, so "C:/a.txt" is handled as a path, not as
    // an address with scheme "c".
    const QUrl url = address.scheme().size() > 1
                         ? address
                         : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener o)
{
    opener() = std::move(o);
}

bool isNoOpCommand(const QString &commandLine)
{
    static const QRegularExpression skipped(QStringLiteral("^(attrib\\s+[+-]h\\b|net\\s+start\\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return skipped.match(withoutCmdPrefix(commandLine)).hasMatch();
}

bool startHidden(const QString &commandLine)
{
    if (isNoOpCommand(commandLine))
        return true;
    const QString command = withoutCmdPrefix(commandLine);
    if (command.isEmpty())
        return false;
    // The whole command is a single argument to -c, leaving quotes and pipes for the shell to
    // interpret.
    const QStringList args{QStringLiteral("-c"), command};
    if (runner())
        return runner()(QStringLiteral("/bin/sh"), args);
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    QString path = program.trimmed();
    // Only the program path is converted; backslashes in the arguments stay.
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return false;
    if (runner())
        return runner()(path, arguments);
    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

void setRunner(Runner r)
{
    runner() = std::move(r);
}

} // namespace shell
