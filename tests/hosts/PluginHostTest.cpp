#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/common/TestSignals.h"
#include "tests/hosts/BuiltPluginScan.h"

#include <cmath>
#include <memory>

// The built VST3 and LV2 plug-ins, loaded and driven through the framework's own hosting, the way
// a DAW sees them.
namespace
{
constexpr double sampleRate48k = 48000.0;
constexpr int blockSize = 512;


using BuiltPluginScan::parameterNamed;

juce::AudioBuffer<float> quietProgramme (int offset)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample (ch, n, (float) TestSignals::sine (1.0e-3, ch == 0 ? 440.0 : 660.0, n + offset, sampleRate48k));

    return buffer;
}

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const juce::String formatName (GetParam());

        location = formatName == "VST3" ? PALVERO_VST3_BUNDLE : PALVERO_LV2_BUNDLE;
        format = BuiltPluginScan::makeFormat (formatName, location);
        ASSERT_NE (format, nullptr) << formatName;

        ASSERT_TRUE (juce::File (location).exists()) << location;
        description = BuiltPluginScan::findPalvero (*format, location);
        ASSERT_NE (description, nullptr) << "no Palvero found in " << location;
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, sampleRate48k, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    bool isVst3() const { return juce::String (GetParam()) == "VST3"; }

    // The LV2 host hands parameter changes and restored values over during processing.
    static void runOneBlock (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (sampleRate48k, blockSize);
        auto buffer = quietProgramme (0);
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String location;
    std::unique_ptr<juce::PluginDescription> description;
};
} // namespace

TEST_P (HostedPlugin, DescribesItselfAsPalveroByKorvenSonaVersion101)
{
    EXPECT_EQ (description->name, "Palvero");
    EXPECT_EQ (description->manufacturerName, "KORVEN-SONA");
    // The framework's LV2 host does not read a version from the bundle; the VST3 one does.
    if (isVst3())
    {
        EXPECT_EQ (description->version, "1.0.1");
    }
    EXPECT_FALSE (description->isInstrument);

    // The channels come from an instance: a scan that reads the VST3 bundle's module information
    // (which JUCE 8 writes) finds none there and leaves them at 0, as the format intends.
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto described = instance->getPluginDescription();
    EXPECT_EQ (described.numInputChannels, 2);
    EXPECT_EQ (described.numOutputChannels, 2);
    EXPECT_EQ (described.name, "Palvero");
}

TEST_P (HostedPlugin, ShowsTheSixParametersInOrderWithDefaultsAndTwoDecimalText)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    // The format wrappers add a bypass parameter of their own; ours keep their relative order.
    juce::StringArray ours;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (100) != "Bypass")
            ours.add (parameter->getName (100));

    // The framework's LV2 host lists parameters sorted by their symbol rather than by index.
    if (isVst3())
        EXPECT_EQ (ours.joinIntoString (","), "Enable,Trim,Amount,Wide,Bass,Out");
    else
        EXPECT_EQ (ours.joinIntoString (","), "Amount,Bass,Enable,Out,Trim,Wide");

    const std::pair<const char*, float> defaults[] = {
        { "Enable", 1.0f }, { "Trim", 1.0f }, { "Amount", 0.5f }, { "Wide", 0.3f }, { "Bass", 0.0f }, { "Out", 0.5f },
    };

    for (const auto& [name, value] : defaults)
    {
        auto* parameter = parameterNamed (*instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_NEAR (parameter->getValue(), value, 1e-6) << name;
        EXPECT_NEAR (parameter->getDefaultValue(), value, 1e-6) << name;
    }

    // LV2 carries no value-to-text callback, so only the VST3 host shows the plug-in's own text.
    if (isVst3())
    {
        EXPECT_EQ (parameterNamed (*instance, "Amount")->getCurrentValueAsText(), "0.50");
    }
}

TEST_P (HostedPlugin, ProcessesAudioWithTheQuietSignalGainAndPassesItWhenPoweredOff)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate48k, blockSize);
    juce::MidiBuffer midi;

    // Quiet programme at the defaults: +5 dB through the whole chain.
    const double expectedGain = std::pow (10.0, 5.0 / 20.0);
    for (int block = 0; block < 8; ++block)
    {
        auto buffer = quietProgramme (block * blockSize);
        const auto input = buffer;
        instance->processBlock (buffer, midi);

        for (int n = 0; n < blockSize; ++n)
            ASSERT_NEAR (buffer.getSample (0, n), input.getSample (0, n) * expectedGain, 1e-6) << "block " << block;
    }

    parameterNamed (*instance, "Enable")->setValueNotifyingHost (0.0f);

    // Hosts may apply a parameter change at the next block: look at the one after.
    for (int block = 0; block < 2; ++block)
    {
        auto buffer = quietProgramme (block * blockSize);
        const auto input = buffer;
        instance->processBlock (buffer, midi);

        if (block == 1)
        {
            for (int n = 0; n < blockSize; ++n)
                ASSERT_EQ (buffer.getSample (1, n), input.getSample (1, n));
        }
    }

    instance->releaseResources();
}

TEST_P (HostedPlugin, RestoresItsSettingsIntoANewInstance)
{
    auto first = instantiate();
    ASSERT_NE (first, nullptr);

    parameterNamed (*first, "Enable")->setValueNotifyingHost (0.0f);
    parameterNamed (*first, "Trim")->setValueNotifyingHost (0.25f);
    parameterNamed (*first, "Amount")->setValueNotifyingHost (0.9f);
    parameterNamed (*first, "Wide")->setValueNotifyingHost (0.0f);
    parameterNamed (*first, "Bass")->setValueNotifyingHost (0.6f);
    parameterNamed (*first, "Out")->setValueNotifyingHost (0.125f);

    runOneBlock (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = instantiate();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*second);

    for (const char* name : { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" })
        EXPECT_NEAR (parameterNamed (*second, name)->getValue(), parameterNamed (*first, name)->getValue(), 1e-6) << name;

    EXPECT_NEAR (parameterNamed (*second, "Trim")->getValue(), 0.25f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPlugin, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });
