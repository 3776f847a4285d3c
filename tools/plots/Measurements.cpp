#include "tools/plots/Measurements.h"

#include "processor/GlueEngine.h"
#include "tools/plots/SineFit.h"
#include "tools/render/DemoSignal.h"

#include <cmath>

namespace
{
constexpr double sampleRateHz = ProcessorHarness::sampleRateHz;
constexpr double twoPi = 6.283185307179586;

// Long enough for every envelope and the 0.4 s loudness window to settle before measuring; the
// half second before the measured one shows whether they did.
constexpr double toneSettleSeconds = 2.0;
constexpr double toneMeasureSeconds = 0.5;
constexpr double noiseSettleSeconds = 2.0;
constexpr double noiseMeasureSeconds = 3.0;

int framesFor (double seconds)
{
    return (int) std::lround (seconds * sampleRateHz);
}

// Output level of the measured stretch at the end of a run, and its difference from the stretch
// of the same length just before it.
struct SettledLevel
{
    double levelDb;
    double driftDb;
};

SettledLevel settledLevel (const juce::AudioBuffer<float>& output, double measureSeconds)
{
    const int measureFrames = framesFor (measureSeconds);
    const int end = output.getNumSamples();
    const double last = TestSignals::rmsDb (output, end - measureFrames, measureFrames);
    const double before = TestSignals::rmsDb (output, end - 2 * measureFrames, measureFrames);
    return { last, std::abs (last - before) };
}

std::vector<double> channelOf (const juce::AudioBuffer<float>& buffer, int channel, int startFrame, int numFrames)
{
    std::vector<double> samples ((size_t) numFrames);

    for (int i = 0; i < numFrames; ++i)
        samples[(size_t) i] = buffer.getSample (channel, startFrame + i);

    return samples;
}

// Knob values for reading the band split from the engine: unity trim (1) and no drive (Amount 0),
// so the split sees the input exactly.
constexpr double unityTrim = 1.0, noAmount = 0.0, defaultWide = 0.3, defaultBass = 0.0, unityOut = 0.5;

// The engine's low band, sample by sample. The engine keeps a running sum of the low band's
// squared peaks over its 0.4 s loudness window, and until the window is full each new frame adds
// its own square to that sum; the square root of each increase is the low band's magnitude at
// that frame. A constant offset on the input keeps the low band positive, so the magnitude is the
// low band itself; the same offset, which the low-pass passes whole, is taken off again.
struct LowBandTrace
{
    std::vector<double> input, lowBand;
};

LowBandTrace traceLowBand (double frequencyHz, double amplitude, double offset, int numFrames)
{
    GlueEngine engine;
    engine.reset();
    engine.prepare (sampleRateHz, PalveroAudioProcessor::bandSplitHz, PalveroAudioProcessor::bandSplitQ);

    LowBandTrace trace { std::vector<double> ((size_t) numFrames), std::vector<double> ((size_t) numFrames) };
    double previousSum = 0.0;

    for (int i = 0; i < numFrames; ++i)
    {
        const double tone = amplitude * std::sin (twoPi * frequencyHz * (double) i / sampleRateHz);
        const double frame = offset + tone;
        double outLeft = 0.0, outRight = 0.0;
        engine.processSample (frame, frame, &outLeft, &outRight, sampleRateHz, unityTrim, noAmount, defaultWide,
                              defaultBass, unityOut, false);

        const double sum = engine.windowSum();
        trace.input[(size_t) i] = tone;
        trace.lowBand[(size_t) i] = std::sqrt (juce::jmax (0.0, sum - previousSum)) - offset;
        previousSum = sum;
    }

    return trace;
}
} // namespace

Measurements::LevelSweep Measurements::staticCurve (const BandTone& tone, const ProcessorHarness::Knobs& knobs,
                                                    const std::vector<double>& inputLevelsDb)
{
    LevelSweep sweep;

    for (const double levelDb : inputLevelsDb)
    {
        auto buffer = TestSignals::tone (tone.frequencyHz, levelDb, tone.placement, toneSettleSeconds + toneMeasureSeconds);
        const double inputDb = TestSignals::rmsDb (buffer, 0, buffer.getNumSamples());

        ProcessorHarness harness (knobs);
        harness.process (buffer);

        const auto output = settledLevel (buffer, toneMeasureSeconds);
        sweep.points.push_back ({ inputDb, output.levelDb });
        sweep.largestDriftDb = juce::jmax (sweep.largestDriftDb, output.driftDb);
    }

    return sweep;
}

Measurements::LevelSweep Measurements::gainAgainstLevel (const ProcessorHarness::Knobs& knobs,
                                                         const std::vector<double>& inputLevelsDb)
{
    LevelSweep sweep;

    for (const double levelDb : inputLevelsDb)
    {
        const auto dry = TestSignals::pinkNoise (levelDb, noiseSettleSeconds + noiseMeasureSeconds);
        const int measureFrames = framesFor (noiseMeasureSeconds);
        const int measureStart = dry.getNumSamples() - measureFrames;
        const double inputDb = TestSignals::rmsDb (dry, measureStart, measureFrames);

        juce::AudioBuffer<float> buffer;
        buffer.makeCopyOf (dry);
        ProcessorHarness harness (knobs);
        harness.process (buffer);

        // The noise is scaled to levelDb over its whole length; the gain is the one of the
        // measured stretch.
        sweep.points.push_back ({ levelDb, TestSignals::rmsDb (buffer, measureStart, measureFrames) - inputDb });
    }

    return sweep;
}

Measurements::BandSplit Measurements::bandSplit (const std::vector<double>& frequenciesHz)
{
    // The low band is read while the engine's loudness window is still filling: from 0.1 s, when
    // the low-pass has long settled on the offset and the tone, to the window's 0.4 s.
    constexpr double toneAmplitude = 0.25;
    constexpr double offset = 0.5; // above the low band's largest excursion
    const int windowFrames = GlueEngine::windowLengthFor (sampleRateHz);
    const int settleFrames = framesFor (0.1);

    BandSplit split;

    for (const double frequencyHz : frequenciesHz)
    {
        const auto trace = traceLowBand (frequencyHz, toneAmplitude, offset, windowFrames);

        std::vector<double> lowBand (trace.lowBand.begin() + settleFrames, trace.lowBand.end());
        std::vector<double> rest (lowBand.size());

        for (size_t i = 0; i < rest.size(); ++i)
            rest[i] = trace.input[(size_t) settleFrames + i] - lowBand[i];

        split.lowBandDb.push_back ({ frequencyHz, TestSignals::toDb (SineFit::amplitude (lowBand, frequencyHz, sampleRateHz) / toneAmplitude) });
        split.restDb.push_back ({ frequencyHz, TestSignals::toDb (SineFit::amplitude (rest, frequencyHz, sampleRateHz) / toneAmplitude) });

        // The whole processor at a level where no band compresses and with no drive (Amount 0).
        ProcessorHarness::Knobs knobs;
        knobs.amount = 0.0f;
        auto buffer = TestSignals::tone (frequencyHz, bandSplitPlugInLevelDb, TestSignals::Placement::bothChannels, 1.0);
        const int measureStart = framesFor (0.5);
        const int measureFrames = buffer.getNumSamples() - measureStart;
        const double inputAmplitude = SineFit::amplitude (channelOf (buffer, 0, measureStart, measureFrames), frequencyHz, sampleRateHz);

        ProcessorHarness harness (knobs);
        harness.process (buffer);

        const double outputAmplitude = SineFit::amplitude (channelOf (buffer, 0, measureStart, measureFrames), frequencyHz, sampleRateHz);
        split.wholePlugInDb.push_back ({ frequencyHz, TestSignals::toDb (outputAmplitude / inputAmplitude) });
    }

    return split;
}

Measurements::DemoRun Measurements::demo (const ProcessorHarness::Knobs& knobs, int blockSizeFrames)
{
    DemoRun run;
    run.dry = DemoSignal::create();
    run.processed.makeCopyOf (run.dry);

    ProcessorHarness harness (knobs, blockSizeFrames);
    auto& engine = *harness.getProcessor().engine;

    harness.process (run.processed, [&] (int framesDone)
    {
        const double seconds = framesDone / sampleRateHz;

        for (size_t band = 0; band < run.bandGainDb.size(); ++band)
            run.bandGainDb[band].push_back ({ seconds, engine.bandEnvelopeDb ((GlueEngine::Band) band) });
    });

    return run;
}

Measurements::Curve Measurements::lampAfterBurst (const ProcessorHarness::Knobs& knobs, int blockSizeFrames,
                                                  double burstRmsDb, double burstSeconds, double totalSeconds)
{
    auto buffer = TestSignals::tone (1000.0, burstRmsDb, TestSignals::Placement::bothChannels, totalSeconds);
    buffer.clear (framesFor (burstSeconds), buffer.getNumSamples() - framesFor (burstSeconds));

    ProcessorHarness harness (knobs, blockSizeFrames);
    auto& processor = harness.getProcessor();
    Curve brightness { { 0.0, processor.meterValue.load() } };

    harness.process (buffer, [&] (int framesDone)
    {
        brightness.push_back ({ framesDone / sampleRateHz, processor.meterValue.load() });
    });

    return brightness;
}
