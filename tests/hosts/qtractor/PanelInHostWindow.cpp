// Whether a host has the plug-in's panel on the screen: finds the host's window for it by its title
// and checks, from the screen's own pixels, that it is the panel's size and shows the panel.
//
//   palvero_panel_in_host_window TITLE_PREFIX CAPTURE.png
//
// The host's window is the one whose title starts with TITLE_PREFIX and which holds a window of
// the plug-in's own (the panel is a child window the plug-in makes inside the host's). It must be
// the panel's 700 x 240 pixels and show the panel's background art exactly wherever the panel
// draws nothing over it (tests/hosts/PanelOnScreen.h). What the screen showed is written to
// CAPTURE.png either way. Exits 0 when the panel is there, 1 otherwise, saying what was seen.
#include "tests/common/ScreenCapture.h"
#include "tests/hosts/PanelOnScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct HostWindow
{
    Window id = 0;
    std::string title;
    int width = 0, height = 0;
    unsigned int children = 0;
};

std::string titleOf (Display* display, Window window)
{
    std::string title;
    XTextProperty property {};

    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }

    return title;
}

// Every window on the screen whose title starts with prefix, with its size and how many windows it
// holds.
std::vector<HostWindow> windowsTitled (Display* display, Window parent, const std::string& prefix)
{
    std::vector<HostWindow> found;
    Window root = 0, parentOfParent = 0, *kids = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOfParent, &kids, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, kids[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        const auto title = titleOf (display, kids[i]);
        if (title.rfind (prefix, 0) == 0)
        {
            Window r = 0, p = 0, *grandchildren = nullptr;
            unsigned int grandchildCount = 0;
            XQueryTree (display, kids[i], &r, &p, &grandchildren, &grandchildCount);
            if (grandchildren != nullptr)
                XFree (grandchildren);
            found.push_back ({ kids[i], title, attributes.width, attributes.height, grandchildCount });
        }

        const auto inside = windowsTitled (display, kids[i], prefix);
        found.insert (found.end(), inside.begin(), inside.end());
    }

    if (kids != nullptr)
        XFree (kids);

    return found;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " TITLE_PREFIX CAPTURE.png\n";
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cout << "no display\n";
        return 1;
    }

    // The host may take a moment to map the window after it is asked to open the panel.
    std::vector<HostWindow> titled, holdingPanel;
    for (int attempt = 0; attempt < 100 && holdingPanel.empty(); ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        titled = windowsTitled (display, DefaultRootWindow (display), argv[1]);
        holdingPanel.clear();
        for (const auto& window : titled)
            if (window.children > 0)
                holdingPanel.push_back (window);
    }

    for (const auto& window : titled)
        std::cout << "window 0x" << std::hex << window.id << std::dec << " \"" << window.title << "\" " << window.width << "x"
                  << window.height << ", holding " << window.children << " window(s)\n";

    if (holdingPanel.size() != 1)
    {
        std::cout << holdingPanel.size() << " windows titled \"" << argv[1] << "...\" hold a window of the plug-in's own; one was wanted\n";
        return 1;
    }

    const auto& host = holdingPanel.front();
    const auto art = PanelOnScreen::art ("panel_on.png");
    const bool rightSize = host.width == art.getWidth() && host.height == art.getHeight();

    const auto shown = PanelOnScreen::settledCapture (
        [&] { return ScreenCapture::windowArea ((void*) (uintptr_t) host.id, host.width, host.height); },
        [&] (const juce::Image& image)
        {
            if (! rightSize || image.getBounds() != art.getBounds())
                return false;
            const auto difference = PanelOnScreen::differenceOverBackground (image, art, 1.0f);
            return difference.differingPixels == 0;
        });

    if (shown.isValid())
    {
        juce::File capture (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        capture.deleteFile();
        juce::FileOutputStream stream (capture);
        juce::PNGImageFormat png;
        if (stream.openedOk())
            png.writeImageToStream (shown, stream);
    }

    if (! rightSize)
    {
        std::cout << "the window is " << host.width << "x" << host.height << ", the panel " << art.getWidth() << "x" << art.getHeight() << "\n";
        return 1;
    }

    if (! shown.isValid())
    {
        std::cout << "the window never showed anything but black\n";
        return 1;
    }

    const auto difference = PanelOnScreen::differenceOverBackground (shown, art, 1.0f);
    std::cout << "the window is " << host.width << "x" << host.height << "; against the panel's art where only the art shows: " << difference
              << "; the screen is in " << argv[2] << "\n";
    return difference.differingPixels == 0 ? 0 : 1;
}
