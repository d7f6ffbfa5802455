/*
 * Shows a text in a modal box with a single button, or hands it to the hook when one is set;
 * either way the caller gets IDOK.
 */
#include "MessageBox.h"

#include "CMainFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MessageBoxHook &messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

int AfxMessageBox(const QString &text)
{
    if (const MessageBoxHook &hook = messageBoxHook()) {
        hook(text);
        return IDOK;
    }
    QMessageBox box(QMessageBox::NoIcon, CMainFrame::APPLICATION_TITLE, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Plain text keeps characters such as < in a message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return IDOK;
}
