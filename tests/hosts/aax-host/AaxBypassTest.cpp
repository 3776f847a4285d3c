// The host's master bypass: Pro Tools switches the parameter the data model names
// (GetMasterBypassParameter) and keeps calling the algorithm, which must then pass its input
// through untouched.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"
#include "tests/hosts/HostCheckInput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;
using aaxhost::RecordingComponentDescriptor;

namespace
{
// The test renders three stages back to back, so the test signal must hold at least three times
// this many frames. Being a multiple of the block size, a stage always ends on a block boundary.
constexpr int framesPerStage = HostCheckInput::blockSizeFrames * 8;

// Copies frames start to start + numFrames - 1 of every channel. The range is not checked here, so
// the caller must keep it inside the signal.
std::vector<std::vector<float>> framesOf (const std::vector<std::vector<float>>& signal, int start, int numFrames)
{
    std::vector<std::vector<float>> part;

    for (const auto& channel : signal)
        part.emplace_back (channel.begin() + start, channel.begin() + start + numFrames);

    return part;
}

// The output must have at least the channels and frames of the input, since it is indexed by the
// input's sizes.
double largestChange (const std::vector<std::vector<float>>& input, const std::vector<std::vector<float>>& output)
{
    double largest = 0.0;

    for (size_t channel = 0; channel < input.size(); ++channel)
        for (size_t n = 0; n < input[channel].size(); ++n)
            largest = std::max (largest, (double) std::abs (output[channel][n] - input[channel][n]));

    return largest;
}

// Compares exactly, with no tolerance, so a difference in the last bit of a sample counts. That is
// what "untouched" has to mean for the bypass.
int samplesChanged (const std::vector<std::vector<float>>& input, const std::vector<std::vector<float>>& output)
{
    int changed = 0;

    for (size_t channel = 0; channel < input.size(); ++channel)
        for (size_t n = 0; n < input[channel].size(); ++n)
            changed += output[channel][n] != input[channel][n] ? 1 : 0;

    return changed;
}

// A port that holds no content (null) counts the same as one whose bytes are all zero.
bool anyByteSet (const std::vector<char>* port)
{
    return port != nullptr && std::any_of (port->begin(), port->end(), [] (char c) { return c != 0; });
}

// The parameter is the number of channels: 1 or 2. It picks the stem format as well as how many
// channels of the test signal are fed in.
class AaxBypass : public ::testing::TestWithParam<int>
{
};
} // namespace

// One instance renders all three stages in turn, working, bypassed and working again, each going
// on in the signal where the one before stopped.
TEST_P (AaxBypass, MasterBypassPassesTheInputThroughExactly)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";

    const auto stemFormat = GetParam() == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    auto instance = plugin.makeInstance (stemFormat, stemFormat, 48000.0f);
    ASSERT_EQ (instance->error(), "");

    // The settings have to make the compressor change the signal clearly. Otherwise an exact
    // pass-through would prove nothing about the bypass.
    for (size_t i = 0; i < HostCheckInput::parameterIds.size(); ++i)
        ASSERT_EQ (instance->setNormalizedValue (HostCheckInput::parameterIds[i], HostCheckInput::settingsUnderTest[i]), AAX_SUCCESS);

    const auto bypassId = instance->masterBypassId();
    ASSERT_FALSE (bypassId.empty()) << "the data model names no master bypass parameter";

    // The bypass reaches the algorithm as a packet to its one data-in port.
    const auto ports = instance->component()->fieldsOfKind (RecordingComponentDescriptor::FieldKind::dataInPort);
    ASSERT_EQ (ports.size(), 1u) << "data-in ports";
    // The field's index in the component's description is also the key by which the context finds
    // the port's content.
    const auto bypassPort = ports.front()->index;

    const auto signal = HostCheckInput::makeTestSignal();
    // For mono this keeps the first channel only.
    const std::vector<std::vector<float>> input (signal.begin(), signal.begin() + GetParam());

    const auto before = framesOf (input, 0, framesPerStage);
    EXPECT_GT (largestChange (before, instance->process (before, HostCheckInput::blockSizeFrames)), 0.05)
        << "the compressor does not work before the bypass";
    EXPECT_FALSE (anyByteSet (instance->context()->portContent (bypassPort)));

    // The port is looked at right after the switch, before any render call, so the packet must
    // already be there when the next stage starts.
    ASSERT_EQ (instance->setNormalizedValue (bypassId, 1.0), AAX_SUCCESS);
    EXPECT_NEAR (instance->normalizedValue (bypassId), 1.0, 1.0e-9);
    EXPECT_TRUE (anyByteSet (instance->context()->portContent (bypassPort))) << "the bypass packet did not reach the algorithm";

    // The count covers the stage from its first frame, so even a short fade into the bypass would
    // fail.
    const auto during = framesOf (input, framesPerStage, framesPerStage);
    EXPECT_EQ (samplesChanged (during, instance->process (during, HostCheckInput::blockSizeFrames)), 0)
        << "samples that differ from the input while bypassed";

    // Switching back must clear the port's bytes again, not just change the parameter's value.
    ASSERT_EQ (instance->setNormalizedValue (bypassId, 0.0), AAX_SUCCESS);
    EXPECT_FALSE (anyByteSet (instance->context()->portContent (bypassPort)));

    const auto after = framesOf (input, 2 * framesPerStage, framesPerStage);
    EXPECT_GT (largestChange (after, instance->process (after, HostCheckInput::blockSizeFrames)), 0.05)
        << "the compressor does not work again after the bypass";
}

INSTANTIATE_TEST_SUITE_P (Tracks, AaxBypass, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::string (info.param == 1 ? "Mono" : "Stereo"); });
