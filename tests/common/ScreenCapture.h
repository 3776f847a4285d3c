#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the screen shows, read back the way a screenshot tool reads it: the pixels of a window
// together with those of every window inside it. A plug-in's panel is a child window the plug-in
// makes inside the host's window, so this is the only way to see what the plug-in itself painted
// there. X11 on Linux (ScreenCaptureX11.cpp), GDI on Windows (ScreenCaptureWin32.cpp).
//
// Kept apart from the framework's headers: Xlib's macros (None, Bool, Status...) clash with them.
namespace ScreenCapture
{
struct Pixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0x00RRGGBB, row after row

    uint32_t at (int x, int y) const { return rgb[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
};

// The screen's pixels in the area of window (the native handle of a window: an X window id or an
// HWND) from its top-left corner, width x height physical pixels. Empty when there is no display,
// the window is not on the screen, or the area reaches outside the screen.
Pixels windowArea (void* window, int width, int height);
} // namespace ScreenCapture
