#include "FormPane.h"

#include "CChildFrame.h"
#include "Messages.h"

FormPane::FormPane(QWidget *parent) : QWidget(parent)
{
    // A splitter may give a pane any size, down to nothing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFocusPolicy(Qt::StrongFocus);
    // Until a pane has content of its own it is an empty surface in the look's window colour.
    setAutoFillBackground(true);
}

bool FormPane::onCommand(int id)
{
    return false;
}

CChildFrame *FormPane::parentFrame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<CChildFrame *>(w))
            return frame;
    }
    return nullptr;
}

bool FormPane::event(QEvent *e)
{
    try {
        if (e->type() == WM_FORMACTION) {
            OnFormAction(*static_cast<FormActionEvent *>(e));
            return true;
        }
        if (e->type() == WM_TREEDONE) {
            OnTreeDone();
            return true;
        }
        if (e->type() == WM_COMMAND) {
            onCommand(static_cast<CommandEvent *>(e)->id());
            return true;
        }
    } catch (...) {
        // A handler reports its own failures; nothing travels further up.
        return true;
    }
    return QWidget::event(e);
}
