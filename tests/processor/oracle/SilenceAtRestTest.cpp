// Silence at rest: a stretch of exact zeros long enough for the engine to settle costs it almost
// nothing, and must change nothing. The same programme with long silent gaps goes through two
// engines, one allowed to rest and one made to process every chunk in full; after every block
// their outputs, gain-reduction readings and whole processing state must agree to the last bit,
// for every kernel build, in stereo and mono, with the knobs held and moving. The processor's
// meter is compared the same way through two processors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "processor/GlueEngine.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
using Kind = TestProgramme::Kind;

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

bool sameBits (const double* a, const double* b, int count)
{
    return std::memcmp (a, b, sizeof (double) * (size_t) count) == 0;
}

// Everything the engine carries from one chunk to the next that decides what it does later:
// filter memories, envelopes, the loudness window with its position and running sum, and the
// gain-reduction readings. (The knob-gain caches are left out: they are functions of the knob
// values they were worked out for, and are worked out again whenever those values change.)
std::string stateDifference (const GlueEngine& a, const GlueEngine& b)
{
    const GlueKernelState& s = a.kernelState();
    const GlueKernelState& t = b.kernelState();

    for (int channel = 0; channel < 2; ++channel)
        if (! sameBits (s.x1[channel], t.x1[channel]) || ! sameBits (s.x2[channel], t.x2[channel])
            || ! sameBits (s.y1[channel], t.y1[channel]) || ! sameBits (s.y2[channel], t.y2[channel]))
            return "band-split filter memory of channel " + std::to_string (channel);

    if (! sameBits (s.envelopeDb, t.envelopeDb, 3))
        return "band envelopes";
    if (a.currentWindowLength() != b.currentWindowLength() || s.position != t.position)
        return "loudness window length or position";
    if (! sameBits (s.runningSum, t.runningSum))
        return "loudness window's running sum";
    if (a.currentWindowLength() > 0 && ! sameBits (s.window, t.window, a.currentWindowLength()))
        return "loudness window contents";
    if (! sameBits (a.grPeak, b.grPeak) || ! sameBits (a.lastGainReductionFactor, b.lastGainReductionFactor))
        return "gain-reduction readings";

    return {};
}

// The music mix with gaps of exact digital silence: long ones that the engine settles in (the
// envelopes' slowest release takes about a minute to leave nothing more to move at 48 kHz) and a
// short one it does not.
struct Programme
{
    std::vector<double> left, right;
    std::vector<int> musicResumes; // the first frame of each stretch of music after a long gap
};

Programme programmeWithGaps (double sampleRate, std::uint64_t seed)
{
    Programme p;
    const auto music = [&] (Kind kind, double seconds)
    {
        const auto frames = TestProgramme::make (kind, sampleRate, (int) (seconds * sampleRate), seed++);
        for (size_t n = 0; n < frames.size(); n += 2)
        {
            p.left.push_back (frames[n]);
            p.right.push_back (frames[n + 1]);
        }
    };
    const auto silence = [&] (double seconds)
    {
        p.left.insert (p.left.end(), (size_t) (seconds * sampleRate), 0.0);
        p.right.insert (p.right.end(), (size_t) (seconds * sampleRate), 0.0);
    };

    music (Kind::musicMix, 2.0);
    silence (75.0);
    p.musicResumes.push_back ((int) p.left.size());
    music (Kind::toneBursts, 1.5);
    silence (2.0);
    music (Kind::wideStereo, 1.0);
    silence (75.0);
    p.musicResumes.push_back ((int) p.left.size());
    music (Kind::musicMix, 1.0);
    return p;
}

// The knob rows of one block: held at one setting, or jumping to new values at random frames
// (silence included).
class Knobs
{
public:
    Knobs (bool movingKnobs, std::uint64_t seed) : moving (movingKnobs), random (seed) {}

    GlueEngine::KnobValues next (int numFrames)
    {
        for (auto& row : rows)
            row.resize ((size_t) numFrames);

        for (int n = 0; n < numFrames; ++n)
        {
            if (moving && random.uniform() < 0.0005)
                for (auto& v : values)
                    v = random.uniform();

            for (int row = 0; row < 5; ++row)
                rows[row][(size_t) n] = values[row];
        }

        return { rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data() };
    }

private:
    const bool moving;
    TestProgramme::Random random;
    double values[5] = { 0.8, 0.6, 0.4, 0.3, 0.5 };
    std::vector<double> rows[5];
};

struct RunReport
{
    std::string failure;
    int restingBlocks = 0;
    int settledGaps = 0;      // long gaps at whose end the envelopes had stopped moving
    int restBeforeMusic = 0;  // long gaps the engine was still resting in when the music came back
};

RunReport runSideBySide (GlueEngine::Kernel kernel, bool mono, bool knobsMoving, double sampleRate)
{
    static const Programme at48k = programmeWithGaps (48000.0, 70);
    static const Programme at44k = programmeWithGaps (44100.0, 70);
    const Programme& programme = sampleRate == 48000.0 ? at48k : at44k;
    const int numFrames = (int) programme.left.size();
    Knobs knobs (knobsMoving, 71);

    GlueEngine resting, full;
    for (auto* engine : { &resting, &full })
    {
        engine->useKernel (kernel);
        engine->reset();
        engine->prepare (sampleRate, 90.0, 0.8);
    }
    resting.allowRest (true);
    full.allowRest (false);

    RunReport report;
    const int blockSizes[] = { 512, 64, 1, 300, 2048, 17, 4096, 63 };
    std::vector<double> inL, inR, outL[2], outR[2];
    double envelopesBefore[3] = {};

    for (int start = 0, block = 0; start < numFrames; start += (int) inL.size(), ++block)
    {
        // Blocks end where the music comes back, so the block before it is all silence.
        int end = std::min (start + blockSizes[block % 8], numFrames);
        for (const int resume : programme.musicResumes)
            if (start < resume && resume < end)
                end = resume;
        const int size = end - start;
        inL.assign (programme.left.begin() + start, programme.left.begin() + start + size);
        inR.assign (programme.right.begin() + start, programme.right.begin() + start + size);
        const GlueEngine::KnobValues values = knobs.next (size);

        for (int e = 0; e < 2; ++e)
        {
            GlueEngine& engine = e == 0 ? resting : full;
            outL[e].assign ((size_t) size, -1.0);
            outR[e].assign ((size_t) size, -1.0); // stays -1 in mono
            engine.processBlock (inL.data(), mono ? inL.data() : inR.data(), outL[e].data(), outR[e].data(), size,
                                 sampleRate, values, mono);
        }

        const auto where = " in the block of " + std::to_string (size) + " frames from frame " + std::to_string (start);

        if (! sameBits (outL[0].data(), outL[1].data(), size) || ! sameBits (outR[0].data(), outR[1].data(), size))
        {
            report.failure = "output differs" + where;
            return report;
        }

        if (const auto difference = stateDifference (resting, full); ! difference.empty())
        {
            report.failure = difference + " differs" + where;
            return report;
        }

        report.restingBlocks += resting.resting() ? 1 : 0;

        // At the end of a long gap: was the engine still resting, and had the envelopes settled?
        for (const int resume : programme.musicResumes)
            if (start + size == resume)
            {
                report.restBeforeMusic += resting.resting() ? 1 : 0;
                report.settledGaps += sameBits (resting.kernelState().envelopeDb, envelopesBefore, 3) ? 1 : 0;
            }

        std::memcpy (envelopesBefore, resting.kernelState().envelopeDb, sizeof (envelopesBefore));
        resting.grPeak = full.grPeak = 0.0;
    }

    return report;
}

std::vector<GlueEngine::Kernel> availableKernels()
{
    std::vector<GlueEngine::Kernel> available;
    for (auto kernel : GlueEngine::allKernels)
        if (GlueEngine::kernelAvailable (kernel))
            available.push_back (kernel);
    return available;
}
} // namespace

TEST (SilenceAtRest, GivesTheSameBitsAsFullProcessingInEveryBuildChannelLayoutAndKnobPattern)
{
    struct Case
    {
        bool mono, knobsMoving;
        double sampleRate;
    };
    const Case cases[] = { { false, false, 48000.0 }, { false, true, 48000.0 }, { true, false, 44100.0 }, { true, true, 48000.0 } };

    for (const auto kernel : availableKernels())
        for (const auto& c : cases)
        {
            const auto name = std::string (GlueEngine::nameOf (kernel)) + (c.mono ? ", mono" : ", stereo")
                              + (c.knobsMoving ? ", knobs moving, " : ", knobs held, ") + std::to_string ((int) c.sampleRate) + " Hz";
            const RunReport report = runSideBySide (kernel, c.mono, c.knobsMoving, c.sampleRate);
            std::cout << "[ rest      ] " << name << ": " << report.restingBlocks << " blocks at rest" << std::endl;

            EXPECT_EQ (report.failure, "") << name;
            // Both long gaps were taken at rest up to their last block, with nothing left moving:
            // the frame where the music comes back is the first one after rest.
            EXPECT_EQ (report.restBeforeMusic, 2) << name;
            EXPECT_EQ (report.settledGaps, 2) << name;
        }
}

TEST (SilenceAtRest, StartsOnlyOnceTheFiltersAndTheLoudnessWindowHaveFallenSilent)
{
    GlueEngine engine;
    engine.reset();
    engine.prepare (48000.0, 90.0, 0.8);

    const int blockSize = 480; // 10 ms
    std::vector<double> left ((size_t) blockSize), right ((size_t) blockSize), outL ((size_t) blockSize), outR ((size_t) blockSize);
    std::vector<double> knobs ((size_t) blockSize, 0.5);
    const double* const held[5] = { knobs.data(), knobs.data(), knobs.data(), knobs.data(), knobs.data() };
    const auto process = [&] (const double* const (&rows)[5])
    {
        engine.processBlock (left.data(), right.data(), outL.data(), outR.data(), blockSize, 48000.0,
                             { rows[0], rows[1], rows[2], rows[3], rows[4] }, false);
    };

    // Half a second of a loud 60 Hz tone, then zeros.
    for (int block = 0; block < 50; ++block)
    {
        for (int n = 0; n < blockSize; ++n)
            left[(size_t) n] = right[(size_t) n] = 0.8 * std::sin (6.283185307179586 * 60.0 * (block * blockSize + n) / 48000.0);
        process (held);
        ASSERT_FALSE (engine.resting());
    }

    std::fill (left.begin(), left.end(), 0.0);
    std::fill (right.begin(), right.end(), 0.0);
    int firstRestingBlock = -1;
    for (int block = 0; block < 100 && firstRestingBlock < 0; ++block)
    {
        process (held);
        if (engine.resting())
            firstRestingBlock = block;
    }

    // The low band rings on after the tone and the window remembers it for 0.4 s, so at least
    // that long passes; the rest begins within a few tenths of a second more.
    std::cout << "[ rest      ] resting from " << firstRestingBlock * 10 << " ms of silence" << std::endl;
    EXPECT_GE (firstRestingBlock, 40);
    EXPECT_LT (firstRestingBlock, 80);

    // Any knob value outside 0..1 (which the processor never sends) ends it for the chunk it is
    // in: the shortcut only holds while every band's target is no reduction and every gain is
    // finite.
    std::vector<double> outOfRange ((size_t) blockSize, 0.5);
    outOfRange[blockSize - 1] = -40.0; // in the block's last chunk, the one resting() tells of
    for (int knob = 0; knob < 5; ++knob)
    {
        const double* rows[5] = { knobs.data(), knobs.data(), knobs.data(), knobs.data(), knobs.data() };
        rows[knob] = outOfRange.data();
        process (rows);
        EXPECT_FALSE (engine.resting()) << "knob " << knob;
        process (held);
        EXPECT_TRUE (engine.resting()) << "knob " << knob;
    }

    // So does a single sample that is not zero in either channel, however small.
    right[blockSize - 1] = 0.25;
    process (held);
    EXPECT_FALSE (engine.resting());
    right[blockSize - 1] = 0.0;
    left[blockSize - 1] = 1.0e-300;
    process (held);
    EXPECT_FALSE (engine.resting());
}

TEST (SilenceAtRest, ACallerThatVouchesForSilenceGetsTheSameBitsWithoutHandingOverFrames)
{
    // One engine gets every block through processBlock; the other gets the blocks of zeros through
    // restThrough (knobs held within each block, changing between some), and processBlock only where
    // restThrough declines. Outputs, gain-reduction readings and state must agree after every block.
    const double sampleRate = 48000.0;
    const Programme programme = programmeWithGaps (sampleRate, 80);
    const int numFrames = (int) programme.left.size();
    TestProgramme::Random random (81);

    for (const auto kernel : availableKernels())
    {
        SCOPED_TRACE (GlueEngine::nameOf (kernel));
        GlueEngine blocks, vouched;
        for (auto* engine : { &blocks, &vouched })
        {
            engine->useKernel (kernel);
            engine->reset();
            engine->prepare (sampleRate, 90.0, 0.8);
        }

        double knob[5] = { 0.8, 0.6, 0.4, 0.3, 0.5 };
        std::vector<double> rows[5], inL, inR, outL[2], outR[2];
        int silentBlocks = 0, restedThrough = 0;

        for (int start = 0; start < numFrames; start += (int) inL.size())
        {
            const int size = std::min (1 + random.below (1024), numFrames - start);
            if (random.uniform() < 0.05)
                for (auto& v : knob)
                    v = random.uniform();

            for (int row = 0; row < 5; ++row)
                rows[row].assign ((size_t) size, knob[row]);
            inL.assign (programme.left.begin() + start, programme.left.begin() + start + size);
            inR.assign (programme.right.begin() + start, programme.right.begin() + start + size);
            const GlueEngine::KnobValues values { rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data() };

            for (int e = 0; e < 2; ++e)
            {
                outL[e].assign ((size_t) size, -1.0);
                outR[e].assign ((size_t) size, -1.0);
            }

            blocks.processBlock (inL.data(), inR.data(), outL[0].data(), outR[0].data(), size, sampleRate, values, false);

            const bool silent = std::all_of (inL.begin(), inL.end(), [] (double x) { return x == 0.0; })
                                && std::all_of (inR.begin(), inR.end(), [] (double x) { return x == 0.0; });
            silentBlocks += silent ? 1 : 0;

            if (silent && vouched.restThrough (size, sampleRate, knob))
            {
                ++restedThrough;
                std::fill (outL[1].begin(), outL[1].end(), 0.0);
                std::fill (outR[1].begin(), outR[1].end(), 0.0);
            }
            else
            {
                vouched.processBlock (inL.data(), inR.data(), outL[1].data(), outR[1].data(), size, sampleRate, values, false);
            }

            ASSERT_TRUE (sameBits (outL[0].data(), outL[1].data(), size) && sameBits (outR[0].data(), outR[1].data(), size))
                << "output from frame " << start;
            const auto difference = stateDifference (blocks, vouched);
            ASSERT_EQ (difference, "") << "from frame " << start;
            blocks.grPeak = vouched.grPeak = 0.0;
        }

        // All but the first half second or so of each gap, while the low band rings on and the
        // window still remembers the music.
        std::cout << "[ rest      ] " << GlueEngine::nameOf (kernel) << ": " << restedThrough << " of " << silentBlocks
                  << " silent blocks taken through restThrough" << std::endl;
        EXPECT_GT (restedThrough, silentBlocks * 9 / 10);
    }
}

TEST (SilenceAtRest, LeavesTheProcessorsOutputAndMeterAsFullProcessingDoes)
{
    // Two processors, one with rest turned off through the environment, as a host would see them:
    // single-precision blocks of the host's size, the meter read after every block.
    const double sampleRate = 48000.0;
    PalveroAudioProcessor resting;
    setenv ("PALVERO_REST", "off", 1);
    PalveroAudioProcessor full;
    unsetenv ("PALVERO_REST");
    ASSERT_TRUE (resting.engine->restAllowed());
    ASSERT_FALSE (full.engine->restAllowed());

    const Programme programme = programmeWithGaps (sampleRate, 90);
    const int numFrames = (int) programme.left.size();
    juce::MidiBuffer midi;
    int restingBlocks = 0;

    for (auto* processor : { &resting, &full })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
    }

    for (int start = 0; start + 512 <= numFrames; start += 512)
    {
        juce::AudioBuffer<float> buffers[2] { juce::AudioBuffer<float> (2, 512), juce::AudioBuffer<float> (2, 512) };

        for (int p = 0; p < 2; ++p)
        {
            for (int n = 0; n < 512; ++n)
            {
                buffers[p].setSample (0, n, (float) programme.left[(size_t) (start + n)]);
                buffers[p].setSample (1, n, (float) programme.right[(size_t) (start + n)]);
            }
            // Now and then a silent block arrives as negative zeros, which equal zero but are
            // not the silence whose output is known without processing it.
            if ((start / 512) % 61 == 0)
                for (int channel = 0; channel < 2; ++channel)
                    for (int n = 0; n < 512; ++n)
                        if (buffers[p].getSample (channel, n) == 0.0f)
                            buffers[p].setSample (channel, n, -0.0f);
            (p == 0 ? resting : full).processBlock (buffers[p], midi);
        }

        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (buffers[0].getReadPointer (channel), buffers[1].getReadPointer (channel), 512 * sizeof (float)), 0)
                << "channel " << channel << " from frame " << start;

        ASSERT_TRUE (sameBits (resting.meterValue.load(), full.meterValue.load())) << "meter after the block from frame " << start;
        restingBlocks += resting.engine->resting() ? 1 : 0;
    }

    EXPECT_GT (restingBlocks, (int) (140.0 * sampleRate / 512)) << "the processor's engine never came to rest";
}

// A processor at rest tests each chunk of its input for silence; one audible sample anywhere in
// a chunk (its first or last frame, the middle, the tail of a block whose size is no multiple of
// the test's stride, either channel, either precision) must wake it, to the same bits as a
// processor that never rests.
template <typename Sample>
void expectALoneSampleWakesTheProcessor (int blockSize, int position, int channel)
{
    const double sampleRate = 48000.0;
    PalveroAudioProcessor resting;
    setenv ("PALVERO_REST", "off", 1);
    PalveroAudioProcessor full;
    unsetenv ("PALVERO_REST");
    juce::MidiBuffer midi;

    for (auto* processor : { &resting, &full })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
    }

    const auto where = "a block of " + std::to_string (blockSize) + " frames, channel " + std::to_string (channel)
                       + ", frame " + std::to_string (position) + (sizeof (Sample) == 4 ? ", float" : ", double");

    for (int block = 0; block < 3 * 48000 / blockSize + 4; ++block)
    {
        juce::AudioBuffer<Sample> buffers[2] { juce::AudioBuffer<Sample> (2, blockSize), juce::AudioBuffer<Sample> (2, blockSize) };
        const bool wakes = block == 3 * 48000 / blockSize + 1;

        for (int p = 0; p < 2; ++p)
        {
            buffers[p].clear();

            if (wakes)
                buffers[p].setSample (channel, position, Sample (0.25));

            (p == 0 ? resting : full).processBlock (buffers[p], midi);
        }

        if (wakes)
        {
            ASSERT_NE (buffers[0].getSample (channel, position), Sample (0)) << where << ": the sample was taken for silence";
        }

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffers[0].getReadPointer (c), buffers[1].getReadPointer (c), (size_t) blockSize * sizeof (Sample)), 0)
                << where << ", output channel " << c << " of block " << block;

        ASSERT_TRUE (sameBits (resting.meterValue.load(), full.meterValue.load())) << where << ", meter after block " << block;

        if (block == 3 * 48000 / blockSize)
        {
            ASSERT_TRUE (resting.engine->resting()) << where << ": the processor never came to rest";
        }
    }
}

TEST (SilenceAtRest, OneAudibleSampleAnywhereInABlockOfZerosWakesTheProcessor)
{
    const struct { int blockSize, position; } cases[] = { { 512, 0 }, { 512, 7 }, { 512, 130 }, { 512, 511 },
                                                          { 509, 500 }, { 509, 508 }, { 13, 12 }, { 1, 0 } };

    for (const auto& c : cases)
        for (int channel = 0; channel < 2; ++channel)
        {
            expectALoneSampleWakesTheProcessor<float> (c.blockSize, c.position, channel);
            expectALoneSampleWakesTheProcessor<double> (c.blockSize, c.position, channel);
        }
}
