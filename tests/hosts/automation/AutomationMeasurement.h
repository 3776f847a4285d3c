#pragma once

// Where a host's automation point lands in the plug-in's output, measured the same way for every
// format: the test signal of the host checks (tests/hosts/HostCheckInput.h) with their settings
// under test, rendered in host-sized blocks twice, once with the parameter left alone and once
// with the host's automation of it in one block, and the two outputs compared frame by frame.
//
// Amount shows where the change lands: it moves the drive into the compressors and the make-up
// gain after them, so the first output frame made with the new value already differs. Out shows
// which value was used on which frame: it is a plain gain after everything else, so the ratio of
// the two outputs gives back, frame by frame, the Out value the frame was made with.
//
// Plain C++ with no framework: the VST3, LV2 and VST 2 hosts of tests/hosts/automation and the
// AAX host under Wine (tests/hosts/aax-host) share it.

#include "tests/hosts/HostCheckInput.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace automation
{
inline constexpr int blockFrames = HostCheckInput::blockSizeFrames;

// The automation goes into this block; the compressors have been working on the loud first part of
// the test signal for the blocks before it.
inline constexpr int automatedBlock = 8;
inline constexpr int automatedBlockStart = automatedBlock * blockFrames;
inline constexpr int numBlocks = automatedBlock + 2;
inline constexpr int numFrames = numBlocks * blockFrames;

inline constexpr int amountIndex = 2;
inline constexpr int outIndex = 5;
inline constexpr const char* amountName = HostCheckInput::parameterNames[amountIndex];
inline constexpr const char* outName = HostCheckInput::parameterNames[outIndex];
inline constexpr float outBeforeAutomation = HostCheckInput::settingsUnderTest[outIndex];

using Stereo = std::array<std::vector<float>, 2>;

// The first numFrames of the test signal.
Stereo testInput();

// One point of a host's automation: a value for a frame of the automated block, counted from the
// block's first frame.
struct Point
{
    int frame;
    float value;
};

// What a host may put into one block for one parameter: one point or several, in time order.
struct InBlockCase
{
    std::string name;
    std::vector<Point> points;

    friend void PrintTo (const InBlockCase& c, std::ostream* out) { *out << c.name; }
};

// The cases for formats that carry a frame with each point (VST3's parameter queues, LV2's
// timed events). The values are on the knobs' 0.001 grid, away from the settings under test.
const std::vector<InBlockCase>& inBlockCases();

// What a host of a format with no time inside a block does instead: sets the value between two
// process calls, once or several times.
struct BetweenCallsCase
{
    std::string name;
    std::vector<float> values;

    friend void PrintTo (const BetweenCallsCase& c, std::ostream* out) { *out << c.name; }
};

const std::vector<BetweenCallsCase>& betweenCallsCases();

// A stretch of the automated block made with one Out value: from `frame` (counted from the block's
// start) to the next stretch.
struct OutStretch
{
    int frame;
    float value;

    bool operator== (const OutStretch& other) const { return frame == other.frame && value == other.value; }

    friend void PrintTo (const OutStretch& stretch, std::ostream* out) { *out << stretch.value << " from frame " << stretch.frame; }
};

// The renders a measurement takes, all of the same instance settings and the same input.
struct Renders
{
    Stereo amountUnchanged;   // Amount left at the setting under test
    Stereo amountAutomated;   // the host's automation of Amount in the automated block
    Stereo outUnchanged;      // Out left at the setting under test
    Stereo outAutomated;      // the host's automation of Out in the automated block
};

struct Measurement
{
    // The first frame of the automated block, counted from its start, whose output the automation
    // of Amount changed; -1 if it changed none there.
    int amountFirstChangedFrame = -1;

    // No output frame before the automated block changed: nothing reached the plug-in early.
    bool unchangedBeforeBlock = false;

    // The Out values the automated block, and the block after it, were made with.
    std::vector<OutStretch> outInBlock;
    std::vector<OutStretch> outInNextBlock;
};

Measurement measure (const Renders& renders);

// "0.800 from frame 0", "0.350 from frame 100, 0.800 from frame 400".
std::string describe (const std::vector<OutStretch>& stretches);
std::string describe (const std::vector<Point>& points);
std::string describe (const std::vector<float>& values);

// The table for the README: one row per format and case, collected while the tests run and
// printed when the program ends.
void addTableRow (const std::string& format, const std::string& hostDelivers, const Measurement& measured);
} // namespace automation
