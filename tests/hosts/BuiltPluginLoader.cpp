/*
 * Picks the binary and hosting for a format name, then makes and destroys plug-in instances on the
 * message thread. The constructors only settle the path and the hosting; the scan for the plug-in
 * waits for the first instantiate, and its description is kept for later calls. A missing binary
 * or an empty scan gives a null instance with the reason in error.
 */
#include "tests/hosts/BuiltPluginLoader.h"

#include "tests/common/HostMessageThread.h"
#include "tests/hosts/BuiltPluginScan.h"

BuiltPluginLoader::BuiltPluginLoader (const juce::String& name)
    : formatName (name)
{
    if (formatName == "VST3")
        path = PALVERO_VST3_BUNDLE;
   #if defined (PALVERO_LV2_BUNDLE) && JUCE_PLUGINHOST_LV2
    else if (formatName == "LV2")
        path = PALVERO_LV2_BUNDLE;
   #endif
   #if defined (PALVERO_VST2_BINARY) && JUCE_PLUGINHOST_VST
    else if (formatName == "VST")
        path = PALVERO_VST2_BINARY;
   #endif

    // A name that matches no branch above leaves path empty and format null, which instantiateHere
    // later reports as an error.
    if (path.isNotEmpty())
        format = BuiltPluginScan::makeFormat (formatName, path);
}

BuiltPluginLoader::BuiltPluginLoader (const juce::String& name, const juce::String& binaryPath,
                                      std::unique_ptr<juce::AudioPluginFormat> formatToUse)
    : formatName (name), path (binaryPath), format (std::move (formatToUse))
{
}

juce::StringArray BuiltPluginLoader::formatsBuilt()
{
    juce::StringArray formats { "VST3" };
   #if defined (PALVERO_LV2_BUNDLE) && JUCE_PLUGINHOST_LV2
    formats.add ("LV2");
   #endif
   #if defined (PALVERO_VST2_BINARY) && JUCE_PLUGINHOST_VST
    formats.add ("VST");
   #endif
    return formats;
}

void BuiltPluginLoader::DeleteOnMessageThread::operator() (juce::AudioPluginInstance* instance) const
{
    HostMessageThread::run ([instance] { delete instance; });
}

BuiltPluginLoader::Instance BuiltPluginLoader::instantiate (double sampleRateHz, int blockSize, juce::String& error)
{
    Instance instance;
    // The lambda fills locals by reference, so this relies on run returning only once it has
    // finished.
    HostMessageThread::run ([&]
    {
        // Release and reset move the pointer across because the two unique_ptr types have
        // different deleters. If the resident cannot be made, it stays null and the next call
        // tries again.
        if (isVst3() && residentInstance == nullptr)
            residentInstance.reset (instantiateHere (sampleRateHz, blockSize, error).release());

        instance.reset (instantiateHere (sampleRateHz, blockSize, error).release());
    });
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> BuiltPluginLoader::instantiateHere (double sampleRateHz, int blockSize, juce::String& error)
{
    if (format == nullptr || ! juce::File (path).exists())
    {
        error = "no " + formatName + " binary at " + path;
        return nullptr;
    }

    // A failed scan leaves description null, so the next call scans afresh.
    if (description == nullptr)
    {
        description = BuiltPluginScan::findPalvero (*format, path);

        if (description == nullptr)
        {
            error = "no Palvero found in " + path;
            return nullptr;
        }
    }

    return format->createInstanceFromDescription (*description, sampleRateHz, blockSize, error);
}

juce::AudioProcessorParameter* BuiltPluginLoader::parameterNamed (juce::AudioProcessor& instance, const juce::String& name)
{
    return BuiltPluginScan::parameterNamed (instance, name);
}
