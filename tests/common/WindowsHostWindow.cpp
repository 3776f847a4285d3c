/*
 * Resolves the DPI calls in user32 by name and falls back when they are absent, while painting
 * goes straight through GDI. Covering a window hands one brush, as the callback's LPARAM, to the
 * window itself and then to its descendants.
 */
#include "tests/common/WindowsHostWindow.h"

#include <windows.h>

namespace
{
// Looked up at run time, as the framework does: older Windows (and older MinGW headers) lack them.
template <typename Function>
Function user32Function (const char* name)
{
    // Null when user32 lacks the function, so callers test the result before calling.
    return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (GetModuleHandleA ("user32.dll"), name)));
}

constexpr int defaultDotsPerInch = 96;

BOOL CALLBACK fillClientArea (HWND window, LPARAM brush)
{
    RECT clientArea {};
    GetClientRect (window, &clientArea);

    // A window's own device context leaves out the windows inside it (WS_CLIPCHILDREN), which
    // get filled through theirs.
    if (HDC context = GetDC (window))
    {
        FillRect (context, &clientArea, reinterpret_cast<HBRUSH> (brush));
        ReleaseDC (window, context);
    }

    // TRUE keeps the enumeration going, even past a window that gave no device context.
    return TRUE;
}
} // namespace

void WindowsHostWindow::becomePerMonitorDpiAware()
{
    using SetAwarenessContext = BOOL (WINAPI*) (HANDLE);
    // A pseudo-handle, a small negative number rather than an address.
    const auto perMonitorAwareV2 = reinterpret_cast<HANDLE> (static_cast<intptr_t> (-4));

    if (auto* setAwareness = user32Function<SetAwarenessContext> ("SetProcessDpiAwarenessContext"))
        setAwareness (perMonitorAwareV2);
}

int WindowsHostWindow::dotsPerInchOf (void* window)
{
    using GetDpiForWindow = UINT (WINAPI*) (HWND);

    // GetDpiForWindow returns 0 for an invalid window; the fallback of 96 covers only a missing
    // function.
    if (auto* getDpi = user32Function<GetDpiForWindow> ("GetDpiForWindow"))
        return (int) getDpi (static_cast<HWND> (window));

    return defaultDotsPerInch;
}

void WindowsHostWindow::redrawWithEverythingInIt (void* window)
{
    RedrawWindow (static_cast<HWND> (window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void WindowsHostWindow::coverWithColour (void* window, uint32_t rgb)
{
    const auto hostWindow = static_cast<HWND> (window);
    // COLORREF keeps red in the lowest byte: 0x00FF8000 becomes 0x000080FF.
    HBRUSH brush = CreateSolidBrush (RGB ((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));

    fillClientArea (hostWindow, reinterpret_cast<LPARAM> (brush));
    // Enumeration reaches nested children but not hostWindow, hence the separate call before it.
    EnumChildWindows (hostWindow, fillClientArea, reinterpret_cast<LPARAM> (brush));
    // GDI batches drawing per thread; flushing completes the fills before the caller looks at the
    // screen.
    GdiFlush();

    DeleteObject (brush);
}
