// Cost of the glue engine and of the processor's audio path, in nanoseconds of CPU time per
// stereo frame, at 48 kHz in 512-frame blocks of a music mix loud enough that all three bands
// compress some of the time. The plain reference of the engine's algorithm (the literal form:
// every coefficient, level and gain computed afresh for every frame) runs in the same process,
// so the ratios in the closing table come from one run.
//
//   palvero_bench                          all benchmarks, 9 repetitions, medians and ratios
//   palvero_bench --probe NAME BLOCKS      process BLOCKS blocks with one variant and exit, for
//                                          instruction counts under callgrind (bench/callgrind.sh);
//                                          prints the kernel build that ran
//
// Each variant runs on the music mix at the default and the extreme settings, and on digital
// silence at rest ("silence": the defaults on exact zeros, timed after 70 s of them, by when the
// engine has settled and rests).
//
// The engine rows name their kernel build; a build the machine cannot run falls back to the
// widest one it can (the table says which ran). The processor rows and "knobs moving" use the
// build a plug-in would: the fastest, or the one PALVERO_KERNEL names (baseline, avx2, avx512).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "processor/GlueEngine.h"
#include "processor/PalveroAudioProcessor.h"
#include "processor/ParameterTable.h"
#include "tests/processor/oracle/ReferenceGlueEngine.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double materialSeconds = 20.0;

struct Settings
{
    const char* name;
    float trim, amount, wide, bass, out;
    bool silence = false; // digital silence at rest instead of the music mix
};

// The defaults, and every knob at the end that makes the engine work hardest: full drive into the
// hard-kneed low band, the lowest side threshold and full output.
const Settings defaultSettings { "default", (float) ParameterTable::trim.defaultValue, (float) ParameterTable::amount.defaultValue,
                                 (float) ParameterTable::wide.defaultValue, (float) ParameterTable::bass.defaultValue,
                                 (float) ParameterTable::out.defaultValue };
const Settings extremeSettings { "extreme", 1.0f, 1.0f, 0.0f, 1.0f, 1.0f };
// The defaults on exact zeros, timed once the engine has settled in them (see runVariant).
const Settings silenceSettings { "silence", defaultSettings.trim, defaultSettings.amount, defaultSettings.wide,
                                 defaultSettings.bass, defaultSettings.out, true };
const Settings* const allSettings[] = { &defaultSettings, &extremeSettings, &silenceSettings };

const std::vector<double>& material()
{
    static const auto frames = TestProgramme::make (TestProgramme::Kind::musicMix, sampleRate,
                                                    (int) (materialSeconds * sampleRate), 2024);
    return frames;
}

int materialBlocks() { return (int) (material().size() / 2) / blockSize; }

// Deinterleaves block `index` of the material into two channel pointers; zeros from block
// silentFrom on.
template <typename Sample>
void loadBlock (int index, Sample* left, Sample* right, int silentFrom)
{
    const double* source = material().data() + 2 * (size_t) (index % materialBlocks()) * blockSize;

    for (int n = 0; n < blockSize; ++n)
    {
        left[n] = index >= silentFrom ? (Sample) 0 : (Sample) source[2 * n];
        right[n] = index >= silentFrom ? (Sample) 0 : (Sample) source[2 * n + 1];
    }
}

// On silence: half a second of music (the warm-up every variant gets), then zeros.
int silentFromBlock (const Settings& s) { return s.silence ? (int) (0.5 * sampleRate) / blockSize : 1 << 30; }

// One way of processing blocks: set up once, then called once per block.
struct Variant
{
    std::function<void (int block)> processBlock;
    std::function<double()> takeGainReductionPeak;
    const char* kernel = ""; // the kernel build that runs, for the glue engine's variants
};

const char* kernelOf (const GlueEngine& engine) { return GlueEngine::nameOf (engine.activeKernel()); }
const char* kernelOf (const ReferenceGlueEngine&) { return ""; }

template <typename Engine>
Variant perSampleEngine (const Settings& s)
{
    auto engine = std::make_shared<Engine>();
    auto left = std::make_shared<std::vector<double>> (blockSize);
    auto right = std::make_shared<std::vector<double>> (blockSize);
    engine->reset();

    return {
        [=] (int block)
        {
            loadBlock (block, left->data(), right->data(), silentFromBlock (s));
            engine->prepare (sampleRate, 90.0, 0.8);
            double* l = left->data();
            double* r = right->data();

            for (int n = 0; n < blockSize; ++n)
                engine->processSample (l[n], r[n], l + n, r + n, sampleRate,
                                       s.trim, s.amount, s.wide, s.bass, s.out, false);

            benchmark::DoNotOptimize (l[blockSize - 1]);
        },
        [=]
        {
            const double peak = engine->grPeak;
            engine->grPeak = 0.0;
            return peak;
        },
        kernelOf (*engine)
    };
}

// The engine's block processing with one knob value per frame, as the processor hands them over;
// `automated` moves all five knobs at every frame (the worst case for the engine's caches).
template <bool automated>
Variant blockEngine (const Settings& s, GlueEngine::Kernel kernel)
{
    struct Buffers
    {
        GlueEngine engine;
        std::vector<double> left = std::vector<double> (blockSize), right = std::vector<double> (blockSize);
        std::vector<double> knobs[5];
    };

    auto b = std::make_shared<Buffers>();
    b->engine.useKernel (kernel);
    b->engine.reset();

    const double values[5] = { s.trim, s.amount, s.wide, s.bass, s.out };
    TestProgramme::Random random (5);
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n < blockSize; ++n)
            b->knobs[k].push_back (automated ? std::min (1.0, std::max (0.0, values[k] + random.uniform (-0.05, 0.05))) : values[k]);

    return {
        [=] (int block)
        {
            loadBlock (block, b->left.data(), b->right.data(), silentFromBlock (s));
            b->engine.prepare (sampleRate, 90.0, 0.8);
            double* l = b->left.data();
            double* r = b->right.data();
            b->engine.processBlock (l, r, l, r, blockSize, sampleRate,
                                    { b->knobs[0].data(), b->knobs[1].data(), b->knobs[2].data(), b->knobs[3].data(), b->knobs[4].data() },
                                    false);
            benchmark::DoNotOptimize (l[blockSize - 1]);
        },
        [=]
        {
            const double peak = b->engine.grPeak;
            b->engine.grPeak = 0.0;
            return peak;
        },
        GlueEngine::nameOf (b->engine.activeKernel())
    };
}

template <GlueEngine::Kernel kernel>
Variant engineBuild (const Settings& s) { return blockEngine<false> (s, kernel); }

Variant engineWithKnobsMoving (const Settings& s) { return blockEngine<true> (s, GlueEngine::defaultKernel()); }

template <typename Sample>
Variant processorPath (const Settings& s)
{
    auto processor = std::make_shared<PalveroAudioProcessor>();
    auto buffer = std::make_shared<juce::AudioBuffer<Sample>> (2, blockSize);
    auto midi = std::make_shared<juce::MidiBuffer>();

    if (std::is_same_v<Sample, double>)
        processor->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    for (auto [parameter, value] : { std::pair { processor->trimParam, s.trim }, { processor->amountParam, s.amount },
                                     { processor->wideParam, s.wide }, { processor->bassParam, s.bass },
                                     { processor->outParam, s.out } })
        *parameter = value;

    return {
        [=] (int block)
        {
            loadBlock (block, buffer->getWritePointer (0), buffer->getWritePointer (1), silentFromBlock (s));
            processor->processBlock (*buffer, *midi);
            benchmark::DoNotOptimize (buffer->getReadPointer (0)[blockSize - 1]);
        },
        // The processor reads and clears the engine's peak itself.
        [] { return -1.0; },
        GlueEngine::nameOf (GlueEngine::defaultKernel()) // what the processor's engine picks
    };
}

using VariantFactory = std::function<Variant (const Settings&)>;

struct NamedVariant
{
    const char* name;
    VariantFactory make;
};

const std::vector<NamedVariant>& variants()
{
    static const std::vector<NamedVariant> all {
        { "literal engine", perSampleEngine<ReferenceGlueEngine> },
        { "engine, per sample", perSampleEngine<GlueEngine> },
        { "engine, AVX-512 build", engineBuild<GlueEngine::Kernel::avx512> },
        { "engine, AVX2 build", engineBuild<GlueEngine::Kernel::avx2> },
        { "engine, baseline build", engineBuild<GlueEngine::Kernel::baseline> },
        { "engine, knobs moving", engineWithKnobsMoving },
        { "processBlock float", processorPath<float> },
        { "processBlock double", processorPath<double> },
    };
    return all;
}

// The kernel build each variant ran, for the closing table.
std::map<std::string, std::string>& kernelsRun()
{
    static std::map<std::string, std::string> kernels;
    return kernels;
}

void runVariant (benchmark::State& state, const NamedVariant& variant, const Settings& settings)
{
    auto v = variant.make (settings);
    kernelsRun()[variant.name] = v.kernel;

    // Half a second of warm-up so the loudness window and envelopes are in their working range;
    // on silence, then 70 s of zeros, after which the engine is at rest.
    int block = 0;
    for (; block < (int) ((settings.silence ? 70.5 : 0.5) * sampleRate) / blockSize; ++block)
        v.processBlock (block);

    int compressingBlocks = 0, blocks = 0;

    for (auto _ : state)
    {
        v.processBlock (block++);
        ++blocks;
        compressingBlocks += v.takeGainReductionPeak() > 1.05 ? 1 : 0;
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    // Share of blocks with more than 0.4 dB of reduction somewhere (engines only).
    if (compressingBlocks > 0)
        state.counters["compressing"] = (double) compressingBlocks / blocks;
}

// How much each band works on the material: the share of frames in which its envelope holds more
// than 1 dB of reduction, so a reader can see the benchmark is not timing an idle compressor.
void describeMaterial()
{
    for (const auto* settings : { &defaultSettings, &extremeSettings })
    {
        GlueEngine engine;
        engine.reset();
        engine.prepare (sampleRate, 90.0, 0.8);
        const auto& frames = material();
        const size_t numFrames = frames.size() / 2;
        size_t reducing[3] = {};

        for (size_t n = 0; n < numFrames; ++n)
        {
            double l, r;
            engine.processSample (frames[2 * n], frames[2 * n + 1], &l, &r, sampleRate,
                                  settings->trim, settings->amount, settings->wide, settings->bass, settings->out, false);

            for (int band = 0; band < 3; ++band)
                reducing[band] += engine.bandEnvelopeDb ((GlueEngine::Band) band) < -1.0 ? 1u : 0u;
        }

        std::printf ("material, %s settings: frames with more than 1 dB of reduction: low %.0f %%, mid %.0f %%, side %.0f %%\n",
                     settings->name, 100.0 * reducing[0] / numFrames, 100.0 * reducing[1] / numFrames,
                     100.0 * reducing[2] / numFrames);
    }
}

// Prints the usual console lines and, at the end, one table of medians with ratios.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime() / blockSize;
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime() / blockSize;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nCPU time per stereo frame, 48 kHz, 512-frame blocks (median of the repetitions)\n");
        std::printf ("%-28s %-8s %-9s %12s %16s\n", "path", "settings", "kernel", "ns/frame", "vs literal");

        for (const auto* settings : allSettings)
        {
            const auto literalEntry = medians.find (std::string ("literal engine/") + settings->name);
            const double literal = literalEntry != medians.end() ? literalEntry->second : 0.0;

            for (const auto& variant : variants())
            {
                const auto key = std::string (variant.name) + "/" + settings->name;
                if (medians.count (key) == 0)
                    continue;
                const double ns = medians[key];
                const char* kernel = kernelsRun()[variant.name].c_str();
                if (literal > 0.0)
                    std::printf ("%-28s %-8s %-9s %12.1f %15.2fx\n", variant.name, settings->name, kernel, ns, literal / ns);
                else
                    std::printf ("%-28s %-8s %-9s %12.1f\n", variant.name, settings->name, kernel, ns);
            }
        }
    }

private:
    std::map<std::string, double> medians;
};

int probe (const char* name, int blocks)
{
    for (const auto& variant : variants())
        for (const auto* settings : allSettings)
            if (std::string (variant.name) + "/" + settings->name == name)
            {
                // On silence, the settling before the counted blocks (a fixed cost, which the
                // difference of two runs cancels).
                auto v = variant.make (*settings);
                const int settling = settings->silence ? (int) (70.5 * sampleRate) / blockSize : 0;
                for (int block = 0; block < settling + blocks; ++block)
                    v.processBlock (block);
                std::printf ("kernel: %s\n", v.kernel[0] != 0 ? v.kernel : "-");
                return 0;
            }

    std::fprintf (stderr, "no variant named \"%s\"; variants:\n", name);
    for (const auto& variant : variants())
        std::fprintf (stderr, "  \"%s/default\"  \"%s/extreme\"  \"%s/silence\"\n", variant.name, variant.name, variant.name);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("fastest glue kernel on this machine: %s; a plug-in would use: %s\n", GlueEngine::nameOf (GlueEngine::fastestKernel()),
                 GlueEngine::nameOf (GlueEngine::defaultKernel()));

    if (argc == 4 && std::strcmp (argv[1], "--probe") == 0)
        return probe (argv[2], std::atoi (argv[3]));

    for (const auto& variant : variants())
        for (const auto* settings : allSettings)
            benchmark::RegisterBenchmark ((std::string (variant.name) + "/" + settings->name).c_str(),
                                          [&variant, settings] (benchmark::State& state) { runVariant (state, variant, *settings); });

    // Medians of several repetitions, interleaved so that a burst of load from other processes
    // on a shared machine does not land on one variant only. Command-line flags override these.
    std::vector<char*> arguments (argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true",
                aggregatesOnly = "--benchmark_report_aggregates_only=true", minTime = "--benchmark_min_time=0.2";
    arguments.insert (arguments.begin() + 1, { repetitions.data(), interleave.data(), aggregatesOnly.data(), minTime.data() });
    int count = (int) arguments.size();

    benchmark::Initialize (&count, arguments.data());
    describeMaterial();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
