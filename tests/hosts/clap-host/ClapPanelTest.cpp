#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/hosts/PanelOnScreen.h"
#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapPanelWindow.h"

// Palvero's panel in a CLAP host on Linux: the host's X11 window holds it, and the host's timer
// and descriptor callbacks (clap.timer-support, clap.posix-fd-support) are all that moves the
// framework's message loop inside the plug-in, so the panel paints only as those are served.
// Opened and closed again and again, it must open painted as its art every time, close without
// hanging, and leave no window, thread, timer or descriptor behind. What is on the screen is read
// back from the virtual display (tests/common/ScreenCapture.h). Each step has a time limit: a step
// that hangs ends the run at once with the step named.
namespace
{
constexpr int openCloseCycles = 20;
constexpr auto stepTimeLimit = std::chrono::seconds (10);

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
    std::_Exit (1);
}

int threadsOfThisProcess()
{
    int threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ++threads;
    return threads;
}

juce::Image shownIn (const ClapPanelWindow& window, const std::function<bool (const juce::Image&)>& isExpected)
{
    return PanelOnScreen::settledCapture ([&] { return ScreenCapture::windowArea (window.nativeHandle(), (int) window.width(), (int) window.height()); },
                                          isExpected);
}

class ClapPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";
        ASSERT_TRUE (art.isValid());
    }

    bool showsArt (const juce::Image& shown) const
    {
        return shown.getBounds() == art.getBounds() && PanelOnScreen::differenceOverBackground (shown, art, 1.0f).largest == 0;
    }

    const juce::Image art = PanelOnScreen::art ("panel_on.png");
};
} // namespace

TEST_F (ClapPanel, OpensPaintedAsItsArtAndClosesTwentyTimesLeavingNothingBehind)
{
    auto instance = BuiltClap::instantiate();
    ASSERT_NE (instance, nullptr);

    const auto* gui = instance->extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (onClapMainThread ([&] { return gui->is_api_supported (instance->clapPlugin(), CLAP_WINDOW_API_X11, false); }));
    EXPECT_FALSE (onClapMainThread ([&] { return gui->is_api_supported (instance->clapPlugin(), CLAP_WINDOW_API_WAYLAND, false); }));

    const auto windowsBefore = ClapPanelWindow::topLevelWindows (false);
    const auto shownBefore = ClapPanelWindow::topLevelWindows (true);
    int threadsAfterFirstCycle = 0, windowsAfterFirstCycle = 0;
    size_t timersAfterFirstCycle = 0, descriptorsAfterFirstCycle = 0;

    for (int cycle = 1; cycle <= openCloseCycles; ++cycle)
    {
        const auto which = " (cycle " + std::to_string (cycle) + " of " + std::to_string (openCloseCycles) + ")";
        std::unique_ptr<ClapPanelWindow> window;
        const auto timerCallsBefore = instance->host().timerCallbacks();

        withinTimeLimit ("opening the panel" + which, [&] { window = std::make_unique<ClapPanelWindow> (*instance); });
        ASSERT_TRUE (window->isOpen()) << window->error() << which;
        EXPECT_EQ (window->width(), (uint32_t) art.getWidth());
        EXPECT_EQ (window->height(), (uint32_t) art.getHeight());

        const auto shown = shownIn (*window, [this] (const juce::Image& image) { return showsArt (image); });
        const bool painted = showsArt (shown);
        EXPECT_TRUE (painted) << "the panel is not painted as its art" << which << "; the screen is in "
                              << PanelOnScreen::keepCapture (shown, "CLAP opened").getFullPathName();

        // What moved the plug-in's message loop while the panel was open.
        EXPECT_GT (instance->host().timerCallbacks(), timerCallsBefore) << which;

        withinTimeLimit ("closing the panel" + which, [&] { window.reset(); });
        EXPECT_EQ (ClapPanelWindow::topLevelWindows (true), shownBefore) << "windows left on the screen" << which;

        if (! painted)
            break;

        // The framework starts some threads of its own and opens its display connection (a
        // descriptor the host watches, and a hidden 1x1 window of its own for messages) with the
        // first panel; they stay while the plug-in does.
        if (cycle == 1)
        {
            threadsAfterFirstCycle = threadsOfThisProcess();
            windowsAfterFirstCycle = ClapPanelWindow::topLevelWindows (false);
            timersAfterFirstCycle = instance->host().timersRegistered();
            descriptorsAfterFirstCycle = instance->host().descriptorsWatched();
        }
    }

    EXPECT_LE (threadsOfThisProcess(), threadsAfterFirstCycle) << "threads left behind by " << openCloseCycles - 1 << " panels";
    EXPECT_LE (ClapPanelWindow::topLevelWindows (false), windowsAfterFirstCycle) << "windows left behind by " << openCloseCycles - 1 << " panels";
    EXPECT_LE (instance->host().timersRegistered(), timersAfterFirstCycle);
    EXPECT_LE (instance->host().descriptorsWatched(), descriptorsAfterFirstCycle);

    // A plug-in that cannot be called back for descriptors has the host watch none.
    if (instance->extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT) == nullptr)
    {
        EXPECT_EQ (descriptorsAfterFirstCycle, 0u);
    }

    // The last instance takes its timers, descriptors and windows with it.
    auto& host = instance->host();
    withinTimeLimit ("destroying the instance", [&] { instance->destroy(); });
    EXPECT_EQ (ClapPanelWindow::topLevelWindows (false), windowsBefore);
    EXPECT_EQ (host.timersRegistered(), 0u);
    EXPECT_EQ (host.descriptorsWatched(), 0u);
    EXPECT_EQ (host.descriptorsClosedWhileWatched(), std::vector<int> {});
}

// The host's timer is what moves the panel: a host that serves timers but watches no descriptors
// gets it painted; one that offers neither never does, though the panel opens and closes. (On
// JUCE 7.0.5 the wrapper offers no clap.posix-fd-support at all and drives the framework's message
// loop, the window system's events included, from its timer alone; later versions watch the
// framework's descriptors as well.)
TEST_F (ClapPanel, IsPaintedByTheHostsTimerAndNotAtAllWithoutIt)
{
    struct Case { const char* host; bool timerSupport, posixFdSupport, painted; };
    const Case cases[] = {
        { "timers alone", true, false, true },
        { "neither timers nor descriptors", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        ClapHostOffers offers;
        offers.timerSupport = c.timerSupport;
        offers.posixFdSupport = c.posixFdSupport;

        auto instance = BuiltClap::instantiate (BuiltClap::module(), offers);
        ASSERT_NE (instance, nullptr);
        EXPECT_NE (instance->extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT), nullptr);

        std::unique_ptr<ClapPanelWindow> window;
        withinTimeLimit (std::string ("opening the panel in a host with ") + c.host, [&] { window = std::make_unique<ClapPanelWindow> (*instance); });
        ASSERT_TRUE (window->isOpen()) << window->error();

        const auto shown = shownIn (*window, [this] (const juce::Image& image) { return showsArt (image); });
        EXPECT_EQ (showsArt (shown), c.painted);
        EXPECT_EQ (instance->host().timerCallbacks() > 0, c.timerSupport);

        withinTimeLimit (std::string ("closing the panel in a host with ") + c.host, [&] { window.reset(); });
    }
}
