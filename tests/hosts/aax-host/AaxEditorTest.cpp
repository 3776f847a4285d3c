// The plug-in's own GUI through the AAX path, opened and closed in a host window again and again,
// as a Pro Tools user does with the plug-in window: made by the effect's Create_EffectGUI
// procedure, initialised with the instance's controller, given the host's HWND through
// SetViewContainer, taken out of it with SetViewContainer (null), uninitialised and released. Each
// time it must report the panel's size, put a window of that size into the host's, paint the panel
// there, close without hanging and leave no thread behind.
//
// The host's side is a plain top-level window (HostViewContainer) that answers the view
// container's calls: no Pro Tools window chrome, no resizing by the user, no modifier keys, no
// automation shortcuts for parameter clicks, no DPI awareness (the display is at 96 DPI). What
// Pro Tools does around its window beyond these calls is not stood in for.
//
// The GUI runs on this thread, the one that made the instance and runs the window messages, as
// in a host's user-interface thread, so a step cannot be run aside and waited for: a watcher gives
// each step a time limit and ends the process, with the step named, when one is not done by then.
//
// Needs a display (xvfb-run) and Wine's Direct3D off, for the reason in windows/PanelTests.cmake
// (windows/AaxHostTests.cmake runs it so).

#include <gtest/gtest.h>

#include "AaxEffectGui.h"
#include "AaxPluginUnderTest.h"
#include "HostViewContainer.h"

#include "editor/PanelLayout.h"
#include "tests/common/ScreenCapture.h"
#include "tests/hosts/PanelOnScreen.h"
#include "tests/hosts/ProcessThreads.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using aaxhost::AaxEffectGui;
using aaxhost::AaxPluginUnderTest;
using aaxhost::HostViewContainer;

namespace
{
constexpr int openCloseCycles = 20;
constexpr auto stepTimeLimit = std::chrono::seconds (10);
// Reading a settled screen may take up to about 10 s by itself (PanelOnScreen::settledCapture).
constexpr auto captureTimeLimit = std::chrono::seconds (30);

// Watches the steps of the test from a thread of its own. A step still running past its limit
// will not end, and neither will the thread running it (a window's closing waiting for a thread
// that never ends stops the host's message thread for good): the failure is reported and the
// process ends there, as nothing after it could run.
class StepTimeLimit
{
public:
    explicit StepTimeLimit (const std::string& firstStep) : watcher ([this] { watch(); }) { begin (firstStep); }

    ~StepTimeLimit()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            finished = true;
        }

        changed.notify_all();
        watcher.join();
    }

    void begin (const std::string& step, std::chrono::seconds limit = stepTimeLimit)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            current = step;
            currentLimit = limit;
            deadline = std::chrono::steady_clock::now() + limit;
            ++stepNumber;
        }

        changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return finished || stepNumber > 0; });

        while (! finished)
        {
            const auto watchedStep = stepNumber;

            if (! changed.wait_until (guard, deadline, [&] { return finished || stepNumber != watchedStep; }))
            {
                ADD_FAILURE() << current << ": not done after " << currentLimit.count() << " s, the host is stuck";
                std::fflush (stdout);
                TerminateProcess (GetCurrentProcess(), 1);
            }
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::string current;
    std::chrono::seconds currentLimit {};
    std::chrono::steady_clock::time_point deadline;
    int stepNumber = 0;
    bool finished = false;
    std::thread watcher;
};

// Handles the window messages waiting for this thread (the GUI's message thread), for at least
// durationMs.
void runWindowMessages (int durationMs = 0)
{
    const auto until = GetTickCount64() + (ULONGLONG) durationMs;

    do
    {
        MSG message;

        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }

        if (durationMs > 0)
            Sleep (5);
    } while (GetTickCount64() < until);
}

int numWindowsInside (HWND parent)
{
    int count = 0;
    EnumChildWindows (parent, [] (HWND, LPARAM counter) { ++*reinterpret_cast<int*> (counter); return TRUE; },
                      reinterpret_cast<LPARAM> (&count));
    return count;
}

// The client area of the window the GUI put into the host's, where it sits in the host's.
RECT guiWindowArea (HWND hostWindow)
{
    RECT area {};

    if (HWND guiWindow = GetWindow (hostWindow, GW_CHILD))
    {
        GetClientRect (guiWindow, &area);
        MapWindowPoints (guiWindow, hostWindow, reinterpret_cast<POINT*> (&area), 2);
    }

    return area;
}
} // namespace

TEST (AaxEditor, OpensPaintedAndClosesEveryTime)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";

    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";

    StepTimeLimit limit ("creating the instance");
    auto instance = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    ASSERT_EQ (instance->error(), "");

    ACFPtr<HostViewContainer> container (new HostViewContainer());
    const HWND hostWindow = container->window();
    ASSERT_NE (hostWindow, nullptr) << "no host window";

    const auto art = PanelOnScreen::art ("panel_on.png");
    ASSERT_EQ (art.getBounds(), juce::Rectangle<int> (PanelLayout::widthPx, PanelLayout::heightPx));
    auto showsArt = [&] (const juce::Image& shown)
    {
        return shown.getBounds() == art.getBounds() && PanelOnScreen::differenceOverBackground (shown, art, 1.0f).largest == 0;
    };
    auto screenOverTheView = [&]
    {
        runWindowMessages();
        return ScreenCapture::windowArea (hostWindow, PanelLayout::widthPx, PanelLayout::heightPx);
    };

    int threadsAfterFirstCycle = 0;

    for (int cycle = 1; cycle <= openCloseCycles; ++cycle)
    {
        const auto which = " (cycle " + std::to_string (cycle) + " of " + std::to_string (openCloseCycles) + ")";

        limit.begin ("Create_EffectGUI and Initialize" + which);
        auto gui = std::make_unique<AaxEffectGui> (*plugin.effect(), *instance);
        ASSERT_EQ (gui->error(), "") << which;

        limit.begin ("SetViewContainer with the host's window" + which);
        ASSERT_EQ (gui->attachTo (*container), AAX_SUCCESS) << which;
        runWindowMessages (20);

        AAX_Point size;
        ASSERT_EQ (gui->viewSize (size), AAX_SUCCESS) << "GetViewSize" << which;
        EXPECT_EQ (size.horz, (float) PanelLayout::widthPx) << "view width" << which;
        EXPECT_EQ (size.vert, (float) PanelLayout::heightPx) << "view height" << which;

        const auto area = guiWindowArea (hostWindow);
        EXPECT_EQ (area.left, 0) << which;
        EXPECT_EQ (area.top, 0) << which;
        EXPECT_EQ (area.right - area.left, PanelLayout::widthPx) << "width of the GUI's window in the host's" << which;
        EXPECT_EQ (area.bottom - area.top, PanelLayout::heightPx) << "height of the GUI's window in the host's" << which;

        limit.begin ("reading the screen with the GUI open" + which, captureTimeLimit);
        const auto shown = PanelOnScreen::settledCapture (screenOverTheView, showsArt);
        const bool painted = showsArt (shown);
        EXPECT_TRUE (painted) << "the panel is not painted as its art" << which << "; the screen is in "
                              << PanelOnScreen::keepCapture (shown, "AAX opened").getFullPathName();

        limit.begin ("SetViewContainer (null)" + which);
        EXPECT_EQ (gui->detach(), AAX_SUCCESS) << which;
        runWindowMessages (20);
        EXPECT_EQ (numWindowsInside (hostWindow), 0) << "the GUI's window stayed in the host's" << which;

        limit.begin ("Uninitialize and release the GUI" + which);
        gui.reset();
        runWindowMessages (20);

        // The framework and the plug-in start some threads of their own with the first GUI.
        if (cycle == 1)
            threadsAfterFirstCycle = ProcessThreads::count();

        if (! painted)
            break;
    }

    EXPECT_GT (threadsAfterFirstCycle, 0) << "no list of the process's threads";
    EXPECT_LE (ProcessThreads::count(), threadsAfterFirstCycle) << "threads left behind by " << openCloseCycles - 1 << " GUIs";

    limit.begin ("releasing the instance");
    instance.reset();
}
