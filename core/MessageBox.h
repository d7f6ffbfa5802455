#pragma once
// The program's message box: the class library's standard box with the application title as
// caption, no icon and one OK button. Every plain message of the program goes through here.

#include <QString>

#include <functional>

constexpr int IDOK = 1;

// Shows the text modally over the active window; returns IDOK.
int AfxMessageBox(const QString &text);

// Test seam: while a hook is set, the text goes to the hook and no box is shown.
using MessageBoxHook = std::function<void(const QString &text)>;
void SetMessageBoxHook(MessageBoxHook hook);
