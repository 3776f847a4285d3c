/*
 * Builds interleaved stereo test signals, left at even indices and right at odd ones, some of them
 * well beyond full scale. make allocates a zeroed buffer, seeds one generator and hands both to
 * the builder for the chosen kind; two kinds start from the music mix and alter it afterwards. The
 * random builders share that generator by reference, so adding, dropping or reordering a draw
 * changes everything drawn after it for the same seed.
 */
#include "tests/processor/oracle/TestProgramme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586;

using Random = TestProgramme::Random;

// One bar of a simple groove at 120 bpm: where the beats fall and what plays on them.
struct Groove
{
    double sampleRate;
    double beatSeconds = 0.5;

    // Position within the beat from 0 up to 1: at 48000 Hz frame 36000 lies at 0.75 s, which is
    // beat 1, phase 0.5.
    double beatPhase (int n) const { return std::fmod (n / sampleRate, beatSeconds) / beatSeconds; }
    int beatIndex (int n) const { return (int) (n / sampleRate / beatSeconds); }
};

// A one-pole low-pass to colour noise (hats bright, snare darker).
struct OnePole
{
    double state = 0.0;
    // An amount of 1 passes x straight through; smaller amounts follow it more slowly and so sound
    // darker.
    double process (double x, double amount) { state += amount * (x - state); return state; }
};

void makeMusicMix (std::vector<double>& out, double sampleRate, int numFrames, Random& random)
{
    const Groove groove { sampleRate };
    const double bassNotesHz[] = { 55.0, 41.2, 49.0, 61.7, 73.4, 65.4 };
    const double chordHz[][3] = { { 220.0, 277.2, 329.6 }, { 196.0, 246.9, 293.7 }, { 174.6, 220.0, 261.6 } };

    OnePole hatColour, snareColour;
    double kickPhase = 0.0, bassPhase = 0.0;
    double sectionGain = 1.0;
    // No real section has this number, so the first frame always draws a gain.
    int section = -1;

    for (int n = 0; n < numFrames; ++n)
    {
        const int beat = groove.beatIndex (n);
        const double phase = groove.beatPhase (n);
        const double secondsIntoBeat = phase * groove.beatSeconds;

        // Sections of four bars alternate between loud, quiet and very loud.
        if (beat / 16 != section)
        {
            section = beat / 16;
            const double sectionGains[] = { 1.0, 0.15, 2.5, 0.6, 4.0, 0.03 };
            sectionGain = sectionGains[section % 6] * random.uniform (0.8, 1.2);
        }

        // Kick: a falling sine with a fast decay on every beat.
        const double kickHz = 45.0 + 90.0 * std::exp (-secondsIntoBeat * 30.0);
        // The pitch falls from 135 Hz towards 45 Hz, so phase is summed frame by frame; computing
        // it as frequency times time would be wrong while the frequency moves.
        kickPhase += twoPi * kickHz / sampleRate;
        const double kick = 0.9 * std::exp (-secondsIntoBeat * 9.0) * std::sin (kickPhase);

        // Bass line: a few harmonics of one note per beat.
        const double bassHz = bassNotesHz[beat % 6];
        // Summing the phase also lets the bass change notes without a jump in the waveform.
        bassPhase += twoPi * bassHz / sampleRate;
        const double bass = 0.35 * (std::sin (bassPhase) + 0.4 * std::sin (2.0 * bassPhase) + 0.2 * std::sin (3.0 * bassPhase))
                          * (0.6 + 0.4 * std::exp (-secondsIntoBeat * 4.0));

        // Chords, held for two beats, voices panned apart.
        const auto& chord = chordHz[(beat / 2) % 3];
        const double t = n / sampleRate;
        const double chordLeft = 0.12 * (std::sin (twoPi * chord[0] * t) + 0.7 * std::sin (twoPi * chord[1] * t));
        const double chordRight = 0.12 * (0.7 * std::sin (twoPi * chord[1] * t + 0.3) + std::sin (twoPi * chord[2] * t));

        // Snare on beats two and four, hats on every half beat.
        const double noise = random.uniform (-1.0, 1.0);
        const bool snareBeat = beat % 2 == 1;
        const double snare = snareBeat ? std::exp (-secondsIntoBeat * 18.0) * (0.5 * snareColour.process (noise, 0.3)
                                                                            + 0.3 * std::sin (twoPi * 190.0 * t))
                                       : 0.0;
        const double hatTime = std::fmod (secondsIntoBeat, groove.beatSeconds * 0.5);
        // Taking the low-passed noise away from the noise leaves its bright part.
        const double hat = 0.2 * std::exp (-hatTime * 60.0) * (noise - hatColour.process (noise, 0.5));

        const double left = kick + bass + chordLeft + snare * 0.9 + hat * 0.4;
        const double right = kick + bass * 0.95 + chordRight + snare * 0.8 + hat * 1.0;
        out[2 * (size_t) n] = sectionGain * left;
        out[2 * (size_t) n + 1] = sectionGain * right;
    }
}

void makeSineSweep (std::vector<double>& out, double sampleRate, int numFrames)
{
    const double sweepSeconds = 3.0;
    // Stays below half the sample rate: at 44100 Hz the top is 19845 Hz, while at 48000 Hz the
    // 20000 Hz limit applies.
    const double lowHz = 20.0, highHz = std::min (20000.0, sampleRate * 0.45);
    const double k = std::log (highHz / lowHz);

    for (int n = 0; n < numFrames; ++n)
    {
        const double t = n / sampleRate;
        const int sweep = (int) (t / sweepSeconds);
        const double local = t - sweep * sweepSeconds;
        // This is the integral of a frequency that rises exponentially, lowHz at local = 0 and
        // highHz at local = sweepSeconds. Phase starts again from zero with each sweep.
        const double phase = twoPi * lowHz * sweepSeconds / k * (std::exp (local / sweepSeconds * k) - 1.0);
        const double levels[] = { 0.01, 0.1, 0.5, 1.0, 3.0 };
        const double amplitude = levels[sweep % 5];

        out[2 * (size_t) n] = amplitude * std::sin (phase);
        // The right channel leads by a little more in each sweep, so the balance of mid and side
        // changes as well as the level.
        out[2 * (size_t) n + 1] = amplitude * std::sin (phase + 0.25 + 0.1 * sweep);
    }
}

void makeToneBursts (std::vector<double>& out, double sampleRate, int numFrames, Random& random)
{
    int n = 0;

    while (n < numFrames)
    {
        const int burst = (int) (sampleRate * random.uniform (0.005, 0.4));
        const int gap = (int) (sampleRate * random.uniform (0.0, 0.5));
        // Drawn on a logarithmic scale, so low octaves come up as often as high ones. The
        // amplitude below is likewise drawn in dB, from 0.001 to about 4.
        const double hz = std::exp (random.uniform (std::log (30.0), std::log (12000.0)));
        const double amplitude = std::pow (10.0, random.uniform (-60.0, 12.0) / 20.0);
        const double balance = random.uniform (-1.0, 1.0);

        // Both loops also stop at numFrames, since a burst or gap may be cut off by the end of the
        // buffer.
        for (int i = 0; i < burst && n < numFrames; ++i, ++n)
        {
            const double x = amplitude * std::sin (twoPi * hz * i / sampleRate);
            out[2 * (size_t) n] = x * (1.0 - 0.5 * balance);
            out[2 * (size_t) n + 1] = x * (1.0 + 0.5 * balance);
        }

        for (int i = 0; i < gap && n < numFrames; ++i, ++n)
            out[2 * (size_t) n] = out[2 * (size_t) n + 1] = 0.0;
    }
}

void makeNearSilence (std::vector<double>& out, double sampleRate, int numFrames, Random& random)
{
    for (int n = 0; n < numFrames; ++n)
    {
        const double t = n / sampleRate;
        const int part = (int) (t / 0.25) % 5;
        double left = 0.0, right = 0.0;

        switch (part)
        {
            case 0: break; // exact zeros
            // Swings between 0.5e-8 and 1.5e-8, across the 1e-8 limit below which
            // ReferenceGlueEngine counts a sample as zero. Opposite signs leave nothing in the
            // mid.
            case 1: left = 1.0e-8 * (1.0 + 0.5 * std::sin (twoPi * 100.0 * t)); right = -left; break;
            // Left steps through 0 to 6 times the smallest positive double, all denormal apart
            // from the zero.
            case 2: left = std::numeric_limits<double>::denorm_min() * (n % 7); right = 1.0e-300; break;
            // Left crosses the 1e-8 limit at random while right always stays below it.
            case 3: left = 3.0e-8 * random.uniform (-1.0, 1.0); right = 2.0e-9 * random.uniform (-1.0, 1.0); break;
            default: left = 1.0e-5 * std::sin (twoPi * 60.0 * t); right = 1.0e-7 * std::sin (twoPi * 3000.0 * t); break;
        }

        out[2 * (size_t) n] = left;
        out[2 * (size_t) n + 1] = right;
    }
}

void makeSquareWaves (std::vector<double>& out, double sampleRate, int numFrames)
{
    for (int n = 0; n < numFrames; ++n)
    {
        const double t = n / sampleRate;
        const int part = (int) (t / 1.0) % 3;
        const double leftHz[] = { 40.0, 1000.0, 110.0 };
        const double rightHz[] = { 40.0, 5000.0, 7.0 };

        // Right has the opposite polarity, so in the first part, with 40 Hz on both sides, the
        // channels cancel exactly and only side remains. The later parts use unrelated rates.
        out[2 * (size_t) n] = std::fmod (t * leftHz[part], 1.0) < 0.5 ? 1.0 : -1.0;
        out[2 * (size_t) n + 1] = std::fmod (t * rightHz[part], 1.0) < 0.5 ? -1.0 : 1.0;
    }
}

// Puts the bass in opposite polarity on the two channels, so it vanishes from their sum, adds
// independent noise to each, and switches a tone on the left on and off every half second.
void makeWideStereo (std::vector<double>& out, double sampleRate, int numFrames, Random& random)
{
    OnePole leftColour, rightColour;

    for (int n = 0; n < numFrames; ++n)
    {
        const double t = n / sampleRate;
        const double bass = 0.7 * std::sin (twoPi * 50.0 * t) * (0.5 + 0.5 * std::sin (twoPi * 0.7 * t));
        const double leftNoise = leftColour.process (random.uniform (-1.0, 1.0), 0.4);
        const double rightNoise = rightColour.process (random.uniform (-1.0, 1.0), 0.4);
        const double pannedLead = 0.5 * std::sin (twoPi * 880.0 * t) * (std::fmod (t, 1.0) < 0.5 ? 1.0 : 0.0);

        out[2 * (size_t) n] = bass + 0.6 * leftNoise + pannedLead;
        out[2 * (size_t) n + 1] = -bass + 0.6 * rightNoise;
    }
}
} // namespace

// Kept by hand: a new kind has to be added here, in nameOf and in make, where a kind without a
// case would come back as silence.
std::vector<TestProgramme::Kind> TestProgramme::allKinds()
{
    return { Kind::musicMix, Kind::sineSweep, Kind::toneBursts, Kind::nearSilence,
             Kind::squareWaves, Kind::monoCompatible, Kind::wideStereo, Kind::damaged };
}

std::string TestProgramme::nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::musicMix: return "music mix";
        case Kind::sineSweep: return "sine sweeps";
        case Kind::toneBursts: return "tone bursts";
        case Kind::nearSilence: return "near silence";
        case Kind::squareWaves: return "full-scale square waves";
        case Kind::monoCompatible: return "mono-compatible mix";
        case Kind::wideStereo: return "wide stereo";
        case Kind::damaged: return "mix with NaN and infinite samples";
    }

    return "?";
}

std::vector<double> TestProgramme::make (Kind kind, double sampleRate, int numFrames, std::uint64_t seed)
{
    std::vector<double> out (2 * (size_t) numFrames, 0.0);
    Random random (seed);

    switch (kind)
    {
        case Kind::musicMix: makeMusicMix (out, sampleRate, numFrames, random); break;
        case Kind::sineSweep: makeSineSweep (out, sampleRate, numFrames); break;
        case Kind::toneBursts: makeToneBursts (out, sampleRate, numFrames, random); break;
        case Kind::nearSilence: makeNearSilence (out, sampleRate, numFrames, random); break;
        case Kind::squareWaves: makeSquareWaves (out, sampleRate, numFrames); break;
        case Kind::wideStereo: makeWideStereo (out, sampleRate, numFrames, random); break;

        case Kind::monoCompatible:
            makeMusicMix (out, sampleRate, numFrames, random);
            // Copies left over right, which makes the side signal exactly zero.
            for (size_t n = 0; n < out.size(); n += 2)
                out[n + 1] = out[n];
            break;

        case Kind::damaged:
        {
            makeMusicMix (out, sampleRate, numFrames, random);
            const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity() };

            // One hit per 2000 frames plus one, so 48000 frames get 25. Positions are samples, not
            // frames, so a hit damages one channel, and the same position may be drawn twice.
            for (int i = 0; i < numFrames / 2000 + 1; ++i)
                out[(size_t) random.below ((int) out.size())] = bad[random.below (3)];
            break;
        }
    }

    return out;
}

std::uint64_t TestProgramme::Random::next()
{
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    // Only the local copy is scrambled; state itself just advances by a fixed odd step and wraps,
    // so it takes every 64-bit value before repeating.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the power 53, so
// the result can be 0 but never 1.
double TestProgramme::Random::uniform()
{
    return (double) (next() >> 11) * (1.0 / 9007199254740992.0);
}

double TestProgramme::Random::uniform (double low, double high)
{
    return low + (high - low) * uniform();
}

// Since uniform stays below 1, the result runs from 0 to n - 1: for n = 3, a draw of 0.99 gives
// 2.97, cut to 2.
int TestProgramme::Random::below (int n)
{
    return (int) (uniform() * n);
}
