/*
 * Builds one shared plug-in object on the first get() and keeps it in a single slot, which
 * existing() reads without creating anything and release() empties. Construction loads, starts and
 * registers the module in that order, and the description kept from registration is what effect(),
 * effectId() and makeInstance() draw on.
 */
#include "AaxPluginUnderTest.h"

#include "WinInetRequestCounter.h"

#include <cstdlib>

namespace aaxhost
{
namespace
{
std::unique_ptr<AaxPluginUnderTest>& theOne()
{
    static std::unique_ptr<AaxPluginUnderTest> plugin;
    return plugin;
}
} // namespace

AaxPluginUnderTest& AaxPluginUnderTest::get()
{
    auto& plugin = theOne();

    if (plugin == nullptr)
        plugin.reset (new AaxPluginUnderTest());

    return *plugin;
}

AaxPluginUnderTest* AaxPluginUnderTest::existing()
{
    return theOne().get();
}

void AaxPluginUnderTest::release()
{
    theOne().reset();
}

std::string AaxPluginUnderTest::modulePath()
{
    // A variable that is set wins even when its value is empty; only an unset one falls through to
    // the build's path.
    if (const char* fromEnvironment = std::getenv ("PALVERO_AAX_MODULE"))
        return fromEnvironment;

#if defined(PALVERO_AAX_BUNDLE_BINARY)
    return PALVERO_AAX_BUNDLE_BINARY;
#else
    return {};
#endif
}

AaxPluginUnderTest::AaxPluginUnderTest()
    : loaded (modulePath()), factory (new HostComponentFactory())
{
    // Both results then stay ACF_E_NOTINITIALIZED and the collection null, so effect() and
    // makeInstance() return null.
    if (! loaded.isLoaded())
        return;

    // Before the plug-in runs anything: its update query starts while it describes itself.
    counting = WinInetRequestCounter::installIn (loaded.handle());

    startedUp = loaded.startup (hostUnknown());

    // The counter's list is cumulative, so the difference leaves out anything opened during
    // startup: 2 before and 3 after gives 1.
    const auto requestsBefore = WinInetRequestCounter::requests().size();
    registered = loaded.registerPlugin (hostUnknown(), collection);
    registrationRequests = WinInetRequestCounter::requests().size() - requestsBefore;
}

AaxPluginUnderTest::~AaxPluginUnderTest()
{
    // Members are destroyed only after this body, so without this line the reference would outlive
    // ACFShutdown.
    collection = nullptr;

    if (loaded.isLoaded() && startedUp == ACF_OK)
        loaded.shutdown (hostUnknown());
}

const RecordingEffectDescriptor* AaxPluginUnderTest::effect() const
{
    // The null test must come first, as the size is read through the pointer. The result is
    // borrowed from the collection and must not be used after release().
    if (collection.isNull() || collection.inArg()->effects().size() != 1)
        return nullptr;

    return collection.inArg()->effects().front().descriptor.inArg();
}

std::string AaxPluginUnderTest::effectId() const
{
    return effect() != nullptr ? collection.inArg()->effects().front().id : std::string();
}

std::unique_ptr<AaxEffectInstance> AaxPluginUnderTest::makeInstance (AAX_EStemFormat inputStemFormat, AAX_EStemFormat outputStemFormat,
                                                                     AAX_CSampleRate sampleRateHz) const
{
    if (effect() == nullptr)
        return nullptr;

    return std::make_unique<AaxEffectInstance> (*effect(), effectId(), inputStemFormat, outputStemFormat, sampleRateHz);
}
} // namespace aaxhost
