/*
 * Generates tones and noise at a requested RMS level and measures levels by the same convention,
 * 20 log10 of the RMS. Noise scaled to a level therefore reads back as that level over its whole
 * length, while a shorter stretch of it can differ.
 */
#include "tools/plots/TestSignals.h"

#include "tools/plots/ProcessorHarness.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr juce::int64 noiseSeed = 0x50414c56; // fixed, so every run measures the same noise

// Level of the independent part of each channel relative to the common part.
constexpr double independentPartDb = -6.0;

int framesFor (double seconds)
{
    return (int) std::lround (seconds * ProcessorHarness::sampleRateHz);
}

// Pink noise: white noise through a sum of three one-pole low-passes, which follows a -3 dB per
// octave slope to within about half a decibel across the audio band.
std::vector<double> pinkNoiseSamples (juce::Random& random, int numFrames)
{
    std::vector<double> samples ((size_t) numFrames);
    // The filters start empty, so the noise needs a moment to reach its full low end: the slowest
    // pole has a time constant of about 425 frames, 9 ms.
    double slow = 0.0, middle = 0.0, fast = 0.0;

    for (auto& sample : samples)
    {
        const double white = random.nextDouble() * 2.0 - 1.0;
        slow = 0.99765 * slow + white * 0.0990460;
        middle = 0.96300 * middle + white * 0.2965164;
        fast = 0.57000 * fast + white * 1.0526913;
        sample = slow + middle + fast + white * 0.1848;
    }

    return samples;
}
} // namespace

juce::AudioBuffer<float> TestSignals::tone (double frequencyHz, double rmsDb, Placement placement, double seconds)
{
    const int numFrames = framesFor (seconds);
    // A sine's peak is the square root of two times its RMS: -20 dB gives RMS 0.1 and peak 0.1414.
    const double amplitude = toGain (rmsDb) * std::sqrt (2.0);
    const double rightSign = placement == Placement::bothChannels ? 1.0 : -1.0;
    juce::AudioBuffer<float> buffer (2, numFrames);

    for (int i = 0; i < numFrames; ++i)
    {
        const double value = amplitude * std::sin (twoPi * frequencyHz * (double) i / ProcessorHarness::sampleRateHz);
        buffer.setSample (0, i, (float) value);
        buffer.setSample (1, i, (float) (rightSign * value));
    }

    return buffer;
}

juce::AudioBuffer<float> TestSignals::pinkNoise (double rmsDb, double seconds)
{
    const int numFrames = framesFor (seconds);
    // One generator feeds the three calls in turn, so each gets a different stretch of the
    // sequence. Separate generators with this seed would give three identical signals and no
    // width.
    juce::Random random (noiseSeed);
    const auto common = pinkNoiseSamples (random, numFrames);
    const auto leftOnly = pinkNoiseSamples (random, numFrames);
    const auto rightOnly = pinkNoiseSamples (random, numFrames);
    // About 0.501. The side signal keeps half the independent power, 0.126, against 1.126 for the
    // mid, which is the 9.5 dB between them.
    const double independentGain = toGain (independentPartDb);

    std::vector<double> left ((size_t) numFrames), right ((size_t) numFrames);
    double sumOfSquares = 0.0;

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = common[i] + independentGain * leftOnly[i];
        right[i] = common[i] + independentGain * rightOnly[i];
        sumOfSquares += left[i] * left[i] + right[i] * right[i];
    }

    // One scale for both channels keeps their balance, so the level holds for the two together.
    const double scale = toGain (rmsDb) / std::sqrt (sumOfSquares / (2.0 * numFrames));
    juce::AudioBuffer<float> buffer (2, numFrames);

    for (int i = 0; i < numFrames; ++i)
    {
        buffer.setSample (0, i, (float) (scale * left[(size_t) i]));
        buffer.setSample (1, i, (float) (scale * right[(size_t) i]));
    }

    return buffer;
}

double TestSignals::rmsDb (const juce::AudioBuffer<float>& buffer, int startFrame, int numFrames)
{
    double sumOfSquares = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = startFrame; i < startFrame + numFrames; ++i)
        {
            const double sample = buffer.getSample (channel, i);
            sumOfSquares += sample * sample;
        }

    // Power is averaged over the channels before the root: RMS 0.1 on one and silence on the other
    // give -23 dB, not -20. Silence on both gives minus infinity.
    return toDb (std::sqrt (sumOfSquares / ((double) numFrames * buffer.getNumChannels())));
}
