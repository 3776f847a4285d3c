/*
 * Renders a programme through an external tool and hands back its samples. The input goes to a
 * float WAV file in the work folder, the settings become command-line arguments, and the file the
 * tool leaves is read back. Whichever step goes wrong first puts its reason in the result's
 * failure and ends the render.
 */
#include "tests/hosts/clap-host/PalveroRender.h"

#include "tests/hosts/clap-host/FloatWav.h"
#include "tests/tools/ToolProcess.h"

#include <cstdio>

namespace
{
// Values as the tool parses them: enough digits that the float each side makes is the same.
std::string number (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}
} // namespace

PalveroRender::Result PalveroRender::render (const std::filesystem::path& workFolder, const Channels<float>& input,
                                             double sampleRateHz, const Settings& settings, int blockSize, bool doublePrecision)
{
    Result result;
    std::filesystem::create_directories (workFolder);
    // The file names are fixed, so renders running at the same time need separate work folders. An
    // earlier output is removed so that it cannot pass for this run's.
    const auto in = workFolder / "in.wav", out = workFolder / "out.wav";
    std::filesystem::remove (out);

    if (! FloatWav::write (in.string(), input, sampleRateHz))
    {
        result.failure = "could not write " + in.string();
        return result;
    }

    std::vector<std::string> arguments { in.string(), out.string(),
                                         "--enable", settings.enable ? "on" : "off",
                                         "--trim", number (settings.trim), "--amount", number (settings.amount),
                                         "--wide", number (settings.wide), "--bass", number (settings.bass),
                                         "--out", number (settings.out),
                                         "--block", std::to_string (blockSize), "--bits", "32" };
    if (doublePrecision)
        arguments.push_back ("--double");

    const auto run = ToolProcess (arguments, workFolder).wait();

    if (run.exitCode != 0)
    {
        result.failure = "palvero-render exited with " + std::to_string (run.exitCode) + ": " + run.err;
        return result;
    }

    std::string error;
    auto audio = FloatWav::read (out.string(), error);

    // The rates must match exactly, and the WAV header holds whole hertz, so a fractional
    // sampleRateHz always ends here as a failure.
    if (! audio || audio->sampleRateHz != sampleRateHz)
    {
        result.failure = audio ? "the render is at " + std::to_string (audio->sampleRateHz) + " Hz" : error;
        return result;
    }

    result.output = std::move (audio->channels);
    return result;
}
