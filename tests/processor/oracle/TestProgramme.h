#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Deterministic stereo test material for comparing engines and for benchmarks: the same kind,
// seed, length and sample rate always give the same samples on every machine (no library
// random distributions, only arithmetic on a fixed generator).
class TestProgramme
{
public:
    enum class Kind
    {
        musicMix,        // kick, bass line, chords, snare and hats, panned, with loud and quiet sections
        sineSweep,       // logarithmic sweeps 20 Hz..20 kHz at rising levels, channels out of phase by a little
        toneBursts,      // tone bursts up to +12 dBFS with exact digital silence between them
        nearSilence,     // zeros, denormals and values straddling the 1e-8 flush threshold
        squareWaves,     // full-scale square waves, different frequencies per channel
        monoCompatible,  // the music mix with identical channels
        wideStereo,      // anti-phase bass, uncorrelated noise and hard-panned parts
        damaged,         // the music mix with NaN and infinite samples scattered through it
    };

    static std::vector<Kind> allKinds();
    static std::string nameOf (Kind kind);

    // Interleaved pairs: left at 2n, right at 2n + 1.
    static std::vector<double> make (Kind kind, double sampleRate, int numFrames, std::uint64_t seed);

    // Small deterministic generator shared with tests that need random parameter changes.
    class Random
    {
    public:
        explicit Random (std::uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
        std::uint64_t next();
        double uniform();                          // [0, 1)
        double uniform (double low, double high);  // [low, high)
        int below (int n);                         // 0 .. n - 1

    private:
        std::uint64_t state;
    };
};
