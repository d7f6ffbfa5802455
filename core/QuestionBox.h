#pragma once
// The program's question box: the standard box with the application title as caption, the
// text and the buttons OK ("确定") and Cancel ("取消").

#include <QString>

#include <functional>

constexpr int IDCANCEL = 2; // IDOK is in MessageBox.h
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the question modally over the active window; IDOK or IDCANCEL.
int AfxMessageBoxOkCancel(const QString &text);
// The same with the buttons Yes ("是") and No ("否"); IDYES or IDNO.
int AfxMessageBoxYesNo(const QString &text);

// Test seam: while a hook is set, the text goes to the hook, whose answer is returned; no box
// is shown.
using QuestionBoxHook = std::function<int(const QString &text)>;
void SetQuestionBoxHook(QuestionBoxHook hook);
