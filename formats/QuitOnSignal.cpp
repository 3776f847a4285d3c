#include "formats/QuitOnSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Where the handler writes; a signal can arrive on any thread, at any moment.
std::atomic<int> signalPipeWriteEnd { -1 };

extern "C" void writeQuitRequest (int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int interruptedErrno = errno;
    const int fd = signalPipeWriteEnd.load();

    if (fd >= 0)
    {
        const char request = 'q';
        [[maybe_unused]] const auto written = ::write (fd, &request, 1);
    }

    errno = interruptedErrno;
}

constexpr int quitSignals[] = { SIGTERM, SIGINT };
} // namespace

QuitOnSignal::QuitOnSignal (std::function<void()> quitToCall)
    : quit (std::move (quitToCall))
{
    int ends[2] = { -1, -1 };

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    signalPipeWriteEnd.store (ends[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char requests[16];

        while (::read (fd, requests, sizeof (requests)) > 0) {}

        quit();
    });

    struct sigaction action {};
    action.sa_handler = writeQuitRequest;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (const int signalNumber : quitSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    if (readEnd < 0)
        return;

    // Back to the defaults: a signal after this point ends the process as it would any program
    // that is already on its way out.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);

    for (const int signalNumber : quitSignals)
        ::sigaction (signalNumber, &action, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (signalPipeWriteEnd.exchange (-1));
    ::close (readEnd);
}
