#pragma once

#include <cstdint>
#include <string>

#include "tests/hosts/clap-host/ClapInstance.h"

// A plug-in's panel in a window of the host's, as a CLAP host on Linux shows it (clap.gui with the
// x11 window API, embedded, not floating): the host makes a top-level X11 window of the size the
// panel asks for at a place on the screen, hands it to the panel as its parent and shows it. The
// host's X11 connection is its own and is used on the host's main thread only.
//
// Kept apart from the framework's headers: Xlib's macros clash with them.
class ClapPanelWindow
{
public:
    ClapPanelWindow (ClapInstance& instance, int x = 0, int y = 0);
    // Closed as a careful host closes it: hidden, the plug-in's message loop given a few turns to
    // finish what the window system queued for the panel, the panel destroyed, then the window.
    ~ClapPanelWindow();

    ClapPanelWindow (const ClapPanelWindow&) = delete;
    ClapPanelWindow& operator= (const ClapPanelWindow&) = delete;

    bool isOpen() const { return open; }
    const std::string& error() const { return failure; }

    // The host's window the panel is in (an X window id), and the panel's size in pixels.
    void* nativeHandle() const { return (void*) (uintptr_t) window; }
    uint32_t width() const { return panelWidth; }
    uint32_t height() const { return panelHeight; }

    // Windows directly under the screen's root window now, the host's own included: all of them,
    // or those on the screen (mapped and viewable).
    static int topLevelWindows (bool viewableOnly);

private:
    ClapInstance& instance;
    unsigned long window = 0;
    uint32_t panelWidth = 0, panelHeight = 0;
    bool created = false, open = false;
    std::string failure;
};
