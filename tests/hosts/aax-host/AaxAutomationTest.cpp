// Automation as an AAX host delivers it: Pro Tools plays a parameter's automation back by calling
// the data model's UpdateParameterNormalizedValue between two render calls, has it generate
// coefficients and hands the packets it posted to the algorithm before the next call. The render
// callback carries no time inside its buffer for a parameter.
//
// Measured (tests/hosts/automation/AutomationMeasurement.h says how): a value the host's
// automation sets between two render calls lands at the first frame of the next call; of several
// set there, the last one is used. The framework's AAX client hands the value to the processor at
// once, inside UpdateParameterNormalizedValue, and the processor reads it afresh at every frame.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"
#include "tests/hosts/HostCheckInput.h"
#include "tests/hosts/automation/AutomationMeasurement.h"

#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;
using automation::Stereo;

namespace
{
constexpr float sampleRateHz = 48000.0f;

class AaxAutomation : public ::testing::TestWithParam<automation::BetweenCallsCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";
    }

    // The test signal through a new stereo instance: the settings under test set first, then
    // `values` played back for `parameterId`, one after the other, before the automated block's
    // render call.
    Stereo render (const char* parameterId, const std::vector<float>& values)
    {
        auto instance = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, sampleRateHz);
        EXPECT_EQ (instance->error(), "");

        if (! instance->error().empty())
            return {};

        for (size_t i = 0; i < HostCheckInput::parameterIds.size(); ++i)
            EXPECT_EQ (instance->setNormalizedValue (HostCheckInput::parameterIds[i], HostCheckInput::settingsUnderTest[i]), AAX_SUCCESS);

        const auto input = automation::testInput();
        const auto part = [&] (int start, int numFrames)
        {
            std::vector<std::vector<float>> frames;

            for (const auto& channel : input)
                frames.emplace_back (channel.begin() + start, channel.begin() + start + numFrames);

            return frames;
        };

        const auto before = instance->process (part (0, automation::automatedBlockStart), automation::blockFrames);

        for (const auto value : values)
            EXPECT_EQ (instance->parameters().UpdateParameterNormalizedValue (parameterId, value, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);

        instance->deliverHostUpdates();
        const auto after = instance->process (part (automation::automatedBlockStart, automation::numFrames - automation::automatedBlockStart),
                                              automation::blockFrames);

        if (before.size() != 2 || after.size() != 2)
            return {};

        Stereo output;

        for (size_t channel = 0; channel < 2; ++channel)
        {
            output[channel] = before[channel];
            output[channel].insert (output[channel].end(), after[channel].begin(), after[channel].end());
        }

        return output;
    }

    AaxPluginUnderTest& plugin = AaxPluginUnderTest::get();
};
} // namespace

TEST_P (AaxAutomation, AValuePlayedBackBetweenRenderCallsLandsAtTheFirstFrameOfTheNextCallAndTheLastWins)
{
    const auto& values = GetParam().values;
    const float lastValue = values.back();
    const char* amountId = HostCheckInput::parameterIds[automation::amountIndex];
    const char* outId = HostCheckInput::parameterIds[automation::outIndex];

    const auto measured = automation::measure ({ render (amountId, {}), render (amountId, values), render (outId, {}), render (outId, values) });
    automation::addTableRow ("AAX", "UpdateParameterNormalizedValue " + automation::describe (values) + " before the render call", measured);

    EXPECT_TRUE (measured.unchangedBeforeBlock);
    EXPECT_EQ (measured.amountFirstChangedFrame, 0) << "the Amount value first changed this frame of the next render call";

    const std::vector<automation::OutStretch> lastValueThroughout { { 0, lastValue } };
    EXPECT_EQ (measured.outInBlock, lastValueThroughout) << automation::describe (measured.outInBlock);
    EXPECT_EQ (measured.outInNextBlock, lastValueThroughout) << automation::describe (measured.outInNextBlock);

    EXPECT_TRUE (render (amountId, values) == render (amountId, { lastValue }))
        << "playing back the Amount values made other output than the last one alone";
}

INSTANTIATE_TEST_SUITE_P (BetweenRenderCalls, AaxAutomation, ::testing::ValuesIn (automation::betweenCallsCases()),
                          [] (const ::testing::TestParamInfo<automation::BetweenCallsCase>& info) { return info.param.name; });
