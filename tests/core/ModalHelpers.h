#pragma once
// Modal windows in widget tests: the texts of the message boxes that come up while a piece of
// code runs; a dialog that a timer opens, found and handled while it runs.

#include "MessageBox.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs f; the texts of the program's message boxes meanwhile, in order (no box is shown).
inline QStringList messagesDuring(const std::function<void()> &f)
{
    QStringList texts;
    SetMessageBoxHook([&texts](const QString &text) { texts << text; });
    f();
    SetMessageBoxHook({});
    return texts;
}

// Calls handle once with the first visible top-level widget of type T, as soon as one shows
// (from a running event loop, such as the one of a modal dialog).
template <typename T>
void whenShown(const std::function<void(T *)> &handle)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *t = qobject_cast<T *>(w);
            if (t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                handle(t);
                return;
            }
        }
    });
    timer->start();
}
