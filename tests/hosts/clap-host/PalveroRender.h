#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hosts/clap-host/ClapProcessing.h"

// palvero-render, the reference for the plug-in's sound, run as a user runs it on a 32-bit float
// WAV file of the programme in a work folder of its own.
namespace PalveroRender
{
// One setting of the six parameters, as plain 0..1 values, and how the tool processes.
struct Settings
{
    bool enable = true;
    double trim = 1.0, amount = 0.5, wide = 0.3, bass = 0.0, out = 0.5;

    // The same values as a CLAP host sets them.
    std::vector<std::pair<std::string, double>> asParameters() const
    {
        return { { "Enable", enable ? 1.0 : 0.0 }, { "Trim", trim }, { "Amount", amount }, { "Wide", wide }, { "Bass", bass }, { "Out", out } };
    }
};

struct Result
{
    Channels<float> output;
    std::string failure;   // empty when the tool ran and its file was read
};

Result render (const std::filesystem::path& workFolder, const Channels<float>& input, double sampleRateHz,
               const Settings& settings, int blockSize, bool doublePrecision);
} // namespace PalveroRender
