// The shipped glue engine against the plain reference of its algorithm, over minutes of varied
// programme, every parameter corner, parameters moving at any sample and several sample rates.
//
// The two may differ only by floating-point rounding: every output sample must agree within
// 1e-12 of its size, or within 1e-15 where the output is near zero. Set PALVERO_ORACLE_SOAK to a
// whole number to run that many times more material (for example PALVERO_ORACLE_SOAK=20 for a
// long soak before a release).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "processor/GlueEngine.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/oracle/ReferenceGlueEngine.h"
#include "tests/oracle/TestProgramme.h"

namespace
{
// The two limits meet at a magnitude of 0.001, where 1e-12 of the value is 1e-15. Above that the
// relative limit is the wider one, below it the absolute one.
constexpr double relativeTolerance = 1.0e-12;
constexpr double absoluteToleranceNearZero = 1.0e-15;
constexpr int meterBlockSize = 512;

using Kind = TestProgramme::Kind;

// atoi gives 0 for text that does not start with a number, and the maximum lifts that and negative
// values to 1. So "abc" and "-3" both mean a normal run, and "20" means twenty times the material.
int soakFactor()
{
    const char* text = std::getenv ("PALVERO_ORACLE_SOAK");
    const int factor = text != nullptr ? std::atoi (text) : 1;
    return std::max (1, factor);
}

// The product is formed in double and cut to a whole number, which has to fit an int. Seven
// seconds at 48000 Hz make 336000 frames, and 6720000 with a soak factor of 20.
int framesFor (double seconds, double sampleRate)
{
    return (int) (seconds * sampleRate * soakFactor());
}

// The field order is relied on by the brace lists in the tests, which give trim, amount, wide,
// bass and out by position. An empty list gives the defaults written here.
struct Parameters
{
    double trim = 1.0, amount = 0.5, wide = 0.3, bass = 0.0, out = 0.5;
};

using ParametersAt = std::function<Parameters (int frame)>;

// The lambda holds its own copy, so a temporary may be passed in.
ParametersAt constant (Parameters p)
{
    return [p] (int) { return p; };
}

// Largest deviations seen by one test, reported at its end.
class DeviationMeter
{
public:
    // Returns false (and remembers where) the first time two samples disagree.
    bool compare (double engine, double reference, const char* what, long long frame)
    {
        ++compared;

        // Needed before the arithmetic below: with an infinite engine value and a finite
        // reference, both the difference and the relative limit are infinite, and the comparison
        // would pass. Two equal infinities count as a failure too.
        if (! std::isfinite (engine) || ! std::isfinite (reference))
            return fail (engine, reference, what, frame);

        const double difference = std::abs (engine - reference);
        const double size = std::max (std::abs (engine), std::abs (reference));

        // Accepts tiny differences at any size, since the relative limit shrinks to nothing near
        // zero: for values around 1e-6 it would allow only 1e-18.
        if (difference <= absoluteToleranceNearZero)
        {
            maxAbsoluteNearZero = std::max (maxAbsoluteNearZero, difference);
            // The size check avoids dividing zero by zero. A near-zero pair can push this maximum
            // far above 1e-12 in a passing run: 0 against 5e-16 counts as a relative deviation of
            // 1.
            if (size > 0.0 && difference > 0.0)
                maxRelative = std::max (maxRelative, difference / size);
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
             << ", largest absolute deviation of near-zero values " << maxAbsoluteNearZero;
        return text.str();
    }

    double largestRelative() const { return maxRelative; }

private:
    // Returns false for each disagreement but keeps the text of the first only, because later ones
    // may just follow from it. Seventeen significant digits are enough to tell any two different
    // doubles apart in the message.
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
    double maxAbsoluteNearZero = 0.0;
    std::string firstFailure;
};

// Called as the last step of a test. A failed ASSERT leaves the test body earlier, so the summary
// appears only when the comparisons have passed.
void report (const DeviationMeter& meter)
{
    std::cout << "[ deviation ] " << meter.summary() << std::endl;
    ::testing::Test::RecordProperty ("largestRelativeDeviation", std::to_string (meter.largestRelative()));
}

// Runs a stretch of programme through the engine and the reference side by side, frame by
// frame, comparing both outputs and, every 512 frames, the gain-reduction peak the processor
// would read and clear.
struct SideBySide
{
    GlueEngine engine;
    ReferenceGlueEngine reference;
    DeviationMeter meter;
    // Counts on across calls to run, so a reported frame number is counted from the construction
    // of this object and not from the start of the current stretch.
    long long framesDone = 0;

    SideBySide() { prepare (48000.0); }

    // Clears both sides before setting the rate, so that a stretch after it does not depend on
    // what ran before. Use changeRate where the old state has to carry over.
    void prepare (double sampleRate)
    {
        engine.reset();
        reference.reset();
        changeRate (sampleRate);
    }

    // A new rate without a reset, as a host that skips prepareToPlay would give it.
    void changeRate (double sampleRate)
    {
        // Both sides must get the same three values, or they would differ for reasons other than
        // the algorithm. The processor tests below give the reference the same 90.0 and 0.8.
        engine.prepare (sampleRate, 90.0, 0.8);
        reference.prepare (sampleRate, 90.0, 0.8);
    }

    // Takes interleaved left and right samples, two per frame even in mono, where the right one is
    // ignored. State carries over from one call to the next, while the frame number given to
    // parametersAt starts again at 0. Stops at the first disagreement and leaves its text in
    // meter.
    bool run (const std::vector<double>& frames, double sampleRate, const ParametersAt& parametersAt, bool mono)
    {
        const int numFrames = (int) (frames.size() / 2);

        for (int n = 0; n < numFrames; ++n, ++framesDone)
        {
            const Parameters p = parametersAt (n);
            const double inL = frames[2 * (size_t) n];
            const double inR = mono ? inL : frames[2 * (size_t) n + 1];
            // Both right outputs start from this value. If the reference leaves its right output
            // alone in mono, an engine that writes to its own shows up as a difference from
            // -12345.
            const double untouched = -12345.0;

            double engineL = 0.0, engineR = untouched, referenceL = 0.0, referenceR = untouched;
            engine.processSample (inL, inR, &engineL, &engineR, sampleRate, p.trim, p.amount, p.wide, p.bass, p.out, mono);
            reference.processSample (inL, inR, &referenceL, &referenceR, sampleRate, p.trim, p.amount, p.wide, p.bass, p.out, mono);

            if (! meter.compare (engineL, referenceL, "left output", framesDone)
                || ! meter.compare (engineR, referenceR, mono ? "right output in mono (must stay unwritten)" : "right output", framesDone))
                return false;

            // The second condition catches a last block shorter than 512 frames: a run of 1000
            // frames checks the peak after frame 512 and again after frame 1000.
            if ((n + 1) % meterBlockSize == 0 || n + 1 == numFrames)
            {
                if (! meter.compare (engine.grPeak, reference.grPeak, "gain-reduction peak", framesDone)
                    || ! meter.compare (engine.lastGainReductionFactor, reference.lastGainReductionFactor,
                                        "latest gain-reduction factor", framesDone))
                    return false;

                // Cleared on both sides and only after the comparison. Clearing one alone would
                // leave it with a peak from a different span of frames than the other.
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
        // The kind is added to the seed, so each kind draws on a seed of its own and a failure can
        // be repeated exactly.
        const auto frames = TestProgramme::make (kind, sampleRate, framesFor (7.0, sampleRate), 1000u + (std::uint64_t) kind);
        ASSERT_TRUE (sides.run (frames, sampleRate, constant ({}), false))
            << TestProgramme::nameOf (kind) << ": " << sides.meter.failure();
    }

    // Mono mode: the processor hands the left sample in as both inputs and takes only the left out.
    const auto frames = TestProgramme::make (Kind::musicMix, sampleRate, framesFor (6.0, sampleRate), 7);
    // Runs on the same pair without a reset, so the mono stretch starts from the state the stereo
    // programme left behind.
    ASSERT_TRUE (sides.run (frames, sampleRate, constant ({}), true)) << "mono: " << sides.meter.failure();

    report (sides.meter);
}

TEST (GlueEngineAgainstReference, FollowsItAtEveryCornerOfTheParameterSpace)
{
    const double sampleRate = 48000.0;
    const auto kinds = TestProgramme::allKinds();
    double largestRelative = 0.0;

    std::vector<Parameters> settings;
    // Each of the five bits sets one parameter to 0 or 1, trim in the lowest. Corner 19 is binary
    // 10011, which gives trim 1, amount 1, wide 0, bass 0 and out 1.
    for (int corner = 0; corner < 32; ++corner)
        settings.push_back ({ (double) (corner & 1), (double) ((corner >> 1) & 1), (double) ((corner >> 2) & 1),
                              (double) ((corner >> 3) & 1), (double) ((corner >> 4) & 1) });
    // Two settings off the corners, one in the middle of the ranges and one just inside their
    // ends, where a shortcut for exactly 0 or 1 would not apply.
    settings.push_back ({ 0.5, 0.25, 0.75, 0.5, 0.123 });
    settings.push_back ({ 0.001, 0.999, 0.001, 0.999, 0.001 });

    for (size_t i = 0; i < settings.size(); ++i)
    {
        // A new pair for each setting, so a failure belongs to that setting alone and its printed
        // deviation does not include earlier ones.
        SideBySide sides;
        const auto kind = kinds[i % kinds.size()];
        // Picks settings 4, 9, 14, 19, 24 and 29 of the 34 for mono.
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
    // Drawn in full beforehand, so that looking up a frame has no side effect and both sides
    // receive the same values.
    std::vector<Parameters> jumps ((size_t) framesFor (10.0, sampleRate));
    for (auto& p : jumps)
    {
        // If the draws spread evenly over 0 to 1, a jump comes about once in 500 frames, or some
        // 960 times in the 480000 frames of a normal run.
        if (random.uniform() < 0.002)
            current = { random.below (2) * 1.0, random.below (2) * 1.0, random.uniform(), random.uniform(), random.below (2) * 1.0 };
        // Stored for every frame, jump or not, so a setting holds until the next jump. Frames
        // before the first jump keep the defaults.
        p = current;
    }

    // The programme is as long as the parameter list, because the lambda below indexes the list by
    // frame without a range check.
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
        // A sine moved into the range 0 to 1. The differing rates and phases keep the knobs from
        // moving in step; at frame 0 trim is 0.5 while wide is about 0.95.
        const auto wave = [t] (double hz, double phase) { return 0.5 + 0.5 * std::sin (6.283185307179586 * hz * t + phase); };
        return Parameters { wave (0.3, 0.0), wave (0.21, 1.0), wave (0.5, 2.0), wave (0.13, 3.0), wave (0.4, 4.0) };
    };
    ASSERT_TRUE (sides.run (frames, sampleRate, sweep, true)) << "sweeps in mono: " << sides.meter.failure();

    report (sides.meter);
}

TEST (GlueEngineAgainstReference, FollowsItAtEverySampleRateAndAcrossRateChanges)
{
    SideBySide sides;
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    std::uint64_t seed = 50;

    for (double rate : rates)
    {
        // Resets both sides, so each rate in this loop is tested from a cleared state.
        sides.prepare (rate);
        // The length is worked out at 48000 Hz for every rate, so each gets 96000 frames in a
        // normal run: about 4.35 s at 22050 Hz and 0.5 s at 192000 Hz.
        const auto frames = TestProgramme::make (Kind::musicMix, rate, framesFor (2.0, 48000.0), ++seed);
        ASSERT_TRUE (sides.run (frames, rate, constant ({ 0.8, 0.7, 0.3, 0.2, 0.5 }), false))
            << rate << " Hz: " << sides.meter.failure();
    }

    // Rate changes with no reset in between: the window starts again at the new length while
    // the filters and envelopes carry on.
    for (double rate : { 44100.0, 96000.0, 48000.0, 32000.0 })
    {
        // The first change here drops from the 192000 Hz left by the loop above to 44100 Hz, the
        // next goes up, and the last two go down again.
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

    // Guards the test itself: with no bad samples in the programme both references would get
    // identical input and agree whatever they did with NaN.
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
        // Exact equality is right here because the same code runs on both sides and no rounding
        // difference is allowed for. A NaN output fails as well, since NaN does not equal itself.
        ASSERT_EQ (aL, bL) << "frame " << n / 2;
        ASSERT_EQ (aR, bR) << "frame " << n / 2;
    }
}

TEST (ProcessorAgainstReference, DoublePrecisionPathFollowsItBlockByBlockWithHostParameterChanges)
{
    const double sampleRate = 48000.0;
    // Shared by the stereo and mono passes, so the reported maximum covers both. The frame numbers
    // in its messages start again at 0 with each pass.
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

        // There is no host or player here to do it, so the test itself tells the JUCE base class
        // the rate and block size before calling prepareToPlay.
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);

        // Only reset at this point; its first prepare comes in the block loop, before any sample
        // is processed.
        ReferenceGlueEngine reference;
        reference.reset();

        const auto frames = TestProgramme::make (mono ? Kind::monoCompatible : Kind::musicMix, sampleRate,
                                                 framesFor (12.0, sampleRate), mono ? 5 : 6);
        const int numFrames = (int) (frames.size() / 2);
        // Includes single-frame and odd blocks and one of 4096 frames, beyond the 512 announced to
        // prepareToPlay. Knobs may move on every third block, and as 3 and 8 share no factor, each
        // length gets its turn at that within 24 blocks.
        const int blockSizes[] = { 512, 512, 1, 37, 512, 4096, 128, 511 };
        juce::MidiBuffer midi;
        int block = 0;

        for (int start = 0; start < numFrames; ++block)
        {
            // Cuts the last block to what is left, so every frame of the programme is compared.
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
                // Read from the programme again because processBlock has overwritten the buffer
                // with its output.
                const double inL = frames[2 * (size_t) (start + n)];
                const double inR = mono ? inL : frames[2 * (size_t) (start + n) + 1];
                double outL = 0.0, outR = 0.0;
                // The knob values are read back from the processor, not taken from the random
                // draws, so the reference works with exactly the values the parameters hold after
                // conversion. They do not change within a block.
                reference.processSample (inL, inR, &outL, &outR, sampleRate,
                                         processor.trimParam->get(), processor.amountParam->get(),
                                         processor.wideParam->get(), processor.bassParam->get(),
                                         processor.outParam->get(), mono);

                ASSERT_TRUE (meter.compare (buffer.getSample (0, n), outL, "left output", start + n)) << meter.failure();
                if (! mono)
                {
                    ASSERT_TRUE (meter.compare (buffer.getSample (1, n), outR, "right output", start + n)) << meter.failure();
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

    // Only whole blocks are run: 176400 frames make 689 blocks, and the last 16 frames are left
    // out.
    for (int start = 0; start + 256 <= numFrames; start += 256)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        std::vector<double> input (512);
        for (int n = 0; n < 256; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                buffer.setSample (ch, n, (float) frames[2 * (size_t) (start + n) + (size_t) ch]);
                // Takes the sample back from the buffer after its narrowing to float. With the
                // original double, the rounding of the input would count as a deviation of the
                // output.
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
