#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "processor/PalveroAudioProcessor.h"
#include "processor/ParameterTable.h"

// One Palvero processor driven the way a host drives it: stereo buses, parameters set through the
// framework's parameter objects as normalised values, prepareToPlay, then processBlock on
// single-precision buffers of a fixed block size.
class ProcessorHarness
{
public:
    static constexpr double sampleRateHz = 48000.0;
    static constexpr int defaultBlockSizeFrames = 512;

    // The plain 0..1 knob values; the defaults are the plug-in's own.
    using Knobs = ParameterTable::PlainValues;

    explicit ProcessorHarness (const Knobs& knobs, int blockSizeFrames = defaultBlockSizeFrames);

    // Processes buffer (one or two channels) in place, block by block. afterBlock, when given, is
    // called after each block with the number of frames processed so far.
    void process (juce::AudioBuffer<float>& buffer, const std::function<void (int framesDone)>& afterBlock = {});

    PalveroAudioProcessor& getProcessor() noexcept { return processor; }

private:
    PalveroAudioProcessor processor;
    const int blockSizeFrames;
    juce::MidiBuffer midi;
};
