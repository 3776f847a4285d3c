// The shipped glue engine against the plain reference of its algorithm, over minutes of varied
// programme, every parameter corner, parameters moving at any sample and several sample rates.
//
// The two may differ only by floating-point rounding: every output sample must agree within
// 1e-12 of its size (or of the size of the band outputs it was summed from, see DeviationMeter),
// or within 1e-15 where the output is near zero. Set PALVERO_ORACLE_SOAK to a
// whole number to run that many times more material (for example PALVERO_ORACLE_SOAK=20 for a
// long soak before a release).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "processor/GlueEngine.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/processor/oracle/ReferenceGlueEngine.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
constexpr double relativeTolerance = 1.0e-12;
constexpr double absoluteToleranceNearZero = 1.0e-15;
constexpr int meterBlockSize = 512;

using Kind = TestProgramme::Kind;

int soakFactor()
{
    const char* text = std::getenv ("PALVERO_ORACLE_SOAK");
    const int factor = text != nullptr ? std::atoi (text) : 1;
    return std::max (1, factor);
}

int framesFor (double seconds, double sampleRate)
{
    return (int) (seconds * sampleRate * soakFactor());
}

struct Parameters
{
    double trim = 1.0, amount = 0.5, wide = 0.3, bass = 0.0, out = 0.5;
};

using ParametersAt = std::function<Parameters (int frame)>;

ParametersAt constant (Parameters p)
{
    return [p] (int) { return p; };
}

// Largest deviations seen by one test, reported at its end.
//
// An output sample is the sum of three band outputs that can be much larger than the sum itself:
// near every zero crossing they nearly cancel. A rounding difference in a band gain then shows
// against the size of the band outputs, not against the sample. So a sample's deviation is taken
// relative to the larger of the sample and the size of the terms it was summed from (the
// reference's scale); anything within 1e-15 in absolute terms counts as agreement too.
class DeviationMeter
{
public:
    // Returns false (and remembers where) the first time two values disagree.
    bool compare (double engine, double reference, const char* what, long long frame, double scale = 0.0)
    {
        ++compared;

        if (! std::isfinite (engine) || ! std::isfinite (reference))
            return engine == reference || (std::isnan (engine) && std::isnan (reference)) ? true : fail (engine, reference, what, frame);

        const double difference = std::abs (engine - reference);
        const double size = std::max ({ std::abs (engine), std::abs (reference), scale });

        if (std::abs (reference) > 1.0e-6)
            maxRelativeToSample = std::max (maxRelativeToSample, difference / std::abs (reference));

        if (difference <= absoluteToleranceNearZero)
        {
            maxAbsoluteNearZero = std::max (maxAbsoluteNearZero, difference);
            return true;
        }

        if (difference <= relativeTolerance * size)
        {
            maxRelative = std::max (maxRelative, difference / size);
            return true;
        }

        return fail (engine, reference, what, frame);
    }

    bool agreed() const { return firstFailure.empty(); }
    const std::string& failure() const { return firstFailure; }

    std::string summary() const
    {
        std::ostringstream text;
        text << compared << " values compared; largest relative deviation " << maxRelative
             << " (relative to the sample itself, samples above 1e-6: " << maxRelativeToSample
             << "), largest absolute deviation within 1e-15: " << maxAbsoluteNearZero;
        return text.str();
    }

    double largestRelative() const { return maxRelative; }

private:
    bool fail (double engine, double reference, const char* what, long long frame)
    {
        if (firstFailure.empty())
        {
            std::ostringstream text;
            text.precision (17);
            text << what << " differs at frame " << frame << ": engine " << engine << ", reference " << reference;
            firstFailure = text.str();
        }
        return false;
    }

    long long compared = 0;
    double maxRelative = 0.0;
    double maxRelativeToSample = 0.0;
    double maxAbsoluteNearZero = 0.0;
    std::string firstFailure;
};

void report (const DeviationMeter& meter)
{
    std::cout << "[ deviation ] " << meter.summary() << std::endl;
    ::testing::Test::RecordProperty ("largestRelativeDeviation", std::to_string (meter.largestRelative()));
}

// Runs a stretch of programme through the engine and the reference side by side and compares
// every output and, at the end of every block, the gain-reduction peak the processor would read
// and clear. The engine gets the frames as the processor gives them: in blocks of many sizes
// (a single frame, odd sizes, sizes across its internal chunks, long blocks), in place, with one
// knob value per frame; or one frame at a time through processSample.
struct SideBySide
{
    enum class Calls { blocks, frameByFrame };

    GlueEngine engine;
    ReferenceGlueEngine reference;
    DeviationMeter meter;
    long long framesDone = 0;
    Calls calls;

    explicit SideBySide (GlueEngine::Kernel kernel = GlueEngine::defaultKernel(), Calls c = Calls::blocks) : calls (c)
    {
        engine.useKernel (kernel);
        prepare (48000.0);
    }

    void prepare (double sampleRate)
    {
        engine.reset();
        reference.reset();
        changeRate (sampleRate);
    }

    // A new rate without a reset, as a host that skips prepareToPlay would give it.
    void changeRate (double sampleRate)
    {
        engine.prepare (sampleRate, 90.0, 0.8);
        reference.prepare (sampleRate, 90.0, 0.8);
    }

    bool run (const std::vector<double>& frames, double sampleRate, const ParametersAt& parametersAt, bool mono)
    {
        const int numFrames = (int) (frames.size() / 2);
        const int blockSizes[] = { 512, 1, 64, 65, 7, 300, 2048, 129, 63, 2 };
        const double untouched = -12345.0;
        std::vector<double> left, right, spareRight, knobs[5];
        int block = 0;

        for (int start = 0; start < numFrames; start += (int) left.size(), ++block)
        {
            const int size = calls == Calls::blocks ? std::min (blockSizes[block % 10], numFrames - start) : 1;
            left.assign ((size_t) size, 0.0);
            right.assign ((size_t) size, 0.0);
            spareRight.assign ((size_t) size, untouched);

            for (auto& k : knobs)
                k.resize ((size_t) size);

            for (int n = 0; n < size; ++n)
            {
                left[(size_t) n] = frames[2 * (size_t) (start + n)];
                right[(size_t) n] = mono ? left[(size_t) n] : frames[2 * (size_t) (start + n) + 1];
                const Parameters p = parametersAt (start + n);
                knobs[0][(size_t) n] = p.trim;
                knobs[1][(size_t) n] = p.amount;
                knobs[2][(size_t) n] = p.wide;
                knobs[3][(size_t) n] = p.bass;
                knobs[4][(size_t) n] = p.out;
            }

            const std::vector<double> inputLeft = left, inputRight = right;

            // In place, as the processor does it; in mono both inputs are the left channel and
            // the right output must stay unwritten.
            if (calls == Calls::blocks)
                engine.processBlock (left.data(), mono ? left.data() : right.data(), left.data(),
                                     mono ? spareRight.data() : right.data(), size, sampleRate,
                                     { knobs[0].data(), knobs[1].data(), knobs[2].data(), knobs[3].data(), knobs[4].data() }, mono);
            else
                engine.processSample (left[0], right[0], left.data(), mono ? spareRight.data() : right.data(), sampleRate,
                                      knobs[0][0], knobs[1][0], knobs[2][0], knobs[3][0], knobs[4][0], mono);

            for (int n = 0; n < size; ++n, ++framesDone)
            {
                double referenceL = 0.0, referenceR = untouched;
                reference.processSample (inputLeft[(size_t) n], inputRight[(size_t) n], &referenceL, &referenceR, sampleRate,
                                         knobs[0][(size_t) n], knobs[1][(size_t) n], knobs[2][(size_t) n],
                                         knobs[3][(size_t) n], knobs[4][(size_t) n], mono);

                const double engineR = mono ? spareRight[(size_t) n] : right[(size_t) n];

                if (! meter.compare (left[(size_t) n], referenceL, "left output", framesDone, reference.lastLeftScale)
                    || ! meter.compare (engineR, referenceR, mono ? "right output in mono (must stay unwritten)" : "right output",
                                        framesDone, mono ? 0.0 : reference.lastRightScale))
                    return false;
            }

            if (calls == Calls::blocks || (start + 1) % meterBlockSize == 0 || start + 1 == numFrames)
            {
                if (! meter.compare (engine.grPeak, reference.grPeak, "gain-reduction peak", framesDone)
                    || ! meter.compare (engine.lastGainReductionFactor, reference.lastGainReductionFactor,
                                        "latest gain-reduction factor", framesDone))
                    return false;

                engine.grPeak = 0.0;
                reference.grPeak = 0.0;
            }
        }

        return true;
    }
};

std::string describe (const Parameters& p)
{
    std::ostringstream text;
    text << "trim " << p.trim << ", amount " << p.amount << ", wide " << p.wide << ", bass " << p.bass << ", out " << p.out;
    return text.str();
}
} // namespace

TEST (GlueEngineAgainstReference, FollowsItOverEveryKindOfProgrammeAtTheDefaultSettings)
{
    const double sampleRate = 48000.0;
    SideBySide sides;

    for (const auto kind : TestProgramme::allKinds())
    {
        const auto frames = TestProgramme::make (kind, sampleRate, framesFor (7.0, sampleRate), 1000u + (std::uint64_t) kind);
        ASSERT_TRUE (sides.run (frames, sampleRate, constant ({}), false))
            << TestProgramme::nameOf (kind) << ": " << sides.meter.failure();
    }

    // Mono mode: the processor hands the left sample in as both inputs and takes only the left out.
    const auto frames = TestProgramme::make (Kind::musicMix, sampleRate, framesFor (6.0, sampleRate), 7);
    ASSERT_TRUE (sides.run (frames, sampleRate, constant ({}), true)) << "mono: " << sides.meter.failure();

    report (sides.meter);
}

TEST (GlueEngineAgainstReference, FollowsItAtEveryCornerOfTheParameterSpace)
{
    const double sampleRate = 48000.0;
    const auto kinds = TestProgramme::allKinds();
    double largestRelative = 0.0;

    std::vector<Parameters> settings;
    for (int corner = 0; corner < 32; ++corner)
        settings.push_back ({ (double) (corner & 1), (double) ((corner >> 1) & 1), (double) ((corner >> 2) & 1),
                              (double) ((corner >> 3) & 1), (double) ((corner >> 4) & 1) });
    settings.push_back ({ 0.5, 0.25, 0.75, 0.5, 0.123 });
    settings.push_back ({ 0.001, 0.999, 0.001, 0.999, 0.001 });

    // The baseline kernel here, so that it meets the reference directly too (the fastest kernel,
    // or the one PALVERO_KERNEL names, runs everywhere else, and the GlueEngineBuilds tests tie
    // all builds together).
    for (size_t i = 0; i < settings.size(); ++i)
    {
        SideBySide sides (GlueEngine::Kernel::baseline);
        const auto kind = kinds[i % kinds.size()];
        const bool mono = i % 5 == 4;
        const auto frames = TestProgramme::make (kind, sampleRate, framesFor (1.5, sampleRate), 2000 + i);

        ASSERT_TRUE (sides.run (frames, sampleRate, constant (settings[i]), mono))
            << describe (settings[i]) << (mono ? " (mono)" : "") << ", " << TestProgramme::nameOf (kind) << ": "
            << sides.meter.failure();

        std::cout << "[ corner    ] " << describe (settings[i]) << (mono ? " mono" : "") << ": "
                  << sides.meter.largestRelative() << std::endl;
        largestRelative = std::max (largestRelative, sides.meter.largestRelative());
    }

    std::cout << "[ deviation ] largest relative deviation over all corners " << largestRelative << std::endl;
    RecordProperty ("largestRelativeDeviation", std::to_string (largestRelative));
}

TEST (GlueEngineAgainstReference, ParameterChangesTakeEffectAtTheSampleTheyHappen)
{
    const double sampleRate = 48000.0;
    SideBySide sides;
    TestProgramme::Random random (77);

    // Jumps between extremes at random frames: a change applied one frame late would put the
    // outputs many decibels apart.
    Parameters current;
    std::vector<Parameters> jumps ((size_t) framesFor (10.0, sampleRate));
    for (auto& p : jumps)
    {
        if (random.uniform() < 0.002)
            current = { random.below (2) * 1.0, random.below (2) * 1.0, random.uniform(), random.uniform(), random.below (2) * 1.0 };
        p = current;
    }

    auto frames = TestProgramme::make (Kind::musicMix, sampleRate, (int) jumps.size(), 31);
    ASSERT_TRUE (sides.run (frames, sampleRate, [&] (int n) { return jumps[(size_t) n]; }, false))
        << "jumps: " << sides.meter.failure();

    // Every parameter different at every frame, as fast automation through a host would do.
    std::vector<Parameters> everyFrame ((size_t) framesFor (6.0, sampleRate));
    for (auto& p : everyFrame)
        p = { random.uniform(), random.uniform(), random.uniform(), random.uniform(), random.uniform() };

    frames = TestProgramme::make (Kind::wideStereo, sampleRate, (int) everyFrame.size(), 32);
    ASSERT_TRUE (sides.run (frames, sampleRate, [&] (int n) { return everyFrame[(size_t) n]; }, false))
        << "every frame: " << sides.meter.failure();

    // Slow sweeps of all five knobs at once, on a mono-compatible mix run in mono.
    frames = TestProgramme::make (Kind::monoCompatible, sampleRate, framesFor (6.0, sampleRate), 33);
    const auto sweep = [sampleRate] (int n)
    {
        const double t = n / sampleRate;
        const auto wave = [t] (double hz, double phase) { return 0.5 + 0.5 * std::sin (6.283185307179586 * hz * t + phase); };
        return Parameters { wave (0.3, 0.0), wave (0.21, 1.0), wave (0.5, 2.0), wave (0.13, 3.0), wave (0.4, 4.0) };
    };
    ASSERT_TRUE (sides.run (frames, sampleRate, sweep, true)) << "sweeps in mono: " << sides.meter.failure();

    report (sides.meter);
}

TEST (GlueEngineAgainstReference, FollowsItAtEverySampleRateAndAcrossRateChanges)
{
    // Frame by frame here: processSample is the engine's other way in.
    SideBySide sides (GlueEngine::defaultKernel(), SideBySide::Calls::frameByFrame);
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    std::uint64_t seed = 50;

    for (double rate : rates)
    {
        sides.prepare (rate);
        const auto frames = TestProgramme::make (Kind::musicMix, rate, framesFor (2.0, 48000.0), ++seed);
        ASSERT_TRUE (sides.run (frames, rate, constant ({ 0.8, 0.7, 0.3, 0.2, 0.5 }), false))
            << rate << " Hz: " << sides.meter.failure();
    }

    // Rate changes with no reset in between: the window starts again at the new length while
    // the filters and envelopes carry on.
    for (double rate : { 44100.0, 96000.0, 48000.0, 32000.0 })
    {
        sides.changeRate (rate);
        const auto frames = TestProgramme::make (Kind::toneBursts, rate, framesFor (1.0, 48000.0), ++seed);
        ASSERT_TRUE (sides.run (frames, rate, constant ({}), false)) << "changed to " << rate << " Hz: " << sides.meter.failure();
    }

    report (sides.meter);
}

TEST (GlueEngineAgainstReference, ReferenceItselfTakesNonFiniteInputAsSilence)
{
    const double sampleRate = 48000.0;
    const auto damaged = TestProgramme::make (Kind::damaged, sampleRate, 96000, 9);
    auto repaired = damaged;
    int badSamples = 0;

    for (auto& x : repaired)
        if (! std::isfinite (x))
        {
            x = 0.0;
            ++badSamples;
        }

    ASSERT_GT (badSamples, 10);

    ReferenceGlueEngine a, b;
    for (auto* reference : { &a, &b })
    {
        reference->reset();
        reference->prepare (sampleRate, 90.0, 0.8);
    }

    for (size_t n = 0; n < damaged.size(); n += 2)
    {
        double aL, aR, bL, bR;
        a.processSample (damaged[n], damaged[n + 1], &aL, &aR, sampleRate, 1.0, 0.5, 0.3, 0.0, 0.5, false);
        b.processSample (repaired[n], repaired[n + 1], &bL, &bR, sampleRate, 1.0, 0.5, 0.3, 0.0, 0.5, false);
        ASSERT_EQ (aL, bL) << "frame " << n / 2;
        ASSERT_EQ (aR, bR) << "frame " << n / 2;
    }
}

// The builds of the kernel this machine can run, reported so a log shows what was compared.
std::vector<GlueEngine::Kernel> availableKernels()
{
    std::vector<GlueEngine::Kernel> available;
    std::cout << "[ kernels   ]";

    for (auto kernel : GlueEngine::allKernels)
    {
        std::cout << " " << GlueEngine::nameOf (kernel) << (GlueEngine::kernelAvailable (kernel) ? "" : " (not on this machine)");
        if (GlueEngine::kernelAvailable (kernel))
            available.push_back (kernel);
    }

    std::cout << std::endl;
    return available;
}

TEST (GlueEngineBuilds, KernelsAndCallPatternsGiveIdenticalOutput)
{
    // The baseline kernel frame by frame through processSample, against every kernel this machine
    // has in blocks of assorted sizes: the output must be the same to the last bit, so what the
    // reference comparisons show for one holds for all.
    const double sampleRate = 44100.0;
    TestProgramme::Random random (4);
    std::vector<double> frames;
    for (auto kind : { Kind::musicMix, Kind::damaged, Kind::nearSilence, Kind::squareWaves, Kind::wideStereo })
    {
        const auto part = TestProgramme::make (kind, sampleRate, framesFor (3.0, sampleRate), 40 + (std::uint64_t) kind);
        frames.insert (frames.end(), part.begin(), part.end());
    }

    const int numFrames = (int) (frames.size() / 2);
    std::vector<double> knobs[5];
    Parameters p;
    for (int n = 0; n < numFrames; ++n)
    {
        if (random.uniform() < (n < numFrames / 2 ? 0.001 : 0.5))
            p = { random.uniform(), random.uniform(), random.uniform(), random.uniform(), random.uniform() };
        for (auto [row, value] : { std::pair { 0, p.trim }, { 1, p.amount }, { 2, p.wide }, { 3, p.bass }, { 4, p.out } })
            knobs[row].push_back (value);
    }

    for (const auto kernel : availableKernels())
    {
        SCOPED_TRACE (std::string ("in blocks: ") + GlueEngine::nameOf (kernel));
        GlueEngine frameByFrame, inBlocks;
        frameByFrame.useKernel (GlueEngine::Kernel::baseline);
        inBlocks.useKernel (kernel);
        ASSERT_EQ (inBlocks.activeKernel(), kernel);

        for (auto* engine : { &frameByFrame, &inBlocks })
        {
            engine->reset();
            engine->prepare (sampleRate, 90.0, 0.8);
        }

        std::vector<double> left, right;
        TestProgramme::Random blockSizes (4);
        for (int start = 0, block = 0; start < numFrames; start += (int) left.size(), ++block)
        {
            const int size = std::min (1 + blockSizes.below (block % 4 == 0 ? 8 : 700), numFrames - start);
            left.resize ((size_t) size);
            right.resize ((size_t) size);

            for (int n = 0; n < size; ++n)
            {
                left[(size_t) n] = frames[2 * (size_t) (start + n)];
                right[(size_t) n] = frames[2 * (size_t) (start + n) + 1];
            }

            const auto at = [&] (int row) { return knobs[row].data() + start; };
            inBlocks.processBlock (left.data(), right.data(), left.data(), right.data(), size, sampleRate,
                                   { at (0), at (1), at (2), at (3), at (4) }, false);

            for (int n = 0; n < size; ++n)
            {
                const size_t k = (size_t) (start + n);
                double l, r;
                frameByFrame.processSample (frames[2 * k], frames[2 * k + 1], &l, &r, sampleRate,
                                            knobs[0][k], knobs[1][k], knobs[2][k], knobs[3][k], knobs[4][k], false);
                ASSERT_EQ (left[(size_t) n], l) << "frame " << k;
                ASSERT_EQ (right[(size_t) n], r) << "frame " << k;
            }

            ASSERT_EQ (inBlocks.grPeak, frameByFrame.grPeak) << "block " << block;
            ASSERT_EQ (inBlocks.lastGainReductionFactor, frameByFrame.lastGainReductionFactor) << "block " << block;
            for (auto band : { GlueEngine::Band::low, GlueEngine::Band::mid, GlueEngine::Band::side })
                ASSERT_EQ (inBlocks.bandEnvelopeDb (band), frameByFrame.bandEnvelopeDb (band)) << "block " << block;
            ASSERT_EQ (inBlocks.windowSum(), frameByFrame.windowSum());
        }
    }
}

// Folds every bit of a run's results into one number (64-bit FNV-1a over the values' bytes).
class ResultHash
{
public:
    void add (double value)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);

        for (int byte = 0; byte < 8; ++byte, bits >>= 8)
            hash = (hash ^ (bits & 0xFF)) * 0x100000001B3ull;
    }

    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 0xCBF29CE484222325ull;
};

TEST (GlueEngineBuilds, EveryBuildGivesTheSameBitsOverProgrammesRatesAndSettings)
{
    // Every programme at rates from one with no loudness window to 192 kHz, at fixed settings
    // (defaults, corners, middles) and with every knob moving at random frames, in blocks of
    // assorted sizes and in mono; each build's outputs, gain-reduction readings, envelopes and
    // window sums hashed to the last bit. Every build must give the baseline's hash.
    const double rates[] = { 2.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const std::vector<Parameters> fixedSettings { {}, { 0.0, 0.0, 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0, 1.0, 1.0 },
                                                  { 1.0, 1.0, 1.0, 0.0, 0.0 }, { 0.5, 0.25, 0.75, 0.5, 0.123 } };
    const int settingsPerRun = (int) fixedSettings.size() + 1; // the last one moves the knobs
    const auto kinds = TestProgramme::allKinds();

    const auto hashOf = [&] (GlueEngine::Kernel kernel)
    {
        ResultHash hash;
        TestProgramme::Random random (21);
        int run = 0;

        for (const double rate : rates)
            for (const auto kind : kinds)
            {
                const int setting = run % settingsPerRun;
                const bool mono = run % 7 == 6;
                // The rate with no window gets the 48 kHz band split and programme.
                const double splitRate = rate < 8000.0 ? 48000.0 : rate;
                const auto frames = TestProgramme::make (kind, splitRate, framesFor (0.25, 48000.0), 300 + (std::uint64_t) run);
                const int numFrames = (int) (frames.size() / 2);
                ++run;

                GlueEngine engine;
                engine.useKernel (kernel);
                engine.reset();
                engine.prepare (splitRate, 90.0, 0.8);

                std::vector<double> knobs[5], left, right;
                Parameters p = setting < (int) fixedSettings.size() ? fixedSettings[(size_t) setting] : Parameters {};
                for (int n = 0; n < numFrames; ++n)
                {
                    if (setting == (int) fixedSettings.size() && random.uniform() < 0.01)
                        p = { random.uniform(), random.uniform(), random.uniform(), random.uniform(), random.uniform() };
                    for (auto [row, value] : { std::pair { 0, p.trim }, { 1, p.amount }, { 2, p.wide }, { 3, p.bass }, { 4, p.out } })
                        knobs[row].push_back (value);
                }

                for (int start = 0; start < numFrames; start += (int) left.size())
                {
                    const int size = std::min (1 + random.below (600), numFrames - start);
                    left.assign ((size_t) size, 0.0);
                    right.assign ((size_t) size, 0.0);
                    for (int n = 0; n < size; ++n)
                    {
                        left[(size_t) n] = frames[2 * (size_t) (start + n)];
                        right[(size_t) n] = mono ? left[(size_t) n] : frames[2 * (size_t) (start + n) + 1];
                    }

                    const auto at = [&] (int row) { return knobs[row].data() + start; };
                    engine.processBlock (left.data(), mono ? left.data() : right.data(), left.data(), right.data(), size, rate,
                                         { at (0), at (1), at (2), at (3), at (4) }, mono);

                    for (int n = 0; n < size; ++n)
                    {
                        hash.add (left[(size_t) n]);
                        hash.add (right[(size_t) n]);
                    }

                    for (double value : { engine.grPeak, engine.lastGainReductionFactor, engine.windowSum(),
                                          engine.bandEnvelopeDb (GlueEngine::Band::low), engine.bandEnvelopeDb (GlueEngine::Band::mid),
                                          engine.bandEnvelopeDb (GlueEngine::Band::side) })
                        hash.add (value);
                    engine.grPeak = 0.0;
                }
            }

        return hash.value();
    };

    const std::uint64_t baselineHash = hashOf (GlueEngine::Kernel::baseline);
    for (const auto kernel : availableKernels())
    {
        const std::uint64_t kernelHash = hashOf (kernel);
        std::cout << "[ hash      ] " << GlueEngine::nameOf (kernel) << ": " << std::hex << kernelHash << std::dec << std::endl;
        EXPECT_EQ (kernelHash, baselineHash) << GlueEngine::nameOf (kernel);
    }
}

TEST (ProcessorAgainstReference, DoublePrecisionPathFollowsItBlockByBlockWithHostParameterChanges)
{
    const double sampleRate = 48000.0;
    DeviationMeter meter;
    TestProgramme::Random random (99);

    for (const bool mono : { false, true })
    {
        PalveroAudioProcessor processor;
        processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);

        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }

        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);

        ReferenceGlueEngine reference;
        reference.reset();

        const auto frames = TestProgramme::make (mono ? Kind::monoCompatible : Kind::musicMix, sampleRate,
                                                 framesFor (12.0, sampleRate), mono ? 5 : 6);
        const int numFrames = (int) (frames.size() / 2);
        const int blockSizes[] = { 512, 512, 1, 37, 512, 4096, 128, 511 };
        juce::MidiBuffer midi;
        int block = 0;

        for (int start = 0; start < numFrames; ++block)
        {
            const int size = std::min (blockSizes[block % 8], numFrames - start);

            // The host moves a knob between some blocks.
            if (block % 3 == 0)
                for (auto* parameter : { processor.trimParam, processor.amountParam, processor.wideParam,
                                         processor.bassParam, processor.outParam })
                    if (random.uniform() < 0.4)
                        parameter->setValueNotifyingHost ((float) random.uniform());

            const int channels = mono ? 1 : 2;
            juce::AudioBuffer<double> buffer (channels, size);
            for (int n = 0; n < size; ++n)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, n, frames[2 * (size_t) (start + n) + (size_t) ch]);

            processor.processBlock (buffer, midi);
            reference.prepare (sampleRate, 90.0, 0.8);

            for (int n = 0; n < size; ++n)
            {
                const double inL = frames[2 * (size_t) (start + n)];
                const double inR = mono ? inL : frames[2 * (size_t) (start + n) + 1];
                double outL = 0.0, outR = 0.0;
                reference.processSample (inL, inR, &outL, &outR, sampleRate,
                                         processor.trimParam->get(), processor.amountParam->get(),
                                         processor.wideParam->get(), processor.bassParam->get(),
                                         processor.outParam->get(), mono);

                ASSERT_TRUE (meter.compare (buffer.getSample (0, n), outL, "left output", start + n, reference.lastLeftScale)) << meter.failure();
                if (! mono)
                {
                    ASSERT_TRUE (meter.compare (buffer.getSample (1, n), outR, "right output", start + n, reference.lastRightScale)) << meter.failure();
                }
            }

            start += size;
        }
    }

    report (meter);
}

TEST (ProcessorAgainstReference, SinglePrecisionPathDiffersFromItOnlyByTheFinalRounding)
{
    const double sampleRate = 44100.0;
    PalveroAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, 256);
    processor.prepareToPlay (sampleRate, 256);
    processor.amountParam->setValueNotifyingHost (0.9f);

    ReferenceGlueEngine reference;
    reference.reset();
    reference.prepare (sampleRate, 90.0, 0.8);

    const auto frames = TestProgramme::make (Kind::wideStereo, sampleRate, framesFor (4.0, sampleRate), 12);
    const int numFrames = (int) (frames.size() / 2);
    juce::MidiBuffer midi;

    for (int start = 0; start + 256 <= numFrames; start += 256)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        std::vector<double> input (512);
        for (int n = 0; n < 256; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                buffer.setSample (ch, n, (float) frames[2 * (size_t) (start + n) + (size_t) ch]);
                input[2 * (size_t) n + (size_t) ch] = (double) buffer.getSample (ch, n);
            }

        processor.processBlock (buffer, midi);

        for (int n = 0; n < 256; ++n)
        {
            double outL = 0.0, outR = 0.0;
            reference.processSample (input[2 * (size_t) n], input[2 * (size_t) n + 1], &outL, &outR, sampleRate,
                                     processor.trimParam->get(), processor.amountParam->get(), processor.wideParam->get(),
                                     processor.bassParam->get(), processor.outParam->get(), false);

            // One rounding to single precision, plus the engine's own tiny deviation.
            for (const auto& [got, expected] : { std::pair { buffer.getSample (0, n), outL }, std::pair { buffer.getSample (1, n), outR } })
                ASSERT_LE (std::abs ((double) got - expected), std::abs (expected) * (0x1p-24 + relativeTolerance))
                    << "frame " << start + n << " got " << got << " expected " << expected << " in " << input[2 * (size_t) n] << " " << input[2 * (size_t) n + 1];
        }
    }
}
