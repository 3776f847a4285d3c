#include "processor/UpdateQuery.h"

#if ! defined (PALVERO_UPDATE_URL) || ! defined (PALVERO_UPDATE_CHECK)
 #error "The build sets PALVERO_UPDATE_URL and PALVERO_UPDATE_CHECK for this file"
#endif

bool UpdateQuery::isBuiltIn() noexcept
{
    return PALVERO_UPDATE_CHECK != 0;
}

juce::String UpdateQuery::builtInServer()
{
    return PALVERO_UPDATE_URL;
}

// Status 202 means a newer version is published. Anything else, including no connection at all,
// counts as no update; nothing is retried or reported.
bool UpdateQuery::newerVersionPublished (const juce::String& server)
{
    // Only test processes make instances without an address: they ask nobody.
    if (server.isEmpty())
        return false;

    const juce::URL address (server + "/palvero_update.php?v=" + JucePlugin_VersionString);

    juce::StringPairArray responseHeaders;
    int statusCode = 0;

    // A plain GET: no body, no extra headers, no progress callback. The body is never read.
    const auto stream = address.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                       .withConnectionTimeoutMs (connectionTimeoutMs)
                                                       .withResponseHeaders (&responseHeaders)
                                                       .withStatusCode (&statusCode)
                                                       .withNumRedirectsToFollow (maxRedirects));

    return stream != nullptr && statusCode == 202;
}
