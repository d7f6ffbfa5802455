/*
 * Asks a modal two-button question and turns the clicked button into an ID code. Both functions
 * consult one shared hook first and build a message box only when it is empty.
 */
#include "QuestionBox.h"

#include "CMainFrame.h"
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QuestionBoxHook &questionBoxHook()
{
    static QuestionBoxHook hook;
    return hook;
}

} // namespace

void SetQuestionBoxHook(QuestionBoxHook hook)
{
    // Passing an empty function brings the boxes back, since the callers test the hook before
    // using it.
    questionBoxHook() = std::move(hook);
}

int AfxMessageBoxOkCancel(const QString &text)
{
    if (const QuestionBoxHook &hook = questionBoxHook())
        return hook(text);
    QMessageBox box(QMessageBox::NoIcon, CMainFrame::APPLICATION_TITLE, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape or closing the box counts as a click on Cancel, so it yields IDCANCEL.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}

int AfxMessageBoxYesNo(const QString &text)
{
    // The hook gets only the text and its answer is passed on unchecked, so here it has to return
    // IDYES or IDNO.
    if (const QuestionBoxHook &hook = questionBoxHook())
        return hook(text);
    QMessageBox box(QMessageBox::NoIcon, CMainFrame::APPLICATION_TITLE, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
}
