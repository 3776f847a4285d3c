/*
 * Talks to the X server over one shared connection, opened on first use, to publish a work area on
 * the root window and to look up and measure windows. Window ids travel through the interface as
 * void pointers, with null for no window.
 */
#include "tests/common/VirtualDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>

namespace
{
// One connection for the whole test run: a bare virtual display resets, forgetting the work area
// announced on it, when its last client goes.
Display* connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

// The title's bytes as the window carries them (the framework writes it as UTF-8, which Xlib's
// XFetchName does not return).
bool isTitled (Display* display, Window window, const char* title)
{
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;

    // The lengths are compared first, so memcmp never reads past the end of title.
    const bool matches = name.nitems == std::strlen (title) && std::memcmp (name.value, title, name.nitems) == 0;
    XFree (name.value);
    return matches;
}
} // namespace

bool VirtualDesktop::announceWorkArea()
{
    auto* display = connection();

    if (display == nullptr)
        return false;

    const int screen = DefaultScreen (display);
    // Xlib expects format 32 data as an array of long, even where long has 64 bits. A 1280 x 1024
    // screen gives 0, 0, 1280, 1024.
    const long workArea[] = { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
    XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (workArea), 4);
    // Waits until the server has handled the request, so other clients can see the property once
    // this returns.
    XSync (display, False);
    return true;
}

void* VirtualDesktop::findWindowTitled (const char* title)
{
    auto* display = connection();

    if (display == nullptr)
        return nullptr;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        // The root's children come in stacking order from the bottom up, so the lowest visible
        // match wins.
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && isTitled (display, children[i], title))
                found = children[i];
        }

        if (children != nullptr)
            XFree (children);
    }

    return reinterpret_cast<void*> (static_cast<uintptr_t> (found));
}

VirtualDesktop::Size VirtualDesktop::sizeOf (void* window)
{
    auto* display = connection();
    XWindowAttributes attributes {};

    // For a destroyed window the server sends an error, so 0 x 0 comes back only if the process's
    // X error handler returns; Xlib's default one exits.
    if (display == nullptr || window == nullptr
        || XGetWindowAttributes (display, (Window) reinterpret_cast<uintptr_t> (window), &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}
