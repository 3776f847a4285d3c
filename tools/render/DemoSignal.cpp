/*
 * Builds a stereo piece by summing six layers into a double-precision mix, then scaling the sum to
 * a fixed peak and fading out its end. The layers only add to what is already there, so their
 * order matters just for the two that draw noise from one shared generator. The chord table drives
 * bass, pad and arpeggio, which keeps them in harmony.
 */
#include "tools/render/DemoSignal.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatSeconds = 0.5;            // 120 BPM
constexpr double barSeconds = 4 * beatSeconds;

// A minor, F major, C major, G major, back to A minor: one chord per bar.
struct Chord
{
    double rootHz;                  // bass note, below the band split
    std::array<double, 3> toneHz;   // pad voicing around middle C
};

// Five entries fill the ten seconds exactly at two seconds a bar. A longer signal would stay on
// the last chord.
const std::array<Chord, 5> progression {{
    { 55.00, { 220.00, 261.63, 329.63 } },
    { 43.65, { 174.61, 220.00, 261.63 } },
    { 65.41, { 261.63, 329.63, 392.00 } },
    { 49.00, { 196.00, 246.94, 293.66 } },
    { 55.00, { 220.00, 261.63, 329.63 } },
}};

const Chord& chordAt (double seconds)
{
    // Truncation picks the bar: 3.9 s / 2 s gives 1, the F chord. At 10.0 s the quotient is 5,
    // which the clamp turns into 4, so a time at or past the end still indexes the table.
    const auto bar = (size_t) juce::jlimit (0, (int) progression.size() - 1, (int) (seconds / barSeconds));
    return progression[bar];
}

struct StereoMix
{
    std::vector<double> left, right;

    explicit StereoMix (int numFrames) : left ((size_t) numFrames, 0.0), right ((size_t) numFrames, 0.0) {}

    int size() const { return (int) left.size(); }

    // Frames outside the mix are dropped, so notes may ring past the end: the open hat at 9.75 s
    // lasts 0.3 s and loses its last 0.05 s here.
    void add (int frame, double value, double leftGain, double rightGain)
    {
        if (frame >= 0 && frame < size())
        {
            left[(size_t) frame] += value * leftGain;
            right[(size_t) frame] += value * rightGain;
        }
    }
};

// Rounds to the nearest frame, so a product landing just under a whole number is not cut down by
// one: 0.45 s is 21600 frames.
int frameAt (double seconds)
{
    return (int) std::lround (seconds * DemoSignal::sampleRate);
}

// A kick on every beat: a sine falling from about 160 Hz to 48 Hz.
void addKick (StereoMix& mix)
{
    for (double start = 0.0; start < DemoSignal::lengthSeconds; start += beatSeconds)
    {
        double phase = 0.0;
        const int first = frameAt (start);

        for (int n = 0; n < frameAt (0.45); ++n)
        {
            const double t = n / DemoSignal::sampleRate;
            // The phase is summed frame by frame because the frequency keeps changing; multiplying
            // the current frequency by t would bend the sweep. At 0.04 s the frequency is 48 + 110
            // / e, about 88 Hz.
            phase += twoPi * (48.0 + 110.0 * std::exp (-t / 0.04)) / DemoSignal::sampleRate;
            const double envelope = std::exp (-t / 0.22) * (1.0 - std::exp (-t / 0.001));
            mix.add (first + n, 0.9 * envelope * std::sin (phase), 1.0, 1.0);
        }
    }
}

// Eighth-note bass on the chord's root.
void addBass (StereoMix& mix)
{
    const double noteSeconds = beatSeconds / 2;

    for (double start = 0.0; start < DemoSignal::lengthSeconds; start += noteSeconds)
    {
        const double hz = chordAt (start).rootHz;
        const int first = frameAt (start);

        for (int n = 0; n < frameAt (noteSeconds); ++n)
        {
            const double t = n / DemoSignal::sampleRate;
            const double phase = twoPi * hz * t;
            // Closes the note linearly over its last 10 ms, so it ends near zero where the next
            // one begins: 0.245 s into a 0.25 s note the gate is 0.5.
            const double gate = t < noteSeconds - 0.01 ? 1.0 : (noteSeconds - t) / 0.01;
            const double envelope = (1.0 - std::exp (-t / 0.005)) * std::exp (-t / 0.3) * gate;
            mix.add (first + n, 0.45 * envelope * (std::sin (phase) + 0.3 * std::sin (2.0 * phase)), 1.0, 1.0);
        }
    }
}

// A sustained pad: each chord tone is a soft sawtooth, detuned up on the left and down on the
// right, which makes it wide.
void addPad (StereoMix& mix)
{
    constexpr int harmonics = 6;
    constexpr double detune = 0.002;

    for (int n = 0; n < mix.size(); ++n)
    {
        const double t = n / DemoSignal::sampleRate;
        const double inBar = std::fmod (t, barSeconds);
        // Rises over the first 0.4 s of a bar and falls over the last 0.1 s. The level is
        // therefore about zero where the chord changes, which hides the jump between tones.
        const double envelope = juce::jmin (1.0, inBar / 0.4) * juce::jmin (1.0, (barSeconds - inBar) / 0.1);
        double left = 0.0, right = 0.0;

        for (double hz : chordAt (t).toneHz)
        {
            for (int k = 1; k <= harmonics; ++k)
            {
                left += std::sin (twoPi * hz * (1.0 + detune) * k * t) / k;
                right += std::sin (twoPi * hz * (1.0 - detune) * k * t + 1.3 * k) / k;
            }
        }

        // The two channel sums go in as the gains, with the shared level as the value.
        mix.add (n, 0.05 * envelope, left, right);
    }
}

// A snare on beats two and four: a short tone and a burst of noise, in the centre.
void addSnare (StereoMix& mix, juce::Random& random)
{
    for (double start = beatSeconds; start < DemoSignal::lengthSeconds; start += 2 * beatSeconds)
    {
        const int first = frameAt (start);
        double smoothed = 0.0;

        for (int n = 0; n < frameAt (0.3); ++n)
        {
            const double t = n / DemoSignal::sampleRate;
            // A one-pole low-pass: each frame moves halfway towards a new random value, so noise
            // of 0.8 after 0 gives 0.4. This takes the edge off the burst.
            smoothed += 0.5 * ((random.nextDouble() * 2.0 - 1.0) - smoothed);
            const double value = 0.6 * smoothed * std::exp (-t / 0.08) + 0.35 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
            mix.add (first + n, value, 1.0, 1.0);
        }
    }
}

// Sixteenth-note hats, alternately panned left and right, with an open hat on the off-beats.
void addHats (StereoMix& mix, juce::Random& random)
{
    const double stepSeconds = beatSeconds / 4;
    int step = 0;

    for (double start = 0.0; start < DemoSignal::lengthSeconds; start += stepSeconds, ++step)
    {
        // Step 2 of every four starts 0.25 s after a beat, halfway to the next.
        const bool open = step % 4 == 2;
        const double decaySeconds = open ? 0.12 : 0.02;
        const double leftGain = step % 2 == 0 ? 0.8 : 0.3;
        const int first = frameAt (start);
        double previous = 0.0;

        for (int n = 0; n < frameAt (open ? 0.3 : 0.08); ++n)
        {
            const double t = n / DemoSignal::sampleRate;
            const double noise = random.nextDouble() * 2.0 - 1.0;
            const double bright = noise - previous; // first difference: only the top end remains
            previous = noise;
            mix.add (first + n, 0.12 * bright * std::exp (-t / decaySeconds), leftGain, 1.1 - leftGain);
        }
    }
}

// A plucked arpeggio two octaves above the pad, bouncing hard left and right with an echo on
// the opposite side: mostly side signal.
void addArpeggio (StereoMix& mix)
{
    const double stepSeconds = beatSeconds / 4;
    const double echoSeconds = 3 * stepSeconds;
    int step = 0;

    for (double start = 0.0; start < DemoSignal::lengthSeconds; start += stepSeconds, ++step)
    {
        const auto& tones = chordAt (start).toneHz;
        // The step count runs on across bars. A bar has 16 steps and 16 % 3 is 1, so each bar
        // starts one chord tone further on than the bar before.
        const double hz = 4.0 * tones[(size_t) (step % 3)];
        const bool onLeft = step % 2 == 0;

        for (int echo = 0; echo < 2; ++echo)
        {
            const int first = frameAt (start + echo * echoSeconds);
            const double gain = echo == 0 ? 0.2 : 0.1;
            // The echo flips the side: step 0 plays left and its echo, three steps later, plays
            // right.
            const bool left = onLeft != (echo == 1);

            for (int n = 0; n < frameAt (0.35); ++n)
            {
                const double t = n / DemoSignal::sampleRate;
                const double value = gain * std::exp (-t / 0.12) * (1.0 - std::exp (-t / 0.002))
                                     * (std::sin (twoPi * hz * t) + 0.25 * std::sin (3.0 * twoPi * hz * t));
                mix.add (first + n, value, left ? 1.0 : 0.05, left ? 0.05 : 1.0);
            }
        }
    }
}
} // namespace

juce::AudioBuffer<float> DemoSignal::create()
{
    const int numFrames = frameAt (lengthSeconds);
    StereoMix mix (numFrames);
    // The fixed seed makes the noise repeat on every run. The snare draws first, so changing its
    // length or number of hits also changes the noise the hats get.
    juce::Random random (0x5eed);

    addKick (mix);
    addBass (mix);
    addPad (mix);
    addSnare (mix, random);
    addHats (mix, random);
    addArpeggio (mix);

    double peak = 0.0;

    for (int n = 0; n < numFrames; ++n)
        peak = juce::jmax (peak, std::abs (mix.left[(size_t) n]), std::abs (mix.right[(size_t) n]));

    // A mix peaking at 1.4 gets a gain of 0.5. The test avoids dividing by zero if the mix is
    // silent.
    const double gain = peak > 0.0 ? peakLevel / peak : 0.0;
    const int fadeFrames = frameAt (0.05);

    juce::AudioBuffer<float> buffer (2, numFrames);

    for (int n = 0; n < numFrames; ++n)
    {
        // Stays at 1 until the last 2400 frames, then falls to 1/2400 on the final one. It comes
        // after the peak search and can only lower the level.
        const double fade = juce::jmin (1.0, (double) (numFrames - n) / fadeFrames);
        buffer.setSample (0, n, (float) (mix.left[(size_t) n] * gain * fade));
        buffer.setSample (1, n, (float) (mix.right[(size_t) n] * gain * fade));
    }

    return buffer;
}
