#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A built-in stand-in for a mix bus: ten seconds of stereo music at 120 BPM, made in code so the
// product can be heard and measured without any audio file.
//
// Kick and bass sit below the 90 Hz band split, a chord pad and a snare fill the mids, hats and a
// ping-pong arpeggio are panned wide, so all three of the glue compressor's bands (low, mid and
// side) have something to hold. The mix peaks at about -3 dBFS, loud enough that every band
// compresses at the default settings. The same signal comes out on every run.
class DemoSignal
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 10.0;
    static constexpr double peakLevel = 0.7; // about -3.1 dBFS

    static juce::AudioBuffer<float> create();
};
