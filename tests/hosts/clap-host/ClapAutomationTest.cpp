#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

// Automation in a CLAP host lands on the frame it is given. The processor reads every parameter
// afresh at each frame and the wrapper cuts a block at each parameter event, so a value sent at
// frame k of a block changes the sound from frame k on and not a frame before: the block sounds as
// the same block cut at k by the host itself, with the value set between the pieces, and up to k
// as the block with no event at all.
namespace
{
constexpr double rateHz = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr int64_t eventBlockStart = 3 * blockSize;   // the compressors are well into the programme by then

struct Event
{
    const char* parameter;
    int64_t frameInBlock;
    double value;
};

struct Case
{
    const char* label;
    std::vector<Event> events;
};

const Case cases[] = {
    { "Out at the block's first frame", { { "Out", 0, 0.875 } } },
    { "Out at its second frame", { { "Out", 1, 0.875 } } },
    { "Out in the middle", { { "Out", 255, 0.125 } } },
    { "Out at its last frame", { { "Out", blockSize - 1, 0.875 } } },
    { "Amount in the middle", { { "Amount", 300, 1.0 } } },
    { "Trim near the end", { { "Trim", 500, 0.25 } } },
    { "Out and then Amount in one block", { { "Out", 100, 0.875 }, { "Amount", 300, 0.0 } } },
    { "Out twice on neighbouring frames", { { "Out", 200, 0.875 }, { "Out", 201, 0.125 } } },
    { "Out and Wide on the same frame", { { "Out", 17, 0.875 }, { "Wide", 17, 1.0 } } },
};

class ClapAutomation : public ::testing::Test
{
protected:
    // The programme through a fresh instance, in blocks of blockSize and at any extra cuts, with
    // the changes sent as events at their frames.
    Channels<float> heard (const std::vector<ClapParamChange>& changes, const std::vector<int64_t>& extraCuts = {})
    {
        auto instance = BuiltClap::instantiate();
        if (instance == nullptr)
            return {};

        auto run = processProgramme<float> (*instance, programme, rateHz, { blockSize, extraCuts }, changes);
        EXPECT_EQ (run.failure, "");
        return run.output;
    }

    std::vector<ClapParamChange> changesOf (const Case& c)
    {
        auto instance = BuiltClap::instantiate();
        std::vector<ClapParamChange> changes;

        for (const auto& event : c.events)
            changes.push_back ({ eventBlockStart + event.frameInBlock, instance->idOf (event.parameter), event.value });

        return changes;
    }

    const Channels<float> programme = ClapTestProgramme::busMix (2, 8 * blockSize, rateHz);
};
} // namespace

TEST_F (ClapAutomation, AValueSentAtAFrameSoundsFromThatFrameOnAsIfTheHostHadCutTheBlockThere)
{
    const auto unchanged = heard ({});
    ASSERT_EQ (unchanged.size(), 2u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto changes = changesOf (c);

        std::vector<int64_t> cuts;
        for (const auto& change : changes)
            cuts.push_back (change.frame);

        const auto withEvents = heard (changes);
        const auto cutByHand = heard (changes, cuts);
        ASSERT_EQ (withEvents.size(), 2u);
        ASSERT_EQ (cutByHand.size(), 2u);

        const auto firstChange = (size_t) changes.front().frame;
        bool differsAtTheChange = false;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (withEvents[ch], cutByHand[ch]) << "channel " << ch;

            for (size_t n = 0; n < firstChange; ++n)
                ASSERT_EQ (withEvents[ch][n], unchanged[ch][n]) << "channel " << ch << " changed at frame " << n << ", before the event";

            differsAtTheChange = differsAtTheChange || withEvents[ch][firstChange] != unchanged[ch][firstChange];
        }

        EXPECT_TRUE (differsAtTheChange) << "the change is not heard at its own frame " << firstChange;
    }
}

// The events' values stay: the next block and the host's own reading of the parameter have them.
TEST_F (ClapAutomation, TheLastValueSentIsThePluginsValueAfterTheBlock)
{
    auto instance = BuiltClap::instantiate();
    ASSERT_NE (instance, nullptr);

    const auto out = instance->idOf ("Out"), amount = instance->idOf ("Amount");
    const std::vector<ClapParamChange> changes { { eventBlockStart + 10, out, 0.875 }, { eventBlockStart + 400, out, 0.25 },
                                                 { eventBlockStart + 511, amount, 0.75 } };
    auto run = processProgramme<float> (*instance, programme, rateHz, { blockSize }, changes);
    ASSERT_EQ (run.failure, "");

    EXPECT_NEAR (instance->valueOf (out).value_or (-1.0), 0.25, 1.0e-6);
    EXPECT_NEAR (instance->valueOf (amount).value_or (-1.0), 0.75, 1.0e-6);

    // A value sent on the main thread between runs sounds as the same value sent at frame 0.
    auto fresh = BuiltClap::instantiate();
    ASSERT_NE (fresh, nullptr);
    fresh->setValues ({ { out, 0.25 }, { amount, 0.75 } });
    const auto setBefore = processProgramme<float> (*fresh, programme, rateHz, { blockSize });
    const auto sentAtFirstFrame = heard ({ { 0, out, 0.25 }, { 0, amount, 0.75 } });
    EXPECT_EQ (setBefore.output, sentAtFirstFrame);
}
