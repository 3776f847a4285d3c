#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/common/BufferChecks.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/TestSignals.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/HostSession.h"


// The built plug-ins of every format under what strict validators do to a plug-in: made and
// destroyed over and over (with the panel open while audio runs), prepared at every common sample
// rate with block sizes from 1 to 4096, handed blocks of other sizes than prepared, automated in
// small sub-blocks, saved and restored, and asked about programs and buses. The framework's
// hosting runs on a message loop of its own, as in a DAW; the audio runs on a thread of its own.
// Run under AddressSanitizer by scripts/test-sanitizers.sh asan.
namespace
{
// Below every threshold the default settings give exactly +5 dB, at any sample rate.
const double quietSignalGain = std::pow (10.0, 5.0 / 20.0);

const char* const knobNames[] = { "Trim", "Amount", "Wide", "Bass", "Out" };
const char* const parameterNames[] = { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };

class HostStress : public ::testing::TestWithParam<const char*>
{
protected:
    BuiltPluginLoader::Instance instantiate (double sampleRateHz = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = loader.instantiate (sampleRateHz, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter& parameter (juce::AudioProcessor& instance, const char* name)
    {
        auto* found = BuiltPluginLoader::parameterNamed (instance, name);
        if (found == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + name);
        return *found;
    }

    BuiltPluginLoader loader { GetParam() };
};
} // namespace

TEST_P (HostStress, SurvivesBeingMadeAndDestroyedManyTimesWithThePanelOpenDuringProcessing)
{
    runSessionOfInstances (loader, 24);
}

TEST_P (HostStress, ProcessesAtEveryRateAndBlockSizeIncludingBlocksOtherThanPrepared)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    // VST3 forbids blocks beyond the maximum given in setupProcessing, and the framework's VST3
    // client (JUCE 7.0.5) copies such a block into buffers of the prepared size, writing past
    // their end: no VST3 host sends them. PALVERO_VST3_OVERSIZED_BLOCKS=1 sends them anyway.
    const bool largerThanPrepared = ! loader.isVst3() || std::getenv ("PALVERO_VST3_OVERSIZED_BLOCKS") != nullptr;

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int prepared : { 1, 2, 3, 64, 441, 512, 1024, 4096 })
        {
            // Block sizes a host may use after preparing: the prepared one, smaller ones, odd ones,
            // and (a host breaking its promise) larger ones.
            const int larger = largerThanPrepared ? 2 * prepared + 1 : prepared;
            const int sizes[] = { prepared, 1, juce::jmax (1, prepared / 2), juce::jmin (prepared, 13), prepared, larger, prepared };

            int64_t frame = 0;
            juce::String failure;

            prepare (*instance, rate, prepared);
            onAudioThread ([&]
            {
                juce::MidiBuffer midi;

                for (const int size : sizes)
                {
                    juce::AudioBuffer<float> buffer (2, size);
                    fillQuiet (buffer, frame, rate);
                    const auto input = buffer;
                    instance->processBlock (buffer, midi);
                    frame += size;

                    for (int channel = 0; channel < 2 && failure.isEmpty(); ++channel)
                        for (int n = 0; n < size; ++n)
                            if (std::abs (buffer.getSample (channel, n) - input.getSample (channel, n) * quietSignalGain) > 1.0e-6)
                            {
                                failure << "at " << rate << " Hz, prepared " << prepared << ", block of " << size << ": sample " << n
                                        << " is " << buffer.getSample (channel, n) << ", expected " << input.getSample (channel, n) * quietSignalGain;
                                break;
                            }
                }
            });

            EXPECT_TRUE (failure.isEmpty()) << failure;
        }
}

TEST_P (HostStress, FollowsRandomAutomationInSmallSubBlocks)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    std::mt19937 random (5);
    float lastSet[5] {};
    bool finite = true;

    prepare (*instance, 48000.0, 512);
    onAudioThread ([&]
    {
        juce::MidiBuffer midi;
        int64_t frame = 0;

        // A host that splits its blocks where automation points fall, as sample-accurate hosts do.
        for (int block = 0; block < 400; ++block)
        {
            const int size = std::uniform_int_distribution<int> (1, 32) (random);

            for (int k = 0; k < 5; ++k)
                if (std::uniform_int_distribution<int> (0, 2) (random) == 0)
                {
                    lastSet[k] = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
                    parameter (*instance, knobNames[k]).setValue (lastSet[k]);
                }

            juce::AudioBuffer<float> buffer (2, size);
            fillQuiet (buffer, frame, 48000.0);
            buffer.applyGain (500.0f);   // loud enough to compress
            instance->processBlock (buffer, midi);
            finite = finite && isFinite (buffer);
            frame += size;
        }

        // One more block delivers the last values to formats that apply them while processing.
        juce::AudioBuffer<float> buffer (2, 64);
        instance->processBlock (buffer, midi);
    });

    EXPECT_TRUE (finite);

    // Each knob ends on the last value it was sent, on the plug-in's 0.001 grid.
    for (int k = 0; k < 5; ++k)
    {
        if (lastSet[k] == 0.0f)
            continue;
        EXPECT_NEAR (parameter (*instance, knobNames[k]).getValue(), lastSet[k], 0.0005 + 1.0e-6) << knobNames[k];
    }
}

TEST_P (HostStress, StateRoundTripsWithinAThousandth)
{
    auto source = instantiate();
    auto target = instantiate();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    std::mt19937 random (9);

    // Formats whose host hands values over while processing get a block after each change.
    const auto settle = [] (juce::AudioPluginInstance& instance)
    {
        prepare (instance, 48000.0, 64);
        onAudioThread ([&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            instance.processBlock (buffer, midi);
        });
    };

    // What the instance does to a loud signal from a fresh start: equal settings sound the same.
    const auto soundOf = [] (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 2048);

        // Released before it is prepared again: the framework's VST 2 host passes no
        // prepareToPlay on to a plug-in that is still running.
        prepare (instance, 48000.0, 512);
        onAudioThread ([&]
        {
            juce::MidiBuffer midi;
            fillQuiet (buffer, 0, 48000.0);
            buffer.applyGain (700.0f);

            juce::AudioBuffer<float> block (2, 512);
            for (int start = 0; start < buffer.getNumSamples(); start += 512)
            {
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, buffer, channel, start, 512);
                instance.processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom (channel, start, block, channel, 0, 512);
            }
        });
        return buffer;
    };

    for (int round = 0; round < 20; ++round)
    {
        float values[6];
        for (int p = 0; p < 6; ++p)
        {
            values[p] = p == 0 ? (float) std::uniform_int_distribution<int> (0, 1) (random)
                               : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            parameter (*source, parameterNames[p]).setValueNotifyingHost (values[p]);
        }
        settle (*source);

        juce::MemoryBlock state;
        source->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        target->setStateInformation (state.getData(), (int) state.getSize());
        settle (*target);

        // The framework's LV2 host keeps its own copy of a toggle's value and does not take it
        // back from a restored plug-in (the plug-in itself holds the restored value, as the sound
        // comparison shows): the power switch is compared by ear there.
        for (int p = loader.isLv2() ? 1 : 0; p < 6; ++p)
            EXPECT_NEAR (parameter (*target, parameterNames[p]).getValue(), values[p], 0.0005 + 1.0e-6)
                << parameterNames[p] << " in round " << round;

        const auto sourceSound = soundOf (*source);
        const auto targetSound = soundOf (*target);
        float largestDifference = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < sourceSound.getNumSamples(); ++n)
                largestDifference = juce::jmax (largestDifference, std::abs (sourceSound.getSample (channel, n) - targetSound.getSample (channel, n)));
        EXPECT_EQ (largestDifference, 0.0f) << "restored instance sounds different in round " << round;
        // And back into the instance it came from, after that one was changed.
        parameter (*source, "Trim").setValueNotifyingHost (values[1] > 0.5f ? 0.0f : 1.0f);
        settle (*source);
        source->setStateInformation (state.getData(), (int) state.getSize());
        settle (*source);
        EXPECT_NEAR (parameter (*source, "Trim").getValue(), values[1], 0.0005 + 1.0e-6) << "round " << round;
    }
}

TEST_P (HostStress, AnswersProgramAndBusQueriesAsAStrictHostExpects)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    onMessageThread ([&]
    {
        // One program, unnamed (the framework's VST3 client shows a single program as none);
        // changing or renaming it, or asking for programs that do not exist, changes nothing.
        EXPECT_EQ (instance->getNumPrograms(), loader.isVst3() ? 0 : 1);
        EXPECT_EQ (instance->getCurrentProgram(), 0);
        instance->setCurrentProgram (0);
        instance->setCurrentProgram (instance->getNumPrograms() - 1);
        instance->changeProgramName (0, "renamed");
        (void) instance->getProgramName (0);
        (void) instance->getProgramName (-1);
        (void) instance->getProgramName (99);

        EXPECT_EQ (instance->getBusCount (true), 1);
        EXPECT_EQ (instance->getBusCount (false), 1);
        EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
        EXPECT_EQ (instance->getLatencySamples(), 0);
        EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());
        EXPECT_TRUE (instance->hasEditor());

        const auto stereo = juce::AudioChannelSet::stereo();
        const auto mono = juce::AudioChannelSet::mono();

        juce::AudioProcessor::BusesLayout stereoLayout;
        stereoLayout.inputBuses.add (stereo);
        stereoLayout.outputBuses.add (stereo);
        EXPECT_TRUE (instance->checkBusesLayoutSupported (stereoLayout));

        // VST 2 carries no layout negotiation: its host decides by channel counts alone.
        if (! loader.isVst2())
        {
            juce::AudioProcessor::BusesLayout crossed;
            crossed.inputBuses.add (mono);
            crossed.outputBuses.add (stereo);
            EXPECT_FALSE (instance->checkBusesLayoutSupported (crossed));

            juce::AudioProcessor::BusesLayout surround;
            surround.inputBuses.add (juce::AudioChannelSet::create5point1());
            surround.outputBuses.add (juce::AudioChannelSet::create5point1());
            EXPECT_FALSE (instance->checkBusesLayoutSupported (surround));
        }
    });

    // Still processes after all the questions.
    bool finite = false;
    prepare (*instance, 48000.0, 512);
    onAudioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillQuiet (buffer, 0, 48000.0);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        finite = isFinite (buffer);
    });
    EXPECT_TRUE (finite);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostStress, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats;
                              for (const auto& name : BuiltPluginLoader::formatsBuilt())
                                  formats.push_back (name == "VST3" ? "VST3" : name == "LV2" ? "LV2" : "VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
