#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// True when no sample of the buffer is NaN or infinite.
template <typename Sample>
bool isFinite (const juce::AudioBuffer<Sample>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (channel, n)))
                return false;
    return true;
}
