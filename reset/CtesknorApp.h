#pragma once
// tesknor: resets corvane's user-interface state for the current user by deleting corvane's
// per-user key (window placement, menu-bar and toolbar state, visual style). It has no window,
// reads no command line, runs one hidden command, shows one message and ends. It shares no
// code with corvane: the key's folder is all that passes between the two programs, found by
// the rules of docs/registry-store.md.

#include <QApplication>
#include <QString>

class CtesknorApp : public QApplication
{
public:
    CtesknorApp(int &argc, char **argv);

    // Deletes the key's folder through a hidden shell command and waits for it; shows
    // "重置完成" when the folder is gone afterwards (also when it was not there), otherwise
    // "重置失败". Returns false (the program then ends without a message loop, with
    // resetExitCode()).
    bool InitInstance();

    // 0 after a reset that worked, 1 after one that did not.
    int resetExitCode() const { return m_exitCode; }

    // The folder of corvane's key Software\应用程序向导生成的本地应用程序\Velmora软件 in the
    // per-user key store (docs/registry-store.md: the root folder, then each name matched to
    // an existing folder without regard to case).
    static QString mainProgramKeyFolder();

private:
    void showMessage(const QString &text);

    int m_exitCode = 0;
};
