#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/common/MappedFiles.h"
#include "tests/hosts/PanelOnScreen.h"
#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapPanelWindow.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

// Palvero.clap installed twice, as users end up with it (the package's copy beside a build of
// their own): a CLAP host that scans both folders loads both modules into one process, each whole,
// and runs instances of both side by side, processing with their panels open, through a session of
// instances made and destroyed; unloading one copy leaves the other working.
namespace
{
constexpr double rateHz = 44100.0;
constexpr uint32_t blockSize = 256;

class ClapCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";

        // The build's copy first. The module defines symbols of the loader's "unique" kind (the
        // standard library's tags); the loader binds every later copy's to the first module that
        // defined them and keeps that module loaded for good, whatever the host unloads.
        ASSERT_TRUE (BuiltClap::module().isLoaded()) << BuiltClap::module().error();
        std::filesystem::create_directories (copyPath.parent_path());
        std::filesystem::copy_file (PALVERO_CLAP_BINARY, copyPath, std::filesystem::copy_options::overwrite_existing);
        copy = std::make_unique<ClapModule> (copyPath.string());
        ASSERT_TRUE (copy->isLoaded()) << copy->error();
    }

    void TearDown() override
    {
        copy.reset();
        std::filesystem::remove_all (folder);
    }

    // The programme through an instance on an audio thread of its own, with the knobs moving from
    // the same place each time.
    static ClapProgrammeRun<float> runAudio (ClapInstance& instance, const Channels<float>& programme)
    {
        const auto out = instance.idOf ("Out"), amount = instance.idOf ("Amount");
        std::vector<ClapParamChange> changes { { 0, amount, 0.5 } };
        for (int64_t frame = 0; frame < (int64_t) programme[0].size(); frame += 1000)
            changes.push_back ({ frame, frame % 2000 == 0 ? out : amount, 0.2 + 0.6 * (double) (frame % 7000) / 7000.0 });

        return processProgramme<float> (instance, programme, rateHz, { blockSize }, changes);
    }

    bool showsArt (const ClapPanelWindow& window) const
    {
        const auto matches = [this] (const juce::Image& shown)
        {
            return shown.getBounds() == art.getBounds() && PanelOnScreen::differenceOverBackground (shown, art, 1.0f).largest == 0;
        };
        const auto shown = PanelOnScreen::settledCapture (
            [&] { return ScreenCapture::windowArea (window.nativeHandle(), (int) window.width(), (int) window.height()); }, matches);
        return matches (shown);
    }

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("palvero-clap-copies-" + std::to_string (getpid()));
    const std::filesystem::path copyPath = folder / "other" / "Palvero.clap";
    std::unique_ptr<ClapModule> copy;
    const juce::Image art = PanelOnScreen::art ("panel_on.png");
    const Channels<float> programme = ClapTestProgramme::busMix (2, 20 * blockSize, rateHz);
};
} // namespace

TEST_F (ClapCopies, BothCopiesRunSideBySideProcessingWithTheirPanelsOpen)
{
    // Two files mapped, and each instance's code in its own copy.
    const auto mapped = mappedFilesNamed ("Palvero.clap");
    EXPECT_EQ (mapped.count (canonicalPath (PALVERO_CLAP_BINARY)), 1u);
    EXPECT_EQ (mapped.count (canonicalPath (copyPath.string())), 1u);

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto first = BuiltClap::instantiate();
        auto second = BuiltClap::instantiate (*copy);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        EXPECT_TRUE (BuiltClap::module().holdsCode (reinterpret_cast<const void*> (first->clapPlugin()->process)));
        EXPECT_TRUE (copy->holdsCode (reinterpret_cast<const void*> (second->clapPlugin()->process)));
        EXPECT_FALSE (copy->holdsCode (reinterpret_cast<const void*> (first->clapPlugin()->process)));

        ClapPanelWindow firstPanel (*first, 0, 0), secondPanel (*second, 0, 300);
        ASSERT_TRUE (firstPanel.isOpen()) << firstPanel.error();
        ASSERT_TRUE (secondPanel.isOpen()) << secondPanel.error();

        // Both process at once, each on an audio thread of its own, while both panels are shown.
        ClapProgrammeRun<float> firstRun, secondRun;
        std::thread other ([&] { secondRun = runAudio (*second, programme); });
        firstRun = runAudio (*first, programme);
        other.join();

        EXPECT_EQ (firstRun.failure, "");
        EXPECT_EQ (secondRun.failure, "");
        EXPECT_EQ (firstRun.output, secondRun.output) << "the copies sound different";

        EXPECT_TRUE (showsArt (firstPanel)) << "the first copy's panel is not painted";
        EXPECT_TRUE (showsArt (secondPanel)) << "the second copy's panel is not painted";
    }
}

// What a session does to instances, in turn from either copy: made, run with audio on a thread of
// their own, every third with its panel open meanwhile, and destroyed.
TEST_F (ClapCopies, ASessionOfInstancesFromBothCopiesWithPanelsOpenWhileAudioRuns)
{
    Channels<float> firstSound;

    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i));
        auto& from = i % 2 == 0 ? BuiltClap::module() : *copy;
        auto instance = BuiltClap::instantiate (from);
        ASSERT_NE (instance, nullptr);

        std::unique_ptr<ClapPanelWindow> panel;
        if (i % 3 == 0)
        {
            panel = std::make_unique<ClapPanelWindow> (*instance);
            ASSERT_TRUE (panel->isOpen()) << panel->error();
        }

        const auto run = runAudio (*instance, programme);
        ASSERT_EQ (run.failure, "");

        if (i == 0)
            firstSound = run.output;
        else
            EXPECT_EQ (run.output, firstSound) << "instance " << i << " sounds different";
    }
}

// A host unloads a module when the last instance of it goes: the other copy, still in use, keeps
// processing and showing its panel.
TEST_F (ClapCopies, UnloadingOneCopyLeavesTheOtherWorking)
{
    auto staying = BuiltClap::instantiate();
    ASSERT_NE (staying, nullptr);
    const auto before = runAudio (*staying, programme);

    {
        auto leaving = BuiltClap::instantiate (*copy);
        ASSERT_NE (leaving, nullptr);
        ClapPanelWindow panel (*leaving, 0, 300);
        ASSERT_TRUE (panel.isOpen()) << panel.error();
        EXPECT_TRUE (showsArt (panel));
    }
    copy.reset();
    EXPECT_EQ (mappedFilesNamed ("Palvero.clap").count (canonicalPath (copyPath.string())), 0u) << "the copy is still mapped";

    const auto after = runAudio (*staying, programme);
    EXPECT_EQ (after.failure, "");
    EXPECT_EQ (after.output, before.output);

    ClapPanelWindow panel (*staying);
    ASSERT_TRUE (panel.isOpen()) << panel.error();
    EXPECT_TRUE (showsArt (panel)) << "the remaining copy's panel is not painted";
}
