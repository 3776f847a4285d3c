// Automation as a VST 2 host delivers it: the interface has no time inside a block for a
// parameter, so a host calls setParameter between two process calls (or splits its block there).
// The host is the project's independent one (tests/hosts/vst2-host), on its own view of the
// interface; it finds the parameters by name and processes the test signal with processReplacing.
//
// Measured: a value set between two calls lands at the first frame of the next call; of several
// values set there, the last one is used. A host that wants a point at frame k inside its block
// therefore splits the block there: the value then lands at frame k of the host's block.

#include <gtest/gtest.h>

#include "AutomationMeasurement.h"
#include "tests/hosts/vst2-host/Vst2Module.h"

#include <string>
#include <vector>

using automation::Stereo;
using namespace vst2host;

namespace
{
constexpr float sampleRateHz = 48000.0f;

class Vst2Host
{
protected:
    static void expectModuleLoads()
    {
        const Vst2Module module (PALVERO_VST2_BINARY);
        ASSERT_TRUE (module.isLoaded()) << PALVERO_VST2_BINARY << ": " << module.getError();
    }

    static int parameterIndex (Effect* effect, const char* name)
    {
        for (int i = 0; i < effect->numParams; ++i)
        {
            char text[256] = {};
            Vst2Module::dispatch (effect, op::getParamName, i, 0, text);

            if (std::string (text) == name)
                return i;
        }

        return -1;
    }

    // The test signal through a new effect, closed again at the end: the settings under test set
    // before processing starts, then `values` set for `parameter`, one after the other, just
    // before frame `splitFrame` of the automated block (which is processed in two calls, split
    // there, unless splitFrame is 0).
    static Stereo render (const char* parameter, const std::vector<float>& values, int splitFrame = 0)
    {
        Vst2Module module (PALVERO_VST2_BINARY);
        auto* effect = module.openEffect();
        EXPECT_NE (effect, nullptr);

        if (effect == nullptr)
            return {};

        for (size_t i = 0; i < HostCheckInput::parameterNames.size(); ++i)
        {
            const auto index = parameterIndex (effect, HostCheckInput::parameterNames[i]);
            EXPECT_GE (index, 0) << HostCheckInput::parameterNames[i];
            effect->setParameter (effect, index, HostCheckInput::settingsUnderTest[i]);
        }

        const auto automated = parameterIndex (effect, parameter);
        EXPECT_GE (automated, 0) << parameter;

        Vst2Module::dispatch (effect, op::setSampleRate, 0, 0, nullptr, sampleRateHz);
        Vst2Module::dispatch (effect, op::setBlockSize, 0, automation::blockFrames);
        Vst2Module::dispatch (effect, op::mainsChanged, 0, 1);

        const auto input = automation::testInput();
        Stereo output { std::vector<float> ((size_t) automation::numFrames), std::vector<float> ((size_t) automation::numFrames) };

        const auto processFrames = [&] (int start, int frames)
        {
            float* ins[] = { const_cast<float*> (input[0].data() + start), const_cast<float*> (input[1].data() + start) };
            float* outs[] = { output[0].data() + start, output[1].data() + start };
            effect->processReplacing (effect, ins, outs, frames);
        };

        for (int block = 0; block < automation::numBlocks; ++block)
        {
            const auto start = block * automation::blockFrames;

            if (block != automation::automatedBlock)
            {
                processFrames (start, automation::blockFrames);
                continue;
            }

            if (splitFrame > 0)
                processFrames (start, splitFrame);

            for (const auto value : values)
                effect->setParameter (effect, automated, value);

            processFrames (start + splitFrame, automation::blockFrames - splitFrame);
        }

        Vst2Module::dispatch (effect, op::mainsChanged, 0, 0);
        return output;
    }
};

class Vst2Automation : public Vst2Host, public ::testing::TestWithParam<automation::BetweenCallsCase>
{
};

class Vst2SplitBlock : public Vst2Host, public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (Vst2Automation, AValueSetBetweenCallsLandsAtTheFirstFrameOfTheNextCallAndTheLastSetWins)
{
    ASSERT_NO_FATAL_FAILURE (expectModuleLoads());
    const auto& values = GetParam().values;
    const float lastValue = values.back();

    const auto measured = automation::measure ({ render (automation::amountName, {}), render (automation::amountName, values),
                                                 render (automation::outName, {}), render (automation::outName, values) });
    automation::addTableRow ("VST 2", "setParameter " + automation::describe (values) + " before the call", measured);

    EXPECT_TRUE (measured.unchangedBeforeBlock);
    EXPECT_EQ (measured.amountFirstChangedFrame, 0) << "the Amount value first changed this frame of the next call";

    const std::vector<automation::OutStretch> lastValueThroughout { { 0, lastValue } };
    EXPECT_EQ (measured.outInBlock, lastValueThroughout) << automation::describe (measured.outInBlock);
    EXPECT_EQ (measured.outInNextBlock, lastValueThroughout) << automation::describe (measured.outInNextBlock);

    EXPECT_TRUE (render (automation::amountName, values) == render (automation::amountName, { lastValue }))
        << "setting the Amount values made other output than setting the last one alone";
}

INSTANTIATE_TEST_SUITE_P (BetweenCalls, Vst2Automation, ::testing::ValuesIn (automation::betweenCallsCases()),
                          [] (const ::testing::TestParamInfo<automation::BetweenCallsCase>& info) { return info.param.name; });

TEST_P (Vst2SplitBlock, AValueSetWhereTheHostSplitsItsBlockLandsAtThatFrame)
{
    ASSERT_NO_FATAL_FAILURE (expectModuleLoads());
    const int splitFrame = GetParam();
    const float value = 0.2f;

    const auto measured = automation::measure ({ render (automation::amountName, {}), render (automation::amountName, { value }, splitFrame),
                                                 render (automation::outName, {}), render (automation::outName, { value }, splitFrame) });
    automation::addTableRow ("VST 2", "the block split at frame " + std::to_string (splitFrame) + ", setParameter "
                                          + automation::describe (std::vector<float> { value }) + " between the two calls", measured);

    EXPECT_TRUE (measured.unchangedBeforeBlock);
    EXPECT_EQ (measured.amountFirstChangedFrame, splitFrame);

    const std::vector<automation::OutStretch> fromTheSplit { { 0, automation::outBeforeAutomation }, { splitFrame, value } };
    EXPECT_EQ (measured.outInBlock, fromTheSplit) << automation::describe (measured.outInBlock);
    EXPECT_EQ (measured.outInNextBlock, (std::vector<automation::OutStretch> { { 0, value } })) << automation::describe (measured.outInNextBlock);
}

INSTANTIATE_TEST_SUITE_P (HostSplitsItsBlock, Vst2SplitBlock, ::testing::Values (1, 100, 256, automation::blockFrames - 1),
                          [] (const ::testing::TestParamInfo<int>& info) { return "AtFrame" + std::to_string (info.param); });
