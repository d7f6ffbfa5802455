/*
 * Turns a command id into a call on the first object that takes it, and finds enable and check
 * states along the same list. The list is rebuilt from the current sub-window for each dispatch or
 * query, so commands follow the screen that is active at that moment. Focus changes feed
 * m_activePanes, which serves as the fallback when the screen's CChildFrame names no pane.
 */
#include "CommandRouter.h"

#include "CChildFrame.h"
#include "FormPane.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

CommandRouter::CommandRouter(QMdiArea *mdiArea, CommandTarget *mainFrame, QObject *parent)
    : QObject(parent), m_mdiArea(mdiArea), m_main(mainFrame)
{
    connect(qApp, &QApplication::focusChanged, this, &CommandRouter::focusChanged);
}

QMdiSubWindow *CommandRouter::screenOf(QWidget *w) const
{
    for (; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub->mdiArea() == m_mdiArea ? sub : nullptr;
    }
    return nullptr;
}

QWidget *CommandRouter::paneFor(QWidget *w, QMdiSubWindow *screen) const
{
    // The climb stops below the screen's own widget, which route() adds as a separate target after
    // the pane.
    for (; w && w != screen && w != screen->widget(); w = w->parentWidget()) {
        if (dynamic_cast<CommandTarget *>(w))
            return w;
    }
    return nullptr;
}

void CommandRouter::focusChanged(QWidget *, QWidget *now)
{
    QMdiSubWindow *screen = screenOf(now);
    if (!screen)
        return;
    // The key is a raw pointer, so the entry must go with its screen; a later sub-window at the
    // same address would otherwise inherit it.
    if (!m_activePanes.contains(screen))
        connect(screen, &QObject::destroyed, this,
                [this, screen] { m_activePanes.remove(screen); });
    // Focus on a widget outside any pane keeps the pane remembered before.
    if (QWidget *pane = paneFor(now, screen))
        m_activePanes[screen] = pane;
}

QWidget *CommandRouter::activePane() const
{
    QMdiSubWindow *screen = m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr;
    if (!screen)
        return nullptr;
    // A working screen knows its active pane (pane 1 until another takes the focus).
    if (auto *child = qobject_cast<CChildFrame *>(screen->widget())) {
        if (FormPane *pane = child->activePane())
            return pane;
    }
    // The QPointer reads null once the pane is deleted, and screenOf rejects a pane that has since
    // moved to another screen.
    if (QWidget *pane = m_activePanes.value(screen); pane && screenOf(pane) == screen)
        return pane;
    return paneFor(QApplication::focusWidget(), screen);
}

QList<CommandTarget *> CommandRouter::route() const
{
    QList<CommandTarget *> targets;
    // Skips failed casts and keeps an object that fills two roles from being asked twice.
    auto add = [&targets](CommandTarget *t) {
        if (t && !targets.contains(t))
            targets.append(t);
    };
    if (QMdiSubWindow *screen = m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr) {
        add(dynamic_cast<CommandTarget *>(activePane()));
        add(dynamic_cast<CommandTarget *>(screen->widget()));
        add(dynamic_cast<CommandTarget *>(screen));
    }
    add(m_main);
    add(m_app);
    return targets;
}

bool CommandRouter::dispatch(int id) const
{
    for (CommandTarget *t : route()) {
        if (t->onCommand(id))
            return true;
    }
    return false;
}

CommandState CommandRouter::state(int id) const
{
    for (CommandTarget *t : route()) {
        // A fresh state per target keeps changes by one that declines out of the answer.
        CommandState s;
        t->updateCommand(id, s);
        if (s.handled)
            return s;
    }
    CommandState none;
    none.enabled = false;
    return none;
}

void CommandRouter::refresh(const QList<QAction *> &actions) const
{
    const QList<CommandTarget *> targets = route();
    // Actions sharing an id, such as a menu item and its button, cost one query.
    QHash<int, CommandState> states;
    for (QAction *a : actions) {
        bool ok = false;
        const int id = a->data().toInt(&ok);
        if (!ok || id == 0 || a->isSeparator())
            continue;
        auto it = states.find(id);
        if (it == states.end()) {
            CommandState found;
            found.enabled = false;
            for (CommandTarget *t : targets) {
                CommandState s;
                t->updateCommand(id, s);
                if (s.handled) {
                    found = s;
                    break;
                }
            }
            it = states.insert(id, found);
        }
        a->setEnabled(it->enabled);
        if (a->isCheckable())
            a->setChecked(it->checked);
    }
}
