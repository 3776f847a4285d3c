// palvero-render's command line and its files: what it refuses and why, and that an output file
// appears only whole, from a render that finished.

#include "tests/tools/RenderTool.h"

#include <algorithm>
#include <fstream>

// Each row of the table is a separate run of the tool. The checks are non-fatal, so one bad row
// does not hide the others.
TEST_F (RenderTool, RefusesBadInvocationsWithOneLineAndTouchesNoFile)
{
    writeAudio (work / "in.wav", busSignal (2, 0.1));
    writeAudio (work / "three.wav", busSignal (3, 0.1));
    // An output that already exists, so that a refused input can be shown to leave its old
    // contents alone.
    writeAudio (work / "existing.wav", sine (1, 0.05, 100.0, 0.1));
    std::ofstream (work / "notes.wav") << "these are not samples\n";
    // A header that promises 10 s of stereo 32-bit samples, in a file cut off after 1000 bytes.
    writeAudio (work / "cut.wav", busSignal (2, 10.0));
    // The header is at the start and survives the cut, so it still states 480000 frames (10 s at
    // 48 kHz). At 8 bytes per stereo frame, 1000 bytes hold fewer than 125 of them.
    fs::resize_file (work / "cut.wav", 1000);
    fs::create_directories (work / "folder.wav");
    // This folder must exist for "sub/../in.wav" to resolve. Together with the link below it names
    // the input by a different path, which a plain comparison of path text would miss.
    fs::create_directories (work / "sub");
    fs::create_symlink (work / "in.wav", work / "link.wav");

    // Nothing creates out.wav beforehand, so if a refused run writes it, the snapshot shows a new
    // entry.
    const auto in = at ("in.wav"), out = at ("out.wav");

    struct Case { std::vector<std::string> arguments; std::string message; };
    // Rows go from bad inputs through bad option values and bad outputs to wrong file counts. A
    // number outside the limits ("1.5") and text that is not a usable number ("abc", "nan",
    // "0.5x") expect different messages, and "--bass=" covers the equals form with an empty value.
    const std::vector<Case> cases {
        { { at ("missing.wav"), out },                   "no such file" },
        { { at ("folder.wav"), out },                    "is a folder" },
        { { at ("notes.wav"), out },                     "is not a WAV or AIFF audio file" },
        { { at ("notes.wav"), at ("existing.wav") },     "is not a WAV or AIFF audio file" },
        { { at ("three.wav"), out },                     "has 3 channels" },
        { { at ("cut.wav"), out },                       "is cut short: its header promises 480000 frames" },
        { { in, out, "--trim", "1.5" },                  "--trim 1.5 is out of range" },
        { { in, out, "--amount", "-0.1" },               "--amount -0.1 is out of range" },
        { { in, out, "--wide", "abc" },                  "--wide needs a number from 0 to 1" },
        { { in, out, "--out", "nan" },                   "--out needs a number from 0 to 1" },
        { { in, out, "--bass=" },                        "--bass needs a number from 0 to 1" },
        { { in, out, "--out", "0.5x" },                  "--out needs a number from 0 to 1" },
        { { in, out, "--enable", "maybe" },              "--enable takes on or off" },
        { { in, out, "--trim" },                         "--trim needs a value" },
        { { in, out, "--frobnicate" },                   "unknown option --frobnicate" },
        { { in, out, "--block", "0" },                   "--block 0 is out of range" },
        { { in, out, "--block", "100000" },              "--block 100000 is out of range" },
        { { in, out, "--block", "12x" },                 "--block needs a whole number" },
        { { in, out, "--bits", "20" },                   "--bits takes 16, 24 or 32" },
        { { in, in },                                    "is the input file" },
        { { in, at ("sub/../in.wav") },                  "is the input file" },
        { { in, at ("link.wav") },                       "is the input file" },
        { { in, at ("folder.wav") },                     "is a folder" },
        { { in, at ("nowhere/out.wav") },                "its folder does not exist" },
        { { in, at ("out.mp3") },                        "cannot tell the format of out.mp3" },
        { { in, at ("out.aiff"), "--bits", "32" },       "AIFF files hold 16 or 24 bits" },
        { { in },                                        "needs two files" },
        { { in, out, at ("third.wav") },                 "needs two files" },
        { { "--demo", at ("dry.wav") },                  "--demo needs two files" },
        { { "--demo", at ("same.wav"), at ("same.wav") }, "are the same file" },
    };

    // Taken once, after all the fixtures are in place, so a file left by one row also fails the
    // rows after it. The capture folder lies beside the work folder and does not enter the
    // snapshot.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        std::string command;
        for (const auto& argument : c.arguments)
            command += " " + argument;

        SCOPED_TRACE ("palvero-render" + command);
        const auto result = run (c.arguments);

        EXPECT_NE (result.exitCode, 0);
        EXPECT_EQ (result.out, "");
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ (result.err.rfind ("palvero-render: ", 0), 0u) << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        // Exactly one newline: a usage text or a second message after the error would fail here.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (snapshot(), before) << "files changed";
    }
}

TEST_F (RenderTool, ReplacesAnExistingOutputOnlyWhenTheRenderSucceeds)
{
    writeAudio (work / "in.wav", busSignal (2, 0.2));
    // The old output is mono and the input stereo, so the channel count read back later tells a
    // replaced file from an untouched one.
    writeAudio (work / "out.wav", sine (1, 0.05, 100.0, 0.1));
    const auto old = readWholeFile (work / "out.wav");

    // The trim range ends at 1, so this run must fail, and the old file must stay the same byte
    // for byte.
    EXPECT_NE (run ({ at ("in.wav"), at ("out.wav"), "--trim", "2" }).exitCode, 0);
    EXPECT_EQ (readWholeFile (work / "out.wav"), old);

    EXPECT_EQ (run ({ at ("in.wav"), at ("out.wav") }).exitCode, 0);
    EXPECT_EQ (readAudio (work / "out.wav").samples.getNumChannels(), 2);
    // A third entry would be a temporary file left over from either run.
    EXPECT_EQ (std::distance (fs::directory_iterator (work), fs::directory_iterator()), 2) << "in.wav and out.wav only";
}

TEST_F (RenderTool, InterruptedRenderLeavesNoFileBehind)
{
    // 30 s in blocks of 64 frames is 22500 blocks, which keeps the tool busy long enough to be
    // caught in the middle of a render.
    writeAudio (work / "long.wav", busSignal (2, 30.0));
    const ToolProcess tool ({ at ("long.wav"), at ("out.wav"), "--block", "64" }, capture);

    // Wait until the output is being written under its temporary name, then press Ctrl-C.
    bool writing = false;
    // Polls every 5 ms, for about 5 s of waiting at most, and stops as soon as the temporary file
    // is seen.
    for (int attempt = 0; attempt < 1000 && ! writing; ++attempt)
    {
        for (const auto& entry : fs::directory_iterator (work))
            writing = writing || entry.path().filename().string().find ("_temp") != std::string::npos;

        if (! writing)
            usleep (5000);
    }

    // Fatal, because without a temporary file on disk the cleanup check at the end would prove
    // nothing.
    ASSERT_TRUE (writing) << "no temporary file appeared";
    tool.interrupt();
    // The folder may be counted only after the process has ended; before that its cleanup could
    // still be under way.
    const auto result = tool.wait();

    EXPECT_NE (result.exitCode, 0);
    EXPECT_NE (result.err.find ("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ (std::distance (fs::directory_iterator (work), fs::directory_iterator()), 1) << "long.wav only";
}
