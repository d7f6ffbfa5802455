#pragma once
// The road of a command id: the active pane of the active screen, then that screen's child
// frame, then the main frame, then the application object; the first target that handles it
// wins. Enable states are asked the same way: a command that no target answers for is
// disabled, as the class library disables menu items that no handler takes.
//
// The active pane is the one the screen's CChildFrame names; for other screens it is the last
// widget inside the screen that implements CommandTarget and held the keyboard focus (or
// contains the widget that held it). The child frame is the screen's QMdiSubWindow or its
// widget, whichever implements CommandTarget.

#include "CommandTarget.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

class CommandRouter : public QObject
{
public:
    CommandRouter(QMdiArea *mdiArea, CommandTarget *mainFrame, QObject *parent = nullptr);

    // The application object, asked after the main frame.
    void setApplicationTarget(CommandTarget *app) { m_app = app; }

    // The targets in routing order (never empty: the main frame is always there).
    QList<CommandTarget *> route() const;

    // Runs the command at the first target that handles it; false when none did.
    bool dispatch(int id) const;

    // The state of a command as the first answering target gives it; disabled when no
    // target answers.
    CommandState state(int id) const;

    // Applies the states to actions that carry a command id in data() (actions without one,
    // such as submenus, are left alone). Checkable actions also take the check mark.
    void refresh(const QList<QAction *> &actions) const;

    // The active pane of the active screen, or null.
    QWidget *activePane() const;

private:
    void focusChanged(QWidget *old, QWidget *now);
    QMdiSubWindow *screenOf(QWidget *w) const;
    QWidget *paneFor(QWidget *w, QMdiSubWindow *screen) const;

    QMdiArea *m_mdiArea;
    CommandTarget *m_main;
    CommandTarget *m_app = nullptr;
    QHash<QMdiSubWindow *, QPointer<QWidget>> m_activePanes;
};
