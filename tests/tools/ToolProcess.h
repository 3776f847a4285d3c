#pragma once

// palvero-render run as a user runs it, as a child process of the test.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

// How a run of the tool ended: its exit status (128 + the signal when a signal ended it) and
// what it wrote to stdout and stderr.
struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

std::string readWholeFile (const std::filesystem::path& path);

// One palvero-render process with stdout and stderr captured in files outside the work folder.
class ToolProcess
{
public:
    ToolProcess (const std::vector<std::string>& arguments, const std::filesystem::path& captureFolder);

    void interrupt() const;
    ToolRun wait() const;

private:
    std::filesystem::path outPath, errPath;
    pid_t pid = -1;
};

// Runs the tool with stderr on a pseudo-terminal, as in a shell, and stdout in a file.
ToolRun runWithTerminal (const std::vector<std::string>& arguments, const std::filesystem::path& captureFolder);
