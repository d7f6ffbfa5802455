#pragma once
// Modal windows in widget tests: the message boxes that come up while a piece of code runs
// are answered with OK, their texts collected; a dialog that a timer opens is found and
// handled while it runs.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs f; every message box that opens meanwhile is closed with its OK button. Returns the
// texts in the order the boxes came.
inline QStringList messagesDuring(const std::function<void()> &f)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&texts] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            texts << box->text();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        }
    });
    timer.start();
    f();
    timer.stop();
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
