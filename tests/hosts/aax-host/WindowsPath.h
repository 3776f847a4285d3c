#pragma once

#include <string>

namespace aaxhost
{
// A path handed in from the Linux side (the build's paths, the test runner's arguments) as this
// Windows program under Wine opens it: Unix paths on drive Z:, where Wine shows the Unix root.
inline std::string windowsPathOf (std::string path)
{
    if (! path.empty() && path.front() == '/')
        path = "Z:" + path;

    for (auto& c : path)
        if (c == '/')
            c = '\\';

    return path;
}
} // namespace aaxhost
