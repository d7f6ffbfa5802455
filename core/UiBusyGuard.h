#pragma once
// The one way to hold g_uiBusy: an operation that must not be re-entered takes a guard on
// entry and returns at once, without a message, when the guard did not get the flag:
//
//     UiBusyGuard busy;
//     if (!busy)
//         return;
//
// The guard clears the flag on every way out of the scope, an exception included. A guard
// that found the flag already set leaves it alone.

#include "Globals.h"

class UiBusyGuard
{
public:
    UiBusyGuard() : m_owner(!g_uiBusy) { g_uiBusy = true; }
    ~UiBusyGuard()
    {
        if (m_owner)
            g_uiBusy = false;
    }
    UiBusyGuard(const UiBusyGuard &) = delete;
    UiBusyGuard &operator=(const UiBusyGuard &) = delete;

    // True when this guard set the flag (the operation may run).
    explicit operator bool() const { return m_owner; }

private:
    bool m_owner;
};
