#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

#include "tools/plots/ProcessorHarness.h"
#include "tools/plots/TestSignals.h"

// What the manual's plots show, measured on the running processor (through processBlock, as a
// host calls it) or, for the band split, on the glue engine it runs. Nothing here is computed
// from the processing's formulas.
class Measurements
{
public:
    using Curve = std::vector<juce::Point<double>>;

    // A steady tone that one of the three bands carries.
    struct BandTone
    {
        double frequencyHz;
        TestSignals::Placement placement;
    };

    static BandTone lowBandTone() { return { 50.0, TestSignals::Placement::bothChannels }; }
    static BandTone midBandTone() { return { 1000.0, TestSignals::Placement::bothChannels }; }
    static BandTone sideBandTone() { return { 1000.0, TestSignals::Placement::oppositePolarity }; }

    // Points (input level, result) and how far the result still moved between the last two half
    // seconds of each run: near zero means the envelopes had settled.
    struct LevelSweep
    {
        Curve points;
        double largestDriftDb = 0.0;
    };

    // Output RMS level (dBFS) against input RMS level (dBFS) for a steady tone.
    static LevelSweep staticCurve (const BandTone& tone, const ProcessorHarness::Knobs& knobs,
                                   const std::vector<double>& inputLevelsDb);

    // Overall gain (output minus input RMS level, dB) against input RMS level (dBFS) for stereo
    // pink noise. Noise never repeats its level exactly over short stretches, so no drift is
    // reported; the run settles for as long as the tone runs do.
    static LevelSweep gainAgainstLevel (const ProcessorHarness::Knobs& knobs, const std::vector<double>& inputLevelsDb);

    // Magnitudes in dB against frequency in Hz.
    struct BandSplit
    {
        Curve lowBandDb;      // the engine's low band
        Curve restDb;         // input minus the low band: what the mid and side bands share
        Curve wholePlugInDb;  // the processor's output over its input, with nothing compressed
    };

    static constexpr double bandSplitPlugInLevelDb = -60.0; // RMS of the tones the whole plug-in gets

    static BandSplit bandSplit (const std::vector<double>& frequenciesHz);

    // The built-in demo before and after the processor, and each band's applied gain (dB, from
    // the engine's envelopes) at the end of every block.
    struct DemoRun
    {
        juce::AudioBuffer<float> dry, processed;
        std::array<Curve, 3> bandGainDb; // low, mid, side; x in seconds
    };

    static DemoRun demo (const ProcessorHarness::Knobs& knobs, int blockSizeFrames);

    // The GR lamp's brightness (the processor's meter, 0..1) at the end of every block, for a tone
    // burst that starts at 0 s and stops after burstSeconds; x in seconds.
    static Curve lampAfterBurst (const ProcessorHarness::Knobs& knobs, int blockSizeFrames, double burstRmsDb,
                                 double burstSeconds, double totalSeconds);
};
