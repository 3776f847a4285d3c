#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

#if PALVERO_REALTIME_PROBE
 #include "tests/hosts/realtime/RealtimeProbe.h"
 #include "tests/hosts/realtime/SystemCallWatch.h"
#endif

// What the CLAP does on the host's audio thread once it runs, with and without parameter events in
// its blocks. The host's audio thread is a thread of this test whose allocator and lock calls are
// counted (tests/hosts/realtime/RealtimeProbe) and whose system calls the kernel reports
// (tests/hosts/realtime/SystemCallWatch). Each call seen is traced through its call stack to the
// processor's own code, the wrapper around it (clap-juce-extensions and the framework compiled
// into the plug-in) or this host. With events, the wrapper cuts the block at each of them and runs
// the processor once per piece on a buffer made for the piece: neither may allocate. What the
// wrapper's other calls are is printed with their stacks, not judged here.
namespace
{
constexpr double rateHz = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr int steadyBlocks = 400;

#if PALVERO_REALTIME_PROBE
enum class Owner { host, wrapper, processor, untraced };

const char* nameOf (Owner owner)
{
    switch (owner)
    {
        case Owner::host: return "host";
        case Owner::wrapper: return "wrapper";
        case Owner::processor: return "processor";
        case Owner::untraced: return "untraced";
    }
    return "?";
}

// The function at a code address in the plug-in, named by the binutils symbolizer.
std::string functionAt (const std::string& object, uint64_t offset)
{
    static std::map<std::string, std::string> named;
    const auto key = object + ":" + std::to_string (offset);

    if (auto found = named.find (key); found != named.end())
        return found->second;

    juce::ChildProcess symbolizer;
    std::string function = "?";

    if (symbolizer.start (juce::StringArray { "addr2line", "-f", "-C", "-e", object.c_str(), "0x" + juce::String::toHexString ((juce::int64) offset) }))
    {
        const auto lines = juce::StringArray::fromLines (symbolizer.readAllProcessOutput());
        if (! lines.isEmpty() && lines[0] != "??")
            function = lines[0].toStdString();
    }

    return named[key] = function;
}

struct Traced
{
    Owner owner = Owner::host;
    std::string stack;
};

Traced trace (const RealtimeProbe::Event& event, const std::string& pluginFile)
{
    Traced traced;
    bool inPlugin = false, unnamed = false;
    std::ostringstream stack;

    for (int i = 0; i < event.numFrames; ++i)
    {
        Dl_info info {};
        std::string object = "?", function = "?";

        if (dladdr (event.frames[i], &info) != 0 && info.dli_fname != nullptr)
        {
            object = info.dli_fname;

            if (std::filesystem::weakly_canonical (object) == pluginFile)
            {
                // A return address points after the call: look up the call itself.
                function = functionAt (object, (uint64_t) ((const char*) event.frames[i] - (const char*) info.dli_fbase) - 1);
                inPlugin = true;
                unnamed = unnamed || function == "?";

                if (function.find ("PalveroAudioProcessor") != std::string::npos || function.find ("GlueEngine") != std::string::npos
                    || function.find ("GlueKernel") != std::string::npos)
                    traced.owner = Owner::processor;
            }
        }

        stack << "      " << std::filesystem::path (object).filename().string() << "  " << function << "\n";
    }

    if (traced.owner != Owner::processor)
        traced.owner = unnamed ? Owner::untraced : inPlugin ? Owner::wrapper : Owner::host;

    traced.stack = stack.str();
    return traced;
}

struct Report
{
    std::map<Owner, size_t> allocations, locks, systemCalls;
    std::string notWatched, details;
    bool finite = true;

    static size_t of (const std::map<Owner, size_t>& counts, Owner owner) { return counts.count (owner) != 0 ? counts.at (owner) : 0; }

    std::string summary() const
    {
        std::ostringstream text;
        for (const auto owner : { Owner::processor, Owner::wrapper, Owner::host, Owner::untraced })
            text << nameOf (owner) << " " << of (allocations, owner) << "/" << of (locks, owner) << "/" << of (systemCalls, owner) << "  ";
        text << "(allocations+frees/locks/system calls in " << steadyBlocks << " blocks)";
        return text.str();
    }
};

template <typename Sample>
Report runAudioThread (ClapInstance& instance, int eventsPerBlock)
{
    const auto programme = ClapTestProgramme::as<Sample> (ClapTestProgramme::busMix (2, (int64_t) blockSize * 50, rateHz));
    const clap_id knobs[] = { instance.idOf ("Trim"), instance.idOf ("Amount"), instance.idOf ("Wide"), instance.idOf ("Bass"), instance.idOf ("Out") };

    Report report;
    EXPECT_TRUE (instance.activate (rateHz, 1, blockSize));
    ClapBlockProcessor<Sample> processor (instance, 2, blockSize, (size_t) eventsPerBlock + 1);
    SystemCallWatch watch ([] { return RealtimeProbe::numCounted(); });

    std::thread audio ([&]
    {
        const ClapHost::AudioThreadScope audioThread;

        if (! watch.watchThisThread())
            report.notWatched = watch.reason();

        // The first block may set things up.
        processor.start();
        processor.process (blockSize);

        RealtimeProbe::beginCounting();
        watch.setCounting (true);

        for (int block = 1; block <= steadyBlocks; ++block)
        {
            for (uint32_t c = 0; c < 2; ++c)
                std::copy_n (programme[c].begin() + (long) ((block % 50) * blockSize), blockSize, processor.input (c));

            // Each event moves a knob a little, spread over the block.
            for (int e = 0; e < eventsPerBlock; ++e)
                processor.addParamValue ((uint32_t) (e * (int) blockSize / eventsPerBlock), knobs[(block + e) % 5],
                                         0.2 + 0.6 * std::abs (std::sin (0.01 * block + e)));

            processor.process (blockSize);

            for (uint32_t n = 0; n < blockSize; ++n)
                report.finite = report.finite && std::isfinite (processor.output (0)[n]) && std::isfinite (processor.output (1)[n]);
        }

        RealtimeProbe::endCounting();
        watch.setCounting (false);
        processor.stop();
    });

    audio.join();
    watch.finish();
    instance.deactivate();

    const auto pluginFile = std::filesystem::weakly_canonical (PALVERO_CLAP_BINARY).string();
    std::map<std::string, int> distinct;
    const auto events = RealtimeProbe::events();
    std::vector<Owner> owners;

    for (const auto& event : events)
    {
        const auto traced = trace (event, pluginFile);
        owners.push_back (traced.owner);
        (event.kind == RealtimeProbe::Kind::lock ? report.locks : report.allocations)[traced.owner]++;
        ++distinct[std::string (event.function) + " by the " + nameOf (traced.owner) + ":\n" + traced.stack];
    }

    // Calls beyond those kept with their stacks cannot be traced: they count, as nobody's.
    const auto allocations = RealtimeProbe::count (RealtimeProbe::Kind::allocation) + RealtimeProbe::count (RealtimeProbe::Kind::deallocation);
    size_t tracedAllocations = 0, tracedLocks = 0;
    for (const auto& [owner, n] : report.allocations) tracedAllocations += n;
    for (const auto& [owner, n] : report.locks) tracedLocks += n;
    report.allocations[Owner::untraced] += allocations - tracedAllocations;
    report.locks[Owner::untraced] += RealtimeProbe::count (RealtimeProbe::Kind::lock) - tracedLocks;

    // A system call made during a lock call is that lock waiting or waking a waiter.
    for (const auto& call : watch.calls())
    {
        auto owner = Owner::untraced;
        if (call.context > 0 && call.context <= events.size() && events[call.context - 1].kind == RealtimeProbe::Kind::lock)
            owner = owners[call.context - 1];

        report.systemCalls[owner]++;
        ++distinct["system call " + SystemCallWatch::nameOf (call.number) + " by the " + nameOf (owner) + "\n"];
    }

    std::ostringstream details;
    for (const auto& [text, times] : distinct)
        details << "  " << times << " x " << text;
    report.details = details.str();
    return report;
}
#endif

class ClapRealtime : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
       #if ! PALVERO_REALTIME_PROBE
        GTEST_SKIP() << "this build's sanitizer runtime replaces the allocator, so allocations cannot be counted here";
       #else
        ASSERT_TRUE (RealtimeProbe::isIntercepting()) << "the allocator calls of this process do not reach the probe";
       #endif
    }

    template <typename Sample>
    void expectNoAllocationInThePlugIn()
    {
       #if PALVERO_REALTIME_PROBE
        auto instance = BuiltClap::instantiate();
        ASSERT_NE (instance, nullptr);

        const auto report = runAudioThread<Sample> (*instance, GetParam());
        const auto label = std::string (std::is_same_v<Sample, double> ? "64-bit" : "32-bit") + ", " + std::to_string (GetParam())
                           + " events per block";
        std::cout << "[ counts   ] " << label << ": " << report.summary() << std::endl;
        RecordProperty ("audioThreadCalls", report.summary());

        EXPECT_TRUE (report.finite);
        EXPECT_EQ (report.notWatched, "") << "system calls were not watched";

        // The processor's own code: nothing at all.
        EXPECT_EQ (Report::of (report.allocations, Owner::processor), 0u) << report.details;
        EXPECT_EQ (Report::of (report.locks, Owner::processor), 0u) << report.details;
        EXPECT_EQ (Report::of (report.systemCalls, Owner::processor), 0u) << report.details;

        // The wrapper cuts the block and makes a buffer for each piece without allocating.
        EXPECT_EQ (Report::of (report.allocations, Owner::wrapper), 0u) << report.details;

        // Everything seen is traced to its maker, or the zeros above would mean nothing.
        EXPECT_EQ (Report::of (report.allocations, Owner::untraced), 0u) << report.details;
        EXPECT_EQ (Report::of (report.locks, Owner::untraced), 0u) << report.details;
        EXPECT_EQ (Report::of (report.systemCalls, Owner::untraced), 0u) << report.details;

        if (! report.details.empty())
            std::cout << report.details << std::endl;
       #endif
    }
};
} // namespace

TEST_P (ClapRealtime, NothingOfThePlugInAllocatesAndTheProcessorNeitherLocksNorCallsTheKernelIn32Bit)
{
    expectNoAllocationInThePlugIn<float>();
}

TEST_P (ClapRealtime, NothingOfThePlugInAllocatesAndTheProcessorNeitherLocksNorCallsTheKernelIn64Bit)
{
    expectNoAllocationInThePlugIn<double>();
}

INSTANTIATE_TEST_SUITE_P (EventsPerBlock, ClapRealtime, ::testing::Values (0, 1, 8, 64),
                          [] (const auto& info) { return std::to_string (info.param) + "Events"; });
