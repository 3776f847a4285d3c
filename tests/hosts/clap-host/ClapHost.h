#pragma once

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/hosts/clap-host/ClapMainThread.h"

// The host side of one plug-in instance: the clap_host the plug-in is made with and the host
// extensions a desktop DAW on Linux offers it: log, thread-check, timer-support, posix-fd-support,
// gui, params, state, latency and audio-ports. What the plug-in asks of the host is kept for the
// tests to look at: its log (the wrapper's own checks report a host that breaks the format's rules
// there), the timers and descriptors it has registered, its requests.
// Which of the optional extensions a host offers.
struct ClapHostOffers
{
    bool timerSupport = true;
    bool posixFdSupport = true;
};

class ClapHost : private ClapMainThread::Source
{
public:
    using Offers = ClapHostOffers;

    explicit ClapHost (Offers offers = {});
    ~ClapHost() override;

    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    const clap_host* clapHost() const { return &host; }

    // The instance made with this host; the host calls it back from now on (its timers, its
    // descriptors, on_main_thread). Null when it is destroyed. Main thread.
    void attach (const clap_plugin* plugin);

    struct LogLine { clap_log_severity severity; std::string message; };
    std::vector<LogLine> log() const;
    // The lines where the plug-in reported the host breaking the format's rules, or itself.
    std::vector<std::string> misbehaviour() const;

    // The plug-in's registrations as they stand now (read on the main thread).
    size_t timersRegistered() const;
    size_t descriptorsWatched() const;
    // How often each was served.
    uint64_t timerCallbacks() const { return timerCalls.load(); }
    uint64_t descriptorCallbacks() const { return descriptorCalls.load(); }
    // Descriptors the plug-in closed while still asking the host to watch them.
    std::vector<int> descriptorsClosedWhileWatched() const;

    struct Requests
    {
        std::atomic<int> restart { 0 }, process { 0 }, callback { 0 }, paramsRescan { 0 }, paramsClear { 0 },
            paramsFlush { 0 }, stateDirty { 0 }, latencyChanged { 0 }, audioPortsRescan { 0 }, guiResize { 0 },
            guiResizeHintsChanged { 0 }, guiShow { 0 }, guiHide { 0 }, guiClosed { 0 };
    };
    const Requests& requests() const { return asked; }

    // What the host does when the panel asks to be resized (the window holding it); main thread.
    std::function<bool (uint32_t width, uint32_t height)> onResizeRequest;

    // The host's audio threads say so to the plug-in (thread-check) while one of these lives on them.
    struct AudioThreadScope
    {
        AudioThreadScope();
        ~AudioThreadScope();
    };
    static bool isAudioThread();

private:
    const void* extension (const char* id) const;

    int64_t millisecondsToNextTimer (int64_t nowMs) override;
    void onTurn (int64_t nowMs) override;
    void appendWatched (std::vector<Watched>&) override;
    void descriptorReady (int fd, short revents) override;

    void addLine (clap_log_severity severity, const char* message);

    static ClapHost& from (const clap_host* host) { return *static_cast<ClapHost*> (host->host_data); }

    Offers offers;
    clap_host host {};
    const clap_plugin* plugin = nullptr;

    struct Timer { uint32_t periodMs; int64_t dueMs; };
    std::map<clap_id, Timer> timers;   // main thread
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> descriptors;   // main thread
    std::vector<int> closedWhileWatched;
    std::atomic<uint64_t> timerCalls { 0 }, descriptorCalls { 0 };
    std::atomic<bool> callbackWanted { false };

    mutable std::mutex logLock;
    std::vector<LogLine> lines;
    Requests asked;

    static const clap_host_log logExtension;
    static const clap_host_thread_check threadCheckExtension;
    static const clap_host_timer_support timerExtension;
    static const clap_host_posix_fd_support fdExtension;
    static const clap_host_gui guiExtension;
    static const clap_host_params paramsExtension;
    static const clap_host_state stateExtension;
    static const clap_host_latency latencyExtension;
    static const clap_host_audio_ports audioPortsExtension;
};
