#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// What every host check feeds the plug-in: the test signal and the non-default settings. Shared by
// the host check program (tests/hosts/PluginHostCheck.cpp, on the framework's hosting, Linux and
// Windows) and the AAX host of our own (tests/hosts/aax-host, no framework), so that their outputs
// can be compared sample by sample. Plain C++ and only integer and basic floating-point arithmetic:
// every platform and compiler makes the same samples.
namespace HostCheckInput
{
inline constexpr int signalLengthFrames = 48000;
inline constexpr int blockSizeFrames = 512;

// In the order the plug-in declares them (Enable, Trim, Amount, Wide, Bass, Out).
inline constexpr std::array<const char*, 6> parameterNames { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };
inline constexpr std::array<const char*, 6> parameterIds { "dbEnable", "dbTrim", "dbAmount", "dbWide", "dbBass", "dbOut" };
inline constexpr std::array<float, 6> defaultValues { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f };
inline constexpr std::array<float, 6> settingsUnderTest { 1.0f, 0.72f, 0.9f, 0.65f, 0.4f, 0.61f };

// The test signal: a low triangle whose level steps between loud and quiet every 0.25 s at 48 kHz
// (the compressor grabs and releases), a mid-range triangle that differs between the sides, and
// white noise. Left and right, signalLengthFrames each; a mono run takes the left channel.
inline std::array<std::vector<float>, 2> makeTestSignal()
{
    std::array<std::vector<float>, 2> signal { std::vector<float> (signalLengthFrames),
                                               std::vector<float> (signalLengthFrames) };
    uint32_t noiseState = 22222u;

    const auto triangle = [] (int n, int period)
    {
        const double phase = (double) (n % period) / (double) period;
        return 4.0 * std::abs (phase - 0.5) - 1.0;
    };

    for (int n = 0; n < signalLengthFrames; ++n)
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        const double noise = 0.08 * ((double) (noiseState >> 8) / 8388608.0 - 1.0);
        const double low = triangle (n, 873) * (((n / 12000) % 2) == 0 ? 0.9 : 0.15);
        const double mid = 0.35 * triangle (n, 38);

        signal[0][(size_t) n] = (float) (low + mid + noise);
        signal[1][(size_t) n] = (float) (low - 0.5 * mid + noise);
    }

    return signal;
}
} // namespace HostCheckInput
