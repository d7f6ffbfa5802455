#pragma once
// The program's message box (the class library's standard one: the text, an OK button, no
// icon, the application title as caption), for the login and the dispatcher until the
// shared database helpers bring the program-wide one; then these calls move to it.

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

inline void InterimMessageBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora软件"), text, QMessageBox::Ok,
                    parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
