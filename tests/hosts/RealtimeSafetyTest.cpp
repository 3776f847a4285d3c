#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "tests/common/BufferChecks.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/TestSignals.h"
#include "tests/hosts/BuiltPluginLoader.h"

#if PALVERO_REALTIME_PROBE
 #include "tests/hosts/realtime/RealtimeProbe.h"
 #include "tests/hosts/realtime/SystemCallWatch.h"
#endif

// What the built plug-in does on the host's audio thread once it is running. The plug-in is loaded
// through the framework's hosting, as a DAW loads it; the host's audio thread is a thread of this
// test whose allocator and lock calls are counted (tests/hosts/realtime/RealtimeProbe) and whose
// system calls the kernel reports (tests/hosts/realtime/SystemCallWatch). The first block after
// prepareToPlay may set things up; in the blocks after it the processor's own code must never
// allocate or free, take a lock or enter the kernel.
//
// Every call seen is traced back through its call stack to the code that made it: the processor's
// own, the framework's format wrapper compiled into the plug-in around it, or the framework's
// hosting on this side. The wrapper's and the host's calls are printed with their stacks (they are
// the framework's, and the same for any JUCE plug-in); a call that cannot be traced fails the test,
// so the processor's zero cannot come from calls nobody looked at.
namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;
constexpr int steadyBlocks = 400;

#if PALVERO_REALTIME_PROBE

enum class Owner { host, wrapper, processor, unknown };

const char* nameOf (Owner owner)
{
    switch (owner)
    {
        case Owner::host: return "host";
        case Owner::wrapper: return "format wrapper";
        case Owner::processor: return "processor";
        case Owner::unknown: return "untraced";
    }
    return "?";
}

// Turns code addresses into "object: function" with the binutils symbolizer, one run per object.
class Symbolizer
{
public:
    struct Frame { juce::String object, function; bool inPlugin = false; };

    explicit Symbolizer (juce::String pluginPath) : pluginRoot (std::move (pluginPath)) {}

    std::vector<Frame> describe (void* const* frames, int numFrames)
    {
        std::vector<Frame> described;

        for (int i = 0; i < numFrames; ++i)
        {
            Dl_info info {};
            Frame frame;

            if (dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr)
            {
                frame.object = info.dli_fname;
                frame.inPlugin = frame.object.startsWith (pluginRoot);
                // A return address points after the call: look up the call instruction itself.
                const auto offset = (juce::uint64) ((const char*) frames[i] - (const char*) info.dli_fbase) - 1;
                frame.function = functionAt (frame.object, offset);
            }
            else
            {
                frame.object = "?";
            }

            described.push_back (frame);
        }

        return described;
    }

private:
    juce::String functionAt (const juce::String& object, juce::uint64 offset)
    {
        const auto key = object + ":" + juce::String::toHexString ((juce::int64) offset);
        if (auto found = cache.find (key); found != cache.end())
            return found->second;

        juce::ChildProcess symbolizer;
        juce::String function = "?";

        if (symbolizer.start (juce::StringArray { "addr2line", "-f", "-C", "-e", object, "0x" + juce::String::toHexString ((juce::int64) offset) }))
        {
            const auto lines = juce::StringArray::fromLines (symbolizer.readAllProcessOutput());
            if (! lines.isEmpty() && lines[0] != "??")
                function = lines[0];
        }

        cache[key] = function;
        return function;
    }

    juce::String pluginRoot;
    std::map<juce::String, juce::String> cache;
};

bool isProcessorCode (const juce::String& function)
{
    return function.contains ("PalveroAudioProcessor") || function.contains ("GlueEngine") || function.contains ("GlueKernel");
}

Owner ownerOf (const std::vector<Symbolizer::Frame>& frames)
{
    bool inPlugin = false;

    bool unnamed = false;

    for (const auto& frame : frames)
    {
        if (frame.inPlugin && isProcessorCode (frame.function))
            return Owner::processor;
        inPlugin = inPlugin || frame.inPlugin;
        unnamed = unnamed || (frame.inPlugin && frame.function == "?");
    }

    // A plug-in frame without a name could be the processor's own.
    if (unnamed)
        return Owner::unknown;

    return inPlugin ? Owner::wrapper : Owner::host;
}

struct AudioThreadReport
{
    std::map<Owner, std::size_t> allocations, locks, systemCalls;
    juce::String systemCallsNotWatched;
    juce::String details;
    bool outputFinite = true;

    std::size_t total (const std::map<Owner, std::size_t>& counts) const
    {
        std::size_t sum = 0;
        for (const auto& [owner, n] : counts)
            sum += n;
        return sum;
    }
};

template <typename Sample>
void fillWithProgramme (juce::AudioBuffer<Sample>& buffer, int blockIndex)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const double level = (blockIndex / 25) % 2 == 0 ? 0.8 : 0.05;
            samples[n] = (Sample) TestSignals::sine (level, channel == 0 ? 110.0 : 165.0, blockIndex * blockSize + n, sampleRateHz);
        }
    }
}

// Runs the plug-in as a host's audio thread does, counting everything after the first block.
// With automation, the host moves every knob a little before each block.
template <typename Sample>
AudioThreadReport runAudioThread (juce::AudioPluginInstance& plugin, const juce::String& pluginPath, bool automate)
{
    // Prepared on the message thread, as hosts do.
    onMessageThread ([&]
    {
        plugin.releaseResources();
        plugin.setProcessingPrecision (std::is_same_v<Sample, double> ? juce::AudioProcessor::doublePrecision
                                                                      : juce::AudioProcessor::singlePrecision);
        plugin.prepareToPlay (sampleRateHz, blockSize);
    });

    juce::AudioBuffer<Sample> buffer (2, blockSize);
    juce::MidiBuffer midi;

    juce::Array<juce::AudioProcessorParameter*> knobs;
    for (const auto* name : { "Trim", "Amount", "Wide", "Bass", "Out" })
        knobs.add (BuiltPluginLoader::parameterNamed (plugin, name));

    AudioThreadReport report;
    SystemCallWatch watch ([] { return RealtimeProbe::numCounted(); });

    std::thread audioThread ([&]
    {
        if (! watch.watchThisThread())
            report.systemCallsNotWatched = watch.reason();

        fillWithProgramme (buffer, 0);
        plugin.processBlock (buffer, midi);

        RealtimeProbe::beginCounting();
        watch.setCounting (true);

        for (int block = 1; block <= steadyBlocks; ++block)
        {
            if (automate)
                for (int k = 0; k < knobs.size(); ++k)
                    if (knobs[k] != nullptr)
                        knobs[k]->setValue ((float) (0.2 + 0.6 * std::abs (std::sin (0.01 * block + k))));

            fillWithProgramme (buffer, block);
            plugin.processBlock (buffer, midi);
            report.outputFinite = report.outputFinite && isFinite (buffer);
        }

        RealtimeProbe::endCounting();
        watch.setCounting (false);
    });

    audioThread.join();
    watch.finish();
    onMessageThread ([&] { plugin.releaseResources(); });

    Symbolizer symbolizer (pluginPath);
    std::ostringstream details;

    // The same call from the same place is listed once, with how often it happened.
    std::map<std::string, int> distinct;
    const auto events = RealtimeProbe::events();
    std::vector<Owner> owners;

    for (const auto& event : events)
    {
        const auto frames = symbolizer.describe (event.frames, event.numFrames);
        const auto owner = ownerOf (frames);
        owners.push_back (owner);
        (event.kind == RealtimeProbe::Kind::lock ? report.locks : report.allocations)[owner]++;

        std::ostringstream text;
        text << event.function << " by the " << nameOf (owner) << ":\n";
        for (const auto& frame : frames)
            text << "      " << juce::File (frame.object).getFileName() << "  " << frame.function << "\n";

        ++distinct[text.str()];
    }

    // Calls beyond the ones kept with their stacks cannot be traced: they count, but as nobody's.
    const auto counted = RealtimeProbe::count (RealtimeProbe::Kind::allocation) + RealtimeProbe::count (RealtimeProbe::Kind::deallocation);
    if (counted > report.total (report.allocations))
        report.allocations[Owner::unknown] += counted - report.total (report.allocations);
    if (RealtimeProbe::count (RealtimeProbe::Kind::lock) > report.total (report.locks))
        report.locks[Owner::unknown] += RealtimeProbe::count (RealtimeProbe::Kind::lock) - report.total (report.locks);

    // A system call made while a lock call was in progress is that lock waiting or waking a
    // waiter (a futex): it belongs to whoever took the lock. Any other is nobody's to excuse.
    for (const auto& call : watch.calls())
    {
        auto owner = Owner::unknown;
        std::string during = "outside any counted call";

        if (call.context > 0 && call.context <= events.size() && events[call.context - 1].kind == RealtimeProbe::Kind::lock)
        {
            owner = owners[call.context - 1];
            during = std::string ("in ") + events[call.context - 1].function + " by the " + nameOf (owner);
        }

        report.systemCalls[owner]++;
        ++distinct["system call " + SystemCallWatch::nameOf (call.number) + " " + during + "\n"];
    }

    for (const auto& [text, times] : distinct)
        details << "  " << times << " x " << text;

    report.details = details.str();
    return report;
}

juce::String summary (const AudioThreadReport& report)
{
    juce::String text;
    for (const auto owner : { Owner::processor, Owner::wrapper, Owner::host, Owner::unknown })
    {
        const auto countOf = [owner] (const std::map<Owner, std::size_t>& counts) { return counts.count (owner) != 0 ? (int) counts.at (owner) : 0; };
        text << nameOf (owner) << " " << countOf (report.allocations) << "/" << countOf (report.locks) << "/" << countOf (report.systemCalls) << "  ";
    }
    return text + "(allocations+frees/locks/system calls in " + juce::String (steadyBlocks) + " blocks)";
}

#endif

class RealtimeSafety : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
       #if ! PALVERO_REALTIME_PROBE
        GTEST_SKIP() << "this build's sanitizer runtime replaces the allocator, so allocations cannot be "
                        "counted here; the normal build runs these checks";
       #else
        if (! RealtimeProbe::isIntercepting())
            GTEST_FAIL() << "the allocator calls of this process do not reach the probe";
       #endif
    }

   #if PALVERO_REALTIME_PROBE
    template <typename Sample>
    void expectNothingOnTheAudioThread (bool automate)
    {
        BuiltPluginLoader loader (GetParam());
        juce::String error;
        auto plugin = loader.instantiate (sampleRateHz, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        if (std::is_same_v<Sample, double> && ! plugin->supportsDoublePrecisionProcessing())
            GTEST_SKIP() << GetParam() << " hosting offers single precision only";

        const auto report = runAudioThread<Sample> (*plugin, loader.binaryPath(), automate);
        const auto label = juce::String (GetParam()) + (std::is_same_v<Sample, double> ? " double" : " float") + (automate ? " automated" : "");
        std::cout << "[ counts   ] " << label << ": " << summary (report) << std::endl;
        RecordProperty ("audioThreadCalls", summary (report).toStdString());

        const auto of = [] (const std::map<Owner, std::size_t>& counts, Owner owner) { return counts.count (owner) != 0 ? counts.at (owner) : 0u; };

        EXPECT_TRUE (report.outputFinite);
        EXPECT_EQ (report.systemCallsNotWatched, "") << "system calls were not watched";

        // The processor's own code: nothing at all.
        EXPECT_EQ (of (report.allocations, Owner::processor), 0u) << report.details;
        EXPECT_EQ (of (report.locks, Owner::processor), 0u) << report.details;
        EXPECT_EQ (of (report.systemCalls, Owner::processor), 0u) << report.details;

        // Everything seen must be traced to its maker, or the processor's zero would mean nothing.
        EXPECT_EQ (of (report.allocations, Owner::unknown), 0u) << report.details;
        EXPECT_EQ (of (report.locks, Owner::unknown), 0u) << report.details;
        EXPECT_EQ (of (report.systemCalls, Owner::unknown), 0u) << report.details;

        // What the framework's format wrapper (compiled into the plug-in) and its hosting do is
        // listed, not judged here.
        if (report.total (report.allocations) + report.total (report.locks) + report.total (report.systemCalls) > 0)
            std::cout << report.details << std::endl;
    }
   #endif
};
} // namespace

// The counting itself: a thread that allocates, locks and enters the kernel once each is seen
// doing exactly that, so a zero above is a real zero.
TEST (RealtimeProbe, SeesOneAllocationOneLockAndOneSystemCallOfTheWatchedThread)
{
   #if ! PALVERO_REALTIME_PROBE
    GTEST_SKIP() << "this build's sanitizer runtime replaces the allocator";
   #else
    ASSERT_TRUE (RealtimeProbe::isIntercepting());

    SystemCallWatch watch ([] { return RealtimeProbe::numCounted(); });
    std::mutex lock;
    std::size_t allocations = 0, frees = 0, locks = 0;
    juce::String notWatched;

    std::thread watched ([&]
    {
        if (! watch.watchThisThread())
            notWatched = watch.reason();

        RealtimeProbe::beginCounting();
        watch.setCounting (true);

        // Kept in a volatile so the compiler cannot leave the allocation out.
        static int* volatile block = nullptr;
        block = new int[16];
        lock.lock();
        lock.unlock();
        syscall (SYS_getppid);
        delete[] block;

        watch.setCounting (false);
        RealtimeProbe::endCounting();
        allocations = RealtimeProbe::count (RealtimeProbe::Kind::allocation);
        frees = RealtimeProbe::count (RealtimeProbe::Kind::deallocation);
        locks = RealtimeProbe::count (RealtimeProbe::Kind::lock);
    });

    watched.join();
    watch.finish();

    ASSERT_EQ (notWatched, "");
    EXPECT_EQ (allocations, 1u);
    EXPECT_EQ (frees, 1u);
    EXPECT_EQ (locks, 1u);
    ASSERT_EQ (watch.calls().size(), 1u);
    EXPECT_EQ (watch.calls()[0].number, SYS_getppid);
   #endif
}

TEST_P (RealtimeSafety, TheProcessorNeverAllocatesLocksOrCallsTheKernelInSteadySinglePrecision)
{
   #if PALVERO_REALTIME_PROBE
    expectNothingOnTheAudioThread<float> (false);
   #endif
}

TEST_P (RealtimeSafety, TheProcessorNeverAllocatesLocksOrCallsTheKernelInSteadyDoublePrecision)
{
   #if PALVERO_REALTIME_PROBE
    expectNothingOnTheAudioThread<double> (false);
   #endif
}

TEST_P (RealtimeSafety, TheProcessorNeverAllocatesLocksOrCallsTheKernelWhileTheHostAutomatesEveryKnob)
{
   #if PALVERO_REALTIME_PROBE
    expectNothingOnTheAudioThread<float> (true);
   #endif
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, RealtimeSafety, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats;
                              for (const auto& name : BuiltPluginLoader::formatsBuilt())
                                  formats.push_back (name == "VST3" ? "VST3" : name == "LV2" ? "LV2" : "VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
