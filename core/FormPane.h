#pragma once
// The common base of every pane that a working screen's child frame creates: a form view made
// from its run-time class (a QMetaObject with an invokable constructor taking the parent
// widget), given its initial update once all four panes of the screen exist, receiving posted
// pane messages and answering the commands routed to the active pane.

#include "CommandTarget.h"

#include <QWidget>

class CChildFrame;
class FormActionEvent;

class FormPane : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FormPane(QWidget *parent = nullptr);

    // Called once by the child frame after every pane of the screen has been created.
    virtual void OnInitialUpdate() {}

    bool onCommand(int id) override;

    // The child frame that holds this pane; null outside a working screen.
    CChildFrame *parentFrame() const;

protected:
    // Dispatches the posted messages: WM_FORMACTION to OnFormAction, WM_TREEDONE to
    // OnTreeDone, WM_COMMAND to onCommand. Handlers never let an exception escape.
    bool event(QEvent *e) override;

    // WM_FORMACTION: the receiver defines the meaning of the code.
    virtual void OnFormAction(const FormActionEvent &e) {}

    // WM_TREEDONE: the pop-up tree that this pane owns has made its choice.
    virtual void OnTreeDone() {}
};
