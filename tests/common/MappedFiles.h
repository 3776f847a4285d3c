#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// Which copy of a binary the process runs, told apart by the files the loader mapped. The kernel
// names a mapped file by its real path; paths to compare with go through canonicalPath.
inline std::string canonicalPath (const std::string& path)
{
    return std::filesystem::weakly_canonical (path).string();
}

// Every mapped file of this process whose path ends in fileName.
inline std::set<std::string> mappedFilesNamed (const std::string& fileName)
{
    std::set<std::string> files;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        const auto path = line.find ('/');
        if (path != std::string::npos && line.size() > fileName.size()
            && line.compare (line.size() - fileName.size(), fileName.size(), fileName) == 0)
            files.insert (canonicalPath (line.substr (path)));
    }

    return files;
}
