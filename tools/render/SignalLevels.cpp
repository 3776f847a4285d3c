/*
 * Gathers peak, sum of squares and sample count over successive blocks, pooling all channels, so
 * the RMS can be worked out on request without keeping the signal in memory.
 */
#include "tools/render/SignalLevels.h"

#include <cmath>
#include <limits>

void SignalLevels::add (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const double sample = samples[i];

            // A single NaN added to the sum would turn every later RMS into NaN.
            if (! std::isfinite (sample))
            {
                ++nonFiniteCount;
                continue;
            }

            peakMagnitude = std::fmax (peakMagnitude, std::abs (sample));
            sumOfSquares += sample * sample;
            ++count;
        }
    }
}

double SignalLevels::rms() const noexcept
{
    return count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
}

double SignalLevels::toDecibels (double level) noexcept
{
    // A level of 0.5 gives about -6.02 dB.
    return level > 0.0 ? 20.0 * std::log10 (level) : -std::numeric_limits<double>::infinity();
}
