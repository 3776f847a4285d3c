#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "processor/PalveroAudioProcessor.h"
#include "tests/common/TestSignals.h"

// Audio no host should send, and some do: not-a-number and infinite samples from a broken plug-in
// upstream, denormal tails of a reverb, full-scale square waves and DC from a test generator,
// samples far beyond full scale. At every corner of the six parameters, in both precisions, a
// powered processor's output stays finite and free of denormals, and a moment of bad input does
// not leave the processor broken: the ordinary programme after it comes out as it does from an
// instance that never saw bad input. Powered off, the processor passes whatever it gets, bit for bit.
namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;
constexpr int badFrames = 4800;               // 0.1 s of each kind of bad input
constexpr int programmeFrames = 24000;        // 0.5 s of programme after each
constexpr int finalProgrammeFrames = 72000;   // 1.5 s at the end: the compressor has let go of it all
constexpr int comparedFrames = 4800;          // the last 0.1 s of programme after bad input

enum class Segment
{
    programme, finalProgramme, notANumber, plusInfinity, minusInfinity, denormals, squareLow, squareNyquist,
    dcPositive, dcNegative, beyondFullScale, largestFinite
};

int framesOf (Segment segment)
{
    return segment == Segment::programme ? programmeFrames : segment == Segment::finalProgramme ? finalProgrammeFrames : badFrames;
}

bool isProgramme (Segment segment) { return segment == Segment::programme || segment == Segment::finalProgramme; }

const char* nameOf (Segment segment)
{
    switch (segment)
    {
        case Segment::programme: return "programme";
        case Segment::finalProgramme: return "final programme";
        case Segment::notANumber: return "NaN";
        case Segment::plusInfinity: return "+Inf";
        case Segment::minusInfinity: return "-Inf";
        case Segment::denormals: return "denormals";
        case Segment::squareLow: return "full-scale 50 Hz square";
        case Segment::squareNyquist: return "full-scale square at Nyquist";
        case Segment::dcPositive: return "DC +1";
        case Segment::dcNegative: return "DC -1";
        case Segment::beyondFullScale: return "square at +120 dBFS";
        case Segment::largestFinite: return "largest finite samples";
    }
    return "?";
}

// Bad segments, each followed by ordinary programme.
const Segment sequence[] = {
    Segment::programme, Segment::notANumber, Segment::programme, Segment::plusInfinity, Segment::programme,
    Segment::minusInfinity, Segment::programme, Segment::denormals, Segment::programme, Segment::squareLow,
    Segment::programme, Segment::squareNyquist, Segment::programme, Segment::dcPositive, Segment::programme,
    Segment::dcNegative, Segment::programme, Segment::beyondFullScale, Segment::programme, Segment::largestFinite,
    Segment::finalProgramme,
};

template <typename Sample>
Sample sampleOf (Segment segment, int channel, int n)
{
    switch (segment)
    {
        case Segment::programme:
        case Segment::finalProgramme:
            return (Sample) (TestSignals::sine (0.3, channel == 0 ? 97.0 : 131.0, n, sampleRateHz)
                             + TestSignals::sine (0.1, 2200.0, n, sampleRateHz));
        case Segment::notANumber: return (n / 7) % 3 == 0 ? std::numeric_limits<Sample>::quiet_NaN() : (Sample) 0.2;
        case Segment::plusInfinity: return (n % 5) == 0 ? std::numeric_limits<Sample>::infinity() : (Sample) -0.2;
        case Segment::minusInfinity: return -std::numeric_limits<Sample>::infinity();
        case Segment::denormals: return (Sample) ((n % 2 == 0 ? 1 : -1) * (n % 13 + 1)) * std::numeric_limits<Sample>::denorm_min();
        case Segment::squareLow: return (n / 480) % 2 == 0 ? (Sample) 1 : (Sample) -1;
        case Segment::squareNyquist: return n % 2 == 0 ? (Sample) 1 : (Sample) -1;
        case Segment::dcPositive: return (Sample) 1;
        case Segment::dcNegative: return (Sample) -1;
        case Segment::beyondFullScale: return (n / 240) % 2 == 0 ? (Sample) 1.0e6 : (Sample) -1.0e6;
        case Segment::largestFinite: return (n % 2 == 0 ? 1 : -1) * std::numeric_limits<Sample>::max();
    }
    return 0;
}

struct Corner
{
    bool enabled;
    float knobs[5];   // Trim, Amount, Wide, Bass, Out

    juce::String describe() const
    {
        juce::String text (enabled ? "on" : "off");
        for (auto value : knobs)
            text << " " << value;
        return text;
    }
};

std::vector<Corner> everyCorner()
{
    std::vector<Corner> corners;
    for (int bits = 0; bits < 64; ++bits)
    {
        Corner corner { (bits & 32) != 0, {} };
        for (int k = 0; k < 5; ++k)
            corner.knobs[k] = (bits >> k) & 1 ? 1.0f : 0.0f;
        corners.push_back (corner);
    }
    return corners;
}

std::unique_ptr<PalveroAudioProcessor> processorAt (const Corner& corner, bool doublePrecision)
{
    auto processor = std::make_unique<PalveroAudioProcessor>();
    processor->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails (sampleRateHz, blockSize);
    processor->prepareToPlay (sampleRateHz, blockSize);

    processor->enableParam->setValueNotifyingHost (corner.enabled ? 1.0f : 0.0f);
    juce::AudioParameterFloat* knobs[] = { processor->trimParam, processor->amountParam, processor->wideParam,
                                           processor->bassParam, processor->outParam };
    for (int k = 0; k < 5; ++k)
        knobs[k]->setValueNotifyingHost (corner.knobs[k]);

    return processor;
}

template <typename Sample>
struct Run
{
    std::vector<std::vector<Sample>> input, output;   // [segment][channel * frames + n]
};

// Runs the whole sequence (or only its ordinary programme, with silence in place of the bad
// segments) through one instance, block by block.
template <typename Sample>
Run<Sample> runSequence (const Corner& corner, bool badSegments)
{
    auto processor = processorAt (corner, std::is_same_v<Sample, double>);
    juce::AudioBuffer<Sample> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Run<Sample> run;

    for (const auto segment : sequence)
    {
        const int segmentFrames = framesOf (segment);
        std::vector<Sample> in ((size_t) (2 * segmentFrames)), out ((size_t) (2 * segmentFrames));

        for (int start = 0; start < segmentFrames; start += blockSize)
        {
            const int frames = juce::jmin (blockSize, segmentFrames - start);
            buffer.setSize (2, frames, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int n = 0; n < frames; ++n)
                {
                    const auto value = (isProgramme (segment) || badSegments) ? sampleOf<Sample> (segment, channel, start + n) : (Sample) 0;
                    buffer.setSample (channel, n, value);
                    in[(size_t) (channel * segmentFrames + start + n)] = value;
                }

            processor->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                std::memcpy (out.data() + channel * segmentFrames + start, buffer.getReadPointer (channel), sizeof (Sample) * (size_t) frames);
        }

        run.input.push_back (std::move (in));
        run.output.push_back (std::move (out));
    }

    return run;
}

// RMS of the last frames of both channels of a segment.
template <typename Sample>
double rmsOfLast (const std::vector<Sample>& samples, int frames)
{
    const auto segmentFrames = samples.size() / 2;
    double sum = 0.0;
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = segmentFrames - (size_t) frames; i < segmentFrames; ++i)
            sum += (double) samples[channel * segmentFrames + i] * (double) samples[channel * segmentFrames + i];
    return std::sqrt (sum / (2.0 * frames));
}

// Runs the sequence at every corner. The ordinary programme after each bad segment is compared
// with an instance that only ever heard the programme (silence in place of the bad input): half a
// second after the bad input it may still be releasing from it, but it is not broken (silent,
// stuck or wildly loud); at the end of the sequence it sounds the same.
template <typename Sample>
void checkEveryCorner (bool compareRecovery)
{
    for (const auto& corner : everyCorner())
    {
        const auto run = runSequence<Sample> (corner, true);

        if (! corner.enabled)
        {
            for (size_t s = 0; s < std::size (sequence); ++s)
                ASSERT_EQ (std::memcmp (run.input[s].data(), run.output[s].data(), sizeof (Sample) * run.input[s].size()), 0)
                    << "powered off, " << nameOf (sequence[s]) << " did not pass unchanged at " << corner.describe();
            continue;
        }

        int badSamples = 0;
        for (size_t s = 0; s < std::size (sequence); ++s)
            for (const auto sample : run.output[s])
                if (! std::isfinite (sample) || std::fpclassify (sample) == FP_SUBNORMAL)
                    if (++badSamples == 1)
                        ADD_FAILURE() << "output " << sample << " during " << nameOf (sequence[s]) << " at " << corner.describe();

        ASSERT_EQ (badSamples, 0) << corner.describe();

        if (! compareRecovery)
            continue;

        const auto reference = runSequence<Sample> (corner, false);
        for (size_t s = 2; s < std::size (sequence); s += 2)
        {
            const auto heard = rmsOfLast (run.output[s], comparedFrames);
            const auto expected = rmsOfLast (reference.output[s], comparedFrames);
            const auto tolerance = sequence[s] == Segment::finalProgramme ? 0.05 : 0.5;

            EXPECT_NEAR (heard, expected, tolerance * expected)
                << nameOf (sequence[s]) << " after " << nameOf (sequence[s - 1]) << " at " << corner.describe();
        }
    }
}
} // namespace

TEST (BadAudio, SinglePrecisionOutputStaysFiniteAndNormalAtEveryCornerAndRecovers)
{
    checkEveryCorner<float> (true);
}

// The double-precision path is the same engine without the conversions: its output is checked,
// its recovery is the single-precision test's.
TEST (BadAudio, DoublePrecisionOutputStaysFiniteAndNormalAtEveryCorner)
{
    checkEveryCorner<double> (false);
}
