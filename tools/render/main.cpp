// palvero-render: runs an audio file, or a built-in demo mix, through the Palvero processor
// without a host, and reports levels, gain reduction and speed.

#include "tools/render/AudioFileOutput.h"
#include "tools/render/DemoSignal.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"

#include <csignal>
#include <cstdio>

namespace
{
// A signal handler may portably do little more than write to this type, so it only raises the flag
// and the renderer stops itself when it next polls.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void requestInterrupt (int)
{
    interruptRequested = 1;
}

// Hands exitCode back so that main can report and return in one statement: 2 for unusable
// arguments, 1 when writing the demo or rendering fails.
int fail (const juce::String& message, int exitCode)
{
    // Always exactly one line, whatever the file names or system messages hold.
    const auto line = "palvero-render: " + message.replaceCharacters ("\r\n", "  ").trimEnd() + "\n";
    std::fputs (line.toRawUTF8(), stderr);
    return exitCode;
}

// Sets description only once the commit has succeeded, so a failure at any step leaves the
// caller's string untouched.
juce::Result writeDemoSignal (const juce::File& file, int bitsPerSample, juce::String& description)
{
    const auto signal = DemoSignal::create();
    std::unique_ptr<AudioFileOutput> output;

    if (auto opened = AudioFileOutput::open (file, DemoSignal::sampleRate, signal.getNumChannels(), bitsPerSample, output);
        opened.failed())
        return opened;

    if (auto written = output->write (signal, signal.getNumSamples()); written.failed())
        return written;

    if (auto committed = output->commit(); committed.failed())
        return committed;

    description = "Demo signal: " + file.getFullPathName() + " (" + juce::String (DemoSignal::lengthSeconds, 1)
                  + " s of stereo music at " + juce::String ((int) DemoSignal::sampleRate) + " Hz, "
                  + output->describeFormat() + ")\n";
    return juce::Result::ok();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;

    if (auto parsed = RenderOptions::parse (arguments, options); parsed.failed())
        return fail (parsed.getErrorMessage(), 2);

    if (options.mode == RenderOptions::Mode::help)
    {
        std::fputs (RenderOptions::usage().toRawUTF8(), stdout);
        return 0;
    }

    // A signal that arrives while the demo is being written only sets the flag: the demo is still
    // finished, and the render is abandoned when it polls shouldStop.
    std::signal (SIGINT, requestInterrupt);
    std::signal (SIGTERM, requestInterrupt);

    juce::String demoDescription;

    if (options.mode == RenderOptions::Mode::demo)
    {
        // In demo mode the input is itself a file to be written, so this check has to come before
        // the demo signal replaces whatever is there.
        if (Renderer::isSameFile (options.input, options.output))
            return fail ("DRY_OUT and WET_OUT are the same file: choose two files", 2);

        // From here on the demo file is an ordinary input, and both modes share the render below.
        if (auto written = writeDemoSignal (options.input, options.bitsFor (options.input), demoDescription); written.failed())
            return fail (written.getErrorMessage(), 1);
    }

    Renderer renderer (options);
    renderer.shouldStop = [] { return interruptRequested != 0; };

    if (auto rendered = renderer.render (options.input, options.output); rendered.failed())
        return fail (rendered.getErrorMessage(), 1);

    // The description is empty outside demo mode, leaving just the report. Standard output gets
    // nothing from main when a render fails, as errors go to stderr.
    std::fputs ((demoDescription + renderer.report()).toRawUTF8(), stdout);
    return 0;
}
