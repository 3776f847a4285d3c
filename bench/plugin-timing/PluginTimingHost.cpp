// palvero_timing_host: a small block host of our own that times Palvero's VST 2 and VST3 binaries
// the same way on Linux and, cross-built, on Windows under Wine, so the two can be set side by side
// (bench/compare-windows.sh runs both). Each plug-in is left at its default settings and fed the
// benchmark's 48 kHz stereo music mix in 512-frame single-precision blocks; the time the
// processing takes per stereo frame is measured in rounds that visit every plug-in in turn, and
// the medians are printed. A second instance of each plug-in hears a second of the music and then
// --settle seconds of exact zeros (untimed), and is timed on more zeros: silence at rest.
//
//   palvero_timing_host [--seconds S] [--rounds N] [--settle S] [--env NAME=VALUE] PLUG-IN ...
//
// PLUG-IN is a VST 2 module (.so, .dll), driven through our own view of the interface
// (tests/hosts/vst2-host), or a VST3 bundle (.vst3), driven through the framework's hosting.
// --env sets an environment variable while the next plug-in's instances are made (PALVERO_KERNEL
// picks a kernel build, PALVERO_REST=off turns the rest on silence off) and names it in the table.
// Each line of the table is also printed as "result<TAB>name<TAB>music<TAB>silence" for scripts.

#include <juce_audio_processors/juce_audio_processors.h>

#include "bench/TimingHostOptions.h"
#include "tests/hosts/BuiltPluginScan.h"
#include "tests/hosts/vst2-host/Vst2Module.h"
#include "tests/processor/oracle/TestProgramme.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
 #include <stdlib.h> // _putenv_s
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Seconds on a steady clock. Thread CPU time would be better on a busy machine, but under Wine the
// Windows call for it reports nothing, and both builds must be timed alike: run the host pinned to
// one otherwise idle core (taskset -c N) and take medians.
double nowSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void setEnvironment (const std::string& name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s (name.c_str(), value.c_str()); // an empty value removes it
#else
    if (value.empty())
        unsetenv (name.c_str());
    else
        setenv (name.c_str(), value.c_str(), 1);
#endif
}

// The programme both instances of a plug-in are fed, a block at a time, into one stereo buffer
// (in place, as hosts mostly hand it over).
struct Programme
{
    std::vector<float> left, right, zeros;
    int numFrames = 0;
};

// One instance of a plug-in, processing whole 512-frame blocks of a programme.
class TimedInstance
{
public:
    virtual ~TimedInstance() = default;
    virtual bool ready() const = 0;
    // Processes frames [0, numFrames) of the music, or of the zeros; returns the seconds taken.
    virtual double process (const Programme& programme, bool silence, int numFrames) = 0;
};

// A VST 2 effect, driven through our own view of the interface.
class Vst2Instance : public TimedInstance
{
public:
    explicit Vst2Instance (vst2host::Vst2Module& module) : effect (module.openEffect())
    {
        if (effect == nullptr || effect->processReplacing == nullptr)
            return;

        using vst2host::Vst2Module;
        Vst2Module::dispatch (effect, vst2host::op::setSampleRate, 0, 0, nullptr, (float) sampleRate);
        Vst2Module::dispatch (effect, vst2host::op::setBlockSize, 0, blockSize);
        Vst2Module::dispatch (effect, vst2host::op::setProcessPrecision, 0, vst2host::precision32);
        Vst2Module::dispatch (effect, vst2host::op::mainsChanged, 0, 1);
        started = true;
    }

    bool ready() const override { return started; }

    double process (const Programme& programme, bool silence, int numFrames) override
    {
        float* channels[2] = { left.data(), right.data() };
        const double start = nowSeconds();

        for (int offset = 0; offset + blockSize <= numFrames; offset += blockSize)
        {
            std::memcpy (left.data(), (silence ? programme.zeros : programme.left).data() + offset, sizeof (float) * blockSize);
            std::memcpy (right.data(), (silence ? programme.zeros : programme.right).data() + offset, sizeof (float) * blockSize);
            effect->processReplacing (effect, channels, channels, blockSize);
        }

        return nowSeconds() - start;
    }

private:
    vst2host::Effect* effect;
    bool started = false;
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
};

// A VST3 plug-in, driven through the framework's hosting.
class Vst3Instance : public TimedInstance
{
public:
    Vst3Instance (juce::AudioPluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            std::fprintf (stderr, "could not create the VST3 instance: %s\n", error.toRawUTF8());
            return;
        }

        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~Vst3Instance() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool ready() const override { return instance != nullptr; }

    double process (const Programme& programme, bool silence, int numFrames) override
    {
        const double start = nowSeconds();

        for (int offset = 0; offset + blockSize <= numFrames; offset += blockSize)
        {
            buffer.copyFrom (0, 0, (silence ? programme.zeros : programme.left).data() + offset, blockSize);
            buffer.copyFrom (1, 0, (silence ? programme.zeros : programme.right).data() + offset, blockSize);
            midi.clear();
            instance->processBlock (buffer, midi);
        }

        return nowSeconds() - start;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

struct Timed
{
    std::string name;
    std::unique_ptr<TimedInstance> music, silence;
    std::vector<double> musicNs, silenceNs;
};

using timing_host::median;

// The C runtime's memcpy at the size the framework's VST3 wrapper copies four times for every
// 512-frame stereo block (each channel into its own buffer and back, 2 KB at a time): ns per
// call, median of five runs of a million calls, through a pointer the compiler cannot see
// through, so each call is the runtime's own.
double measureRuntimeCopy()
{
    static float from[blockSize], to[blockSize];
    void* (*volatile copy) (void*, const void*, size_t) = std::memcpy;
    constexpr int calls = 1000000;
    std::vector<double> copyNs;

    for (int run = 0; run < 5; ++run)
    {
        const double start = nowSeconds();
        for (int i = 0; i < calls; ++i)
            copy (to, from, sizeof (to));
        copyNs.push_back ((nowSeconds() - start) * 1e9 / calls);
    }

    return median (copyNs);
}

bool isVst3 (const std::string& path)
{
    const juce::String p (path);
    return p.endsWithIgnoreCase (".vst3") || p.endsWithIgnoreCase (".vst3/");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const timing_host::Options options = timing_host::parseOptions (argc, argv);
    const double seconds = options.seconds, settleSeconds = options.settleSeconds;
    const int rounds = options.rounds;

    if (! options.valid())
    {
        std::fprintf (stderr, "usage: %s [--seconds S] [--rounds N] [--settle S] [--env NAME=VALUE] PLUG-IN ...\n", argv[0]);
        return 2;
    }

    Programme programme;
    programme.numFrames = (int) (seconds * sampleRate) / blockSize * blockSize;
    const auto interleaved = TestProgramme::make (TestProgramme::Kind::musicMix, sampleRate, programme.numFrames, 2024);
    for (int n = 0; n < programme.numFrames; ++n)
    {
        programme.left.push_back ((float) interleaved[2 * (size_t) n]);
        programme.right.push_back ((float) interleaved[2 * (size_t) n + 1]);
    }
    programme.zeros.assign ((size_t) programme.numFrames, 0.0f);

    std::vector<std::unique_ptr<vst2host::Vst2Module>> modules;
    std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
    std::vector<Timed> timed;

    for (const auto& request : options.requests)
    {
        const std::string name = request.environment.substr (0, request.environment.find ('='));
        if (! name.empty())
            setEnvironment (name, request.environment.substr (name.size() + 1));

        Timed entry;
        entry.name = std::string (isVst3 (request.plugIn) ? "VST3" : "VST 2") + (name.empty() ? "" : " [" + request.environment + "]");

        if (isVst3 (request.plugIn))
        {
            formats.push_back (BuiltPluginScan::makeFormat ("VST3", request.plugIn));
            auto description = formats.back() != nullptr ? BuiltPluginScan::findPalvero (*formats.back(), request.plugIn) : nullptr;

            if (description != nullptr)
            {
                entry.music = std::make_unique<Vst3Instance> (*formats.back(), *description);
                entry.silence = std::make_unique<Vst3Instance> (*formats.back(), *description);
            }
        }
        else
        {
            modules.push_back (std::make_unique<vst2host::Vst2Module> (request.plugIn));

            if (modules.back()->isLoaded())
            {
                entry.music = std::make_unique<Vst2Instance> (*modules.back());
                entry.silence = std::make_unique<Vst2Instance> (*modules.back());
            }
            else
            {
                std::fprintf (stderr, "%s\n", modules.back()->getError().c_str());
            }
        }

        if (! name.empty())
            setEnvironment (name, "");

        if (entry.music == nullptr || ! entry.music->ready() || ! entry.silence->ready())
        {
            std::fprintf (stderr, "could not load %s\n", request.plugIn.c_str());
            return 1;
        }

        // A second of the music for both; then the silence instance settles in zeros.
        const int second = std::min (programme.numFrames, (int) sampleRate / blockSize * blockSize);
        entry.music->process (programme, false, second);
        entry.silence->process (programme, false, second);
        for (double settled = 0.0; settled < settleSeconds; settled += seconds)
            entry.silence->process (programme, true, programme.numFrames);

        timed.push_back (std::move (entry));
    }

    // Rounds that visit every instance in turn, so a burst of load from other processes on a
    // shared machine spreads over all of them.
    for (int round = 0; round < rounds; ++round)
        for (auto& entry : timed)
        {
            entry.musicNs.push_back (entry.music->process (programme, false, programme.numFrames) * 1e9 / programme.numFrames);
            entry.silenceNs.push_back (entry.silence->process (programme, true, programme.numFrames) * 1e9 / programme.numFrames);
        }

    std::printf ("Time per stereo frame: 48 kHz, %d-frame single-precision blocks, %.0f s per round, median of %d rounds;\n"
                 "music: the music mix; silence at rest: exact zeros after %.0f s of them\n",
                 blockSize, seconds, rounds, settleSeconds);
    std::printf ("%-36s %10s %16s %10s\n", "plug-in", "music", "silence at rest", "/ music");

    for (const auto& entry : timed)
    {
        const double music = median (entry.musicNs), silence = median (entry.silenceNs);
        std::printf ("%-36s %10.2f %16.2f %9.2fx\n", entry.name.c_str(), music, silence, silence / music);
    }

    for (const auto& entry : timed)
        std::printf ("result\t%s\t%.3f\t%.3f\n", entry.name.c_str(), median (entry.musicNs), median (entry.silenceNs));

    std::printf ("runtime\t%.2f\n", measureRuntimeCopy());

    return 0;
}
