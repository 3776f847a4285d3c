// The built VST 2 plug-in driven by a host whose view of the interface is its own
// (Vst2HostView.h): the numbers and record layouts a host on the real interface uses, none of them
// taken from the description the plug-in is built with. Runs on the Linux module and, cross-built,
// on Palvero.dll under Wine.
//
// The module comes from PALVERO_VST2_MODULE in the environment, else from the build's own path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Vst2Module.h"

using namespace vst2host;

namespace
{
constexpr float sampleRateHz = 48000.0f;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

std::string modulePath()
{
    if (const char* fromEnvironment = std::getenv ("PALVERO_VST2_MODULE"))
        return fromEnvironment;

#if defined(PALVERO_VST2_BINARY)
    return PALVERO_VST2_BINARY;
#else
    return {};
#endif
}

// A non-default setting for every parameter (Enable, Trim, Amount, Wide, Bass, Out): the glue
// compressor works hard on the programme below.
const float settingsUnderTest[] = { 1.0f, 0.72f, 0.9f, 0.65f, 0.4f, 0.61f };

// Two channels of a loud programme: a bass tone that comes and goes, a mid tone that differs
// between the sides, and a little noise.
template <typename Sample>
std::vector<std::vector<Sample>> makeProgramme (int numFrames)
{
    std::vector<std::vector<Sample>> channels (2, std::vector<Sample> ((size_t) numFrames));
    unsigned noiseState = 1234;

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = i / (double) sampleRateHz;
        const double bass = std::sin (2.0 * pi * 55.0 * t) * (((i / 12000) % 2) == 0 ? 0.9 : 0.2);
        const double tone = 0.4 * std::sin (2.0 * pi * 1250.0 * t);
        noiseState = noiseState * 1664525u + 1013904223u;
        const double noise = 0.1 * ((noiseState >> 8) / double (1u << 24) * 2.0 - 1.0);
        channels[0][(size_t) i] = (Sample) (bass + tone + noise);
        channels[1][(size_t) i] = (Sample) (bass - 0.5 * tone + noise);
    }

    return channels;
}

class IndependentVst2Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst2Module> (modulePath()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (module->isLoaded()) << "module '" << modulePath() << "': " << module->getError();
        effect = module->openEffect();
        ASSERT_NE (effect, nullptr);
    }

    IntPtr dispatch (std::int32_t opcode, std::int32_t index = 0, IntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return Vst2Module::dispatch (effect, opcode, index, value, ptr, opt);
    }

    std::string text (std::int32_t opcode, std::int32_t index = 0)
    {
        char buffer[256] = {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }

    IntPtr canDo (const char* capability) { return dispatch (op::canDo, 0, 0, const_cast<char*> (capability)); }

    void startProcessing (IntPtr precision)
    {
        for (int i = 0; i < 6; ++i)
            effect->setParameter (effect, i, settingsUnderTest[i]);

        dispatch (op::setSampleRate, 0, 0, nullptr, sampleRateHz);
        dispatch (op::setBlockSize, 0, blockSize);
        ASSERT_EQ (dispatch (op::setProcessPrecision, 0, precision), 1) << "precision " << precision << " refused";
        dispatch (op::mainsChanged, 0, 1);
    }

    // Runs the programme's frames [start, start + numFrames) through the effect in host-sized
    // blocks, into separate output buffers as most hosts give them.
    template <typename Sample, typename Process>
    std::vector<std::vector<Sample>> process (Process processFunction, const std::vector<std::vector<Sample>>& input, int start, int numFrames)
    {
        std::vector<std::vector<Sample>> output (2, std::vector<Sample> ((size_t) numFrames));

        for (int done = 0; done < numFrames; done += blockSize)
        {
            const int frames = std::min (blockSize, numFrames - done);
            Sample* ins[] = { const_cast<Sample*> (&input[0][(size_t) (start + done)]), const_cast<Sample*> (&input[1][(size_t) (start + done)]) };
            Sample* outs[] = { &output[0][(size_t) done], &output[1][(size_t) done] };
            processFunction (effect, ins, outs, frames);
        }

        return output;
    }

    static inline std::unique_ptr<Vst2Module> module;
    Effect* effect = nullptr;
};

template <typename Sample>
double largestDifference (const std::vector<std::vector<Sample>>& input, int start, const std::vector<std::vector<Sample>>& output)
{
    double largest = 0.0;

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < output[channel].size(); ++i)
            largest = std::max (largest, std::abs ((double) output[channel][i] - (double) input[channel][(size_t) start + i]));

    return largest;
}

template <typename Sample>
int framesDifferingFromInput (const std::vector<std::vector<Sample>>& input, int start, const std::vector<std::vector<Sample>>& output)
{
    int differing = 0;

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < output[channel].size(); ++i)
            differing += output[channel][i] != input[channel][(size_t) start + i] ? 1 : 0;

    return differing;
}
} // namespace

TEST_F (IndependentVst2Host, SeesAStereoEffectWithEditorChunksAndDoublePrecision)
{
    EXPECT_EQ (effect->magic, effectMagic);
    EXPECT_EQ ((std::uint32_t) effect->uniqueId, 0x51627A74u); // 'Qbzt'
    EXPECT_EQ (effect->version, 65537);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, 6);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_EQ (effect->flags, flag::hasEditor | flag::canReplacing | flag::programChunks | flag::noSoundInStop | flag::canDoubleReplacing);
    EXPECT_EQ (effect->flags, 0x1231);
    EXPECT_NE (effect->processReplacing, nullptr);
    EXPECT_NE (effect->processDoubleReplacing, nullptr);

    EXPECT_EQ (text (op::getEffectName), "Palvero");
    EXPECT_EQ (text (op::getProductString), "Palvero");
    EXPECT_EQ (text (op::getVendorString), "KORVEN-SONA");
    EXPECT_EQ (dispatch (op::getVendorVersion), 65537);
    EXPECT_EQ (dispatch (op::getPlugCategory), categoryEffect);
    EXPECT_EQ (dispatch (op::getProgram), 0);
    EXPECT_EQ (text (op::getProgramName), "");

    const char* parameterNames[] = { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (text (op::getParamName, i), parameterNames[i]);
}

TEST_F (IndependentVst2Host, HasNoMidiNoTailAndOffersSoftBypass)
{
    for (const char* capability : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                    "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents" })
        EXPECT_EQ (canDo (capability), -1) << capability;

    EXPECT_EQ (canDo ("bypass"), 1);
    EXPECT_EQ (dispatch (op::getNumMidiInputChannels), 0);
    EXPECT_EQ (dispatch (op::getNumMidiOutputChannels), 0);

    startProcessing (precision32);
    EXPECT_EQ (dispatch (op::getTailSize), 0);
}

// Hosts route and name channels by these: every pin active and speaker-based, named after its bus
// and channel, the left of each pair marked as the start of a stereo pair.
TEST_F (IndependentVst2Host, DescribesEveryPinAsActiveAndNamesItsBusAndChannel)
{
    struct Expected { std::int32_t opcode; int index; const char* label; std::int32_t flags; };
    const Expected pins[] = {
        { op::getInputProperties,  0, "Input L",  pin::isActive | pin::useSpeaker | pin::isStereo },
        { op::getInputProperties,  1, "Input R",  pin::isActive | pin::useSpeaker },
        { op::getOutputProperties, 0, "Output L", pin::isActive | pin::useSpeaker | pin::isStereo },
        { op::getOutputProperties, 1, "Output R", pin::isActive | pin::useSpeaker },
    };

    for (const auto& expected : pins)
    {
        SCOPED_TRACE (expected.label);
        PinProperties properties {};
        ASSERT_EQ (dispatch (expected.opcode, expected.index, 0, &properties), 1);
        EXPECT_EQ (properties.flags, expected.flags);
        EXPECT_EQ (properties.arrangementType, arrangement::stereo);
        EXPECT_STREQ (properties.label, expected.label);
        EXPECT_EQ (std::string (properties.shortLabel, strnlen (properties.shortLabel, sizeof (properties.shortLabel))),
                   std::string (expected.label).substr (0, 8));
    }

    PinProperties beyond {};
    EXPECT_EQ (dispatch (op::getInputProperties, 2, 0, &beyond), 0);
    EXPECT_EQ (dispatch (op::getOutputProperties, 2, 0, &beyond), 0);
}

// Hosts offer speaker arrangements before processing: mono -> mono and stereo -> stereo are taken,
// everything else refused, and the plug-in reports back the arrangement it took.
TEST_F (IndependentVst2Host, TakesMonoOrStereoArrangementsOfEqualWidthAndRefusesFivePointOne)
{
    const std::vector<std::int32_t> monoSpeakers { speaker::mono };
    const std::vector<std::int32_t> stereoSpeakers { speaker::left, speaker::right };
    const std::vector<std::int32_t> fivePointOneSpeakers { speaker::left, speaker::right, speaker::centre,
                                                           speaker::lfe, speaker::leftSurround, speaker::rightSurround };

    auto makeArrangement = [] (std::int32_t type, const std::vector<std::int32_t>& speakers)
    {
        SpeakerArrangement a {};
        a.type = type;
        a.numChannels = (std::int32_t) speakers.size();

        for (size_t i = 0; i < speakers.size(); ++i)
            a.speakers[i].type = speakers[i];

        return a;
    };

    struct Offer { const char* name; std::int32_t inType; const std::vector<std::int32_t>& in; std::int32_t outType; const std::vector<std::int32_t>& out; bool taken; };
    const Offer offers[] = {
        { "5.1 -> 5.1",       arrangement::fivePointOne, fivePointOneSpeakers, arrangement::fivePointOne, fivePointOneSpeakers, false },
        { "mono -> stereo",   arrangement::mono, monoSpeakers, arrangement::stereo, stereoSpeakers, false },
        { "stereo -> mono",   arrangement::stereo, stereoSpeakers, arrangement::mono, monoSpeakers, false },
        { "mono -> mono",     arrangement::mono, monoSpeakers, arrangement::mono, monoSpeakers, true },
        { "stereo -> stereo", arrangement::stereo, stereoSpeakers, arrangement::stereo, stereoSpeakers, true },
    };

    for (const auto& offer : offers)
    {
        SCOPED_TRACE (offer.name);
        auto input = makeArrangement (offer.inType, offer.in);
        auto output = makeArrangement (offer.outType, offer.out);
        ASSERT_EQ (dispatch (op::setSpeakerArrangement, 0, (IntPtr) &input, &output), offer.taken ? 1 : 0);

        if (! offer.taken)
            continue;

        SpeakerArrangement* reportedIn = nullptr;
        SpeakerArrangement* reportedOut = nullptr;
        ASSERT_EQ (dispatch (op::getSpeakerArrangement, 0, (IntPtr) &reportedIn, &reportedOut), 1);
        ASSERT_NE (reportedIn, nullptr);
        ASSERT_NE (reportedOut, nullptr);

        for (const auto* reported : { reportedIn, reportedOut })
        {
            EXPECT_EQ (reported->type, offer.inType);
            ASSERT_EQ (reported->numChannels, (std::int32_t) offer.in.size());
        }

        // The framework names a mono channel as the centre speaker; a pair is left and right.
        if (offer.inType == arrangement::stereo)
        {
            EXPECT_EQ (reportedOut->speakers[0].type, speaker::left);
            EXPECT_EQ (reportedOut->speakers[1].type, speaker::right);
        }
    }
}

// The host's bypass switch: while it is on the host keeps calling the process function and hears
// its input unchanged; switched off, the glue compressor works on the next block again.
TEST_F (IndependentVst2Host, SoftBypassPassesTheInputThroughWhileProcessingGoesOn)
{
    startProcessing (precision32);
    const auto input = makeProgramme<float> (blockSize * 24);

    auto before = process (effect->processReplacing, input, 0, blockSize * 8);
    EXPECT_GT (largestDifference (input, 0, before), 0.05) << "the compressor should be working before bypass";

    EXPECT_EQ (dispatch (op::setBypass, 0, 1), 1);
    auto bypassed = process (effect->processReplacing, input, blockSize * 8, blockSize * 8);
    EXPECT_EQ (framesDifferingFromInput (input, blockSize * 8, bypassed), 0);

    dispatch (op::setBypass, 0, 0);
    auto after = process (effect->processReplacing, input, blockSize * 16, blockSize * 8);
    EXPECT_GT (largestDifference (input, blockSize * 16, after), 0.05) << "the compressor should work again";
}

TEST_F (IndependentVst2Host, ProcessesInDoublePrecisionWhenTheHostAsksAndBypassesThereToo)
{
    const int numFrames = blockSize * 16;
    const auto inputDouble = makeProgramme<double> (numFrames);
    const auto inputFloat = makeProgramme<float> (numFrames);

    startProcessing (precision64);
    const auto outputDouble = process (effect->processDoubleReplacing, inputDouble, 0, numFrames);

    auto* single = module->openEffect();
    ASSERT_NE (single, nullptr);
    std::swap (effect, single);
    startProcessing (precision32);
    const auto outputFloat = process (effect->processReplacing, inputFloat, 0, numFrames);
    std::swap (effect, single);

    // The same compression in both precisions; the single-precision path only rounds its input and
    // output to float.
    double largest = 0.0;

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < (size_t) numFrames; ++i)
        {
            ASSERT_TRUE (std::isfinite (outputDouble[channel][i]));
            largest = std::max (largest, std::abs (outputDouble[channel][i] - (double) outputFloat[channel][i]));
        }

    EXPECT_LT (largest, 1e-5);
    EXPECT_GT (largestDifference (inputDouble, 0, outputDouble), 0.05);

    dispatch (op::setBypass, 0, 1);
    const auto bypassed = process (effect->processDoubleReplacing, inputDouble, 0, blockSize * 4);
    EXPECT_EQ (framesDifferingFromInput (inputDouble, 0, bypassed), 0);
}
