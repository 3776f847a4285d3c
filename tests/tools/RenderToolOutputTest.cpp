// palvero-render's output: exactly what the processor makes of the file, with every option doing
// what its units say, in each file format and bit depth it writes.

#include "tests/tools/RenderTool.h"

#include <cmath>

TEST_F (RenderTool, WritesExactlyWhatTheProcessorMakesOfTheFile)
{
    struct Case { const char* name; int channels; Settings settings; };
    Settings tuned;
    tuned.trim = 0.8f; tuned.amount = 0.9f; tuned.wide = 0.1f; tuned.bass = 0.6f; tuned.out = 0.3f;
    tuned.blockSize = 100; // does not divide the length: the last block is short
    Settings inDouble;
    inDouble.doublePrecision = true;
    inDouble.blockSize = 64;
    Settings frameByFrame;
    frameByFrame.blockSize = 1;
    frameByFrame.amount = 1.0f;

    const Case cases[] = {
        { "defaults, stereo", 2, Settings() },
        { "every parameter moved, odd block size", 2, tuned },
        { "double precision", 2, inDouble },
        { "one-frame blocks", 2, frameByFrame },
        { "mono", 1, tuned },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string report;
        const auto written = renderAndRead (busSignal (c.channels, 0.75), c.settings, &report);
        const auto input = readAudio (work / "in.wav");
        const auto direct = processDirectly (input.samples, c.settings);

        EXPECT_TRUE (written.floatSamples);
        EXPECT_EQ (written.bitsPerSample, 32);
        EXPECT_EQ (written.sampleRate, sampleRate);
        EXPECT_TRUE (sameSamples (direct.output, written.samples));

        // The signal is loud enough to compress, and the report says by how much.
        EXPECT_GT (direct.largestReductionDb, 1.0);
        EXPECT_NEAR (valueAfter (report, "gain reduction  largest "), direct.largestReductionDb, 0.005) << report;
        EXPECT_NE (report.find (c.channels == 1 ? "mono" : "stereo"), std::string::npos) << report;
    }
}

TEST_F (RenderTool, DoubleAndSinglePrecisionAgreeToSinglePrecisionRounding)
{
    const auto input = busSignal (2, 0.5);
    Settings single, doubled;
    doubled.doublePrecision = true;

    const auto fromSingle = renderAndRead (input, single);
    const auto fromDouble = renderAndRead (input, doubled);

    ASSERT_EQ (fromSingle.samples.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (fromDouble.samples.getNumSamples(), input.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            const float a = fromSingle.samples.getSample (ch, n), b = fromDouble.samples.getSample (ch, n);
            ASSERT_LE (std::abs (a - b), std::abs (b) * 0x1p-23f) << "channel " << ch << " frame " << n;
        }
}

TEST_F (RenderTool, SwitchedOffCopiesTheInputExactly)
{
    // Values a running engine would change: peaks above full scale and magnitudes it flushes to 0.
    auto input = busSignal (2, 0.3, 1.8);
    input.setSample (0, 10, 1.0e-10f);
    input.setSample (1, 11, -3.0e-9f);

    Settings off;
    off.enable = false;
    std::string report;
    const auto written = renderAndRead (input, off, &report);

    EXPECT_TRUE (sameSamples (input, written.samples));
    EXPECT_NE (report.find ("gain reduction  none: processing is switched off"), std::string::npos) << report;
}

TEST_F (RenderTool, ParameterOptionsChangeTheSoundAsTheirUnitsSay)
{
    // Too quiet to reach any compressor, so gains add up: trim (-12..0 dB) + 10 dB x amount + out (-6..+6 dB).
    const auto quiet = sine (2, 0.3, 1000.0, 0.003);

    struct Case { const char* name; Settings low, high; double expectedDb; };
    Settings outLow, outHigh, trimLow, trimHigh, amountLow, amountHigh;
    outLow.out = 0.0f;       outHigh.out = 1.0f;
    trimLow.trim = 0.0f;     trimHigh.trim = 1.0f;
    amountLow.amount = 0.0f; amountHigh.amount = 1.0f;

    const Case cases[] = {
        { "--out 0 to 1", outLow, outHigh, 12.0 },
        { "--trim 0 to 1", trimLow, trimHigh, 12.0 },
        { "--amount 0 to 1", amountLow, amountHigh, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto low = renderAndRead (quiet, c.low);
        const auto high = renderAndRead (quiet, c.high);
        EXPECT_NEAR (rmsDb (high.samples) - rmsDb (low.samples), c.expectedDb, 0.01);
    }

    Settings defaults;
    EXPECT_NEAR (rmsDb (renderAndRead (quiet, defaults).samples) - rmsDb (quiet), 5.0, 0.01) << "+5 dB at the defaults";

    // Bass 1 makes the low band's knee hard: a bass line 6 dB under the threshold after the drive
    // is no longer held down, as it is inside the wide knee at bass 0.
    const auto bassLine = sine (2, 1.0, 55.0, 0.158);
    Settings softKnee, hardKnee;
    hardKnee.bass = 1.0f;
    EXPECT_GT (rmsDb (renderAndRead (bassLine, hardKnee).samples, 24000),
               rmsDb (renderAndRead (bassLine, softKnee).samples, 24000) + 1.0);

    // Wide raises the side band's threshold by 5 dB from 0 to 1: a pure side signal (a tone in
    // opposite phase on the two channels) inside the knee is held down less.
    auto sideOnly = sine (2, 0.6, 1000.0, 0.1);
    for (int n = 0; n < sideOnly.getNumSamples(); ++n)
        sideOnly.setSample (1, n, -sideOnly.getSample (0, n));

    Settings narrow, wide;
    narrow.wide = 0.0f;
    wide.wide = 1.0f;
    EXPECT_GT (rmsDb (renderAndRead (sideOnly, wide).samples, 12000),
               rmsDb (renderAndRead (sideOnly, narrow).samples, 12000) + 1.0);
}

TEST_F (RenderTool, ReadsAndWritesAiff)
{
    const auto input = busSignal (2, 0.4, 0.6);
    writeAudio (work / "in.aiff", input, 24);
    const auto result = run ({ at ("in.aiff"), at ("out.aiff") });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto written = readAudio (work / "out.aiff");
    const auto direct = processDirectly (readAudio (work / "in.aiff").samples, Settings());

    // AIFF has no float samples: 24-bit integers unless told otherwise, within two steps of
    // the processor's output.
    EXPECT_EQ (written.formatName, "AIFF file");
    EXPECT_EQ (written.bitsPerSample, 24);
    EXPECT_TRUE (sameSamples (direct.output, written.samples, std::ldexp (1.0, -22)));
    EXPECT_NE (result.out.find ("24-bit AIFF"), std::string::npos) << result.out;
}

TEST_F (RenderTool, WritesTheRequestedBitDepth)
{
    const auto input = busSignal (2, 0.3, 0.5);
    writeAudio (work / "in.wav", input);
    const auto direct = processDirectly (input, Settings());

    for (int bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto out = "out" + std::to_string (bits) + ".wav";
        const auto result = run ({ at ("in.wav"), at (out), "--bits", std::to_string (bits) });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto written = readAudio (work / out);
        EXPECT_EQ (written.bitsPerSample, bits);
        EXPECT_EQ (written.floatSamples, bits == 32);
        EXPECT_TRUE (sameSamples (direct.output, written.samples, bits == 32 ? 0.0 : std::ldexp (1.0, 2 - bits)));
    }

    // Integer files cannot hold what goes above full scale: the report says so.
    const auto loud = run ({ at ("in.wav"), at ("loud.wav"), "--bits", "16", "--out", "1", "--amount", "1" });
    ASSERT_EQ (loud.exitCode, 0) << loud.err;
    EXPECT_NE (loud.out.find ("clipped in the 16-bit WAV file"), std::string::npos) << loud.out;
}

TEST_F (RenderTool, DemoWritesAMixAndItsRenderWithEveryBandCompressing)
{
    const auto result = run ({ "--demo", at ("dry.wav"), at ("wet.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "") << "no progress bar when stderr is not a terminal";

    const auto dry = readAudio (work / "dry.wav");
    const auto wet = readAudio (work / "wet.wav");
    EXPECT_EQ (dry.samples.getNumChannels(), 2);
    EXPECT_EQ (dry.sampleRate, sampleRate);
    EXPECT_EQ (dry.samples.getNumSamples(), 480000);
    EXPECT_TRUE (sameSamples (processDirectly (dry.samples, Settings()).output, wet.samples));

    // A mix with real stereo width, not a centred signal.
    juce::AudioBuffer<float> side (1, dry.samples.getNumSamples());
    for (int n = 0; n < side.getNumSamples(); ++n)
        side.setSample (0, n, 0.5f * (dry.samples.getSample (0, n) - dry.samples.getSample (1, n)));
    EXPECT_GT (rmsDb (side), rmsDb (dry.samples) - 20.0);

    for (const char* band : { "(low ", ", mid ", ", side " })
        EXPECT_GT (valueAfter (result.out, band), 1.0) << band << "\n" << result.out;

    EXPECT_NE (result.out.find ("Demo signal: "), std::string::npos) << result.out;
    EXPECT_NEAR (valueAfter (lineWith (result.out, "input "), "peak "), -3.1, 0.05) << result.out;
}
