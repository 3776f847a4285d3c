#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program a test starts with environment variables of its own and its output in a log file,
// and ends with a signal, the way a desktop session or a session manager ends a program.
class ChildProgram
{
public:
    // command[0] is looked up on PATH; each of environment is NAME=value, replacing any variable of
    // that name the test run has. isRunning() is false when the program could not be started.
    ChildProgram (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::string& logFile);

    // Kills the program if it still runs.
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool isRunning();

    // Sends signalNumber and waits up to timeoutMs for the program to end: its exit code, 128 plus
    // the signal's number when a signal ended it, or nothing when it was still running.
    std::optional<int> endWith (int signalNumber, int timeoutMs);

    // Waits up to timeoutMs for the program to end by itself: its exit code as endWith gives it.
    std::optional<int> waitForExit (int timeoutMs);

    // The log so far, for a failure's message.
    std::string log() const;

private:

    pid_t pid = -1;
    std::optional<int> exitCode;
    std::string logPath;
};
