#include "tests/hosts/BuiltPluginScan.h"

namespace BuiltPluginScan
{
std::unique_ptr<juce::PluginDescription> findPalvero (juce::AudioPluginFormat& format, const juce::String& path)
{
    juce::StringArray identifiers;

    // LV2 plug-ins are known by URI: scan the folder holding the bundle.
    if (format.getName() == "LV2")
        identifiers = format.searchPathsForPlugins (juce::FileSearchPath (juce::File (path).getParentDirectory().getFullPathName()), true, false);
    else
        identifiers.add (path);

    for (const auto& identifier : identifiers)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, identifier);

        for (auto* description : found)
            if (description->name == "Palvero")
                return std::make_unique<juce::PluginDescription> (*description);
    }

    return nullptr;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}
} // namespace BuiltPluginScan
