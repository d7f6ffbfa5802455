#pragma once
// The one way to hold g_uiBusy: a scoped guard that sets it and clears it on every way out of
// the operation, an exception included. release() clears it early, where an operation hands
// over to work that must find it clear (the screen dispatcher before it creates the screen).

#include "Globals.h"

class UiBusyGuard
{
public:
    UiBusyGuard() { g_uiBusy = true; }
    ~UiBusyGuard() { release(); }
    UiBusyGuard(const UiBusyGuard &) = delete;
    UiBusyGuard &operator=(const UiBusyGuard &) = delete;

    void release()
    {
        if (m_held) {
            g_uiBusy = false;
            m_held = false;
        }
    }

private:
    bool m_held = true;
};
