// Cost of the processor's audio path, in CPU time per stereo frame (the "per frame" column), on
// input that can make floating-point code slow: denormal samples (a reverb's tail,
// a fade's last bits), silence, and samples that are not numbers, beside ordinary programme.
// Denormal input must cost no more than programme does. The processor runs as a host calls it,
// without the flush-to-zero mode some hosts set, in 512-frame blocks at 48 kHz.
//
//   palvero_bad_input_bench [google benchmark options]

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>

#include "processor/PalveroAudioProcessor.h"
#include "tests/common/TestSignals.h"

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;
constexpr int cycleBlocks = 64;   // input repeats after this many blocks

enum class Input { programme, denormals, silence, notANumber };

template <typename Sample>
Sample inputSample (Input input, int channel, int n)
{
    switch (input)
    {
        case Input::programme:
        {
            const double level = (n / 12000) % 2 == 0 ? 0.5 : 0.05;
            return (Sample) (level * (TestSignals::sine (1.0, channel == 0 ? 61.0 : 83.0, n, sampleRateHz)
                                      + TestSignals::sine (0.4, 1900.0, n, sampleRateHz)));
        }
        case Input::denormals:
            return (Sample) ((n % 2 == 0 ? 1 : -1) * (n % 97 + 1)) * std::numeric_limits<Sample>::denorm_min();
        case Input::silence:
            return 0;
        case Input::notANumber:
            return std::numeric_limits<Sample>::quiet_NaN();
    }
    return 0;
}

template <typename Sample>
void processInput (benchmark::State& state, Input input, bool extremeSettings)
{
    PalveroAudioProcessor processor;
    processor.setProcessingPrecision (std::is_same_v<Sample, double> ? juce::AudioProcessor::doublePrecision
                                                                     : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRateHz, blockSize);
    processor.prepareToPlay (sampleRateHz, blockSize);

    if (extremeSettings)
    {
        processor.amountParam->setValueNotifyingHost (1.0f);
        processor.wideParam->setValueNotifyingHost (0.0f);
        processor.bassParam->setValueNotifyingHost (1.0f);
        processor.outParam->setValueNotifyingHost (1.0f);
    }

    // The input, made once; each block is copied into the host buffer before it is processed.
    juce::AudioBuffer<Sample> source (2, blockSize * cycleBlocks);
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < source.getNumSamples(); ++n)
            source.setSample (channel, n, inputSample<Sample> (input, channel, n));

    juce::AudioBuffer<Sample> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    // Settle the compressor and make the loudness window before timing.
    for (int warmUp = 0; warmUp < cycleBlocks; ++warmUp)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, source, channel, warmUp * blockSize, blockSize);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, source, channel, block * blockSize, blockSize);
        block = (block + 1) % cycleBlocks;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
    }

    // Seconds of CPU time per stereo frame, shown with an SI prefix ("25.1n" is 25.1 ns).
    state.counters["per frame"] = benchmark::Counter ((double) blockSize,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll()
{
    const struct { const char* name; Input input; } inputs[] = {
        { "programme", Input::programme }, { "denormals", Input::denormals },
        { "silence", Input::silence }, { "NaN", Input::notANumber },
    };

    for (const bool extreme : { false, true })
        for (const auto& [name, input] : inputs)
        {
            const auto settings = std::string (extreme ? "/extreme" : "/default");
            benchmark::RegisterBenchmark (("processor float/" + std::string (name) + settings).c_str(),
                                          [input = input, extreme] (benchmark::State& state) { processInput<float> (state, input, extreme); });
            benchmark::RegisterBenchmark (("processor double/" + std::string (name) + settings).c_str(),
                                          [input = input, extreme] (benchmark::State& state) { processInput<double> (state, input, extreme); });
        }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    registerAll();

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
