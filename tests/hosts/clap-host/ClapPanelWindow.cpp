/*
 * Puts a plug-in's panel into an X11 window and takes it out again, with the X and clap.gui calls
 * run through onClapMainThread. Opening stops at the first step that fails and leaves its reason
 * in the error text, so a constructed object may not be open. The destructor goes by what opening
 * got done: it hides and destroys a panel that was created and removes a window that was made. The
 * window count uses the same X connection.
 */
#include "tests/hosts/clap-host/ClapPanelWindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
// One connection for the whole process: a bare virtual display resets, forgetting its atoms, when
// its last client goes (tests/common/VirtualDisplayAtoms.cpp).
Display* hostDisplay()
{
    // Opened on the first call and kept until the process ends; if that attempt fails, later calls
    // get the same null.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

const clap_plugin_gui* guiOf (ClapInstance& instance)
{
    return instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);
}
} // namespace

ClapPanelWindow::ClapPanelWindow (ClapInstance& instanceToShow, int x, int y)
    : instance (instanceToShow)
{
    onClapMainThread ([&]
    {
        auto* display = hostDisplay();
        const auto* gui = guiOf (instance);
        const auto* plugin = instance.clapPlugin();

        if (display == nullptr || gui == nullptr)
        {
            failure = display == nullptr ? "no X display" : "no clap.gui";
            return;
        }

        if (! gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false) || ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
        {
            failure = "the panel cannot be made for an embedded X11 window";
            return;
        }

        // Set before the steps that can still fail, so the destructor destroys the panel even when
        // the size, the parent or the showing goes wrong.
        created = true;
        gui->set_scale (plugin, 1.0);

        // The window is made at this size, and X refuses a window with a zero side.
        if (! gui->get_size (plugin, &panelWidth, &panelHeight) || panelWidth == 0 || panelHeight == 0)
        {
            failure = "the panel gives no size";
            return;
        }

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), x, y, panelWidth, panelHeight, 0,
                                      BlackPixel (display, screen), BlackPixel (display, screen));
        XStoreName (display, window, "Palvero");
        XMapWindow (display, window);
        // X keeps requests in order only within one connection, so the server must have made the
        // window before its id goes to a plug-in that uses another.
        XSync (display, False);

        // In place before the panel gets its parent, so a resize asked for during set_parent or
        // show is served. It captures this, so the destructor has to clear it.
        instance.host().onResizeRequest = [this] (uint32_t w, uint32_t h)
        {
            panelWidth = w;
            panelHeight = h;
            XResizeWindow (hostDisplay(), window, w, h);
            XSync (hostDisplay(), False);
            return true;
        };

        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;

        if (! gui->set_parent (plugin, &parent))
        {
            failure = "the panel refused the host's window";
            return;
        }

        open = gui->show (plugin);
        failure = open ? "" : "the panel would not show";
        XSync (display, False);
    });
}

ClapPanelWindow::~ClapPanelWindow()
{
    onClapMainThread ([this]
    {
        if (created)
            guiOf (instance)->hide (instance.clapPlugin());
    });

    // The plug-in's message loop moves on the host's timer: a few of its turns.
    std::this_thread::sleep_for (std::chrono::milliseconds (80));

    // A second call, so that the wait above does not take up the main thread's turn.
    onClapMainThread ([this]
    {
        if (created)
            guiOf (instance)->destroy (instance.clapPlugin());

        instance.host().onResizeRequest = nullptr;

        if (window != 0)
        {
            // Comes after the panel's destroy, because X destroys a window's children along with
            // it.
            XDestroyWindow (hostDisplay(), window);
            XSync (hostDisplay(), False);
        }
    });
}

int ClapPanelWindow::topLevelWindows (bool viewableOnly)
{
    return onClapMainThread ([viewableOnly]
    {
        auto* display = hostDisplay();
        if (display == nullptr)
            return -1;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);
        int counted = 0;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            const bool viewable = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
            // With two viewable windows and one unmapped, this counts 2 when viewableOnly is true
            // and 3 when it is false.
            counted += viewable || ! viewableOnly ? 1 : 0;
        }

        if (children != nullptr)
            XFree (children);

        return counted;
    });
}
