#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens a web page in the user's default browser. A handler can stand in for the browser (set
// and cleared on the message thread), so the pages the panel opens can be followed without
// launching anything.
class DefaultBrowser
{
public:
    using Handler = std::function<void (const juce::URL&)>;

    // Whether a browser could be started is not reported: the user sees the page or nothing.
    static void open (const juce::URL& page);

    static void setOverride (Handler handler);
    static void clearOverride();

private:
    DefaultBrowser() = delete;
};
