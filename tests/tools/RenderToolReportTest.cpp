// What palvero-render tells the user: the report of levels, gain reduction and speed on stdout, and
// the progress bar on a terminal.

#include "tests/tools/RenderTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TEST_F (RenderTool, ReportsPeakAndRmsLevelsOfBothFiles)
{
    std::string report;
    const auto written = renderAndRead (sine (2, 0.5, 1000.0, 0.5), Settings(), &report);

    // A sine at half scale: peak -6.02 dBFS, RMS 3.01 dB below it.
    EXPECT_NE (lineWith (report, "input ").find ("peak -6.02 dBFS, RMS -9.03 dBFS"), std::string::npos) << report;

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, written.samples.getMagnitude (ch, 0, written.samples.getNumSamples()));

    const auto outputLine = lineWith (report, "output ");
    EXPECT_NEAR (valueAfter (outputLine, "peak "), 20.0 * std::log10 (peak), 0.006) << report;
    EXPECT_NEAR (valueAfter (outputLine, "RMS "), rmsDb (written.samples), 0.006) << report;
    EXPECT_NE (report.find ("48000 Hz, stereo, 0.500 s (24000 frames)"), std::string::npos) << report;

    // "..., 46.0x realtime": the processor runs faster than the audio plays.
    const auto timeLine = lineWith (report, "x realtime");
    const auto factorEnd = timeLine.find ("x realtime");
    ASSERT_NE (factorEnd, std::string::npos) << report;
    EXPECT_GT (std::atof (timeLine.c_str() + timeLine.rfind (' ', factorEnd) + 1), 1.0) << report;
}

TEST_F (RenderTool, ShowsProgressOnATerminalForFilesLongerThanAFewSeconds)
{
    writeAudio (work / "long.wav", busSignal (2, 4.0, 0.5));
    writeAudio (work / "short.wav", busSignal (2, 2.0, 0.5));

    const auto longRun = runWithTerminal ({ at ("long.wav"), at ("long-out.wav") }, capture);
    ASSERT_EQ (longRun.exitCode, 0) << longRun.err;
    EXPECT_NE (longRun.err.find ("\rrendering long-out.wav [#"), std::string::npos) << longRun.err;
    EXPECT_NE (longRun.err.find ("] 100%"), std::string::npos) << longRun.err;

    // The bar is wiped before the report so the terminal is left clean.
    const auto lastBar = longRun.err.rfind ("100%");
    ASSERT_NE (lastBar, std::string::npos);
    const auto after = longRun.err.substr (lastBar + 4);
    EXPECT_TRUE (after.size() > 2 && after.front() == '\r' && after.back() == '\r'
                 && after.find_first_not_of (' ', 1) == after.size() - 1) << after;
    EXPECT_NE (longRun.out.find ("Palvero render:"), std::string::npos);

    const auto shortRun = runWithTerminal ({ at ("short.wav"), at ("short-out.wav") }, capture);
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
    EXPECT_EQ (shortRun.err, "");
}
