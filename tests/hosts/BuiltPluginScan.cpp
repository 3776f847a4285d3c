/*
 * Turns a format name and a path into a hosting, finds the plug-in's description with it, and
 * looks up parameters on an instance. For LV2, both the hosting and the scan work from the folder
 * that holds the bundle, not from the bundle itself. A null result means no match, so callers have
 * to test it before going on.
 */
#include "tests/hosts/BuiltPluginScan.h"

#if JUCE_PLUGINHOST_LV2
 #include "tests/hosts/Lv2SearchPath.h"
#endif

namespace BuiltPluginScan
{
std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& formatName, const juce::String& path)
{
   #if JUCE_PLUGINHOST_VST3
    if (formatName == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
   #endif
   #if JUCE_PLUGINHOST_VST
    if (formatName == "VST")
        return std::make_unique<juce::VSTPluginFormat>();
   #endif
   #if JUCE_PLUGINHOST_LV2
    if (formatName == "LV2")
    {
        // Set before the hosting is constructed, so the narrowed search is already in place when
        // it looks for bundles.
        Lv2SearchPath::searchOnly ({ juce::File (path).getParentDirectory().getFullPathName() });
        return std::make_unique<juce::LV2PluginFormat>();
    }
   #endif
    juce::ignoreUnused (formatName, path);
    return nullptr;
}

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

        // The array deletes its descriptions at the end of each pass, so the match is returned as
        // a copy.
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
