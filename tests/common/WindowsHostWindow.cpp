/*
 * Wraps a few user32 calls on native window handles; the DPI functions are found by name, so the
 * program still starts on a Windows that lacks them.
 */
#include "tests/common/WindowsHostWindow.h"

#include <windows.h>

namespace
{
// Looked up at run time, as the framework does: older Windows (and older MinGW headers) lack them.
template <typename Function>
Function user32Function (const char* name)
{
    // Gives null when user32 has no such function, which callers must test before calling.
    return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (GetModuleHandleA ("user32.dll"), name)));
}

constexpr int defaultDotsPerInch = 96;
} // namespace

void WindowsHostWindow::becomePerMonitorDpiAware()
{
    using SetAwarenessContext = BOOL (WINAPI*) (HANDLE);
    const auto perMonitorAwareV2 = reinterpret_cast<HANDLE> (static_cast<intptr_t> (-4));

    if (auto* setAwareness = user32Function<SetAwarenessContext> ("SetProcessDpiAwarenessContext"))
        setAwareness (perMonitorAwareV2);
}

int WindowsHostWindow::dotsPerInchOf (void* window)
{
    using GetDpiForWindow = UINT (WINAPI*) (HWND);

    if (auto* getDpi = user32Function<GetDpiForWindow> ("GetDpiForWindow"))
        return (int) getDpi (static_cast<HWND> (window));

    return defaultDotsPerInch;
}

void WindowsHostWindow::redrawWithEverythingInIt (void* window)
{
    // RDW_UPDATENOW has the painting done before the call returns, instead of leaving it to a
    // later paint message.
    RedrawWindow (static_cast<HWND> (window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
