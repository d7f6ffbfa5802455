#pragma once
// An owner window for the pop-ups that records the WM_FORMACTION events posted to it.

#include "Messages.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

struct PostedAction
{
    int code;
    QString text;
    bool operator==(const PostedAction &o) const { return code == o.code && text == o.text; }
};

inline void PrintTo(const PostedAction &a, std::ostream *os)
{
    *os << '{' << a.code << ", \"" << a.text.toStdString() << "\"}";
}

class PopupOwner : public QWidget
{
public:
    PopupOwner()
    {
        setGeometry(100, 100, 400, 300);
        show();
    }

    // The events posted so far, delivered now.
    QList<PostedAction> received()
    {
        QCoreApplication::sendPostedEvents(this, WM_FORMACTION);
        return m_received;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == WM_FORMACTION) {
            const auto *a = static_cast<FormActionEvent *>(e);
            m_received << PostedAction{a->code(), a->text()};
            return true;
        }
        return QWidget::event(e);
    }

private:
    QList<PostedAction> m_received;
};
