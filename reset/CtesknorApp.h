#pragma once
// tesknor: resets corvane's user-interface state for the current user by deleting corvane's
// per-user key (window placement, menu-bar and toolbar state, visual style). It has no window,
// reads no command line, starts one hidden command, shows one message and ends. It shares no
// code with corvane: the key's folder is all that passes between the two programs.

#include <QApplication>
#include <QString>

class CtesknorApp : public QApplication
{
public:
    CtesknorApp(int &argc, char **argv);

    // Starts the deletion without waiting for it, shows "重置完成" and returns false (the
    // program then ends without a message loop).
    bool InitInstance();

    // The folder that holds corvane's key: the per-user key store of the Linux build
    // ($CORVANE_REGISTRY_ROOT, else $XDG_CONFIG_HOME/corvane/registry, else
    // ~/.config/corvane/registry) followed by Software\<registry root>\Velmora软件.
    static QString mainProgramKeyFolder();
};
