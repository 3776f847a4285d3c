// Where the glue kernel's time goes: each build's six stages timed one by one on the benchmark's
// music mix (48 kHz, default settings, knobs held, 64-frame chunks as the processor hands them
// over), in nanoseconds per stereo frame, with the same build's untimed chunk processing beside
// it so the cost of the clock readings shows, and its untimed cost on digital silence at rest
// (exact zeros, after a minute and a half of them). Rounds visit every build in turn; medians.
//
//   palvero_kernel_stages [--seconds S] [--rounds N]
//
// Stage times are time-stamp counter ticks turned into nanoseconds with the counter's rate,
// measured against the system clock at the start. Run it pinned to one core (taskset -c N).

#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/stages/KernelStageProfile.h"
#include "processor/GlueEngine.h"
#include "processor/ParameterTable.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int chunkFrames = GlueKernelState::maxChunkFrames;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

double ticksPerNanosecond()
{
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t startTicks = __rdtsc();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds (200)) {}
    const std::uint64_t ticks = __rdtsc() - startTicks;
    const double ns = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
    return (double) ticks / ns;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

struct Build
{
    GlueEngine::Kernel kernel;
    GlueKernelFunction plain;
    kernel_stages::ProfiledChunkFunction profiled;
    std::vector<double> nsPerStage[kernel_stages::numStages];
    std::vector<double> profiledTotal, plainTotal, silenceTotal;
};

// The material and one knob row per parameter, as the processor hands them over.
struct Material
{
    std::vector<double> left, right;
    std::vector<double> knobs[5];

    GlueKernelChunk chunk (int start, double* outL, double* outR) const
    {
        const int size = std::min (chunkFrames, (int) left.size() - start);
        return { left.data() + start, right.data() + start, outL, outR, size, sampleRate, false,
                 knobs[0].data() + start, knobs[1].data() + start, knobs[2].data() + start,
                 knobs[3].data() + start, knobs[4].data() + start };
    }
};
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    int rounds = 7;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--rounds") == 0)
            rounds = std::atoi (argv[i + 1]);
    }

    if (! (seconds > 0.0) || rounds <= 0)
    {
        std::fprintf (stderr, "usage: %s [--seconds S] [--rounds N]\n", argv[0]);
        return 2;
    }

    const int numFrames = (int) (seconds * sampleRate) / chunkFrames * chunkFrames;
    const auto interleaved = TestProgramme::make (TestProgramme::Kind::musicMix, sampleRate, numFrames, 2024);
    Material material, silence;
    for (int n = 0; n < numFrames; ++n)
    {
        material.left.push_back (interleaved[2 * (size_t) n]);
        material.right.push_back (interleaved[2 * (size_t) n + 1]);
    }
    silence.left.assign ((size_t) numFrames, 0.0);
    silence.right.assign ((size_t) numFrames, 0.0);

    const double defaults[5] = { ParameterTable::trim.defaultValue, ParameterTable::amount.defaultValue, ParameterTable::wide.defaultValue,
                                 ParameterTable::bass.defaultValue, ParameterTable::out.defaultValue };
    for (int k = 0; k < 5; ++k)
    {
        material.knobs[k].assign ((size_t) numFrames, defaults[k]);
        silence.knobs[k].assign ((size_t) numFrames, defaults[k]);
    }

    std::vector<Build> builds;
    const Build all[] = { { GlueEngine::Kernel::avx512, glue_kernel_avx512::processChunk, glue_kernel_avx512::profileChunk, {}, {}, {}, {} },
                          { GlueEngine::Kernel::avx2, glue_kernel_avx2::processChunk, glue_kernel_avx2::profileChunk, {}, {}, {}, {} },
                          { GlueEngine::Kernel::baseline, glue_kernel_baseline::processChunk, glue_kernel_baseline::profileChunk, {}, {}, {}, {} } };
    for (const auto& build : all)
        if (GlueEngine::kernelAvailable (build.kernel))
            builds.push_back (build);

    const double tickRate = ticksPerNanosecond();
    std::vector<double> outL ((size_t) chunkFrames), outR ((size_t) chunkFrames);

    // One engine per build, prepared and run for a second so its window and envelopes are in their
    // working state; the stages then run on copies of its state (the copies share its window).
    std::vector<GlueEngine> engines (builds.size()), restingEngines (builds.size());
    std::vector<GlueKernelState> states (builds.size()), restingStates (builds.size());
    for (size_t b = 0; b < builds.size(); ++b)
    {
        engines[b].useKernel (builds[b].kernel);
        engines[b].reset();
        engines[b].prepare (sampleRate, 90.0, 0.8);
        for (int start = 0; start < (int) sampleRate; start += chunkFrames)
        {
            const auto chunk = material.chunk (start, outL.data(), outR.data());
            engines[b].processBlock (chunk.inL, chunk.inR, outL.data(), outR.data(), chunk.numFrames, sampleRate,
                                     { chunk.trim, chunk.amount, chunk.wide, chunk.bass, chunk.out }, false);
        }
        states[b] = engines[b].kernelState();

        // The same after the music and 90 s of silence, at rest.
        restingEngines[b].useKernel (builds[b].kernel);
        restingEngines[b].reset();
        restingEngines[b].prepare (sampleRate, 90.0, 0.8);
        for (int start = 0; start < (int) (91.0 * sampleRate); start += chunkFrames)
        {
            const auto chunk = (start < (int) sampleRate ? material : silence).chunk (start % numFrames, outL.data(), outR.data());
            restingEngines[b].processBlock (chunk.inL, chunk.inR, outL.data(), outR.data(), chunk.numFrames, sampleRate,
                                            { chunk.trim, chunk.amount, chunk.wide, chunk.bass, chunk.out }, false);
        }
        restingStates[b] = restingEngines[b].kernelState();
    }

    for (int round = 0; round < rounds; ++round)
        for (size_t b = 0; b < builds.size(); ++b)
        {
            auto& build = builds[b];
            std::uint64_t ticks[kernel_stages::numStages] = {};

            const double profiledStart = threadCpuSeconds();
            for (int start = 0; start < numFrames; start += chunkFrames)
                build.profiled (states[b], material.chunk (start, outL.data(), outR.data()), ticks);
            build.profiledTotal.push_back ((threadCpuSeconds() - profiledStart) * 1e9 / numFrames);

            const double plainStart = threadCpuSeconds();
            for (int start = 0; start < numFrames; start += chunkFrames)
                build.plain (states[b], material.chunk (start, outL.data(), outR.data()));
            build.plainTotal.push_back ((threadCpuSeconds() - plainStart) * 1e9 / numFrames);

            for (int stage = 0; stage < kernel_stages::numStages; ++stage)
                build.nsPerStage[stage].push_back ((double) ticks[stage] / tickRate / numFrames);

            const double silenceStart = threadCpuSeconds();
            for (int start = 0; start < numFrames; start += chunkFrames)
                build.plain (restingStates[b], silence.chunk (start, outL.data(), outR.data()));
            build.silenceTotal.push_back ((threadCpuSeconds() - silenceStart) * 1e9 / numFrames);
        }

    std::printf ("Glue kernel stages, ns per stereo frame: 48 kHz music mix, default settings held, %d-frame chunks, "
                 "%.0f s per round, median of %d rounds\n", chunkFrames, seconds, rounds);
    std::printf ("%-22s", "stage");
    for (const auto& build : builds)
        std::printf (" %10s", GlueEngine::nameOf (build.kernel));
    std::printf ("\n");

    for (int stage = 0; stage < kernel_stages::numStages - 1; ++stage) // the last is rest, not on music
    {
        std::printf ("%-22s", kernel_stages::stageNames[stage]);
        for (const auto& build : builds)
            std::printf (" %10.2f", median (build.nsPerStage[stage]));
        std::printf ("\n");
    }

    std::printf ("%-22s", "all, timed by stage");
    for (const auto& build : builds)
        std::printf (" %10.2f", median (build.profiledTotal));
    std::printf ("\n%-22s", "all, untimed");
    for (const auto& build : builds)
        std::printf (" %10.2f", median (build.plainTotal));
    std::printf ("\n%-22s", "silence at rest");
    for (const auto& build : builds)
        std::printf (" %10.2f", median (build.silenceTotal));
    std::printf ("\n");
    return 0;
}
