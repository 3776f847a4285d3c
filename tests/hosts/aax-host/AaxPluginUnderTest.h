#pragma once

#include "AaxEffectInstance.h"
#include "AaxModule.h"
#include "HostComponentFactory.h"
#include "RecordingCollection.h"

#include <memory>
#include <string>

namespace aaxhost
{
// The built AAX plug-in as the tests meet it, once per process: the module loaded, the request
// counter in its imports, ACFStartup given the host's factory, and the description of one
// ACFRegisterPlugin call kept. The module comes from PALVERO_AAX_MODULE in the environment, else
// from the build (PALVERO_AAX_BUNDLE_BINARY).
class AaxPluginUnderTest
{
public:
    static AaxPluginUnderTest& get();

    // The one of the process if a test made it, else null.
    static AaxPluginUnderTest* existing();

    // Shuts the plug-in down (ACFShutdown) and lets the recordings go; the module stays loaded.
    static void release();

    static std::string modulePath();

    const AaxModule& module() const { return loaded; }
    HostComponentFactory& host() { return *factory; }
    IACFUnknown* hostUnknown() { return factory.inArg(); }

    bool requestCounterInstalled() const { return counting; }
    ACFRESULT startupResult() const { return startedUp; }

    // The first ACFRegisterPlugin call of the process: its result, the description, and the
    // requests the plug-in's modules opened while it ran.
    ACFRESULT registrationResult() const { return registered; }
    const RecordingCollection* description() const { return collection.inArg(); }
    size_t requestsDuringRegistration() const { return registrationRequests; }

    // The one effect of the description; null when there is not exactly one.
    const RecordingEffectDescriptor* effect() const;
    std::string effectId() const;

    std::unique_ptr<AaxEffectInstance> makeInstance (AAX_EStemFormat inputStemFormat, AAX_EStemFormat outputStemFormat,
                                                     AAX_CSampleRate sampleRateHz) const;

    ~AaxPluginUnderTest();

private:
    AaxPluginUnderTest();

    AaxModule loaded;
    ACFPtr<HostComponentFactory> factory;
    bool counting = false;
    ACFRESULT startedUp = ACF_E_NOTINITIALIZED;
    ACFRESULT registered = ACF_E_NOTINITIALIZED;
    ACFPtr<RecordingCollection> collection;
    size_t registrationRequests = 0;
};
} // namespace aaxhost
