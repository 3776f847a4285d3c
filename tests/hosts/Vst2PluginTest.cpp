// The built VST 2 plug-in (Palvero.so) against the processor itself: its chunks carry the saved
// settings block and its audio is the processor's own, sample for sample. The plug-in is driven
// through the test host's own view of the interface (tests/hosts/vst2-host); the framework's VST
// client is not linked in here, the processor is, as the reference.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processor/PalveroAudioProcessor.h"
#include "tests/hosts/vst2-host/Vst2Module.h"

using namespace vst2host;

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int maxBlockSize = 512;

// The module is loaded once for the whole suite and shared through a static, while each test gets
// an effect of its own from SetUp. A failed load therefore shows up as an assertion in every
// test's SetUp, with the module's own error text, before a null effect could be used.
class Vst2Plugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst2Module> (PALVERO_VST2_BINARY); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (module->isLoaded()) << module->getError();
        effect = module->openEffect();
        ASSERT_NE (effect, nullptr);
    }

    static Effect* open() { return module->openEffect(); }

    static IntPtr dispatch (Effect* e, std::int32_t opcode, std::int32_t index = 0, IntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return Vst2Module::dispatch (e, opcode, index, value, ptr, opt);
    }

    // Rate, block size and precision are set while the effect is still off; mainsChanged with 1
    // comes last and switches it on, so processing starts with all three known.
    static void startProcessing (Effect* e, bool doublePrecision)
    {
        dispatch (e, op::setSampleRate, 0, 0, nullptr, (float) sampleRateHz);
        dispatch (e, op::setBlockSize, 0, maxBlockSize);
        dispatch (e, op::setProcessPrecision, 0, doublePrecision ? precision64 : precision32);
        dispatch (e, op::mainsChanged, 0, 1);
    }

    // The plug-in answers with a size and puts the address of its own memory into data; index 1
    // asks for the program, 0 for the bank. The bytes are copied out so that the result does not
    // depend on how long that memory stays valid. A refused request gives an empty vector, which
    // cannot equal a real settings block.
    static std::vector<char> chunk (Effect* e, bool programOnly)
    {
        void* data = nullptr;
        const auto size = dispatch (e, op::getChunk, programOnly ? 1 : 0, 0, &data);

        if (size <= 0 || data == nullptr)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    static inline std::unique_ptr<Vst2Module> module;
    Effect* effect = nullptr;
};

// A non-default setting for every parameter, in the plug-in's parameter order.
const std::vector<float> settingsUnderTest { 1.0f, 0.72f, 0.9f, 0.65f, 0.4f, 0.61f };

// Values go in by index, so they must be in the processor's parameter order. The bytes returned
// are what a fresh processor saves for them.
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
    // A fixed seed makes the noise the same on every run, so a mismatch can be reproduced.
    juce::Random random (1234);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRateHz;
        // Integer division holds the level for 12000 samples, 0.25 s at 48 kHz: 0.9 for samples 0
        // to 11999, then 0.2 for the next stretch.
        const double kick = std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * (((i / 12000) % 2) == 0 ? 0.9 : 0.2);
        const double tone = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * t);
        const double noise = 0.1 * (random.nextDouble() * 2.0 - 1.0);
        buffer.setSample (0, i, (Sample) (kick + tone + noise));
        // The tone is inverted and halved on this side, so it falls mostly into the difference: (1
        // + 0.5) / 2 = 0.75 of it in the side against 0.25 in the mid. Kick and noise are equal on
        // both sides and cancel there.
        buffer.setSample (1, i, (Sample) (kick - 0.5 * tone + noise));
    }

    return buffer;
}

// No entry may exceed maxBlockSize, which both the processor and the plug-in are prepared for.
// Both paths step through this same list, so their block boundaries fall on the same samples.
const std::vector<int> blockSizes { 512, 300, 512, 1, 77, 512, 512, 256 };

// Four rounds of the list: 2682 samples each, 10728 in all, so the last block ends exactly at the
// end of the programme.
int totalLength()
{
    int total = 0;

    for (auto size : blockSizes)
        total += size;

    return total * 4;
}

// The reference path: the same settings, rate and block pattern as the plug-in gets, but with the
// processor called directly.
template <typename Sample>
juce::AudioBuffer<Sample> processDirectly (const juce::AudioBuffer<Sample>& input)
{
    PalveroAudioProcessor processor;

    for (size_t i = 0; i < settingsUnderTest.size(); ++i)
        processor.getParameters()[(int) i]->setValue (settingsUnderTest[i]);

    processor.setRateAndBufferSizeDetails (sampleRateHz, maxBlockSize);
    processor.prepareToPlay (sampleRateHz, maxBlockSize);

    auto output = input;
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
    {
        const int size = juce::jmin (blockSizes[(size_t) block % blockSizes.size()], output.getNumSamples() - start);
        // The view refers to output's own samples, so processBlock works in place and nothing has
        // to be copied back.
        juce::AudioBuffer<Sample> view (output.getArrayOfWritePointers(), 2, start, size);
        processor.processBlock (view, midi);
        start += size;
    }

    return output;
}

template <typename Sample, typename Process>
juce::AudioBuffer<Sample> processThroughPlugin (Effect* e, Process process, const juce::AudioBuffer<Sample>& input)
{
    juce::AudioBuffer<Sample> output (2, input.getNumSamples());
    output.clear();

    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        const int size = juce::jmin (blockSizes[(size_t) block % blockSizes.size()], input.getNumSamples() - start);
        // The interface takes non-const input pointers. The tests pass this same input to
        // processDirectly afterwards, so the comparison relies on the plug-in leaving it
        // unchanged.
        Sample* ins[] = { const_cast<Sample*> (input.getReadPointer (0, start)), const_cast<Sample*> (input.getReadPointer (1, start)) };
        Sample* outs[] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        process (e, ins, outs, size);
        start += size;
    }

    return output;
}

// Compares exactly, without tolerance, and counts the differences so that a bad run gives one
// failure instead of thousands. The left channel is searched first, so the sample reported is the
// right channel's only if the left matches throughout.
template <typename Sample>
void expectIdentical (const juce::AudioBuffer<Sample>& expected, const juce::AudioBuffer<Sample>& actual)
{
    ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples());
    int mismatches = 0;
    int first = -1;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (expected.getSample (channel, i) != actual.getSample (channel, i))
                if (mismatches++ == 0)
                    first = i;

    EXPECT_EQ (mismatches, 0) << "first difference at sample " << first;
}
} // namespace

TEST_F (Vst2Plugin, BankAndProgramChunksCarryTheSavedSettingsBlock)
{
    for (int i = 0; i < 6; ++i)
        effect->setParameter (effect, i, settingsUnderTest[(size_t) i]);

    const auto expected = referenceState (settingsUnderTest);
    const std::string xmlText (expected.begin(), expected.end());
    ASSERT_NE (xmlText.find ("<MYPLUGINSETTINGS"), std::string::npos);

    EXPECT_EQ (chunk (effect, false), expected);
    EXPECT_EQ (chunk (effect, true), expected);
}

TEST_F (Vst2Plugin, RestoringEitherChunkSetsTheParameters)
{
    for (const bool programOnly : { false, true })
    {
        SCOPED_TRACE (programOnly ? "program chunk" : "bank chunk");
        auto state = referenceState (settingsUnderTest);

        auto* restored = open();
        // A newly opened effect for each kind of chunk: the values checked below cannot be left
        // over from the other round.
        ASSERT_NE (restored, nullptr);
        dispatch (restored, op::setChunk, programOnly ? 1 : 0, (IntPtr) state.size(), state.data());

        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (restored->getParameter (restored, i), settingsUnderTest[(size_t) i]) << "parameter " << i;

        // Saving again must give back the same bytes, whichever kind of chunk was restored.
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

    // Two silent outputs would also be identical, so the plug-in must first be shown to produce
    // sound.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.1f);
    expectIdentical (processDirectly (input), output);
}

TEST_F (Vst2Plugin, ProcessDoubleReplacingGivesTheProcessorsOwnOutput)
{
    for (int i = 0; i < 6; ++i)
        effect->setParameter (effect, i, settingsUnderTest[(size_t) i]);

    startProcessing (effect, true);

    // Generated in double precision from the start, so the samples carry detail that a detour
    // through float would lose and the exact comparison would reveal.
    const auto input = makeProgramme<double> (totalLength());
    const auto output = processThroughPlugin (effect, effect->processDoubleReplacing, input);

    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.1);
    expectIdentical (processDirectly (input), output);
}
