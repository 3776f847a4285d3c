/*
 * Runs one thread that serves as the host's main thread: posted tasks, the sources' timers and
 * their file descriptors all take turns on it. Each turn runs the queued tasks, gives every source
 * its turn, works out how long it may sleep, then polls the descriptors and reports the ready
 * ones. Other threads reach it through the task queue, which has a lock, and an eventfd that ends
 * the poll early. The list of sources has no lock and belongs to the loop's thread.
 */
#include "tests/hosts/clap-host/ClapMainThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
class Loop
{
public:
    // Non-blocking, so neither wake() nor the read that empties the counter can stall its thread.
    Loop()
        : wakeFd (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        thread = std::thread ([this] { loop(); });
    }

    ~Loop()
    {
        // Set by a task, so that quitting is written and read on the loop's thread alone and needs
        // no lock. The descriptor is closed only after the join, when the loop no longer polls it.
        post ([this] { quitting = true; });
        thread.join();
        close (wakeFd);
    }

    void post (std::function<void()> fn)
    {
        {
            const std::lock_guard<std::mutex> lock (tasksLock);
            tasks.push_back (std::move (fn));
        }

        // After the push, so that the turn this wakes finds the task in the queue.
        wake();
    }

    void wake()
    {
        const uint64_t one = 1;
        // The write can be refused when the counter is full, but the descriptor is readable then,
        // so the loop wakes all the same.
        [[maybe_unused]] const auto written = write (wakeFd, &one, sizeof (one));
    }

    void runAndWait (const std::function<void()>& fn)
    {
        // Waiting here on the loop's own thread would never end, as the task could only run after
        // the wait.
        if (isCurrent())
        {
            fn();
            return;
        }

        std::mutex doneLock;
        std::condition_variable doneSignal;
        bool done = false;

        post ([&]
        {
            fn();
            // Held through notify_all: the waiter cannot return, and so destroy the signal on its
            // stack, while it is still being notified.
            const std::lock_guard<std::mutex> lock (doneLock);
            done = true;
            doneSignal.notify_all();
        });

        std::unique_lock<std::mutex> lock (doneLock);
        doneSignal.wait (lock, [&] { return done; });
    }

    bool isCurrent() const { return std::this_thread::get_id() == thread.get_id(); }

    void addSource (ClapMainThread::Source& source) { sources.push_back (&source); }

    void removeSource (ClapMainThread::Source& source)
    {
        sources.erase (std::remove (sources.begin(), sources.end(), &source), sources.end());
    }

    bool isSource (ClapMainThread::Source* source) const
    {
        return std::find (sources.begin(), sources.end(), source) != sources.end();
    }

private:
    void loop()
    {
        std::vector<ClapMainThread::Source::Watched> watched;
        std::vector<pollfd> descriptors;
        std::vector<ClapMainThread::Source*> owners;

        while (! quitting)
        {
            std::deque<std::function<void()>> due;
            {
                const std::lock_guard<std::mutex> lock (tasksLock);
                // Swapped out so that tasks run without the lock and may post others. Those run in
                // the next turn, which comes at once because post has written to wakeFd.
                due.swap (tasks);
            }

            for (auto& task : due)
                task();

            if (quitting)
                break;

            // A timer callback may add or remove timers of any owner: walk a copy.
            const auto now = ClapMainThread::nowMs();
            // A source removed by an earlier callback is still in the copy; isSource keeps its
            // pointer from being used.
            for (auto* source : std::vector<ClapMainThread::Source*> (sources))
                if (isSource (source))
                    source->onTurn (now);

            // Sleeps 50 ms at most. With sources answering -1, 120 and 8 it stays 50, stays 50,
            // then becomes 8; a timer already due gives 0 and poll returns at once.
            int timeoutMs = 50;
            for (auto* source : sources)
            {
                const auto untilNext = source->millisecondsToNextTimer (ClapMainThread::nowMs());
                if (untilNext >= 0)
                    timeoutMs = (int) std::min<int64_t> (timeoutMs, untilNext);
            }

            // Slot 0 is the wake descriptor and has no owner. Both vectors grow together, so an
            // index means the same entry in each.
            descriptors.assign (1, pollfd { wakeFd, POLLIN, 0 });
            owners.assign (1, nullptr);

            for (auto* source : sources)
            {
                watched.clear();
                source->appendWatched (watched);

                for (const auto& w : watched)
                {
                    descriptors.push_back (pollfd { w.fd, w.events, 0 });
                    owners.push_back (source);
                }
            }

            // Timeout or a failed poll, such as one interrupted by a signal: the next turn builds
            // everything anew.
            if (poll (descriptors.data(), (nfds_t) descriptors.size(), timeoutMs) <= 0)
                continue;

            if ((descriptors[0].revents & POLLIN) != 0)
            {
                uint64_t count = 0;
                // Sets the counter back to zero, however many wakes came in; left as it is, each
                // later poll would return at once.
                [[maybe_unused]] const auto readBytes = read (wakeFd, &count, sizeof (count));
            }

            // Errors and hang-ups are passed on as well, since poll reports them unasked. A
            // callback may remove a source, hence the check before each call.
            for (size_t i = 1; i < descriptors.size(); ++i)
                if (descriptors[i].revents != 0 && isSource (owners[i]))
                    owners[i]->descriptorReady (descriptors[i].fd, descriptors[i].revents);
        }
    }

    const int wakeFd;
    std::mutex tasksLock;
    std::deque<std::function<void()>> tasks;
    std::vector<ClapMainThread::Source*> sources;   // touched on the loop's thread only
    bool quitting = false;
    std::thread thread;
};

Loop& theLoop()
{
    // Made, with its thread, on first use, and joined when the process's static objects are
    // destroyed.
    static Loop loop;
    return loop;
}
} // namespace

void ClapMainThread::run (const std::function<void()>& fn) { theLoop().runAndWait (fn); }
void ClapMainThread::post (std::function<void()> fn) { theLoop().post (std::move (fn)); }
bool ClapMainThread::isCurrent() { return theLoop().isCurrent(); }
void ClapMainThread::wake() { theLoop().wake(); }
void ClapMainThread::addSource (Source& source) { theLoop().addSource (source); }
void ClapMainThread::removeSource (Source& source) { theLoop().removeSource (source); }

int64_t ClapMainThread::nowMs()
{
    // The steady clock does not jump when the system time is set, so due times stay valid; only
    // differences between its values mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
