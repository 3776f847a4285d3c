#pragma once

// The command line and the medians shared by the block-based timing hosts (bench/lv2 and
// bench/plugin-timing):
//   HOST [--seconds S] [--rounds N] [--settle S] [--env NAME=VALUE] PLUG-IN [[--env NAME=VALUE] PLUG-IN...]
// --env applies to the plug-in after it. Anything that is not an option names a plug-in (an LV2
// URI, or a VST 2 or VST3 module).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace timing_host
{
struct Options
{
    double seconds = 10.0;       // of music per round
    double settleSeconds = 90.0; // of zeros before silence at rest is timed
    int rounds = 7;

    struct Request
    {
        std::string plugIn;
        std::string environment; // NAME=VALUE, or empty
    };
    std::vector<Request> requests;

    bool valid() const { return ! requests.empty() && seconds > 0.0 && rounds > 0 && settleSeconds >= 0.0; }
};

inline Options parseOptions (int argc, char** argv)
{
    Options options;
    std::string nextEnvironment;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc)
            options.seconds = std::atof (argv[++i]);
        else if (argument == "--rounds" && i + 1 < argc)
            options.rounds = std::atoi (argv[++i]);
        else if (argument == "--settle" && i + 1 < argc)
            options.settleSeconds = std::atof (argv[++i]);
        else if (argument == "--env" && i + 1 < argc && std::strchr (argv[i + 1], '=') != nullptr)
            nextEnvironment = argv[++i];
        else
        {
            options.requests.push_back ({ argument, nextEnvironment });
            nextEnvironment.clear();
        }
    }

    return options;
}

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}
} // namespace timing_host
