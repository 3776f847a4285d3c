// What cutting blocks at parameter events costs in the CLAP: CPU time per stereo frame (the
// "per frame" column) of the built Palvero.clap in our own CLAP host (tests/hosts/clap-host),
// processing 512-frame blocks at 48 kHz with 0, 1, 8 and 64 parameter events in each block. The
// wrapper cuts the block at every event and runs the processor once per piece, so each event adds
// one processor call; the "per event" column is the cost over the block with none, shared out
// over its events. Single and double precision.
//
//   palvero_clap_split_bench [google benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/clap-host/ClapInstance.h"
#include "tests/hosts/clap-host/ClapModule.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr int cycleBlocks = 64;   // input repeats after this many blocks

ClapModule& palvero()
{
    static ClapModule module (PALVERO_CLAP_BINARY);
    return module;
}

template <typename Sample>
void processWithEvents (benchmark::State& state, int eventsPerBlock)
{
    if (! palvero().isLoaded())
    {
        state.SkipWithError (palvero().error().c_str());
        return;
    }

    ClapInstance instance (palvero(), "com.korvensona.Palvero");
    if (! instance.isMade())
    {
        state.SkipWithError (instance.error().c_str());
        return;
    }

    // Knobs moved by the events, in turn; each event sends its knob a value it does not have yet.
    const clap_id knobs[] = { instance.idOf ("Out"), instance.idOf ("Amount"), instance.idOf ("Wide"), instance.idOf ("Trim") };
    const auto source = ClapTestProgramme::as<Sample> (ClapTestProgramme::busMix (2, (int64_t) blockSize * cycleBlocks, sampleRateHz));

    if (! instance.activate (sampleRateHz, 1, blockSize))
    {
        state.SkipWithError ("activate failed");
        return;
    }

    ClapBlockProcessor<Sample> processor (instance, 2, blockSize, (size_t) eventsPerBlock + 1);
    const ClapHost::AudioThreadScope audioThread;
    processor.start();

    int block = 0;
    uint64_t sent = 0;

    const auto oneBlock = [&]
    {
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n (source[c].begin() + (long) (block * blockSize), blockSize, processor.input (c));
        block = (block + 1) % cycleBlocks;

        for (int e = 0; e < eventsPerBlock; ++e, ++sent)
            processor.addParamValue ((uint32_t) ((uint64_t) e * blockSize / (uint64_t) eventsPerBlock), knobs[sent % 4],
                                     0.25 + 0.5 * (double) ((sent / 4) % 2));

        processor.process (blockSize);
        benchmark::DoNotOptimize (processor.output (1)[blockSize - 1]);
    };

    // Settle the compressors and the loudness window before timing.
    for (int warmUp = 0; warmUp < cycleBlocks; ++warmUp)
        oneBlock();

    for (auto _ : state)
        oneBlock();

    processor.stop();
    instance.deactivate();

    // Seconds of CPU time per stereo frame, shown with an SI prefix ("25.1n" is 25.1 ns).
    state.counters["per frame"] = benchmark::Counter ((double) blockSize,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["events"] = eventsPerBlock;
}

// The timings as each run reports them, for the closing table.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // Single runs, or the medians of repeated ones (--benchmark_repetitions).
        for (const auto& run : runs)
            if (run.counters.count ("per frame") != 0)
            {
                if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                    rows.push_back ({ run.run_name.str(), run.counters.at ("per frame").value });
                else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                    rows.push_back ({ run.run_name.str() + " (median)", run.counters.at ("per frame").value });
            }
    }

    struct Row { std::string name; double secondsPerFrame; };
    std::vector<Row> rows;
};

void registerAll()
{
    for (const int events : { 0, 1, 8, 64 })
    {
        benchmark::RegisterBenchmark (("clap float/" + std::to_string (events) + " events per block").c_str(),
                                      [events] (benchmark::State& state) { processWithEvents<float> (state, events); });
        benchmark::RegisterBenchmark (("clap double/" + std::to_string (events) + " events per block").c_str(),
                                      [events] (benchmark::State& state) { processWithEvents<double> (state, events); });
    }
}
} // namespace

int main (int argc, char** argv)
{
    registerAll();
    benchmark::Initialize (&argc, argv);

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    // Each precision's events against its own block without events.
    std::map<std::string, double> withoutEvents;
    for (const auto& row : reporter.rows)
        if (row.name.find ("/0 events") != std::string::npos)
            withoutEvents[row.name.substr (0, row.name.find ('/'))] = row.secondsPerFrame;

    std::printf ("\n%-43s %12s %14s\n", "512-frame blocks at 48 kHz", "ns per frame", "ns per event");
    for (const auto& row : reporter.rows)
    {
        const auto kind = row.name.substr (0, row.name.find ('/'));
        const auto events = std::atoi (row.name.c_str() + row.name.find ('/') + 1);
        const auto base = withoutEvents.count (kind) != 0 ? withoutEvents[kind] : 0.0;

        if (events > 0 && base > 0.0)
            std::printf ("%-43s %12.2f %14.1f\n", row.name.c_str(), row.secondsPerFrame * 1.0e9,
                         (row.secondsPerFrame - base) * blockSize / events * 1.0e9);
        else
            std::printf ("%-43s %12.2f %14s\n", row.name.c_str(), row.secondsPerFrame * 1.0e9, "");
    }

    benchmark::Shutdown();
    return 0;
}
