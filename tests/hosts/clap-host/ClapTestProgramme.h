#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/common/TestSignals.h"

// What the CLAP tests put through the plug-in: a mix bus with a bass line, a swelling tone and
// hats that differ between the sides, loud for most of its length and then quiet, so every band
// compresses and then releases. Made in plain arithmetic, the same to the last bit every time.
namespace ClapTestProgramme
{
inline std::vector<std::vector<float>> busMix (int channels, int64_t frames, double sampleRateHz)
{
    std::vector<std::vector<float>> mix ((size_t) channels, std::vector<float> ((size_t) frames));
    uint32_t noise = 12345u;

    for (int64_t n = 0; n < frames; ++n)
    {
        const double t = (double) n / sampleRateHz;
        const double level = n < frames * 7 / 10 ? 1.0 : 0.05;
        const double bass = TestSignals::sine (0.6, 55.0, n, sampleRateHz);
        const double tone = TestSignals::sine (0.3, 700.0, n, sampleRateHz) * (0.6 + TestSignals::sine (0.4, 3.0, n, sampleRateHz));

        for (int c = 0; c < channels; ++c)
        {
            noise = noise * 1664525u + 1013904223u;
            const double white = (double) (noise >> 8) / (double) (1u << 24) * 2.0 - 1.0;
            const double hat = 0.15 * white * std::exp (-std::fmod (t + c * 0.06, 0.125) / 0.02);
            mix[(size_t) c][(size_t) n] = (float) (level * (bass + tone + hat));
        }
    }

    return mix;
}

template <typename Sample>
std::vector<std::vector<Sample>> as (const std::vector<std::vector<float>>& channels)
{
    std::vector<std::vector<Sample>> converted;

    for (const auto& channel : channels)
        converted.emplace_back (channel.begin(), channel.end());

    return converted;
}
} // namespace ClapTestProgramme
