// The built VST 2 plug-in (Palvero.so) as a VST 2 host sees it: loaded with dlopen, created
// through VSTPluginMain with this file's own host callback, and driven only through the effect
// record and its dispatcher. The framework's VST client is not linked in here; the processor is,
// as the reference for state and audio.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "processor/PalveroAudioProcessor.h"

// Debian's clean-room VST 2 interface (fst-dev), the same one the plug-in was built against.
#include <pluginterfaces/fst/aeffectx.h>

namespace
{
// fst marks the opcodes whose numbers it has not documented as deprecated; these are the ones
// the checks below use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
constexpr int opGetTailSize = effGetTailSize;
// Copied into a constant while the warning is switched off, so the tests can use it later without
// raising the deprecation warning again.
constexpr int opGetNumMidiInputChannels = effGetNumMidiInputChannels;
constexpr int opGetNumMidiOutputChannels = effGetNumMidiOutputChannels;
#pragma GCC diagnostic pop

// Shared by the plug-in setup, the reference processor and the test signal; the exact sample
// comparison needs all three to agree.
constexpr double sampleRateHz = 48000.0;
// Announced to both the plug-in and the reference processor before audio starts, so no entry in
// blockSizes may exceed it; the largest there is exactly 512.
constexpr int maxBlockSize = 512;

using PluginMain = AEffect* (*) (audioMasterCallback);

// The plug-in may call this from inside VSTPluginMain, before an effect record exists, so the
// effect argument is left unread.
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    // 2400 is how a VST 2.4 host announces itself. Plug-ins commonly refuse to create an instance
    // for a host that answers 0, so this opcode must not fall through to the default below.
    if (opcode == audioMasterVersion)
        return 2400;

    return 0; // no time info, no capabilities, no automation recording
}

// GoogleTest builds a new fixture object for each test, so effect and opened start fresh every
// time, while the static library handle and entry point are resolved once and shared.
class Vst2Plugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves every symbol here, so a missing dependency fails at load with a
        // dlerror message rather than in the middle of a test. RTLD_LOCAL keeps the plug-in's
        // symbols out of the global scope, where the processor linked into this program has
        // symbols of its own.
        library = dlopen (PALVERO_VST2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        pluginMain = reinterpret_cast<PluginMain> (dlsym (library, "VSTPluginMain"));
    }

    // The library stays loaded for the whole run, as it does in a host's scan-then-use session.
    static void TearDownTestSuite() {}

    void SetUp() override
    {
        // Fatal on purpose: after a failed load or symbol lookup pluginMain is still null, and
        // open() would call through it.
        ASSERT_NE (pluginMain, nullptr) << "VSTPluginMain is not exported";
        effect = open();
        ASSERT_NE (effect, nullptr);
    }

    void TearDown() override
    {
        // Closes the main effect and any extra instance a test opened. GoogleTest runs this even
        // when SetUp failed, in which case the list may simply be empty. No pointer in it may be
        // used after effClose.
        for (auto* e : opened)
            dispatch (e, effClose);
    }

    // Every instance must be created here rather than through pluginMain directly, because this is
    // what registers it for closing in TearDown. A null result is passed on unregistered, so
    // callers check it.
    AEffect* open()
    {
        auto* e = pluginMain (hostCallback);

        if (e != nullptr)
        {
            opened.push_back (e);
            dispatch (e, effOpen);
        }

        return e;
    }

    // The defaults cover opcodes that ignore an argument. The effect must not be null, since its
    // own function pointer is called.
    static VstIntPtr dispatch (AEffect* e, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return e->dispatcher (e, opcode, index, value, ptr, opt);
    }

    // Asks the fixture's main effect only. The buffer is zeroed first, so an opcode that writes
    // nothing yields an empty string instead of stray bytes.
    std::string text (int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch (effect, opcode, index, 0, buffer);
        return buffer;
    }

    // Rate, block size and precision are sent while the effect is still suspended; effMainsChanged
    // with value 1 then switches it on with those settings in place, so it has to come last. The
    // rate travels in the float argument, the other two in the integer value.
    static void startProcessing (AEffect* e, bool doublePrecision)
    {
        dispatch (e, effSetSampleRate, 0, 0, nullptr, (float) sampleRateHz);
        dispatch (e, effSetBlockSize, 0, maxBlockSize);
        dispatch (e, effSetProcessPrecision, 0, doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32);
        dispatch (e, effMainsChanged, 0, 1);
    }

    // The plug-in hands out a pointer to memory it owns, so the bytes are copied at once and a
    // later chunk request cannot disturb the result. A failed or empty answer becomes an empty
    // vector.
    static std::vector<char> chunk (AEffect* e, bool programOnly)
    {
        void* data = nullptr;
        const auto size = dispatch (e, effGetChunk, programOnly ? 1 : 0, 0, &data);

        if (size <= 0 || data == nullptr)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    static inline void* library = nullptr;
    static inline PluginMain pluginMain = nullptr;

    AEffect* effect = nullptr;
    std::vector<AEffect*> opened;
};

// A non-default setting for every parameter, in the plug-in's parameter order.
const std::vector<float> settingsUnderTest { 1.0f, 0.72f, 0.9f, 0.65f, 0.4f, 0.61f };

// Builds the expected chunk from a separate processor instance, without going through the VST 2
// layer. Values are normalised to 0..1 and are applied by parameter index, the same index the
// plug-in's setParameter receives.
std::vector<char> referenceState (const std::vector<float>& values)
{
    PalveroAudioProcessor processor;

    for (size_t i = 0; i < values.size(); ++i)
        processor.getParameters()[(int) i]->setValue (values[i]);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

// A loud stereo programme with different content per side, so the glue compressor, the
// side band and the low band all work, in blocks of uneven size as hosts deliver them.
template <typename Sample>
juce::AudioBuffer<Sample> makeProgramme (int numSamples)
{
    juce::AudioBuffer<Sample> buffer (2, numSamples);
    // The fixed seed makes every call return the same noise, so a failure can be reproduced.
    juce::Random random (1234);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRateHz;
        const double kick = std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * (((i / 12000) % 2) == 0 ? 0.9 : 0.2);
        const double tone = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * t);
        const double noise = 0.1 * (random.nextDouble() * 2.0 - 1.0);
        // With opposite signs on the tone, the side signal (left - right) / 2 is 0.75 * tone,
        // peaking at 0.3, while kick and noise cancel out of it and stay in the middle.
        buffer.setSample (0, i, (Sample) (kick + tone + noise));
        buffer.setSample (1, i, (Sample) (kick - 0.5 * tone + noise));
    }

    return buffer;
}

// Both processing helpers walk this list in a circle, so block edges fall on the same samples in
// both runs. The entries include a single-sample block and the full maximum.
const std::vector<int> blockSizes { 512, 300, 512, 1, 77, 512, 512, 256 };

// One pass over the list is 2682 samples and four passes are 10728, about 0.22 s. Because the
// length is a whole number of passes, the final block is not cut short.
int totalLength()
{
    int total = 0;

    for (auto size : blockSizes)
        total += size;

    return total * 4;
}

// Reference run: parameters first, then preparation, then audio, the same order in which the tests
// drive the plug-in, so both start from matching state.
template <typename Sample>
juce::AudioBuffer<Sample> processDirectly (const juce::AudioBuffer<Sample>& input)
{
    PalveroAudioProcessor processor;

    for (size_t i = 0; i < settingsUnderTest.size(); ++i)
        processor.getParameters()[(int) i]->setValue (settingsUnderTest[i]);

    // prepareToPlay does not store the rate and block size in the JUCE base class; this call does,
    // so getSampleRate() and getBlockSize() answer correctly.
    processor.setRateAndBufferSizeDetails (sampleRateHz, maxBlockSize);
    processor.prepareToPlay (sampleRateHz, maxBlockSize);

    auto output = input;
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
    {
        const int size = juce::jmin (blockSizes[(size_t) block % blockSizes.size()], output.getNumSamples() - start);
        // The view refers to the output's own memory, so processBlock works in place on the copied
        // input and nothing needs copying back.
        juce::AudioBuffer<Sample> view (output.getArrayOfWritePointers(), 2, start, size);
        processor.processBlock (view, midi);
        start += size;
    }

    return output;
}

// Process is deduced from the effect record's function pointer, so one loop serves both the float
// and the double entry point.
template <typename Sample, typename Process>
juce::AudioBuffer<Sample> processThroughPlugin (AEffect* e, Process process, const juce::AudioBuffer<Sample>& input)
{
    juce::AudioBuffer<Sample> output (2, input.getNumSamples());
    // A new AudioBuffer holds undefined samples; clearing makes anything the plug-in fails to
    // write read as silence, not leftover memory.
    output.clear();

    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        const int size = juce::jmin (blockSizes[(size_t) block % blockSizes.size()], input.getNumSamples() - start);
        // The VST 2 signature takes non-const input pointers, hence the casts.
        Sample* ins[] = { const_cast<Sample*> (input.getReadPointer (0, start)), const_cast<Sample*> (input.getReadPointer (1, start)) };
        Sample* outs[] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        process (e, ins, outs, size);
        start += size;
    }

    return output;
}

// Exact comparison with no tolerance; a NaN also counts as a mismatch, even against another NaN.
// Differences are counted and reported once rather than per sample.
template <typename Sample>
void expectIdentical (const juce::AudioBuffer<Sample>& expected, const juce::AudioBuffer<Sample>& actual)
{
    ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples());
    int mismatches = 0;
    int first = -1;

    // Channel 0 is scanned completely before channel 1, so the reported position is the first in
    // that order: differences at 400 on the left and 10 on the right report 400.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (expected.getSample (channel, i) != actual.getSample (channel, i))
                if (mismatches++ == 0)
                    first = i;

    EXPECT_EQ (mismatches, 0) << "first difference at sample " << first;
}
} // namespace

TEST_F (Vst2Plugin, EffectRecordDescribesAStereoEffectWithEditorChunksAndDoublePrecision)
{
    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ ((unsigned) effect->uniqueID, 0x51627A74u); // 'Qbzt'
    EXPECT_EQ ((unsigned) effect->uniqueID, (unsigned) CCONST ('Q', 'b', 'z', 't'));
    EXPECT_EQ (effect->version, 65537);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, 6);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->initialDelay, 0);

    // The literal is 0x1000 + 0x200 + 0x20 + 0x10 + 0x1. Checking the number as well as the named
    // flags pins the value itself, independently of the header.
    EXPECT_EQ ((int) effect->flags, 0x1231);
    EXPECT_EQ ((int) effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks
                                        | effFlagsNoSoundInStop | effFlagsCanDoubleReplacing);
    EXPECT_EQ (effect->flags & effFlagsIsSynth, 0);

    EXPECT_NE (effect->processReplacing, nullptr);
    EXPECT_NE (effect->processDoubleReplacing, nullptr);
}

TEST_F (Vst2Plugin, NamesVendorVersionAndCategory)
{
    EXPECT_EQ (text (effGetEffectName), "Palvero");
    EXPECT_EQ (text (effGetProductString), "Palvero");
    EXPECT_EQ (text (effGetVendorString), "KORVEN-SONA");
    EXPECT_EQ (dispatch (effect, effGetVendorVersion), 65537);
    EXPECT_EQ (dispatch (effect, effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (text (effGetProgramName), "");
    EXPECT_EQ (dispatch (effect, effGetProgram), 0);

    const char* parameterNames[] = { "Enable", "Trim", "Amount", "Wide", "Bass", "Out" };
    const float defaults[] = { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (parameterNames[i]);
        EXPECT_EQ (text (effGetParamName, i), parameterNames[i]);
        EXPECT_FLOAT_EQ (effect->getParameter (effect, i), defaults[i]);
    }
}

TEST_F (Vst2Plugin, RefusesMidiAndHasNoTail)
{
    for (const char* capability : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                    "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents" })
    {
        SCOPED_TRACE (capability);
        // In VST 2, -1 is a definite no, whereas 0 means the plug-in does not know.
        EXPECT_EQ (dispatch (effect, effCanDo, 0, 0, const_cast<char*> (capability)), -1);
    }

    EXPECT_EQ (dispatch (effect, opGetNumMidiInputChannels), 0);
    EXPECT_EQ (dispatch (effect, opGetNumMidiOutputChannels), 0);

    // The tail is expressed in samples, so it is asked for once the sample rate is set.
    startProcessing (effect, false);
    EXPECT_EQ (dispatch (effect, opGetTailSize), 0);
}

// Hosts offer speaker arrangements before processing; only mono -> mono and stereo -> stereo are
// taken, and the plug-in reports back what it took.
TEST_F (Vst2Plugin, TakesOnlyMonoOrStereoSpeakerArrangementsOfEqualWidth)
{
    // VstSpeakerArrangement ends in an array whose real length depends on the channel count, so it
    // is laid over a byte buffer sized as the header plus one entry per channel. The buffer starts
    // zeroed, leaving the speaker entries blank.
    struct Arrangement
    {
        explicit Arrangement (int type, int numChannels)
            : storage (offsetof (VstSpeakerArrangement, speakers) + (size_t) numChannels * sizeof (VstSpeakerProperties))
        {
            get()->type = type;
            get()->numChannels = numChannels;
        }

        VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*> (storage.data()); }

        std::vector<std::byte> storage;
    };

    struct Offer { int inType, inChannels, outType, outChannels; bool taken; };
    // The six-channel row has equal widths and must still be refused, so matching counts alone are
    // not enough.
    const Offer offers[] = {
        { kSpeakerArrMono, 1, kSpeakerArrMono, 1, true },
        { kSpeakerArrMono, 1, kSpeakerArrStereo, 2, false },
        { kSpeakerArrStereo, 2, kSpeakerArrMono, 1, false },
        { kSpeakerArrUserDefined, 6, kSpeakerArrUserDefined, 6, false },
        { kSpeakerArrStereo, 2, kSpeakerArrStereo, 2, true },
    };

    // All offers go to the same effect in turn, so each one meets the layout left by the last
    // accepted offer.
    for (const auto& offer : offers)
    {
        SCOPED_TRACE (std::to_string (offer.inChannels) + " in, " + std::to_string (offer.outChannels) + " out");
        Arrangement input (offer.inType, offer.inChannels), output (offer.outType, offer.outChannels);
        // The input arrangement travels as an integer in the value argument and the output one in
        // the pointer argument.
        const auto answer = dispatch (effect, effSetSpeakerArrangement, 0, (VstIntPtr) input.get(), output.get());
        EXPECT_EQ (answer, offer.taken ? 1 : 0);

        if (offer.taken)
        {
            VstSpeakerArrangement* reportedInput = nullptr;
            VstSpeakerArrangement* reportedOutput = nullptr;
            // Here the addresses of two pointers are passed, and the plug-in fills them in. The
            // arrangements belong to it and must not be freed here.
            ASSERT_EQ (dispatch (effect, effGetSpeakerArrangement, 0, (VstIntPtr) &reportedInput, &reportedOutput), 1);
            ASSERT_NE (reportedInput, nullptr);
            ASSERT_NE (reportedOutput, nullptr);
            EXPECT_EQ (reportedInput->type, offer.inType);
            EXPECT_EQ (reportedInput->numChannels, offer.inChannels);
            EXPECT_EQ (reportedOutput->type, offer.outType);
            EXPECT_EQ (reportedOutput->numChannels, offer.outChannels);
        }
    }
}

TEST_F (Vst2Plugin, BankAndProgramChunksCarryTheSavedSettingsBlock)
{
    for (int i = 0; i < 6; ++i)
        effect->setParameter (effect, i, settingsUnderTest[(size_t) i]);

    const auto expected = referenceState (settingsUnderTest);
    const std::string xmlText (expected.begin(), expected.end());
    // Guards the comparisons below: chunk() returns an empty vector on failure, which would match
    // an empty reference.
    ASSERT_NE (xmlText.find ("<MYPLUGINSETTINGS"), std::string::npos);

    // With a single program, the bank and the program hold the same settings, so both requests
    // must give the same bytes.
    EXPECT_EQ (chunk (effect, false), expected);
    EXPECT_EQ (chunk (effect, true), expected);
}

TEST_F (Vst2Plugin, RestoringEitherChunkSetsTheParameters)
{
    for (const bool programOnly : { false, true })
    {
        SCOPED_TRACE (programOnly ? "program chunk" : "bank chunk");
        auto state = referenceState (settingsUnderTest);

        // A new instance for each pass, so the second cannot succeed on values restored by the
        // first.
        auto* restored = open();
        ASSERT_NE (restored, nullptr);
        dispatch (restored, effSetChunk, programOnly ? 1 : 0, (VstIntPtr) state.size(), state.data());

        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (restored->getParameter (restored, i), settingsUnderTest[(size_t) i]) << "parameter " << i;

        // Saving again must reproduce the input byte for byte, which also covers anything in the
        // state beyond the six values read above.
        EXPECT_EQ (chunk (restored, false), state);
    }
}

TEST_F (Vst2Plugin, ProcessReplacingGivesTheProcessorsOwnOutput)
{
    for (int i = 0; i < 6; ++i)
        effect->setParameter (effect, i, settingsUnderTest[(size_t) i]);

    startProcessing (effect, false);

    const auto input = makeProgramme<float> (totalLength());
    const auto output = processThroughPlugin (effect, effect->processReplacing, input);

    // Two silent outputs would compare as identical, so audible output is required first.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.1f);
    expectIdentical (processDirectly (input), output);
}

TEST_F (Vst2Plugin, ProcessDoubleReplacingGivesTheProcessorsOwnOutput)
{
    for (int i = 0; i < 6; ++i)
        effect->setParameter (effect, i, settingsUnderTest[(size_t) i]);

    // 64-bit precision has to be selected before the effect is switched on, ahead of any call to
    // processDoubleReplacing.
    startProcessing (effect, true);

    const auto input = makeProgramme<double> (totalLength());
    const auto output = processThroughPlugin (effect, effect->processDoubleReplacing, input);

    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.1);
    // The double input selects the processor's double processBlock overload for the reference, so
    // neither side is rounded to float on the way in or out.
    expectIdentical (processDirectly (input), output);
}
