#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Peak and RMS level of a whole signal, gathered block by block.
class SignalLevels
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Largest magnitude of any sample (linear).
    double peak() const noexcept { return peakMagnitude; }

    // Root mean square over all samples of all channels (linear).
    double rms() const noexcept;

    // Samples that were NaN or infinite; they are left out of the peak and the RMS.
    juce::int64 nonFiniteSamples() const noexcept { return nonFiniteCount; }

    // 20 log10 of a level; minus infinity for silence.
    static double toDecibels (double level) noexcept;

private:
    double peakMagnitude = 0.0;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;
    juce::int64 nonFiniteCount = 0;
};
