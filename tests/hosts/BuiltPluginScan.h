#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What every host of the built plug-ins in the tests does first: find Palvero in a binary the
// way a DAW's plug-in scan does, and reach its parameters by name. Shared by the host check
// program (built for Linux and Windows) and the hosting tests.
namespace BuiltPluginScan
{
// The framework's hosting of a format ("VST3", "LV2", "VST"), null when this build hosts none of
// it. The LV2 hosting finds bundles only in the folder holding the one at path, so a copy
// installed on the machine is never taken for the build under test (tests/hosts/Lv2SearchPath.h); the
// VST3 and VST 2 hostings load a binary by its path anyway.
std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& formatName, const juce::String& path);

// Palvero as the format's scan describes it in the VST3 bundle, VST 2 module or LV2 bundle at
// path; null when the scan finds no Palvero there.
std::unique_ptr<juce::PluginDescription> findPalvero (juce::AudioPluginFormat& format, const juce::String& path);

// Parameters by name: the formats order them differently and add their own Bypass. Null when
// there is none of that name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& instance, const juce::String& name);
} // namespace BuiltPluginScan
