/*
 * Runs the render tool in a child process and turns its end into a ToolRun. The constructor forks
 * with both output streams sent to files, and wait() reaps the child before reading those files,
 * so their text is complete. runWithTerminal does the whole run in one call and collects stderr
 * through a pseudo-terminal instead.
 */
#include "tests/tools/ToolProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string readWholeFile (const fs::path& path)
{
    std::ifstream stream (path, std::ios::binary);
    std::stringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

namespace
{
// The tool's command line as execv takes it. Everything the child needs is made before fork:
// after it only system calls are safe.
struct ToolCommandLine
{
    explicit ToolCommandLine (const std::vector<std::string>& arguments)
    {
        words.push_back (PALVERO_RENDER_TOOL);
        words.insert (words.end(), arguments.begin(), arguments.end());

        // Pointers are taken only once words is complete: a later insertion could move the strings
        // and leave them dangling.
        for (auto& word : words)
            pointers.push_back (word.data());
        pointers.push_back (nullptr);
    }

    std::vector<std::string> words;
    std::vector<char*> pointers;
};
} // namespace

ToolProcess::ToolProcess (const std::vector<std::string>& arguments, const fs::path& captureFolder)
    : outPath (captureFolder / "stdout.txt"), errPath (captureFolder / "stderr.txt")
{
    ToolCommandLine commandLine (arguments);
    auto& raw = commandLine.pointers;

    pid = fork();

    if (pid == 0)
    {
        const int outFd = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (outFd, STDOUT_FILENO);
        dup2 (errFd, STDERR_FILENO);
        execv (raw[0], raw.data());
        // Reached only if execv fails. _exit ends the child without running the test process's
        // exit handlers or flushing its copied stdio buffers.
        _exit (127);
    }
}

void ToolProcess::interrupt() const
{
    kill (pid, SIGINT);
}

ToolRun ToolProcess::wait() const
{
    int status = 0;
    waitpid (pid, &status, 0);

    ToolRun run;
    // A tool ended by SIGINT (2) gives 128 + 2 = 130.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = readWholeFile (outPath);
    run.err = readWholeFile (errPath);
    return run;
}

ToolRun runWithTerminal (const std::vector<std::string>& arguments, const fs::path& captureFolder)
{
    const auto outPath = captureFolder / "stdout.txt";
    ToolCommandLine commandLine (arguments);
    auto& raw = commandLine.pointers;

    int terminal = -1;
    const pid_t pid = forkpty (&terminal, nullptr, nullptr, nullptr);

    if (pid == 0)
    {
        const int outFd = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // forkpty has already put all three standard streams on the terminal, so only stdout is
        // moved away.
        dup2 (outFd, STDOUT_FILENO);
        execv (raw[0], raw.data());
        _exit (127);
    }

    ToolRun run;

    if (pid < 0)
    {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }

    char chunk[4096];
    ssize_t got = 0;

    // Draining comes before waitpid, because a child blocked on a full terminal buffer would never
    // exit. On Linux the loop usually ends with a read error once the child's side closes, not
    // with 0.
    while ((got = read (terminal, chunk, sizeof (chunk))) > 0)
        run.err.append (chunk, (size_t) got);

    close (terminal);
    int status = 0;
    waitpid (pid, &status, 0);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = readWholeFile (outPath);
    return run;
}
