#pragma once

// What a desktop gives the windows on a bare virtual display (Xvfb), for the tests that look at a
// program's top-level windows from outside: the work area a window manager announces, and the
// windows by their titles. Xlib stays out of the framework's headers
// (tests/common/ScreenCapture.h).
namespace VirtualDesktop
{
// Announces the whole screen as the usable area, as a window manager does (_NET_WORKAREA on the
// root window). The framework's Linux displays ask for a screen's scale only on a desktop that
// announces one. False without a display.
bool announceWorkArea();

// The top-level window titled title (a window manager's view of a program's main window), or
// null when there is none on the screen.
void* findWindowTitled (const char* title);

struct Size
{
    int width = 0, height = 0;
};

// The window's size in physical pixels; 0 x 0 when it is gone.
Size sizeOf (void* window);
} // namespace VirtualDesktop
