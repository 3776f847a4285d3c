#pragma once

#include <juce_core/juce_core.h>

// The one question each instance asks the maker's site, on a thread of its own: is a newer
// version published? Whether a build asks at all, and where, is fixed when it is configured
// (PALVERO_UPDATE_CHECK, PALVERO_UPDATE_URL).
class UpdateQuery
{
public:
    // Whether this build asks at all.
    static bool isBuiltIn() noexcept;

    // The scheme and host this build asks.
    static juce::String builtInServer();

    // Asks server (scheme, host and optional port): true only when it answers that a newer
    // version is published. An empty address asks nobody.
    static bool newerVersionPublished (const juce::String& server);

    // The query gives the server this long to accept the connection, and follows at most this
    // many redirects.
    static constexpr int connectionTimeoutMs = 3000;
    static constexpr int maxRedirects = 5;

private:
    UpdateQuery() = delete;
};
