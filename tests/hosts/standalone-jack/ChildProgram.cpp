#include "tests/hosts/standalone-jack/ChildProgram.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
std::string nameOf (const std::string& assignment)
{
    return assignment.substr (0, assignment.find ('='));
}

int exitCodeFrom (int status)
{
    return WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
}
} // namespace

ChildProgram::ChildProgram (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                            const std::string& logFile)
    : logPath (logFile)
{
    std::vector<std::string> variables (environment);

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string inherited (*variable);
        bool replaced = false;

        for (const auto& own : environment)
            replaced = replaced || nameOf (own) == nameOf (inherited);

        if (! replaced)
            variables.push_back (inherited);
    }

    std::vector<char*> argv, envp;

    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));

    for (const auto& variable : variables)
        envp.push_back (const_cast<char*> (variable.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram()
{
    if (isRunning())
        endWith (SIGKILL, 10000);
}

bool ChildProgram::isRunning()
{
    return pid > 0 && ! waitForExit (0).has_value();
}

std::optional<int> ChildProgram::endWith (int signalNumber, int timeoutMs)
{
    if (isRunning())
        ::kill (pid, signalNumber);

    return waitForExit (timeoutMs);
}

std::optional<int> ChildProgram::waitForExit (int timeoutMs)
{
    if (pid <= 0 || exitCode.has_value())
        return exitCode;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exitCode = exitCodeFrom (status);
            return exitCode;
        }

        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

std::string ChildProgram::log() const
{
    std::ifstream file (logPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
