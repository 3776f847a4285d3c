/*
 * Sends a page to the override handler if one is set, otherwise to the system browser, with one
 * handler shared process-wide.
 */
#include "editor/DefaultBrowser.h"

namespace
{
DefaultBrowser::Handler& chosenHandler()
{
    static DefaultBrowser::Handler handler;
    return handler;
}
} // namespace

void DefaultBrowser::open (const juce::URL& page)
{
    // An empty handler tests false, so setting one equals clearing.
    if (const auto& handler = chosenHandler())
    {
        handler (page);
        return;
    }

    page.launchInDefaultBrowser();
}

void DefaultBrowser::setOverride (Handler handler)
{
    chosenHandler() = std::move (handler);
}

void DefaultBrowser::clearOverride()
{
    chosenHandler() = nullptr;
}
