/*
 * Plays the host to a CLAP plug-in: it hands out the callback tables a plug-in asks for by id, and
 * counts or answers what comes back through them. Timers and file descriptors the plug-in
 * registers are kept in maps that change on the main thread. The object adds itself as a source to
 * ClapMainThread, and its turn and descriptor handlers call into the plug-in from there. These
 * handlers do nothing until attach has given them a plug-in.
 */
#include "tests/hosts/clap-host/ClapHost.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace
{
// Plain thread-local of the initial-exec model: the plug-in asks it on its audio thread, where
// reading it must not reach the allocator.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool onAudioThread = false;
} // namespace

// The flag belongs to the calling thread and is cleared at the end, not restored, so scopes on one
// thread must not be nested.
ClapHost::AudioThreadScope::AudioThreadScope() { onAudioThread = true; }
ClapHost::AudioThreadScope::~AudioThreadScope() { onAudioThread = false; }
bool ClapHost::isAudioThread() { return onAudioThread; }

const clap_host_log ClapHost::logExtension {
    [] (const clap_host* h, clap_log_severity severity, const char* message) { from (h).addLine (severity, message); }
};

const clap_host_thread_check ClapHost::threadCheckExtension {
    [] (const clap_host*) { return ClapMainThread::isCurrent(); },
    [] (const clap_host*) { return isAudioThread(); }
};

// Ids count upwards and are not handed out again after unregistering, so an id still waiting in
// onTurn cannot hit a newer timer.
const clap_host_timer_support ClapHost::timerExtension {
    [] (const clap_host* h, uint32_t periodMs, clap_id* timerId)
    {
        auto& self = from (h);

        if (! ClapMainThread::isCurrent() || timerId == nullptr)
        {
            self.addLine (CLAP_LOG_PLUGIN_MISBEHAVING, "register_timer called off the main thread");
            return false;
        }

        // A period of 0 would have the timer fire at every turn of the loop.
        const auto period = std::max<uint32_t> (periodMs, 1);
        *timerId = self.nextTimerId++;
        // The first call comes a whole period after registering: period 30 at 1000 ms is due at
        // 1030.
        self.timers[*timerId] = { period, ClapMainThread::nowMs() + period };
        return true;
    },
    [] (const clap_host* h, clap_id timerId)
    {
        auto& self = from (h);

        if (! ClapMainThread::isCurrent())
        {
            self.addLine (CLAP_LOG_PLUGIN_MISBEHAVING, "unregister_timer called off the main thread");
            return false;
        }

        // False for an id that is unknown or already unregistered.
        return self.timers.erase (timerId) == 1;
    }
};

// A descriptor has one entry: registering it again is refused, and changing its flags goes through
// the second callback, which in turn needs an existing entry.
const clap_host_posix_fd_support ClapHost::fdExtension {
    [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = from (h);

        if (! ClapMainThread::isCurrent() || self.descriptors.count (fd) != 0)
            return false;

        self.descriptors[fd] = flags;
        return true;
    },
    [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
    {
        auto& self = from (h);
        auto found = self.descriptors.find (fd);

        if (! ClapMainThread::isCurrent() || found == self.descriptors.end())
            return false;

        found->second = flags;
        return true;
    },
    [] (const clap_host* h, int fd)
    {
        auto& self = from (h);
        return ClapMainThread::isCurrent() && self.descriptors.erase (fd) == 1;
    }
};

// Requests are counted; only a resize can be granted, and only when a test has set
// onResizeRequest. Show and hide are answered with false.
const clap_host_gui ClapHost::guiExtension {
    [] (const clap_host* h) { ++from (h).asked.guiResizeHintsChanged; },
    [] (const clap_host* h, uint32_t width, uint32_t height)
    {
        auto& self = from (h);
        ++self.asked.guiResize;
        return self.onResizeRequest ? self.onResizeRequest (width, height) : false;
    },
    [] (const clap_host* h) { ++from (h).asked.guiShow; return false; },
    [] (const clap_host* h) { ++from (h).asked.guiHide; return false; },
    [] (const clap_host* h, bool) { ++from (h).asked.guiClosed; }
};

const clap_host_params ClapHost::paramsExtension {
    [] (const clap_host* h, clap_param_rescan_flags) { ++from (h).asked.paramsRescan; },
    [] (const clap_host* h, clap_id, clap_param_clear_flags) { ++from (h).asked.paramsClear; },
    [] (const clap_host* h) { ++from (h).asked.paramsFlush; }
};

const clap_host_state ClapHost::stateExtension {
    [] (const clap_host* h) { ++from (h).asked.stateDirty; }
};

const clap_host_latency ClapHost::latencyExtension {
    [] (const clap_host* h) { ++from (h).asked.latencyChanged; }
};

const clap_host_audio_ports ClapHost::audioPortsExtension {
    [] (const clap_host*, uint32_t) { return true; },
    [] (const clap_host* h, uint32_t) { ++from (h).asked.audioPortsRescan; }
};

ClapHost::ClapHost (Offers offersToMake)
    : offers (offersToMake)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Palvero test host";
    host.vendor = "KORVEN-SONA";
    host.url = "https://korven-sona.com/";
    host.version = "1.0.0";
    host.get_extension = [] (const clap_host* h, const char* id) { return from (h).extension (id); };
    host.request_restart = [] (const clap_host* h) { ++from (h).asked.restart; };
    host.request_process = [] (const clap_host* h) { ++from (h).asked.process; };
    host.request_callback = [] (const clap_host* h)
    {
        auto& self = from (h);
        ++self.asked.callback;
        // Set before the wake, or the loop could wake, find no callback wanted and wait again.
        self.callbackWanted.store (true);
        ClapMainThread::wake();
    };

    // Comes last, so the main thread meets the host with its table filled in.
    onClapMainThread ([this] { ClapMainThread::addSource (*this); });
}

ClapHost::~ClapHost()
{
    // Taken out on the main thread, where the handlers run, before the maps they use are
    // destroyed.
    onClapMainThread ([this] { ClapMainThread::removeSource (*this); });
}

const void* ClapHost::extension (const char* id) const
{
    if (std::strcmp (id, CLAP_EXT_LOG) == 0)
        return &logExtension;
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheckExtension;
    // Timers and descriptors depend on the offers, so a test can present a host without them; the
    // plug-in then gets null, as for an unknown id.
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && offers.timerSupport)
        return &timerExtension;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && offers.posixFdSupport)
        return &fdExtension;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &guiExtension;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &paramsExtension;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &stateExtension;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latencyExtension;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPortsExtension;
    return nullptr;
}

// The pointer is not owned. Passing null detaches the plug-in, after which the handlers return at
// once.
void ClapHost::attach (const clap_plugin* pluginToCall)
{
    plugin = pluginToCall;
}

void ClapHost::addLine (clap_log_severity severity, const char* message)
{
    const std::lock_guard<std::mutex> lock (logLock);
    lines.push_back ({ severity, message != nullptr ? message : "" });
}

std::vector<ClapHost::LogLine> ClapHost::log() const
{
    // The copy is made under the lock, so a caller can walk it while other threads go on logging.
    const std::lock_guard<std::mutex> lock (logLock);
    return lines;
}

std::vector<std::string> ClapHost::misbehaviour() const
{
    std::vector<std::string> found;

    for (const auto& line : log())
        if (line.severity == CLAP_LOG_HOST_MISBEHAVING || line.severity == CLAP_LOG_PLUGIN_MISBEHAVING)
            found.push_back ((line.severity == CLAP_LOG_HOST_MISBEHAVING ? "host misbehaving: " : "plug-in misbehaving: ") + line.message);

    return found;
}

size_t ClapHost::timersRegistered() const
{
    return onClapMainThread ([this] { return timers.size(); });
}

size_t ClapHost::descriptorsWatched() const
{
    return onClapMainThread ([this] { return descriptors.size(); });
}

std::vector<int> ClapHost::descriptorsClosedWhileWatched() const
{
    return onClapMainThread ([this] { return closedWhileWatched; });
}

// Gives 0 for at once and -1 for no timer. Overdue timers are clamped to 0, so a real wait is
// never taken for -1: at 1000 ms, timers due at 1030 and 990 give 30 and 0, hence 0.
int64_t ClapHost::millisecondsToNextTimer (int64_t nowMs)
{
    if (callbackWanted.load())
        return 0;

    int64_t soonest = -1;

    for (const auto& [id, timer] : timers)
        soonest = soonest < 0 ? std::max<int64_t> (0, timer.dueMs - nowMs) : std::min (soonest, std::max<int64_t> (0, timer.dueMs - nowMs));

    return soonest;
}

void ClapHost::onTurn (int64_t nowMs)
{
    if (plugin == nullptr)
        return;

    // Cleared before the call, so a request made inside on_main_thread is kept for the next turn.
    if (callbackWanted.exchange (false))
        plugin->on_main_thread (plugin);

    const auto* timerSupport = static_cast<const clap_plugin_timer_support*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));

    // The callback may register or unregister timers: take the due ones first.
    std::vector<clap_id> due;
    for (auto& [id, timer] : timers)
        if (timer.dueMs <= nowMs)
        {
            due.push_back (id);
            // Counted from now and not from the missed time, so a late timer fires once without
            // catching up: period 30, due at 1030, reached at 1100, is next due at 1130.
            timer.dueMs = nowMs + timer.periodMs;
        }

    // Looked up again, since an earlier callback in this turn may have unregistered it.
    for (const auto id : due)
        if (timers.count (id) != 0 && timerSupport != nullptr)
        {
            ++timerCalls;
            timerSupport->on_timer (plugin, id);
        }
}

void ClapHost::appendWatched (std::vector<Watched>& watched)
{
    if (plugin == nullptr)
        return;

    for (const auto& [fd, flags] : descriptors)
    {
        // Error interest needs no bit here: poll reports errors and hang-ups unasked, even with
        // events at 0.
        short events = 0;
        events |= (flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0;
        events |= (flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0;
        watched.push_back ({ fd, events });
    }
}

void ClapHost::descriptorReady (int fd, short revents)
{
    auto found = descriptors.find (fd);

    if (plugin == nullptr || found == descriptors.end())
        return;

    // The descriptor was closed while still registered. It is noted for the tests and dropped,
    // since poll would otherwise return at once for it every time.
    if ((revents & POLLNVAL) != 0)
    {
        closedWhileWatched.push_back (fd);
        descriptors.erase (found);
        return;
    }

    clap_posix_fd_flags_t flags = 0;
    flags |= (revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : 0;
    flags |= (revents & POLLOUT) != 0 ? CLAP_POSIX_FD_WRITE : 0;
    flags |= (revents & (POLLERR | POLLHUP)) != 0 ? CLAP_POSIX_FD_ERROR : 0;
    // Keeps what the plug-in registered for, and errors in any case: with read alone registered,
    // POLLIN and POLLOUT give read, and POLLHUP alone gives error.
    flags &= found->second | CLAP_POSIX_FD_ERROR;

    if (flags == 0)
        return;

    if (const auto* fdSupport = static_cast<const clap_plugin_posix_fd_support*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT)))
    {
        ++descriptorCalls;
        fdSupport->on_fd (plugin, fd, flags);
    }
}
