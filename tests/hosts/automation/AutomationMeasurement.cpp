/*
 * Measures where a host's automation takes effect by comparing renders of the same signal made
 * with and without it. The format tests take their signal from testInput and their automation from
 * the case lists, and hand four renders to measure. The Amount pair gives the first frame that
 * differs; the Out pair gives the gain between the renders, turned back into the parameter values
 * the block was made with. addTableRow prints each result at once and keeps it, and a GoogleTest
 * environment prints all kept rows as one table after the last test.
 */
#include "AutomationMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace automation
{
namespace
{
// Frames at or near silence give no usable gain between two renders; they are left out.
constexpr double quietestUsableSample = 1.0e-6;

// Out spans 12 dB: the gain between two renders is 12 dB times the difference of the values.
constexpr double outRangeDb = 12.0;

// A value read back from the gain is on the knob's 0.001 grid to within the single-precision
// rounding of the two outputs (about 1e-7); further off, it is shown as it came.
constexpr double knobGridStep = 0.001;
constexpr double offGridTolerance = 1.0e-4;

// Half the level is -6.02 dB, which puts the value 0.502 below outBeforeAutomation. A gain of 0
// gives minus infinity and a negative one NaN; both fail the grid comparison and are returned as
// they are.
float outValueFromGain (double gain)
{
    const double value = (double) outBeforeAutomation + 20.0 * std::log10 (gain) / outRangeDb;
    const double onGrid = std::round (value / knobGridStep) * knobGridStep;
    return (float) (std::abs (value - onGrid) <= offGridTolerance ? onGrid : value);
}

// Joins neighbouring frames of equal value: 0.35 up to frame 99 and 0.8 after it give { 0, 0.35 }
// and { 100, 0.8 }. start indexes the whole render, while the frames in the result count from
// start. Nothing here checks bounds, so both renders must reach start + blockFrames.
std::vector<OutStretch> outStretches (const Stereo& unchanged, const Stereo& automated, int start)
{
    std::vector<OutStretch> stretches;

    for (int frame = 0; frame < blockFrames; ++frame)
    {
        // The louder channel of the unchanged render gives the finer gain.
        const auto n = (size_t) (start + frame);
        const size_t channel = std::abs (unchanged[0][n]) >= std::abs (unchanged[1][n]) ? 0 : 1;
        const double before = unchanged[channel][n];

        // This also keeps the division below from dividing by zero. A skipped frame neither ends a
        // stretch nor starts one, so the first stretch can begin later than frame 0.
        if (std::abs (before) < quietestUsableSample)
            continue;

        const auto value = outValueFromGain ((double) automated[channel][n] / before);

        // Exact comparison works because values near the grid were snapped to it; otherwise
        // rounding noise would start a new stretch at almost every frame.
        if (stretches.empty() || stretches.back().value != value)
            stretches.push_back ({ frame, value });
    }

    return stretches;
}

std::string threeDecimals (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3f", value);
    return text;
}

struct TableRow
{
    std::string format, hostDelivers;
    Measurement measured;
};

// Made on first use, so the list exists whichever source file's statics are initialised first.
std::vector<TableRow>& tableRows()
{
    static std::vector<TableRow> rows;
    return rows;
}

// Prints the rows the program's tests measured, as a Markdown table, when they have all run.
class TablePrinter : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // A run whose filter left out every measuring test prints no empty table.
        if (tableRows().empty())
            return;

        std::cout << "\nWhere a host's automation lands (blocks of " << blockFrames << " frames; frames counted from the block's start):\n\n"
                  << "| Format | The host delivers | First frame changed (Amount) | Out values the block was made with | Out in the next block |\n"
                  << "|---|---|---|---|---|\n";

        for (const auto& row : tableRows())
            std::cout << "| " << row.format << " | " << row.hostDelivers << " | "
                      << (row.measured.amountFirstChangedFrame < 0 ? std::string ("none") : std::to_string (row.measured.amountFirstChangedFrame))
                      << (row.measured.unchangedBeforeBlock ? "" : " (and frames before the block)") << " | "
                      << describe (row.measured.outInBlock) << " | " << describe (row.measured.outInNextBlock) << " |\n";

        std::cout << std::endl;
    }
};

// Registration has to happen before the tests run, hence the static initialiser; the variable
// exists only to make the call. GoogleTest owns the environment and deletes it.
[[maybe_unused]] auto* const tablePrinter = ::testing::AddGlobalTestEnvironment (new TablePrinter);
} // namespace

Stereo testInput()
{
    // The signal must hold at least numFrames samples per channel, as the iterators are not
    // checked against its end.
    const auto signal = HostCheckInput::makeTestSignal();
    return { std::vector<float> (signal[0].begin(), signal[0].begin() + numFrames),
             std::vector<float> (signal[1].begin(), signal[1].begin() + numFrames) };
}

const std::vector<InBlockCase>& inBlockCases()
{
    // Points stand in rising frame order and no list is empty: the LV2 test writes them to the
    // sequence as listed and takes the last one as the block's final value. The names become parts
    // of test names, so they must be unique and free of spaces and punctuation.
    static const std::vector<InBlockCase> cases {
        { "OnePointAtFrame0", { { 0, 0.2f } } },
        { "OnePointAtFrame1", { { 1, 0.2f } } },
        { "OnePointAtFrame100", { { 100, 0.2f } } },
        { "OnePointAtFrame256", { { 256, 0.2f } } },
        { "OnePointAtTheLastFrame", { { blockFrames - 1, 0.2f } } },
        { "TwoPoints", { { 100, 0.35f }, { 400, 0.8f } } },
        { "ThreePointsFromTheFirstFrameToTheLast", { { 0, 0.8f }, { 256, 0.35f }, { blockFrames - 1, 0.2f } } },
    };

    return cases;
}

const std::vector<BetweenCallsCase>& betweenCallsCases()
{
    // The two values differ, so the measured Out shows which of them a block was made with.
    static const std::vector<BetweenCallsCase> cases {
        { "OneValue", { 0.2f } },
        { "TwoValuesOneAfterTheOther", { 0.35f, 0.8f } },
    };

    return cases;
}

Measurement measure (const Renders& renders)
{
    Measurement measured;

    // A render that failed part-way (a refused block, an instance that did not start) is short.
    const auto complete = [] (const Stereo& render) { return render[0].size() >= (size_t) numFrames && render[1].size() >= (size_t) numFrames; };

    // Compares samples exactly, so it relies on two renders with equal settings being identical.
    // The result is an index into the whole render, or -1 if the range is equal in both channels.
    const auto firstDifference = [] (const Stereo& a, const Stereo& b, int from, int to)
    {
        for (auto n = (size_t) from; n < (size_t) to; ++n)
            if (a[0][n] != b[0][n] || a[1][n] != b[1][n])
                return (int) n;

        return -1;
    };

    if (complete (renders.amountUnchanged) && complete (renders.amountAutomated))
    {
        measured.unchangedBeforeBlock = firstDifference (renders.amountUnchanged, renders.amountAutomated, 0, automatedBlockStart) < 0;

        const auto changed = firstDifference (renders.amountUnchanged, renders.amountAutomated, automatedBlockStart, automatedBlockStart + blockFrames);
        // Made relative to the block: with a block starting at 2048, a change at 2148 is reported
        // as 100. The -1 for no change must not be shifted.
        measured.amountFirstChangedFrame = changed < 0 ? -1 : changed - automatedBlockStart;
    }

    // Each pair is judged by itself, so a failed Out render still leaves the Amount result, and
    // the fields of an incomplete pair keep their initial values.
    if (complete (renders.outUnchanged) && complete (renders.outAutomated))
    {
        measured.outInBlock = outStretches (renders.outUnchanged, renders.outAutomated, automatedBlockStart);
        // The following block shows whether the last value holds once no more automation arrives.
        measured.outInNextBlock = outStretches (renders.outUnchanged, renders.outAutomated, automatedBlockStart + blockFrames);
    }

    return measured;
}

// Gives, for example, "0.350 from frame 0, 0.800 from frame 100".
std::string describe (const std::vector<OutStretch>& stretches)
{
    std::ostringstream text;

    for (size_t i = 0; i < stretches.size(); ++i)
        text << (i > 0 ? ", " : "") << threeDecimals (stretches[i].value) << " from frame " << stretches[i].frame;

    return stretches.empty() ? "none measured" : text.str();
}

// Two points read "points at frames 100 (0.350), 400 (0.800)".
std::string describe (const std::vector<Point>& points)
{
    std::ostringstream text;
    text << (points.size() == 1 ? "a point at frame " : "points at frames ");

    for (size_t i = 0; i < points.size(); ++i)
        text << (i > 0 ? ", " : "") << points[i].frame << " (" << threeDecimals (points[i].value) << ")";

    return text.str();
}

std::string describe (const std::vector<float>& values)
{
    std::ostringstream text;

    for (size_t i = 0; i < values.size(); ++i)
        text << (i > 0 ? ", then " : "") << threeDecimals (values[i]);

    return text.str();
}

void addTableRow (const std::string& format, const std::string& hostDelivers, const Measurement& measured)
{
    tableRows().push_back ({ format, hostDelivers, measured });
    // Printed straight away and flushed, so the figures are there even if the run ends before the
    // table.
    std::cout << format << ", " << hostDelivers << ": Amount first changed frame "
              << measured.amountFirstChangedFrame << "; Out " << describe (measured.outInBlock)
              << "; next block " << describe (measured.outInNextBlock) << std::endl;
}
} // namespace automation
