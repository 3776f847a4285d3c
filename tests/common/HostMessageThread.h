#pragma once

// The framework's message loop on a thread of its own, the way a host runs its user-interface
// thread: timers fire, asynchronous messages (the end of a modal dialog, for one) are delivered,
// and windows get their events while the test itself waits, measures and checks from outside.
//
// Started once for the test process by the global test environment this header installs; the
// test's code for the panel runs on it through onMessageThread.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <thread>
#include <type_traits>

class HostMessageThread : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // Runs fn on the message thread and waits for it; everything posted to the message thread
    // before this call has been handled by the time fn runs.
    static void run (const std::function<void()>& fn);

private:
    std::thread loop;
};

template <typename Fn>
auto onMessageThread (Fn&& fn)
{
    using Result = std::invoke_result_t<Fn&>;

    if constexpr (std::is_void_v<Result>)
    {
        HostMessageThread::run (fn);
    }
    else
    {
        std::optional<Result> result;
        HostMessageThread::run ([&] { result.emplace (fn()); });
        return std::move (*result);
    }
}

// Waits until the message thread has handled everything posted to it so far.
inline void flushMessages()
{
    onMessageThread ([] {});
}
