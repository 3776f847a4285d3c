// A bare virtual display (Xvfb with no window manager) has not yet created the window-manager
// atoms. The framework's X11 layer looks some of them up without creating them (WM_PROTOCOLS,
// WM_STATE) and then sets or reads a window property named by the missing atom, which the
// server refuses with BadAtom, and the process dies. Creating the atoms before the framework
// connects lets the panel tests open real windows on such a display; on a desktop they exist
// already and nothing changes.
//
// The connection stays open until the process ends: a bare X server resets, forgetting every
// atom, when its last client disconnects. For the same reason a test process that starts just
// as the previous one ends can find the server in the middle of its reset, refusing
// connections for a moment; it tries again for a while.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <thread>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        for (int attempt = 0; attempt < 250; ++attempt)
        {
            if (auto* display = XOpenDisplay (nullptr))
            {
                for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                                          "WM_CHANGE_STATE" })
                    XInternAtom (display, name, False);

                XSync (display, False);
                return;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
