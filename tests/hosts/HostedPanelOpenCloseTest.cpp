#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/HostedPanelWindow.h"
#include "tests/hosts/PanelOnScreen.h"
#include "tests/hosts/ProcessThreads.h"

// A user opens and closes a plug-in's panel again and again through a session; each time it must
// open painted and close without hanging or crashing the host, and leave no thread behind. Each
// step has a time limit: a window whose closing waits for a thread that never ends (the
// framework's vertical-blank thread, when the display never reports one) stops the host's message
// thread for good, and the run then ends at once with that step named rather than at the test's
// time-out.
//
// Windows only (run under Wine: windows/PanelTests.cmake).
namespace
{
constexpr int openCloseCycles = 20;
constexpr auto stepTimeLimit = std::chrono::seconds (10);

// Runs a step on a thread of its own and gives it stepTimeLimit. A step still running then will not
// end, and neither will the host's message thread: the failure is reported and the process ends
// there, as nothing after it could run.
void withinTimeLimit (const std::string& step, std::function<void()> run)
{
    std::packaged_task<void()> task (std::move (run));
    auto finished = task.get_future();
    std::thread runner (std::move (task));

    if (finished.wait_for (stepTimeLimit) == std::future_status::ready)
    {
        runner.join();
        finished.get();
        return;
    }

    ADD_FAILURE() << step << ": not done after " << stepTimeLimit.count() << " s, the host is stuck";
    std::fflush (stdout);
    juce::Process::terminate();
}

class HostedPanelOpenClose : public ::testing::TestWithParam<const char*> {};
} // namespace

TEST_P (HostedPanelOpenClose, OpensPaintedAndClosesEveryTime)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";

    BuiltPluginLoader loader { GetParam() };
    juce::String error;
    auto instance = loader.instantiate (48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    const auto art = PanelOnScreen::art ("panel_on.png");
    auto showsArt = [&] (const juce::Image& shown)
    {
        return shown.getBounds() == art.getBounds() && PanelOnScreen::differenceOverBackground (shown, art, 1.0f).largest == 0;
    };

    int threadsAfterFirstCycle = 0;

    for (int cycle = 1; cycle <= openCloseCycles; ++cycle)
    {
        const auto which = " (cycle " + std::to_string (cycle) + " of " + std::to_string (openCloseCycles) + ")";
        std::unique_ptr<HostedPanelWindow> window;

        withinTimeLimit ("opening the panel" + which, [&] { window = std::make_unique<HostedPanelWindow> (*instance); });
        ASSERT_TRUE (window->isOpen()) << which;

        const auto shown = window->capturedPanel (showsArt);
        const bool painted = showsArt (shown);
        EXPECT_TRUE (painted) << "the panel is not painted as its art" << which << "; the screen is in "
                              << PanelOnScreen::keepCapture (shown, juce::String (GetParam()) + " opened").getFullPathName();

        withinTimeLimit ("closing the panel" + which, [&] { window.reset(); });

        if (! painted)
            break;

        // The framework and the plug-in start some threads of their own with the first panel.
        if (cycle == 1)
            threadsAfterFirstCycle = ProcessThreads::count();
    }

    EXPECT_LE (ProcessThreads::count(), threadsAfterFirstCycle) << "threads left behind by " << openCloseCycles - 1 << " panels";

    withinTimeLimit ("releasing the instance", [&] { instance.reset(); });
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelOpenClose, ::testing::Values ("VST3", "VST"),
                          [] (const auto& info) { return std::string (info.param); });
