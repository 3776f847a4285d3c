#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Finds and instantiates one of the Palvero binaries this build made (VST3 bundle, LV2 bundle,
// VST 2 module) through the framework's own hosting, as a DAW would: instances are made and
// destroyed on the message thread, whichever thread asks.
class BuiltPluginLoader
{
public:
    struct DeleteOnMessageThread
    {
        void operator() (juce::AudioPluginInstance* instance) const;
    };

    using Instance = std::unique_ptr<juce::AudioPluginInstance, DeleteOnMessageThread>;

    // "VST3", "LV2" or "VST" (the VST 2 module).
    explicit BuiltPluginLoader (const juce::String& formatName);

    // The binary at binaryPath, another copy than the build's, say, through a hosting made by the
    // caller.
    BuiltPluginLoader (const juce::String& formatName, const juce::String& binaryPath,
                       std::unique_ptr<juce::AudioPluginFormat> format);

    // The formats built here, in that order.
    static juce::StringArray formatsBuilt();

    const juce::String& binaryPath() const { return path; }
    bool isVst2() const { return formatName == "VST"; }
    bool isVst3() const { return formatName == "VST3"; }
    bool isLv2() const { return formatName == "LV2"; }

    // Null (with a message in error) when the binary is missing or does not load.
    Instance instantiate (double sampleRateHz, int blockSize, juce::String& error);

    // Parameters by name: the formats order them differently and add their own Bypass.
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& instance, const juce::String& name);

private:
    std::unique_ptr<juce::AudioPluginInstance> instantiateHere (double sampleRateHz, int blockSize, juce::String& error);

    juce::String formatName, path;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;

    // The framework's VST3 hosting keeps the run loop it lends plug-ins only while one of its
    // instances lives, and when the last goes it frees the loop even if a descriptor the loop
    // watches is ready in the same round of the message loop, which then calls into the freed
    // loop. A DAW keeps its run loop for its whole life; so does this host, by holding one
    // instance of its own for as long as it makes instances.
    Instance residentInstance;
};
