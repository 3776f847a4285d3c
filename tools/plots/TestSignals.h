#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The steady stereo signals the plots are measured with, made in code at the harness's sample
// rate. The same signal comes out on every run.
class TestSignals
{
public:
    // Where a tone sits in the stereo image: the same on both channels reaches the plug-in's low
    // or mid band (by frequency); opposite polarity on the two channels reaches the side band.
    enum class Placement { bothChannels, oppositePolarity };

    // A sine of the given RMS level per channel (dBFS; a full-scale sine is -3.01 dB), starting
    // at phase zero.
    static juce::AudioBuffer<float> tone (double frequencyHz, double rmsDb, Placement placement, double seconds);

    // Pink noise at the given RMS level per channel (dBFS). Most of it is common to both channels
    // and a smaller, independent part on each gives it some width, as a mix has: its side signal
    // lies 9.5 dB below its mid signal.
    static juce::AudioBuffer<float> pinkNoise (double rmsDb, double seconds);

    // RMS level over both channels of frames [startFrame, startFrame + numFrames), in dBFS.
    static double rmsDb (const juce::AudioBuffer<float>& buffer, int startFrame, int numFrames);

    static double toGain (double db) { return std::pow (10.0, db / 20.0); }
    static double toDb (double gain) { return 20.0 * std::log10 (gain); }
};
