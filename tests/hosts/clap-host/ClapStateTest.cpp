#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/HostMessageThread.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

// Palvero's saved settings as the CLAP keeps them, and a session moved between the CLAP and the
// VST3 of the same build: the CLAP's state is the processor's own settings block, the VST3's
// component keeps that same block (followed by the framework's private data), so either format
// opens what the other saved with the same settings and the same sound.
namespace
{
constexpr double rateHz = 48000.0;
constexpr int blockSize = 512;
const char* const names[] = { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };

struct Settings
{
    double values[6];   // in the order of names
};

const Settings sessions[] = {
    { { 1.0, 0.75, 0.9, 0.1, 0.6, 0.625 } },
    { { 0.0, 0.25, 0.2, 1.0, 0.0, 0.125 } },
    { { 1.0, 1.0, 0.5, 0.3, 0.0, 0.5 } },   // the defaults
    { { 1.0, 0.0, 1.0, 0.0, 1.0, 1.0 } },
};

std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// The component's own state inside what the framework's VST3 hosting saves for an instance.
std::vector<uint8_t> componentStateOf (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock saved;
    onMessageThread ([&] { vst3.getStateInformation (saved); });

    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock component;

    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText()))
    {
        ADD_FAILURE() << "the VST3 host's saved state holds no component state";
        return {};
    }

    return bytesOf (component);
}

// What the framework's VST3 hosting restores an instance from, holding a component state.
void restoreComponentState (juce::AudioPluginInstance& vst3, const std::vector<uint8_t>& componentState)
{
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (componentState.data(), componentState.size()).toBase64Encoding());
    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary (wrapper, saved);
    onMessageThread ([&] { vst3.setStateInformation (saved.getData(), (int) saved.getSize()); });
}

// The programme through the hosted VST3 from a fresh start, in blocks, on an audio thread.
Channels<float> soundOf (juce::AudioPluginInstance& vst3, const Channels<float>& input)
{
    onMessageThread ([&]
    {
        vst3.releaseResources();
        vst3.prepareToPlay (rateHz, blockSize);
    });

    auto output = input;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < input[0].size(); start += blockSize)
        {
            const int length = (int) std::min<size_t> (blockSize, input[0].size() - start);
            juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), 2, length);

            for (int c = 0; c < 2; ++c)
                std::copy_n (input[(size_t) c].begin() + (long) start, length, piece.getWritePointer (c));

            vst3.processBlock (piece, midi);

            for (int c = 0; c < 2; ++c)
                std::copy_n (piece.getReadPointer (c), length, output[(size_t) c].begin() + (long) start);
        }
    });
    audio.join();

    onMessageThread ([&] { vst3.releaseResources(); });
    return output;
}

class ClapState : public ::testing::Test
{
protected:
    BuiltPluginLoader::Instance vst3Instance()
    {
        juce::String error;
        auto instance = vst3.instantiate (rateHz, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void setClap (ClapInstance& clap, const Settings& settings)
    {
        std::vector<std::pair<std::string, double>> values;
        for (size_t p = 0; p < 6; ++p)
            values.emplace_back (names[p], settings.values[p]);
        clap.setValuesNamed (values);
    }

    // The VST3 host hands values to the plug-in with the next processed block.
    static void setVst3 (juce::AudioPluginInstance& instance, const Settings& settings)
    {
        for (size_t p = 0; p < 6; ++p)
            BuiltPluginLoader::parameterNamed (instance, names[p])->setValueNotifyingHost ((float) settings.values[p]);

        soundOf (instance, Channels<float> (2, std::vector<float> (64)));
    }

    static void expectSameSettings (ClapInstance& clap, juce::AudioPluginInstance& vst3, const Settings& settings)
    {
        for (size_t p = 0; p < 6; ++p)
        {
            const auto clapValue = clap.valueOf (clap.idOf (names[p])).value_or (-1.0);
            const auto vst3Value = onMessageThread ([&] { return BuiltPluginLoader::parameterNamed (vst3, names[p])->getValue(); });
            EXPECT_NEAR (clapValue, settings.values[p], 1.0e-6) << names[p] << " in the CLAP";
            EXPECT_NEAR (vst3Value, settings.values[p], 1.0e-6) << names[p] << " in the VST3";
        }
    }

    static Channels<float> clapSoundOf (ClapInstance& clap, const Channels<float>& input)
    {
        auto run = processProgramme<float> (clap, input, rateHz, { (uint32_t) blockSize });
        EXPECT_EQ (run.failure, "");
        return run.output;
    }

    const Channels<float> programme = ClapTestProgramme::busMix (2, 48000, rateHz);
    BuiltPluginLoader vst3 { "VST3" };
};
} // namespace

TEST_F (ClapState, IsTheProcessorsSettingsBlockAndLoadsIntoANewInstanceHoweverTheHostReadsIt)
{
    for (const auto& session : sessions)
    {
        auto source = BuiltClap::instantiate();
        ASSERT_NE (source, nullptr);
        setClap (*source, session);
        const auto saved = source->saveState();
        ASSERT_TRUE (saved.has_value());

        // The framework's binary form of the settings: every parameter by its ID.
        ASSERT_GE (saved->size(), 8u);
        EXPECT_EQ (std::memcmp (saved->data(), "VC2!", 4), 0);
        const auto settings = juce::AudioProcessor::getXmlFromBinary (saved->data(), (int) saved->size());
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getTagName(), "MYPLUGINSETTINGS");
        for (const char* id : { "dbEnable", "dbTrim", "dbAmount", "dbWide", "dbBass", "dbOut" })
            EXPECT_TRUE (settings->hasAttribute (id)) << id;

        // Hosts read a state in pieces of their own size: all at once, or a few bytes at a time.
        for (const size_t bytesPerRead : { (size_t) 1 << 20, (size_t) 7 })
        {
            auto target = BuiltClap::instantiate();
            ASSERT_NE (target, nullptr);
            ASSERT_TRUE (target->loadState (*saved, bytesPerRead));

            for (size_t p = 0; p < 6; ++p)
                EXPECT_NEAR (target->valueOf (target->idOf (names[p])).value_or (-1.0), session.values[p], 1.0e-6)
                    << names[p] << " read " << bytesPerRead << " bytes at a time";

            EXPECT_EQ (clapSoundOf (*target, programme), clapSoundOf (*source, programme));
        }
    }
}

TEST_F (ClapState, ASessionSavedByTheClapOpensInTheVst3WithTheSameSettingsAndSound)
{
    for (const auto& session : sessions)
    {
        auto clap = BuiltClap::instantiate();
        auto vst3Palvero = vst3Instance();
        ASSERT_NE (clap, nullptr);
        ASSERT_NE (vst3Palvero, nullptr);

        setClap (*clap, session);
        const auto saved = clap->saveState();
        ASSERT_TRUE (saved.has_value());

        restoreComponentState (*vst3Palvero, *saved);
        expectSameSettings (*clap, *vst3Palvero, session);
        EXPECT_EQ (soundOf (*vst3Palvero, programme), clapSoundOf (*clap, programme));

        // The VST3 keeps the very block the CLAP saved.
        const auto component = componentStateOf (*vst3Palvero);
        ASSERT_GE (component.size(), saved->size());
        EXPECT_TRUE (std::equal (saved->begin(), saved->end(), component.begin()));
    }
}

TEST_F (ClapState, ASessionSavedByTheVst3OpensInTheClapWithTheSameSettingsAndSound)
{
    for (const auto& session : sessions)
    {
        auto vst3Palvero = vst3Instance();
        auto clap = BuiltClap::instantiate();
        ASSERT_NE (vst3Palvero, nullptr);
        ASSERT_NE (clap, nullptr);

        setVst3 (*vst3Palvero, session);
        const auto component = componentStateOf (*vst3Palvero);
        ASSERT_FALSE (component.empty());

        // The whole component state, the framework's private data after the settings included, as
        // a host converting the session would hand it over.
        ASSERT_TRUE (clap->loadState (component));
        expectSameSettings (*clap, *vst3Palvero, session);
        EXPECT_EQ (clapSoundOf (*clap, programme), soundOf (*vst3Palvero, programme));
    }
}
