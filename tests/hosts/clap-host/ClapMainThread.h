#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

// The host's main thread, as a CLAP host has one: everything the format says runs "on the main
// thread" (making, activating and destroying plug-ins, their state, parameter information, the
// panel) runs here, and so do the plug-ins' timers and the file descriptors they ask the host to
// watch (clap.timer-support, clap.posix-fd-support). The framework inside the plug-in takes the
// thread that first makes an instance as its message thread and moves its message loop only from
// those callbacks, so nothing else of the plug-in's may run anywhere else.
//
// One thread for the whole test process, started on first use; the tests run code on it through
// onClapMainThread and wait for it.
namespace ClapMainThread
{
// Runs fn on the main thread and waits for it (at once when called on the main thread).
void run (const std::function<void()>& fn);

// Runs fn on the main thread at its next turn, without waiting: a plug-in's request_callback.
void post (std::function<void()> fn);

bool isCurrent();

// Makes the main thread look at its sources again soon; callable from any thread, allocates
// nothing (a plug-in's request_callback from its audio thread).
void wake();

// What the main thread watches for one owner (a plug-in's host): its timers and its descriptors.
// The callbacks run on the main thread. Called on the main thread.
class Source
{
public:
    virtual ~Source() = default;

    // Milliseconds from now until the owner's next timer is due (negative: none).
    virtual int64_t millisecondsToNextTimer (int64_t nowMs) = 0;
    // Each turn of the loop: the timers that are due, the callbacks asked for.
    virtual void onTurn (int64_t nowMs) = 0;

    struct Watched { int fd; short events; };
    virtual void appendWatched (std::vector<Watched>&) = 0;
    virtual void descriptorReady (int fd, short revents) = 0;
};

void addSource (Source&);
void removeSource (Source&);

// The main thread's clock, in milliseconds.
int64_t nowMs();
} // namespace ClapMainThread

template <typename Fn>
auto onClapMainThread (Fn&& fn)
{
    using Result = std::invoke_result_t<Fn&>;

    if constexpr (std::is_void_v<Result>)
    {
        ClapMainThread::run (fn);
    }
    else
    {
        std::optional<Result> result;
        ClapMainThread::run ([&] { result.emplace (fn()); });
        return std::move (*result);
    }
}
