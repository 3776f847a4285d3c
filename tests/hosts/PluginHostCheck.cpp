// palvero_host_check: a small plug-in host built on the framework's own hosting. It is built for
// Linux and cross-built for Windows (run there under Wine), so the same checks and the same test
// signal run against every built plug-in binary:
//
//   palvero_host_check check <plug-in> <output folder>
//       <plug-in> is a VST 2 module (.so / .dll), a VST3 module (.vst3 bundle, or on Windows the
//       DLL inside it) or an LV2 bundle (.lv2). Checks what the host sees of the plug-in (names,
//       version, category, channels, parameters), processes a fixed test signal with fixed
//       settings, saves the state, restores it into a second instance and processes again.
//       Writes report.txt, output.f32 (the processed signal, channel after channel, 32-bit
//       little-endian floats) and state.bin. Exit status 0 when every check passed.
//
//   palvero_host_check render <plug-in> <sample rate in Hz> <channels: 1 or 2> <output.f32>
//       Processes the same test signal with the same settings at that sample rate, in mono (the
//       signal's left channel) or stereo, and writes the output as check does. The reference the
//       AAX host of our own (tests/hosts/aax-host) is compared with, as there is no AAX build
//       outside Windows and macOS.
//
//   palvero_host_check compare <a.f32> <b.f32> <largest allowed difference>
//       Compares two output.f32 files sample by sample.

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/hosts/BuiltPluginScan.h"
#include "tests/hosts/HostCheckInput.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = HostCheckInput::blockSizeFrames;
constexpr int signalLength = HostCheckInput::signalLengthFrames;

using HostCheckInput::parameterNames;
using HostCheckInput::defaultValues;
using HostCheckInput::settingsUnderTest;

class Checks
{
public:
    void expect (bool ok, const juce::String& what)
    {
        if (! ok)
        {
            failures.add (what);
            std::cerr << "FAILED: " << what << std::endl;
        }
    }

    void expectEqual (const juce::String& what, const juce::String& actual, const juce::String& expected)
    {
        expect (actual == expected, what + " is \"" + actual + "\", expected \"" + expected + "\"");
    }

    bool passed() const { return failures.isEmpty(); }

private:
    juce::StringArray failures;
};

enum class Kind { vst2, vst3, lv2 };

Kind kindOf (const juce::String& path)
{
    if (path.endsWithIgnoreCase (".vst3") || path.containsIgnoreCase (".vst3/"))
        return Kind::vst3;

    if (path.endsWithIgnoreCase (".lv2") || path.endsWithIgnoreCase (".lv2/"))
        return Kind::lv2;

    return Kind::vst2;
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (Kind kind, const juce::String& path)
{
    switch (kind)
    {
        case Kind::vst2: return BuiltPluginScan::makeFormat ("VST", path);
        case Kind::vst3: return BuiltPluginScan::makeFormat ("VST3", path);
        case Kind::lv2:  return BuiltPluginScan::makeFormat ("LV2", path);
    }

    return nullptr;
}

using BuiltPluginScan::parameterNamed;

// The test signal (tests/hosts/HostCheckInput.h), as many channels of it as asked for.
juce::AudioBuffer<float> makeTestSignal (int numChannels = 2)
{
    const auto channels = HostCheckInput::makeTestSignal();
    juce::AudioBuffer<float> signal (numChannels, signalLength);

    for (int channel = 0; channel < numChannels; ++channel)
        signal.copyFrom (channel, 0, channels[(size_t) channel].data(), signalLength);

    return signal;
}

juce::AudioBuffer<float> process (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                   double rateHz = sampleRateHz)
{
    auto output = input;
    juce::MidiBuffer midi;

    // The buses as they are (stereo, or mono when render set it) with every one of them enabled.
    instance.enableAllBuses();
    instance.prepareToPlay (rateHz, blockSize);

    for (int start = 0; start < signalLength; start += blockSize)
    {
        const int size = juce::jmin (blockSize, signalLength - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, size);
        midi.clear();
        instance.processBlock (block, midi);
    }

    instance.releaseResources();
    return output;
}

bool writeSignal (const juce::AudioBuffer<float>& signal, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int n = 0; n < signal.getNumSamples(); ++n)
            stream.writeFloat (signal.getSample (channel, n));

    return true;
}

std::vector<float> readSignal (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    juce::MemoryInputStream stream (data, false);
    std::vector<float> samples;

    while (stream.getNumBytesRemaining() >= 4)
        samples.push_back (stream.readFloat());

    return samples;
}

// The hosting format for a plug-in file and Palvero's description found in it; when either is
// missing, says why and holds the exit status to give.
struct FoundPlugin
{
    explicit FoundPlugin (const juce::String& pluginPath)
        : format (makeFormat (kindOf (pluginPath), pluginPath))
    {
        if (format == nullptr)
        {
            std::cerr << "this host was built without the format of " << pluginPath << std::endl;
            failureStatus = 2;
            return;
        }

        description = BuiltPluginScan::findPalvero (*format, pluginPath);

        if (description == nullptr)
        {
            std::cerr << format->getName() << " host found no Palvero in " << pluginPath << std::endl;
            failureStatus = 1;
        }
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;
    int failureStatus = 0;
};

int check (const juce::String& pluginPath, const juce::File& outputFolder)
{
    Checks checks;
    juce::String report;
    const auto kind = kindOf (pluginPath);

    FoundPlugin found (pluginPath);

    if (found.failureStatus != 0)
        return found.failureStatus;

    auto& format = found.format;
    auto& description = found.description;

    report << "format: " << description->pluginFormatName << "\n"
           << "name: " << description->name << "\n"
           << "manufacturer: " << description->manufacturerName << "\n"
           << "version: " << description->version << "\n"
           << "category: " << description->category << "\n"
           << "identifier: " << description->fileOrIdentifier << "\n"
           << "unique id: 0x" << juce::String::toHexString (description->uniqueId) << "\n"
           << "instrument: " << (description->isInstrument ? "yes" : "no") << "\n";

    checks.expectEqual ("name", description->name, "Palvero");
    checks.expectEqual ("manufacturer", description->manufacturerName, "KORVEN-SONA");
    checks.expect (! description->isInstrument, "reported as an instrument");

    switch (kind)
    {
        case Kind::vst2:
            // The framework's VST 2 host writes the vendor version 0x00010001 in four parts.
            checks.expectEqual ("VST 2 version", description->version, "1.0.1.0");
            checks.expectEqual ("VST 2 category", description->category, "Effect");
            checks.expect (description->uniqueId == 0x51627A74, "VST 2 unique ID is not 'Qbzt'");
            break;
        case Kind::vst3:
            checks.expectEqual ("VST3 version", description->version, "1.0.1");
            checks.expectEqual ("VST3 category", description->category, "Fx|Dynamics");
            break;
        case Kind::lv2:
            // The framework's LV2 host shows the label of the plug-in's class and no version (the
            // bundle's version fields are checked in tests/hosts/Lv2BundleTest.cpp).
            checks.expectEqual ("LV2 class", description->category, "Compressor Plugin");
            checks.expectEqual ("LV2 URI", description->fileOrIdentifier, "https://korven-sona.com/plugins/palvero");
            break;
    }

    juce::String error;
    auto first = format->createInstanceFromDescription (*description, sampleRateHz, blockSize, error);

    if (first == nullptr)
    {
        std::cerr << "could not create an instance: " << error << std::endl;
        return 1;
    }

    // The channels as the instance describes itself: a VST3 scan that reads the bundle's module
    // information (JUCE 8 writes it) finds no channel counts there.
    const auto described = first->getPluginDescription();
    report << "channels in/out: " << described.numInputChannels << "/" << described.numOutputChannels << "\n";
    checks.expect (described.numInputChannels == 2 && described.numOutputChannels == 2, "not 2 in / 2 out");

    report << "parameters:\n";

    for (auto* parameter : first->getParameters())
        report << "  " << parameter->getName (100) << " = " << parameter->getValue()
               << " (" << parameter->getCurrentValueAsText() << ")\n";

    for (size_t i = 0; i < std::size (parameterNames); ++i)
    {
        auto* parameter = parameterNamed (*first, parameterNames[i]);
        checks.expect (parameter != nullptr, juce::String ("no parameter ") + parameterNames[i]);

        if (parameter != nullptr)
        {
            checks.expect (std::abs (parameter->getValue() - defaultValues[i]) < 1.0e-6f,
                           juce::String (parameterNames[i]) + " does not start at its default");
            parameter->setValueNotifyingHost (settingsUnderTest[i]);
        }
    }

    if (! checks.passed())
    {
        outputFolder.getChildFile ("report.txt").replaceWithText (report);
        return 1;
    }

    const auto input = makeTestSignal();
    const auto output = process (*first, input);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    checks.expect (state.getSize() > 0, "empty saved state");

    auto second = format->createInstanceFromDescription (*description, sampleRateHz, blockSize, error);
    checks.expect (second != nullptr, "could not create a second instance: " + error);

    if (second != nullptr)
    {
        second->setStateInformation (state.getData(), (int) state.getSize());

        // The restored instance must sound exactly like the one whose state it took.
        const auto restoredOutput = process (*second, input);
        int differing = 0;

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < signalLength; ++n)
                differing += output.getSample (channel, n) != restoredOutput.getSample (channel, n) ? 1 : 0;

        checks.expect (differing == 0, "restored instance differs in " + juce::String (differing) + " samples");

        // Looked at after processing: the framework's LV2 host learns the restored values from the
        // plug-in's output during a block.
        for (size_t i = 0; i < std::size (parameterNames); ++i)
            if (auto* parameter = parameterNamed (*second, parameterNames[i]))
                checks.expect (std::abs (parameter->getValue() - settingsUnderTest[i]) < 1.0e-6f,
                               juce::String (parameterNames[i]) + " not restored: " + juce::String (parameter->getValue()));
    }

    const auto inputLevel = input.getRMSLevel (0, 0, signalLength);
    const auto outputLevel = output.getRMSLevel (0, 0, signalLength);
    report << "rms in/out (left): " << inputLevel << " / " << outputLevel << "\n";
    checks.expect (std::isfinite (outputLevel) && outputLevel > 0.01f, "no output signal");
    checks.expect (std::abs (outputLevel - inputLevel) > 1.0e-3f, "the output equals the input: nothing was processed");

    checks.expect (outputFolder.createDirectory().wasOk(), "cannot create " + outputFolder.getFullPathName());
    checks.expect (writeSignal (output, outputFolder.getChildFile ("output.f32")), "cannot write output.f32");
    checks.expect (outputFolder.getChildFile ("state.bin").replaceWithData (state.getData(), state.getSize()), "cannot write state.bin");
    checks.expect (outputFolder.getChildFile ("report.txt").replaceWithText (report), "cannot write report.txt");

    std::cout << report << (checks.passed() ? "all checks passed" : "checks FAILED") << std::endl;
    return checks.passed() ? 0 : 1;
}

int render (const juce::String& pluginPath, double rateHz, int numChannels, const juce::File& outputFile)
{
    if (! (rateHz > 0.0) || (numChannels != 1 && numChannels != 2))
    {
        std::cerr << "render takes a sample rate above 0 Hz and 1 or 2 channels" << std::endl;
        return 2;
    }

    Checks checks;
    FoundPlugin found (pluginPath);

    if (found.failureStatus != 0)
        return found.failureStatus;

    auto& format = found.format;
    auto& description = found.description;

    juce::String error;
    auto instance = format->createInstanceFromDescription (*description, rateHz, blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "could not create an instance: " << error << std::endl;
        return 1;
    }

    const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! instance->setBusesLayout (layout))
    {
        std::cerr << "the plug-in refuses " << channelSet.getDescription() << " in and out" << std::endl;
        return 1;
    }

    checks.expect (instance->getTotalNumInputChannels() == numChannels && instance->getTotalNumOutputChannels() == numChannels,
                   "the instance has " + juce::String (instance->getTotalNumInputChannels()) + " in / "
                       + juce::String (instance->getTotalNumOutputChannels()) + " out after taking "
                       + juce::String (numChannels) + " / " + juce::String (numChannels));

    for (size_t i = 0; i < std::size (parameterNames); ++i)
    {
        auto* parameter = parameterNamed (*instance, parameterNames[i]);
        checks.expect (parameter != nullptr, juce::String ("no parameter ") + parameterNames[i]);

        if (parameter != nullptr)
            parameter->setValueNotifyingHost (settingsUnderTest[i]);
    }

    if (! checks.passed())
        return 1;

    const auto input = makeTestSignal (numChannels);
    const auto output = process (*instance, input, rateHz);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto inputLevel = input.getRMSLevel (channel, 0, signalLength);
        const auto outputLevel = output.getRMSLevel (channel, 0, signalLength);
        checks.expect (std::isfinite (outputLevel) && outputLevel > 0.01f, "no output signal in channel " + juce::String (channel));
        checks.expect (std::abs (outputLevel - inputLevel) > 1.0e-3f,
                       "channel " + juce::String (channel) + " equals the input: nothing was processed");
    }

    checks.expect (outputFile.getParentDirectory().createDirectory().wasOk(), "cannot create " + outputFile.getParentDirectory().getFullPathName());
    checks.expect (writeSignal (output, outputFile), "cannot write " + outputFile.getFullPathName());

    std::cout << numChannels << " channel(s) at " << rateHz << " Hz through " << description->pluginFormatName
              << " into " << outputFile.getFullPathName() << ": " << (checks.passed() ? "all checks passed" : "checks FAILED") << std::endl;
    return checks.passed() ? 0 : 1;
}

int compare (const juce::File& a, const juce::File& b, double allowedDifference)
{
    const auto first = readSignal (a);
    const auto second = readSignal (b);

    if (first.empty() || first.size() != second.size())
    {
        std::cerr << "signals differ in length: " << first.size() << " and " << second.size() << " samples" << std::endl;
        return 1;
    }

    double largest = 0.0;
    size_t at = 0;
    size_t differing = 0;

    for (size_t i = 0; i < first.size(); ++i)
    {
        const double difference = std::abs ((double) first[i] - (double) second[i]);
        differing += difference > 0.0 ? 1 : 0;

        if (difference > largest)
        {
            largest = difference;
            at = i;
        }
    }

    std::cout << first.size() << " samples, " << differing << " differ, largest difference " << largest
              << " at sample " << at << " (allowed " << allowedDifference << ")" << std::endl;
    return largest <= allowedDifference ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 3 && args[0] == "check")
        return check (args[1], juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));

    if (args.size() == 5 && args[0] == "render")
        return render (args[1], args[2].getDoubleValue(), args[3].getIntValue(),
                       juce::File::getCurrentWorkingDirectory().getChildFile (args[4]));

    if (args.size() == 4 && args[0] == "compare")
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                        juce::File::getCurrentWorkingDirectory().getChildFile (args[2]),
                        args[3].getDoubleValue());

    std::cerr << "usage: palvero_host_check check <plug-in> <output folder>\n"
                 "       palvero_host_check render <plug-in> <sample rate in Hz> <channels: 1 or 2> <output.f32>\n"
                 "       palvero_host_check compare <a.f32> <b.f32> <largest allowed difference>" << std::endl;
    return 2;
}
