// The plug-in's own GUI through the AAX path, opened and closed in a host window a few times, as a
// Pro Tools user does with the plug-in window. Needs a display (Xvfb). Every step is announced on
// the error stream before it starts, and a step that does not finish in time ends the process with
// its name, so a hang shows where it is.
//
// Disabled, and left out of the CTest tests: under Wine 8 the framework's editor draws nothing in
// the host's window and the first close hangs. Closing removes the last listener of the
// framework's vblank thread, whose destructor waits for the thread to end; the thread only looks
// at its exit flag after IDXGIOutput::WaitForVBlank succeeds, which Wine 8's stub never does, so
// it loops in WaitForVBlank and sleep (1) for ever. Run it by hand, under Xvfb, with the options
// --gtest_also_run_disabled_tests --gtest_filter=AaxEditor.* (windows/AaxHostTests.cmake).

#include <gtest/gtest.h>

#include "AaxEffectGui.h"
#include "AaxPluginUnderTest.h"
#include "HostViewContainer.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using aaxhost::AaxEffectGui;
using aaxhost::AaxPluginUnderTest;
using aaxhost::HostViewContainer;

namespace
{
constexpr int stepTimeLimitMs = 20000;
constexpr int openCloseCycles = 3;

class StepWatchdog
{
public:
    StepWatchdog() : watcher ([this] { watch(); }) {}

    ~StepWatchdog()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            finished = true;
        }

        changed.notify_all();
        watcher.join();
    }

    void begin (const std::string& step)
    {
        std::cerr << "[editor] " << step << std::endl;
        const std::lock_guard<std::mutex> guard (lock);
        current = step;
        ++stepNumber;
        changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! finished)
        {
            const auto watchedStep = stepNumber;

            if (! changed.wait_for (guard, std::chrono::milliseconds (stepTimeLimitMs), [&] { return finished || stepNumber != watchedStep; }))
            {
                std::cerr << "[editor] HUNG for more than " << stepTimeLimitMs << " ms in: " << current << std::endl;
                TerminateProcess (GetCurrentProcess(), 3);
            }
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::string current = "(start)";
    int stepNumber = 0;
    bool finished = false;
    std::thread watcher;
};

// Runs the window messages of this thread (the GUI's message thread) for a while.
void pumpMessages (int durationMs)
{
    const auto until = GetTickCount64() + (ULONGLONG) durationMs;

    while (GetTickCount64() < until)
    {
        MSG message;

        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }

        Sleep (5);
    }
}

int numChildWindows (HWND parent)
{
    int count = 0;
    EnumChildWindows (parent, [] (HWND, LPARAM counter) { ++*reinterpret_cast<int*> (counter); return TRUE; }, reinterpret_cast<LPARAM> (&count));
    return count;
}

// The different colours the screen shows over the window's client area, on a coarse grid: one
// means nothing was drawn there but a flat fill.
std::set<COLORREF> coloursOnScreenOver (HWND window)
{
    RECT client {};
    GetClientRect (window, &client);
    POINT origin { 0, 0 };
    ClientToScreen (window, &origin);

    HDC screen = GetDC (nullptr);
    std::set<COLORREF> colours;

    for (LONG y = 4; y < client.bottom; y += 16)
        for (LONG x = 4; x < client.right; x += 16)
            colours.insert (GetPixel (screen, origin.x + x, origin.y + y));

    ReleaseDC (nullptr, screen);
    return colours;
}

std::string describe (const std::set<COLORREF>& colours)
{
    std::string text = std::to_string (colours.size()) + " colour(s)";

    for (auto colour : colours)
    {
        if (text.size() > 120)
            return text + " ...";

        char rgb[16];
        std::snprintf (rgb, sizeof (rgb), " #%02x%02x%02x", GetRValue (colour), GetGValue (colour), GetBValue (colour));
        text += rgb;
    }

    return text;
}
} // namespace

TEST (AaxEditor, DISABLED_OpensAndClosesInAHostWindowRepeatedly)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";

    StepWatchdog watchdog;
    watchdog.begin ("creating the instance");
    auto instance = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    ASSERT_EQ (instance->error(), "");

    ACFPtr<HostViewContainer> container (new HostViewContainer());
    ASSERT_NE (container->window(), nullptr) << "no host window";

    for (int cycle = 1; cycle <= openCloseCycles; ++cycle)
    {
        SCOPED_TRACE ("open and close " + std::to_string (cycle));
        const auto prefix = "cycle " + std::to_string (cycle) + ": ";

        watchdog.begin (prefix + "Create_EffectGUI and Initialize");
        auto gui = std::make_unique<AaxEffectGui> (*plugin.effect(), *instance);
        ASSERT_EQ (gui->error(), "");

        watchdog.begin (prefix + "SetViewContainer (host window)");
        EXPECT_EQ (gui->attachTo (*container), AAX_SUCCESS);

        watchdog.begin (prefix + "running the window messages with the GUI open");
        pumpMessages (500);

        AAX_Point size;
        EXPECT_EQ (gui->viewSize (size), AAX_SUCCESS) << "GetViewSize";
        EXPECT_GT (size.horz, 100.0f);
        EXPECT_GT (size.vert, 100.0f);
        EXPECT_GE (numChildWindows (container->window()), 1) << "the GUI put no window into the host's";

        if (container->numSizeRequests() > 0)
        {
            EXPECT_EQ (container->requestedSize().horz, size.horz) << "the GUI asked the host for another width than it reports";
            EXPECT_EQ (container->requestedSize().vert, size.vert) << "the GUI asked the host for another height than it reports";
        }

        std::cerr << "[editor] " << prefix << "view " << size.horz << " x " << size.vert << ", " << container->numSizeRequests()
                  << " size request(s), " << describe (coloursOnScreenOver (container->window())) << " on screen over the host window"
                  << std::endl;

        watchdog.begin (prefix + "SetViewContainer (none)");
        EXPECT_EQ (gui->detach(), AAX_SUCCESS);

        watchdog.begin (prefix + "running the window messages with the GUI closed");
        pumpMessages (200);
        EXPECT_EQ (numChildWindows (container->window()), 0) << "the GUI's window stayed in the host's";

        watchdog.begin (prefix + "Uninitialize and release the GUI");
        gui.reset();
    }

    watchdog.begin ("releasing the instance");
    instance.reset();
    watchdog.begin ("done");
}
