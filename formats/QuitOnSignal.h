#pragma once

#include <functional>

// Asks the application to quit, as closing its window does, when the process is sent SIGTERM (a
// desktop session or a session manager ending it, `kill`) or SIGINT (Ctrl+C in a terminal). Left
// to their defaults, SIGTERM ends the process on the spot, with its JACK client never closed and
// the knob settings never saved, and the framework's own SIGINT handling quits without saving
// them. The signal handler only writes to a pipe; the request reaches the message thread through
// the framework's event loop, which watches the pipe.
class QuitOnSignal
{
public:
    // Made and destroyed on the message thread; quit is called there.
    explicit QuitOnSignal (std::function<void()> quit);
    ~QuitOnSignal();

    QuitOnSignal (const QuitOnSignal&) = delete;
    QuitOnSignal& operator= (const QuitOnSignal&) = delete;

private:
    std::function<void()> quit;
    int readEnd = -1;
};
