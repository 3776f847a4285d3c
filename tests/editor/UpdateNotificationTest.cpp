// The notification button on the open panel, set off by a real update check against a server of
// the tests' own on the loopback interface. Needs an X display (run under xvfb-run).

#include <gtest/gtest.h>

#include "processor/PalveroAudioProcessor.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/editor/DialogEditor.h"
#include "tools/common/ScopedUpdateServer.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
} // namespace

// The notification appears while the panel is open, within the editor's timer period of the
// moment the update check learns of a newer version from the maker's server (here a server on
// the loopback interface that waits a little before it answers 202).
TEST (UpdateNotification, AppearsOnTheOpenPanelWithinTwoTimerPeriodsOfTheAnswer)
{
    constexpr int answerDelayMs = 400;
    LoopbackHttpServer server ([] (const std::string&)
    {
        LoopbackHttpServer::Answer answer;
        answer.status = 202;
        answer.delayMs = answerDelayMs;
        return answer;
    });

    std::unique_ptr<PalveroAudioProcessor> processor;
    {
        ScopedUpdateServer askTheLoopbackServer (server.address());
        processor = std::make_unique<PalveroAudioProcessor>();
    }

    struct VisibilityWatch : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (c.isVisible() && shownAt.load() == Clock::time_point {})
                shownAt = Clock::now();
        }

        std::atomic<Clock::time_point> shownAt { Clock::time_point {} };
    } watch;

    std::unique_ptr<DialogEditor> editor;
    const bool hiddenWhenOpened = onMessageThread ([&]
    {
        editor = std::make_unique<DialogEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->notificationButton.addComponentListener (&watch);
        return ! editor->notificationButton.isVisible() && ! processor->updateAvailable.load();
    });
    ASSERT_TRUE (hiddenWhenOpened) << "the answer came before the panel was open";

    auto flagSetAt = Clock::time_point {};
    for (const auto deadline = Clock::now() + 5s; flagSetAt == Clock::time_point {} && Clock::now() < deadline;)
    {
        if (processor->updateAvailable.load())
            flagSetAt = Clock::now();
        else
            std::this_thread::sleep_for (100us);
    }
    ASSERT_NE (Clock::time_point {}, flagSetAt) << "the update check never saw the 202";

    for (const auto deadline = Clock::now() + 2s; watch.shownAt.load() == Clock::time_point {} && Clock::now() < deadline;)
        std::this_thread::sleep_for (1ms);

    const auto shownAt = watch.shownAt.load();
    ASSERT_NE (Clock::time_point {}, shownAt) << "the notification never appeared";

    const auto latencyMs = std::chrono::duration<double, std::milli> (shownAt - flagSetAt).count();
    std::cout << "notification shown " << latencyMs << " ms after the update flag was set" << std::endl;
    ::testing::Test::RecordProperty ("notificationLatencyMs", juce::String (latencyMs, 1).toStdString());

    // The timer ticks every 50 ms; a second period allows for the tick's own lateness on a busy
    // machine. Under ThreadSanitizer every access of the message loop is instrumented and the
    // latency says nothing about the product; there the notification need only appear (above).
   #if ! defined (__SANITIZE_THREAD__)
    EXPECT_LE (latencyMs, 2.0 * PalveroAudioProcessorEditor::timerIntervalMs);
   #endif

    onMessageThread ([&]
    {
        editor->notificationButton.removeComponentListener (&watch);
        editor.reset();
    });
    processor.reset();
}
