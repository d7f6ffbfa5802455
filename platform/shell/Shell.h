#pragma once
// The shell services the program uses: this computer's name, opening a file or an address
// with the program associated with it, and starting a hidden command without waiting.

#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

// This computer's name in upper case, as the Windows computer name is given.
// $CORVANE_COMPUTER_NAME overrides it (tests).
QString computerName();

// Opens a file path or an address with the desktop's associated program. Returns false when
// nothing could be started, and for a file (a path, or a file: address) that does not exist.
// The opener can be replaced (tests record the calls).
using Opener = std::function<bool(const QString &target)>;
bool openWithAssociated(const QString &target);
void setOpener(Opener opener); // an empty function restores the desktop's opener

// Starts a command line in a hidden shell and does not wait for it.
//
// Windows commands that have no meaning on this system are recognised and skipped; each is
// listed here with the reason:
//   "attrib +h|-h <folder>"  hides or shows a folder; folders are not hidden here, the
//                            program's folders keep their plain names.
//   "net start <service>"    starts a database service; the embedded server runs inside the
//                            program and needs no service.
// A leading "Cmd.exe /C" (any case) is removed first. Returns true when the command was
// started or is one of the skipped ones.
bool startHidden(const QString &commandLine);

// True when the command (without a leading "Cmd.exe /C") is one of the skipped ones above.
bool isNoOpCommand(const QString &commandLine);

// Starts program (a path, '\\' allowed) with the arguments as they are, each one argument,
// without a shell, and does not wait. False when it could not be started.
bool startProgram(const QString &program, const QStringList &arguments);

// The starter of hidden commands and programs can be replaced (tests record the calls).
using Runner = std::function<bool(const QString &program, const QStringList &arguments)>;
void setRunner(Runner runner); // an empty function restores the real detached start

} // namespace shell
