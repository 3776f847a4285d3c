// The bus configurations an AAX host is offered. While describing the plug-in, the framework's
// AAX client tries every input stem format against every output stem format and declares one
// component per pair the processor accepts. The AAX client cannot be built here, so this walks the
// same stem formats (as channel sets) through the processor the way the client does.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "processor/PalveroAudioProcessor.h"

namespace
{
struct StemFormat
{
    std::string name;
    juce::AudioChannelSet channels;
};

// The main-bus stem formats the AAX client walks, in its order, plus the immersive and
// higher-order ambisonic formats newer clients add, and "none" (a bus without channels).
std::vector<StemFormat> aaxStemFormats()
{
    using Set = juce::AudioChannelSet;
    return {
        { "mono", Set::mono() },
        { "stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0 DTS", Set::create7point0() },
        { "7.1 DTS", Set::create7point1() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "ambisonic 1", Set::ambisonic (1) },
        { "ambisonic 2", Set::ambisonic (2) },
        { "ambisonic 3", Set::ambisonic (3) },
        { "5.1.2", Set::create5point1point2() },
        { "5.1.4", Set::create5point1point4() },
        { "7.0.4", Set::create7point0point4() },
        { "7.1.4", Set::create7point1point4() },
        { "7.1.6", Set::create7point1point6() },
        { "9.1.6", Set::create9point1point6() },
        { "ambisonic 4", Set::ambisonic (4) },
        { "ambisonic 5", Set::ambisonic (5) },
        { "none", Set::disabled() },
    };
}

// The client's own steps for one pair: ask each main bus whether it can take the format (the
// framework may adjust the other bus while answering), refuse the pair if either bus ended up with
// something else, then check the whole layout with the processor.
bool aaxClientAccepts (PalveroAudioProcessor& processor, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto layout = processor.getBusesLayout();

    if (! processor.getBus (true, 0)->isLayoutSupported (input, &layout))
        return false;

    if (! processor.getBus (false, 0)->isLayoutSupported (output, &layout))
        return false;

    if (layout.getMainInputChannelSet() != input || layout.getMainOutputChannelSet() != output)
        return false;

    return processor.checkBusesLayoutSupported (layout);
}

using Pair = std::pair<std::string, std::string>;
} // namespace

TEST (AaxChannelConfigurations, OnlyMonoToMonoAndStereoToStereoOfEveryStemFormatPair)
{
    PalveroAudioProcessor processor;
    const auto formats = aaxStemFormats();

    std::vector<Pair> acceptedByClientSteps;
    std::vector<Pair> acceptedByLayoutCheck;

    for (const auto& input : formats)
    {
        for (const auto& output : formats)
        {
            if (aaxClientAccepts (processor, input.channels, output.channels))
                acceptedByClientSteps.emplace_back (input.name, output.name);

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (input.channels);
            layout.outputBuses.add (output.channels);

            if (processor.checkBusesLayoutSupported (layout))
                acceptedByLayoutCheck.emplace_back (input.name, output.name);
        }
    }

    // In the client's order, inputs in the outer loop: mono first, then stereo.
    const std::vector<Pair> expected { { "mono", "mono" }, { "stereo", "stereo" } };
    EXPECT_EQ (acceptedByClientSteps, expected);
    EXPECT_EQ (acceptedByLayoutCheck, expected);

    // Walking the formats leaves the instance as it was loaded: stereo in, stereo out.
    EXPECT_EQ (processor.getBusesLayout().getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBusesLayout().getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
}

TEST (AaxChannelConfigurations, TheTwoAcceptedLayoutsCanBeAppliedAndProcessed)
{
    for (const auto& channels : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (channels.getDescription().toStdString());
        PalveroAudioProcessor processor;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channels);
        layout.outputBuses.add (channels);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        EXPECT_EQ (processor.getTotalNumInputChannels(), channels.size());
        EXPECT_EQ (processor.getTotalNumOutputChannels(), channels.size());

        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> buffer (channels.size(), 256);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (channel, n, 0.5f * (float) std::sin (0.05 * n));

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            EXPECT_GT (buffer.getMagnitude (channel, 0, buffer.getNumSamples()), 0.01f);
            EXPECT_TRUE (std::isfinite (buffer.getRMSLevel (channel, 0, buffer.getNumSamples())));
        }
    }
}
