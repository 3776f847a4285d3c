#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "processor/GlueEngine.h"

namespace
{
constexpr double sampleRate48k = 48000.0;

struct Settings
{
    double trim = 1.0, amount = 0.5, wide = 0.3, bass = 0.0, out = 0.5;
};

struct Frame { double left, right; };

// A freshly reset and prepared engine, as the processor leaves it before its first block.
GlueEngine& prepared (GlueEngine& engine, double sampleRate = sampleRate48k)
{
    engine.reset();
    engine.prepare (sampleRate, 90.0, 0.8);
    return engine;
}

Frame process (GlueEngine& engine, double left, double right, const Settings& s = {},
               double sampleRate = sampleRate48k)
{
    Frame out { 0.0, 0.0 };
    engine.processSample (left, right, &out.left, &out.right, sampleRate,
                          s.trim, s.amount, s.wide, s.bass, s.out, false);
    return out;
}

double sine (double amplitude, double hz, int n, double sampleRate = sampleRate48k)
{
    return amplitude * std::sin (6.283185307179586 * hz * n / sampleRate);
}
} // namespace

TEST (GlueEngineBandSplit, LowBandAt48kHzIsTheCookbookLowPass)
{
    // The cookbook low-pass at 90 Hz with a Q of 0.8, designed at 48 kHz.
    const double a0 = 1.0073629, a1 = -1.9998612, a2 = 0.9926371;
    const double b0 = 3.46974e-5, b1 = 6.93949e-5, b2 = b0;

    const auto designGain = [&] (double hz)
    {
        const std::complex<double> z1 = std::polar (1.0, -6.283185307179586 * hz / sampleRate48k);
        return std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
    };

    // While the loudness window fills, each frame adds its low band's squared peak to the window's
    // sum; with the same tone on both channels that is the low band's square. Over whole periods,
    // once the filter has settled, the added squares average half the low band's squared amplitude.
    const int settleFrames = 4800;
    const int measureFrames = 14400; // 0.3 s: whole periods of every tone below
    ASSERT_LE (settleFrames + measureFrames, GlueEngine::windowLengthFor (sampleRate48k));

    for (double hz : { 20.0, 40.0, 90.0, 180.0, 500.0, 1000.0 })
    {
        GlueEngine engine;
        prepared (engine);
        const double amplitude = 0.01; // far below every knee: nothing compresses
        const Settings unityGains { 1.0, 0.0, 0.3, 0.0, 0.5 };
        double sumBefore = 0.0;

        for (int n = 0; n < settleFrames + measureFrames; ++n)
        {
            if (n == settleFrames)
                sumBefore = engine.windowSum();

            const double x = sine (amplitude, hz, n);
            process (engine, x, x, unityGains);
        }

        const double meanSquare = (engine.windowSum() - sumBefore) / measureFrames;
        const double lowBandGain = std::sqrt (2.0 * meanSquare) / amplitude;

        // The coefficients above have seven places; near 0 Hz, where a0 + a1 + a2 nearly cancel,
        // that leaves their gain uncertain by a few ten-thousandths of a dB.
        EXPECT_NEAR (20.0 * std::log10 (lowBandGain), 20.0 * std::log10 (designGain (hz)), 2e-3) << hz << " Hz";

        // At the band-split frequency the cookbook low-pass passes its Q exactly.
        if (hz == 90.0)
        {
            EXPECT_NEAR (lowBandGain, 0.8, 1e-9);
        }
    }
}

namespace
{
// A band of the engine with the knob settings that give its compressor a threshold and knee.
struct BandUnderTest
{
    GlueEngine::Band band;
    Settings settings;
};

// Trim, drive and output gain at unity, so a band's output level is its static curve's output.
std::vector<BandUnderTest> bandsWithCurve (double thresholdDb, double kneeHalfWidthDb)
{
    const Settings unity { 1.0, 0.0, 0.3, 0.0, 0.5 };
    std::vector<BandUnderTest> bands;

    // The low band's threshold is 0 dB; Bass narrows its knee from 22 dB to none.
    if (thresholdDb == 0.0)
    {
        auto settings = unity;
        settings.bass = 1.0 - kneeHalfWidthDb / 22.0;
        bands.push_back ({ GlueEngine::Band::low, settings });
    }

    // The mid band is fixed at 0 dB with a 22 dB knee.
    if (thresholdDb == 0.0 && kneeHalfWidthDb == 22.0)
        bands.push_back ({ GlueEngine::Band::mid, unity });

    // Wide moves the side band's threshold from -12.5 dB to -7.5 dB; its knee is 22 dB.
    if (thresholdDb != 0.0 && kneeHalfWidthDb == 22.0)
    {
        auto settings = unity;
        settings.wide = (thresholdDb + 12.5) / 5.0;
        bands.push_back ({ GlueEngine::Band::side, settings });
    }

    return bands;
}

struct SteadyState
{
    double outputDb;       // level of the output
    double grPeak;         // the engine's largest reduction factor over the last block
    double lastReduction;  // the engine's last reduction factor
};

// Feeds one band alone a signal of constant magnitude until the envelopes have long settled. A
// constant on both channels stays whole in the low band (the low-pass passes it whole); a square
// wave at half the sample rate, where the low-pass has its zero, leaves the low band silent and
// is the mid band when both channels carry it and the side band when they are opposite.
SteadyState steadyState (const BandUnderTest& test, double levelDb)
{
    const double amplitude = std::pow (10.0, levelDb / 20.0);
    const int numFrames = 120000; // 2.5 s: many times the slowest release
    const int lastBlockFrames = 480;

    GlueEngine engine;
    prepared (engine);
    std::vector<double> left ((size_t) numFrames), right ((size_t) numFrames);

    for (int n = 0; n < numFrames; ++n)
    {
        const double alternating = n % 2 == 0 ? amplitude : -amplitude;
        left[(size_t) n] = test.band == GlueEngine::Band::low ? amplitude : alternating;
        right[(size_t) n] = test.band == GlueEngine::Band::side ? -alternating : left[(size_t) n];
    }

    const auto& s = test.settings;
    const std::vector<double> trim ((size_t) numFrames, s.trim), amount ((size_t) numFrames, s.amount),
                              wide ((size_t) numFrames, s.wide), bass ((size_t) numFrames, s.bass),
                              out ((size_t) numFrames, s.out);
    const auto run = [&] (int start, int frames)
    {
        engine.processBlock (left.data() + start, right.data() + start, left.data() + start, right.data() + start,
                             frames, sampleRate48k,
                             { trim.data() + start, amount.data() + start, wide.data() + start,
                               bass.data() + start, out.data() + start }, false);
    };

    run (0, numFrames - lastBlockFrames);
    engine.grPeak = 0.0;
    run (numFrames - lastBlockFrames, lastBlockFrames);

    return { 20.0 * std::log10 (std::abs (left.back())), engine.grPeak, engine.lastGainReductionFactor };
}

const char* nameOf (GlueEngine::Band band)
{
    return band == GlueEngine::Band::low ? "low" : (band == GlueEngine::Band::mid ? "mid" : "side");
}
} // namespace

TEST (GlueEngineStaticCurve, HighRatioWideKneeMapsLevelsAsDesigned)
{
    struct Case { double inDb, thresholdDb, kneeDb, expectedOutDb; };
    const Case cases[] = {
        // mid band, and low band with Bass at 0: threshold 0 dB, knee half-width 22 dB
        { -40.0, 0.0, 22.0, -40.0 },
        { -22.0, 0.0, 22.0, -22.0 },
        { -11.0, 0.0, 22.0, -12.36125 },
        { 0.0, 0.0, 22.0, -5.445 },
        { 10.0, 0.0, 22.0, -1.52 },
        { 22.0, 0.0, 22.0, 0.22 },
        { 30.0, 0.0, 22.0, 0.3 },
        // low band with Bass at 1: hard knee
        { 0.0, 0.0, 0.0, 0.0 },
        { -3.0, 0.0, 0.0, -3.0 },
        { 6.0, 0.0, 0.0, 0.06 },
        // side band at the default Wide of 0.3: threshold -11 dB
        { 0.0, -11.0, 22.0, -12.25125 },
    };

    for (const auto& c : cases)
    {
        const auto bands = bandsWithCurve (c.thresholdDb, c.kneeDb);
        ASSERT_FALSE (bands.empty());

        for (const auto& test : bands)
        {
            const auto result = steadyState (test, c.inDb);
            const double reductionFactor = std::pow (10.0, (c.inDb - c.expectedOutDb) / 20.0);
            const bool isSide = test.band == GlueEngine::Band::side;
            const auto where = ::testing::Message() << nameOf (test.band) << " band, input " << c.inDb << " dB, threshold "
                                                    << c.thresholdDb << " dB, knee " << c.kneeDb << " dB";

            EXPECT_NEAR (result.outputDb, c.expectedOutDb, 1e-9) << where;
            // The engine reports the reduction as a linear factor: the largest of any band, and
            // the side band's own at the last frame.
            EXPECT_NEAR (result.grPeak, reductionFactor, reductionFactor * 1e-9) << where;
            EXPECT_NEAR (result.lastReduction, isSide ? reductionFactor : 1.0, reductionFactor * 1e-9) << where;
        }
    }
}

TEST (GlueEngineStaticCurve, IsContinuousAtBothKneeEdges)
{
    for (const auto& test : bandsWithCurve (0.0, 22.0))
        for (double kneeEdge : { -22.0, 22.0 })
        {
            const double below = steadyState (test, kneeEdge - 1e-9).outputDb;
            const double above = steadyState (test, kneeEdge + 1e-9).outputDb;
            EXPECT_NEAR (below, above, 1e-8) << nameOf (test.band) << " band, knee edge at " << kneeEdge << " dB";
        }
}

TEST (GlueEngineSignal, SilenceStaysExactlySilentWithNoGainReduction)
{
    GlueEngine engine;
    prepared (engine);

    for (int n = 0; n < 4800; ++n)
    {
        const auto out = process (engine, 0.0, 0.0);
        ASSERT_EQ (out.left, 0.0);
        ASSERT_EQ (out.right, 0.0);
        ASSERT_EQ (engine.lastGainReductionFactor, 1.0);
    }

    EXPECT_EQ (engine.grPeak, 1.0);
}

TEST (GlueEngineSignal, QuietSignalsPassWithTrimPlusHalfTheDrivePlusOutputGain)
{
    struct Case { Settings settings; double expectedGainDb; };
    const Case cases[] = {
        { {}, 5.0 },                                              // defaults: 0 + 5 + 0 dB
        { { 0.0, 0.0, 0.3, 0.0, 0.0 }, -18.0 },                   // -12 + 0 - 6 dB
        { { 1.0, 1.0, 0.3, 0.0, 1.0 }, 16.0 },                    // 0 + 10 + 6 dB
    };

    for (const auto& c : cases)
    {
        GlueEngine engine;
        prepared (engine);
        const double expectedGain = std::pow (10.0, c.expectedGainDb / 20.0);

        // -70 dBFS: even after +20 dB of drive every band stays well below its knee.
        for (int n = 0; n < 9600; ++n)
        {
            const double left = sine (3.0e-4, 55.0, n) + sine (2.0e-4, 3000.0, n);
            const double right = sine (3.0e-4, 55.0, n) - sine (1.0e-4, 700.0, n);
            const auto out = process (engine, left, right, c.settings);

            // Relative to the sample, apart from the exact flush of anything below 1e-8.
            for (const auto& [input, output] : { std::pair { left, out.left }, std::pair { right, out.right } })
            {
                const double expected = input * expectedGain;

                if (std::abs (input) > 2e-8 && std::abs (expected) > 2e-8)
                    ASSERT_NEAR (output / expected, 1.0, 1e-11) << "sample " << n;
                else
                    ASSERT_LE (std::abs (output), std::max (2e-8, std::abs (expected))) << "sample " << n;
            }
        }
    }
}

TEST (GlueEngineSignal, LoudProgrammeIsHeldNearFullScale)
{
    GlueEngine engine;
    prepared (engine);
    double outputPeak = 0.0;

    // +12 dBFS of bass and treble, driven a further 10 dB by Amount at 0.5.
    for (int n = 0; n < 48000; ++n)
    {
        const double x = sine (4.0, 60.0, n) + sine (4.0, 2500.0, n);
        const auto out = process (engine, x, x);

        if (n > 24000)
            outputPeak = std::max (outputPeak, std::abs (out.left));
    }

    const double inputPeakDb = 20.0 * std::log10 (8.0);
    const double outputPeakDb = 20.0 * std::log10 (outputPeak);
    EXPECT_LT (outputPeakDb, inputPeakDb - 6.0);
    EXPECT_GT (engine.grPeak, 2.0);
}

TEST (GlueEngineStereo, IdenticalChannelsHaveNoSideAndStayIdentical)
{
    GlueEngine engine;
    prepared (engine);

    for (int n = 0; n < 9600; ++n)
    {
        const double x = sine (0.9, 80.0, n) + sine (0.5, 1234.0, n);
        const auto out = process (engine, x, x);
        ASSERT_EQ (out.left, out.right) << "sample " << n;
    }

    EXPECT_EQ (engine.bandEnvelopeDb (GlueEngine::Band::side), 0.0);
}

TEST (GlueEngineStereo, MonoModeWritesOnlyTheLeftOutput)
{
    GlueEngine engine;
    prepared (engine);
    GlueEngine stereoReference;
    prepared (stereoReference);

    for (int n = 0; n < 4800; ++n)
    {
        const double x = sine (0.7, 100.0, n);
        double left = 0.0, right = -123.0;
        engine.processSample (x, x, &left, &right, sampleRate48k, 1.0, 0.5, 0.3, 0.0, 0.5, true);

        ASSERT_EQ (right, -123.0);
        ASSERT_EQ (left, process (stereoReference, x, x).left);
    }
}

TEST (GlueEngineLoudnessWindow, HoldsPointFourSecondsAndIsRecreatedOnANewSampleRate)
{
    GlueEngine engine;
    EXPECT_EQ (engine.currentWindowLength(), 0);

    prepared (engine, 48000.0);
    process (engine, 0.5, 0.5, {}, 48000.0);
    EXPECT_EQ (engine.currentWindowLength(), 19200);

    for (int n = 0; n < 100; ++n)
        process (engine, sine (0.9, 50.0, n), 0.0, {}, 48000.0);
    EXPECT_GT (engine.windowSum(), 0.0);

    // A new rate without a reset: the window starts again, empty, at the new length.
    engine.prepare (44100.0, 90.0, 0.8);
    process (engine, 0.0, 0.0, {}, 44100.0);
    EXPECT_EQ (engine.currentWindowLength(), 17640);

    engine.reset();
    EXPECT_EQ (engine.currentWindowLength(), 0);
    engine.prepare (96000.0, 90.0, 0.8);
    process (engine, 0.0, 0.0, {}, 96000.0);
    EXPECT_EQ (engine.currentWindowLength(), 38400);
    EXPECT_EQ (GlueEngine::windowLengthFor (1.0), 0);
}

TEST (GlueEngineLoudnessWindow, SumIsTheSquaredLowBandPeaksOfTheLastPointFourSeconds)
{
    GlueEngine engine;
    prepared (engine);
    const int windowLength = GlueEngine::windowLengthFor (sampleRate48k);

    // A steady bass tone fills the window; once it has passed through completely, the sum is
    // the window length times the mean squared peak, not an ever-growing total.
    double sumAfterOneWindow = 0.0;
    for (int n = 0; n < 3 * windowLength; ++n)
    {
        process (engine, sine (0.01, 40.0, n), sine (0.01, 40.0, n));
        if (n == windowLength + 1199)
            sumAfterOneWindow = engine.windowSum();
    }

    EXPECT_NEAR (engine.windowSum(), sumAfterOneWindow, sumAfterOneWindow * 0.02);
    // Driven by +10 dB, the low band peaks below 0.05: a window of such peaks bounds the sum.
    EXPECT_LT (engine.windowSum(), windowLength * 0.05 * 0.05);
    EXPECT_GT (engine.windowSum(), windowLength * 0.01 * 0.01);
}

TEST (GlueEngineRobustness, ANonFiniteInputSampleIsTakenAsSilence)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

    for (double badSample : bad)
    {
        GlueEngine withBadSample, withSilence;
        prepared (withBadSample);
        prepared (withSilence);

        for (int n = 0; n < 24000; ++n)
        {
            const double x = sine (1.5, 70.0, n) + sine (0.8, 5000.0, n);
            const bool isBad = n == 1000;
            const auto a = process (withBadSample, isBad ? badSample : x, x);
            const auto b = process (withSilence, isBad ? 0.0 : x, x);

            ASSERT_TRUE (std::isfinite (a.left) && std::isfinite (a.right)) << "sample " << n;
            ASSERT_EQ (a.left, b.left) << "sample " << n;
            ASSERT_EQ (a.right, b.right) << "sample " << n;
        }
    }
}

TEST (GlueEngineRobustness, RunawayInputIsHeldAtSixtyDecibelsAboveFullScaleByEveryBuild)
{
    // Samples beyond magnitude 1000 give exactly what samples of 1000 with their sign give, on
    // either channel, in whole vectors and in the single frames at the end of a block.
    const double runaway[] = { 1000.5, 1.0e4, 1.0e300, std::numeric_limits<double>::max() };
    const int blockSizes[] = { 1000, 7, 1 };

    for (const auto kernel : GlueEngine::allKernels)
    {
        if (! GlueEngine::kernelAvailable (kernel))
            continue;

        GlueEngine withRunaway, withHeld;
        for (auto* engine : { &withRunaway, &withHeld })
        {
            engine->useKernel (kernel);
            prepared (*engine);
        }

        std::vector<double> knobs (1000, 0.5);
        const GlueEngine::KnobValues knobValues { knobs.data(), knobs.data(), knobs.data(), knobs.data(), knobs.data() };
        int n = 0;

        for (int block = 0; block < 30; ++block)
        {
            const int size = blockSizes[block % 3];
            std::vector<double> runawayL, runawayR, heldL, heldR;

            for (int i = 0; i < size; ++i, ++n)
            {
                double left = sine (0.9, 70.0, n), right = sine (0.7, 300.0, n);
                double heldLeft = left, heldRight = right;

                if (n % 97 == 3 || n % 101 == 0)
                {
                    const double magnitude = runaway[(size_t) n % 4];
                    const double sign = n % 2 == 0 ? 1.0 : -1.0;
                    (n % 3 == 0 ? left : right) = sign * magnitude;
                    (n % 3 == 0 ? heldLeft : heldRight) = sign * 1000.0;
                }

                runawayL.push_back (left);
                runawayR.push_back (right);
                heldL.push_back (heldLeft);
                heldR.push_back (heldRight);
            }

            withRunaway.processBlock (runawayL.data(), runawayR.data(), runawayL.data(), runawayR.data(), size, sampleRate48k, knobValues, false);
            withHeld.processBlock (heldL.data(), heldR.data(), heldL.data(), heldR.data(), size, sampleRate48k, knobValues, false);

            for (int i = 0; i < size; ++i)
            {
                ASSERT_TRUE (std::isfinite (runawayL[(size_t) i]) && std::isfinite (runawayR[(size_t) i])) << GlueEngine::nameOf (kernel);
                ASSERT_EQ (runawayL[(size_t) i], heldL[(size_t) i]) << GlueEngine::nameOf (kernel) << ", frame " << n - size + i;
                ASSERT_EQ (runawayR[(size_t) i], heldR[(size_t) i]) << GlueEngine::nameOf (kernel) << ", frame " << n - size + i;
            }
        }

        EXPECT_EQ (withRunaway.windowSum(), withHeld.windowSum()) << GlueEngine::nameOf (kernel);
    }
}

TEST (GlueEngineLifecycle, ResetReturnsTheEngineToItsFirstBlockBehaviour)
{
    GlueEngine fresh, reused;
    prepared (fresh);
    prepared (reused);

    for (int n = 0; n < 20000; ++n)
        process (reused, sine (3.0, 60.0, n), sine (2.0, 3000.0, n));

    prepared (reused);

    for (int n = 0; n < 4800; ++n)
    {
        const double x = sine (2.0, 90.0, n);
        const auto a = process (fresh, x, -x);
        const auto b = process (reused, x, -x);
        ASSERT_EQ (a.left, b.left) << "sample " << n;
        ASSERT_EQ (a.right, b.right) << "sample " << n;
    }
}

TEST (GlueEngineBlocks, LongBlocksGiveTheFrameByFrameOutputInPlaceOrNotAndWithoutALoudnessWindow)
{
    // Blocks of several of the engine's internal chunks against the same frames one at a time:
    // written to other buffers (the inputs must stay as they were) or over the inputs, with the
    // knobs moving at frames that fall on and beside chunk edges, and at a rate too low for a
    // loudness window, where the engine takes a block a chunk at a time.
    for (const double rate : { sampleRate48k, 2.0 })
    {
        for (const bool inPlace : { false, true })
        {
            GlueEngine inBlocks, frameByFrame;
            for (auto* engine : { &inBlocks, &frameByFrame })
            {
                engine->reset();
                engine->prepare (sampleRate48k, 90.0, 0.8); // the 48 kHz band split at both rates
            }

            int done = 0;

            for (const int size : { 1000, 64, 65, 127, 3, 512, 129 })
            {
                std::vector<double> inL ((size_t) size), inR ((size_t) size), knobs[5];
                for (int n = 0; n < size; ++n)
                {
                    const int frame = done + n;
                    inL[(size_t) n] = sine (1.2, 55.0, frame) + sine (0.5, 2500.0, frame);
                    inR[(size_t) n] = sine (0.9, 70.0, frame) - sine (0.6, 4100.0, frame);

                    for (int k = 0; k < 5; ++k)
                        knobs[k].push_back (0.1 + 0.2 * k + 0.5 * ((frame / (61 + 2 * k)) % 2));
                }

                const std::vector<double> originalL = inL, originalR = inR;
                std::vector<double> outL = inPlace ? inL : std::vector<double> ((size_t) size, 0.0);
                std::vector<double> outR = inPlace ? inR : std::vector<double> ((size_t) size, 0.0);
                const double* readL = inPlace ? outL.data() : inL.data();
                const double* readR = inPlace ? outR.data() : inR.data();

                inBlocks.processBlock (readL, readR, outL.data(), outR.data(), size, rate,
                                       { knobs[0].data(), knobs[1].data(), knobs[2].data(), knobs[3].data(), knobs[4].data() },
                                       false);

                for (int n = 0; n < size; ++n)
                {
                    double l = 0.0, r = 0.0;
                    frameByFrame.processSample (originalL[(size_t) n], originalR[(size_t) n], &l, &r, rate, knobs[0][(size_t) n],
                                                knobs[1][(size_t) n], knobs[2][(size_t) n], knobs[3][(size_t) n],
                                                knobs[4][(size_t) n], false);
                    ASSERT_EQ (outL[(size_t) n], l) << "frame " << done + n << " at " << rate << " Hz";
                    ASSERT_EQ (outR[(size_t) n], r) << "frame " << done + n << " at " << rate << " Hz";
                }

                if (! inPlace)
                {
                    ASSERT_EQ (inL, originalL);
                    ASSERT_EQ (inR, originalR);
                }

                ASSERT_EQ (inBlocks.grPeak, frameByFrame.grPeak);
                ASSERT_EQ (inBlocks.lastGainReductionFactor, frameByFrame.lastGainReductionFactor);
                for (auto band : { GlueEngine::Band::low, GlueEngine::Band::mid, GlueEngine::Band::side })
                    ASSERT_EQ (inBlocks.bandEnvelopeDb (band), frameByFrame.bandEnvelopeDb (band));
                done += size;
            }

            EXPECT_EQ (inBlocks.currentWindowLength(), rate == sampleRate48k ? 19200 : 0);
            EXPECT_GT (inBlocks.grPeak, 1.05) << "the material should make the bands compress";
        }
    }
}

namespace
{
// Sets PALVERO_KERNEL for the life of the object and puts back what was there before.
class KernelVariable
{
public:
    explicit KernelVariable (const char* value)
    {
        if (const char* before = std::getenv (name))
            previous = before;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~KernelVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    static constexpr const char* name = "PALVERO_KERNEL";
    std::optional<std::string> previous;
};

// A block of a loud tone through an engine, so a kernel the processor cannot run would fault.
bool processesABlock (GlueEngine& engine)
{
    std::vector<double> left (300), right (300);
    for (int n = 0; n < 300; ++n)
        left[(size_t) n] = right[(size_t) n] = sine (2.0, 100.0, n);

    std::vector<double> knobs (300, 0.5);
    prepared (engine).processBlock (left.data(), right.data(), left.data(), right.data(), 300, sampleRate48k,
                                    { knobs.data(), knobs.data(), knobs.data(), knobs.data(), knobs.data() }, false);

    for (size_t n = 0; n < left.size(); ++n)
        if (! std::isfinite (left[n]) || ! std::isfinite (right[n]))
            return false;

    return left[299] != 0.0;
}
} // namespace

TEST (GlueEngineKernels, EachBuildCanBeForcedAndOneTheMachineCannotRunFallsBackToANarrowerOne)
{
    for (const auto asked : GlueEngine::allKernels)
    {
        SCOPED_TRACE (GlueEngine::nameOf (asked));
        const auto expected = GlueEngine::widestAvailableUpTo (asked);

        // The widest build up to the one asked for that the machine can run, and no narrower.
        EXPECT_TRUE (GlueEngine::kernelAvailable (expected));
        EXPECT_LE (expected, asked);
        for (const auto between : GlueEngine::allKernels)
            EXPECT_FALSE (between > expected && between <= asked && GlueEngine::kernelAvailable (between))
                << GlueEngine::nameOf (between) << " was passed over";

        const KernelVariable forced (GlueEngine::nameOf (asked));
        EXPECT_EQ (GlueEngine::defaultKernel(), expected);

        GlueEngine fromEnvironment;
        EXPECT_EQ (fromEnvironment.activeKernel(), expected);
        EXPECT_TRUE (processesABlock (fromEnvironment));

        GlueEngine switched;
        switched.useKernel (GlueEngine::Kernel::baseline);
        switched.useKernel (asked);
        EXPECT_EQ (switched.activeKernel(), expected);
        EXPECT_TRUE (processesABlock (switched));
    }

    // Unset, empty or unknown: the fastest build.
    for (const char* value : { (const char*) nullptr, "", "AVX512", "avx1024", "sse2" })
    {
        const KernelVariable forced (value);
        EXPECT_EQ (GlueEngine::defaultKernel(), GlueEngine::fastestKernel()) << (value != nullptr ? value : "unset");
        EXPECT_EQ (GlueEngine().activeKernel(), GlueEngine::fastestKernel()) << (value != nullptr ? value : "unset");
    }

    std::cout << "[ kernels   ] fastest on this machine: " << GlueEngine::nameOf (GlueEngine::fastestKernel()) << std::endl;
}
