// .xls files are read by corvane-xlsread, a process of their own: libfreexl reads damaged files
// out of bounds (a single changed byte of a delivered workbook crashes it), and in the
// program's process such a crash would end every open screen with it. The reader gets the
// path as its one argument and writes its answer (WorkbookFormats.h) to its standard output;
// a reader that crashes, hangs or answers garbage means a damaged file.

#include "WorkbookFormats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace office::detail {

namespace {

const char kReaderName[] = "corvane-xlsread";
// A sound workbook of the largest .xls size reads in a few seconds.
constexpr int kReaderSeconds = 120;

QString damagedText()
{
    return QStringLiteral("工作簿文件已损坏，无法读取。");
}

// The reader beside the running program (an installed or copied program folder), else the
// one of the build tree this library was built in (the program and the tests run from there).
QString readerPath()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty()) {
        const QString beside = QFileInfo(self).dir().filePath(QLatin1String(kReaderName));
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef CORVANE_XLSREAD_BUILD_PATH
    if (QFileInfo(QStringLiteral(CORVANE_XLSREAD_BUILD_PATH)).isExecutable())
        return QStringLiteral(CORVANE_XLSREAD_BUILD_PATH);
#endif
    return QString();
}

qint64 monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

bool readXlsInReaderProcess(const QString &path, QList<Sheet> &sheets, QString &error,
                            bool &complete)
{
    complete = false; // set with every message that is whole in itself
    const QString reader = readerPath();
    if (reader.isEmpty()) {
        // not the file's fault: the program's folder lacks the reader
        error = QStringLiteral("无法读取工作簿文件“%1”：找不到 .xls 读取程序 %2。")
                    .arg(path, QLatin1String(kReaderName));
        complete = true;
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = QStringLiteral("无法启动 .xls 读取程序");
        return false;
    }
    const QByteArray program = QFile::encodeName(reader);
    const QByteArray file = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = QStringLiteral("无法启动 .xls 读取程序 %1").arg(reader);
        return false;
    }

    QByteArray answer;
    bool timedOut = false;
    const qint64 deadline = monotonicMs() + kReaderSeconds * 1000;
    char buffer[65536];
    for (;;) {
        const qint64 left = deadline - monotonicMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, qsizetype(got));
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    bool ok = false;
    if (timedOut || !WIFEXITED(status) || !decodeAnswer(answer, ok, sheets, error)) {
        sheets.clear();
        error = damagedText();
        complete = true;
        return false;
    }
    if (!ok)
        sheets.clear();
    return ok;
}

} // namespace office::detail
