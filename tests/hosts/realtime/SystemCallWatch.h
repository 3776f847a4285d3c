#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Sees every system call one thread makes, through the kernel's seccomp user notification: the
// watched thread installs a filter that hands each of its system calls to a supervising thread,
// which notes it (while counting is on) and lets it continue unchanged. Calls that never enter the
// kernel (the vDSO's clock reads) are not system calls and are not seen.
//
//   SystemCallWatch watch;
//   std::thread audio ([&] { if (watch.watchThisThread()) { ...; watch.setCounting (true); ... } });
//   audio.join();
//   watch.finish();   // then calls()
//
// A watched thread stays watched until it ends; end it before finishing the watch.
class SystemCallWatch
{
public:
    struct Call
    {
        int number;
        std::uint64_t instructionAddress;
        std::size_t context;    // what the context function returned while the call waited
    };

    // context, if given, is asked while each noted call waits, on the supervising thread: for
    // example how many other events the watched thread had caused by then.
    explicit SystemCallWatch (std::function<std::size_t()> context = {});
    ~SystemCallWatch();

    // Called on the thread to watch. False (with reason()) when the kernel refuses the filter.
    bool watchThisThread();

    // Called by the watched thread: whether its calls from now on are noted. No system call.
    void setCounting (bool on) { counting.store (on); }

    // Stops supervising; the watched thread must have ended.
    void finish();

    std::vector<Call> calls() const;
    const std::string& reason() const { return failure; }

    static std::string nameOf (int number);

    SystemCallWatch (const SystemCallWatch&) = delete;
    SystemCallWatch& operator= (const SystemCallWatch&) = delete;

private:
    void supervise();

    std::function<std::size_t()> context;
    std::atomic<int> listener { -1 };
    std::atomic<bool> counting { false };
    std::atomic<bool> finishing { false };
    std::string failure;

    mutable std::mutex callsLock;
    std::vector<Call> noted;
    std::thread supervisor;
};
