/*
 * Exercises the plug-in processor the way a host would: it reads parameters and bus layouts, feeds
 * synthetic blocks through processBlock and compares samples and meter readings, largely with
 * exact equality. Audio tests on the shared fixture call prepare first and then send blocks whose
 * phase and engine state carry on from one to the next. Processing happens in place, so a test
 * that needs the dry signal copies it, or computes its expected output, before the call. Two tests
 * run a separate GlueEngine beside the processor as the reference, which works only while both get
 * identical setup and arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processor/PalveroAudioProcessor.h"
#include "processor/ParameterTable.h"
#include "tests/common/TestSignals.h"

namespace
{
constexpr double sampleRate48k = 48000.0;

// Searches the parameters in host order and returns the processor's own pointer, which the caller
// must not delete. Parameters without an ID are skipped by the cast, and an unknown ID gives null.
juce::AudioProcessorParameter* parameterWithId (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->getParameterID() == id)
                return parameter;

    return nullptr;
}

// Sets a parameter through the host-facing call, so value is normalised to 0..1. The ID must
// exist, because the lookup result is dereferenced directly.
void setAsHost (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    parameterWithId (processor, id)->setValueNotifyingHost (value);
}

template <typename Sample>
juce::AudioBuffer<Sample> programme (int channels, int samples, int offset = 0, double gain = 1.0)
{
    juce::AudioBuffer<Sample> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < samples; ++n)
        {
            const double x = TestSignals::sine (0.8, 55.0, n + offset, sampleRate48k)
                           + TestSignals::sine (0.4, ch == 0 ? 1800.0 : 2300.0, n + offset, sampleRate48k);
            // The sum and the gain are worked out in double and rounded once here, so float and
            // double buffers differ by no more than this cast.
            buffer.setSample (ch, n, (Sample) (gain * x));
        }

    return buffer;
}

// GoogleTest constructs a new fixture for each test, so parameter values, engine state and the
// meter never leak from one test to another.
struct ProcessorFixture : ::testing::Test
{
    PalveroAudioProcessor processor;
    juce::MidiBuffer midi;

    // Not called from the constructor, so a test can change parameters or the bus layout first.
    void prepare (double sampleRate = sampleRate48k, int blockSize = 512)
    {
        // Stores the rate and block size in the JUCE base class, which is where getSampleRate()
        // reads them; prepareToPlay receives them as arguments but the base class does not record
        // them from there.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }
};
} // namespace

TEST_F (ProcessorFixture, DeclaresSixAutomatableParametersInHostOrderWithTheirDefaults)
{
    // The expected values are spelled out here instead of being read from ParameterTable, so an
    // edit to the table that changes an ID, a name, a default or the order fails this test.
    struct Expected { const char* id; const char* name; float defaultValue; };
    const Expected expected[] = {
        { "dbEnable", "Enable", 1.0f }, { "dbTrim", "Trim", 1.0f }, { "dbAmount", "Amount", 0.5f },
        { "dbWide", "Wide", 0.3f },     { "dbBass", "Bass", 0.0f }, { "dbOut", "Out", 0.5f },
    };

    const auto& parameters = processor.getParameters();
    // Stops the test on a wrong count, since the loop below indexes six entries.
    ASSERT_EQ (parameters.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), expected[i].defaultValue);
        // A freshly built processor must already sit at its defaults, before any host call or
        // prepare.
        EXPECT_FLOAT_EQ (parameter->getValue(), expected[i].defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameters[0]), nullptr);
}

// Separates the stored resolution from the displayed one: 0.12345 snaps to the 0.001 grid as
// 0.123, and the text then shows 0.12.
TEST_F (ProcessorFixture, KnobParametersMoveOnAThousandStepGridButShowTwoDecimals)
{
    for (auto* parameter : { processor.trimParam, processor.amountParam, processor.wideParam,
                             processor.bassParam, processor.outParam })
    {
        EXPECT_FLOAT_EQ (parameter->range.start, 0.0f);
        EXPECT_FLOAT_EQ (parameter->range.end, 1.0f);
        EXPECT_FLOAT_EQ (parameter->range.interval, 0.001f);
        EXPECT_FLOAT_EQ (parameter->range.skew, 1.0f);

        // getText is public in the base class but private in AudioParameterFloat, hence the cast
        // to the base pointer.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getText (0.5f, 100), "0.50");
        parameter->setValueNotifyingHost (0.12345f);
        EXPECT_FLOAT_EQ (parameter->get(), 0.123f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), "0.12");
    }
}

// The table is what the panel, the engine and the tools read: a row that does not reach hosts
// exactly as written would leave them describing a parameter the plug-in does not have.
TEST_F (ProcessorFixture, EveryRowOfTheParameterTableReachesHostsAsWritten)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), ParameterTable::all.size());

    for (size_t i = 0; i < ParameterTable::all.size(); ++i)
    {
        const auto& row = ParameterTable::all[i];
        SCOPED_TRACE (row.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), ParameterTable::versionHint);
        // getDefaultValue is normalised, so it is converted back to the parameter's own units
        // before being compared with the row. The table values are cast to float because that is
        // the precision the parameter holds.
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), (float) row.defaultValue);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, (float) row.minValue);
        EXPECT_EQ (range.end, (float) row.maxValue);
        EXPECT_EQ (range.interval, (float) row.step);
    }

    // The order here must follow ParameterTable::knobs, as the two are compared index by index.
    // The power switch is not a knob and is checked separately below.
    const std::array<juce::AudioParameterFloat*, 5> knobs { processor.trimParam, processor.amountParam, processor.wideParam,
                                                            processor.bassParam, processor.outParam };
    ASSERT_EQ (knobs.size(), ParameterTable::knobs.size());

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->getParameterID(), ParameterTable::knobs[i].id);

    EXPECT_EQ (processor.enableParam->getParameterID(), ParameterTable::enable.id);
}

// The ends of each knob as the manual and the read-outs give them.
TEST (ParameterTable, KnobConversionsSpanTheirDocumentedRanges)
{
    // Each row evaluates one conversion at both ends of the knob's travel. The comparison is
    // exact, so the formulas must hit their end values without rounding error.
    struct Case { const char* what; double atZero, atOne, expectedAtZero, expectedAtOne; };
    const Case cases[] = {
        { "trim dB", ParameterTable::trimDb (0.0), ParameterTable::trimDb (1.0), -12.0, 0.0 },
        { "drive dB", ParameterTable::driveDb (0.0), ParameterTable::driveDb (1.0), 0.0, 20.0 },
        { "make-up compensation dB", ParameterTable::makeUpCompensationDb (0.0), ParameterTable::makeUpCompensationDb (1.0), 0.0, 10.0 },
        { "output dB", ParameterTable::outputDb (0.0), ParameterTable::outputDb (1.0), -6.0, 6.0 },
        { "trim read-out", ParameterTable::readoutValue (ParameterTable::trim, 0.0f), ParameterTable::readoutValue (ParameterTable::trim, 1.0f), -12.0, 0.0 },
        { "amount read-out", ParameterTable::readoutValue (ParameterTable::amount, 0.0f), ParameterTable::readoutValue (ParameterTable::amount, 1.0f), 0.0, 100.0 },
        { "wide read-out", ParameterTable::readoutValue (ParameterTable::wide, 0.0f), ParameterTable::readoutValue (ParameterTable::wide, 1.0f), 0.0, 100.0 },
        { "bass read-out", ParameterTable::readoutValue (ParameterTable::bass, 0.0f), ParameterTable::readoutValue (ParameterTable::bass, 1.0f), 0.0, 100.0 },
        { "out read-out", ParameterTable::readoutValue (ParameterTable::out, 0.0f), ParameterTable::readoutValue (ParameterTable::out, 1.0f), -6.0, 6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.atZero, c.expectedAtZero);
        EXPECT_EQ (c.atOne, c.expectedAtOne);
    }

    // The panel works its read-outs out in the parameter's single precision.
    EXPECT_EQ (ParameterTable::readoutValue (ParameterTable::out, 0.123f), (double) (0.123f * 12.0f - 6.0f));
    // The product is formed in float and widened afterwards. Multiplying in double could change
    // the last digits and break the exact comparison, although both would read about 12.3.
    EXPECT_EQ (ParameterTable::readoutValue (ParameterTable::wide, 0.123f), (double) (0.123f * 100.0f));
}

TEST_F (ProcessorFixture, PresentsItselfAsAStereoDynamicsEffectWithoutMidiOrTail)
{
    EXPECT_EQ (processor.getName(), "Palvero");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    // The bus counts are asserted before getBus(..., 0) is dereferenced.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

// Matching input and output is necessary but not sufficient: 5.1 to 5.1 and LCR to LCR match and
// are still refused, as is any layout here with a disabled side.
TEST_F (ProcessorFixture, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // This only asks whether the layout would be accepted; the processor keeps its current
        // buses, so the cases do not affect one another.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorFixture, PowerOffPassesAudioUntouchedAndFreezesTheMeter)
{
    prepare();

    // One loud block with the power on lifts the meter above zero, so that the later check
    // compares against a real reading and not the initial 0.
    auto loud = programme<float> (2, 512, 0, 2.0);
    processor.processBlock (loud, midi);
    const double meterBefore = processor.meterValue.load();
    ASSERT_GT (meterBefore, 0.0);

    setAsHost (processor, "dbEnable", 0.0f);

    for (int block = 0; block < 50; ++block)
    {
        auto buffer = programme<float> (2, 512, block * 512, 2.0);
        const auto input = buffer;
        processor.processBlock (buffer, midi);

        // Bypass must be bit-exact: even a multiplication that rounds, or leftover trim or output
        // gain, would fail this comparison.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (buffer.getSample (ch, n), input.getSample (ch, n));
    }

    EXPECT_EQ (processor.meterValue.load(), meterBefore);
}

// Pins the boundary of the switch: a host value of exactly 0.5 must process the audio. One sample
// well inside the block is compared, and any change from the input proves the engine ran.
TEST_F (ProcessorFixture, PowerSwitchAtExactlyOneHalfCountsAsOn)
{
    prepare();
    setAsHost (processor, "dbEnable", 0.5f);

    auto buffer = programme<float> (2, 512);
    const auto input = buffer;
    processor.processBlock (buffer, midi);

    EXPECT_NE (buffer.getSample (0, 300), input.getSample (0, 300));
}

TEST_F (ProcessorFixture, DoubleAndSinglePrecisionAgreeUpToTheFinalRounding)
{
    PalveroAudioProcessor doubleProcessor;
    // The precision is chosen before prepareToPlay, so the processor is prepared for double
    // buffers from the start.
    doubleProcessor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    doubleProcessor.setRateAndBufferSizeDetails (sampleRate48k, 512);
    doubleProcessor.prepareToPlay (sampleRate48k, 512);
    prepare();

    for (int block = 0; block < 40; ++block)
    {
        auto asFloat = programme<float> (2, 512, block * 512, 1.5);
        juce::AudioBuffer<double> asDouble;
        // The double input is widened from the float input, not generated again. Both processors
        // therefore start from identical numbers, and any mismatch comes from the processing.
        asDouble.makeCopyOf (asFloat);

        processor.processBlock (asFloat, midi);
        doubleProcessor.processBlock (asDouble, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (asFloat.getSample (ch, n), (float) asDouble.getSample (ch, n))
                    << "block " << block << " channel " << ch << " sample " << n;
    }

    // Exact equality here means the meter must be derived from the double-precision gain, not from
    // samples already rounded to float.
    EXPECT_EQ (processor.meterValue.load(), doubleProcessor.meterValue.load());
}

TEST_F (ProcessorFixture, ProcessesEveryFrameThroughTheGlueEngineWithTheCurrentParameters)
{
    setAsHost (processor, "dbAmount", 0.8f);
    setAsHost (processor, "dbBass", 0.25f);
    prepare();

    // The reference must be set up with the same rate and constants as the processor's own engine.
    // It lives outside the block loop so that its state carries over just as the processor's does.
    GlueEngine reference;
    reference.reset();
    reference.prepare (sampleRate48k, 90.0, 0.8);

    for (int block = 0; block < 20; ++block)
    {
        auto buffer = programme<double> (2, 512, block * 512, 1.2);
        std::vector<double> left (512), right (512);

        // Runs before processBlock, which overwrites buffer with its output. The casts matter:
        // parameters store floats, and (double) 0.8f is about 0.800000012, so passing plain 0.8
        // would break the exact match.
        for (int n = 0; n < 512; ++n)
            reference.processSample (buffer.getSample (0, n), buffer.getSample (1, n), &left[(size_t) n], &right[(size_t) n],
                                     sampleRate48k, 1.0, (double) 0.8f, 0.3f, (double) 0.25f, 0.5, false);

        processor.processBlock (buffer, midi);

        for (int n = 0; n < 512; ++n)
        {
            ASSERT_EQ (buffer.getSample (0, n), left[(size_t) n]);
            ASSERT_EQ (buffer.getSample (1, n), right[(size_t) n]);
        }
    }
}

TEST_F (ProcessorFixture, MonoLayoutRunsTheEngineInMonoOnChannelZero)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is changed before prepare, while the processor is not yet set up for stereo.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    prepare();

    GlueEngine reference;
    reference.reset();
    reference.prepare (sampleRate48k, 90.0, 0.8);

    auto buffer = programme<double> (1, 512, 0, 1.5);
    std::vector<double> expected (512);
    // In mono the same sample feeds both engine inputs, the last argument is true, and the second
    // output is discarded.
    for (int n = 0; n < 512; ++n)
    {
        const double x = buffer.getSample (0, n);
        double unused = 0.0;
        reference.processSample (x, x, &expected[(size_t) n], &unused, sampleRate48k, 1.0, 0.5, (double) 0.3f, 0.0, 0.5, true);
    }

    processor.processBlock (buffer, midi);

    for (int n = 0; n < 512; ++n)
        ASSERT_EQ (buffer.getSample (0, n), expected[(size_t) n]);
}

TEST_F (ProcessorFixture, MeterJumpsToFullOnHeavyReductionAndFallsOneStepPerBlock)
{
    prepare();
    // The factor reaches 1 percent after 48000 * 0.040 = 1920 steps, which gives exp(-4.60517 /
    // 1920), about 0.997604. The meter takes one such step per block, not per sample.
    const double fallPerBlock = std::exp (std::log (0.01) / (sampleRate48k * 0.040));
    EXPECT_NEAR (processor.meterReleaseCoef, 0.997604, 1e-6);
    EXPECT_DOUBLE_EQ (processor.meterReleaseCoef, fallPerBlock);
    EXPECT_EQ (processor.meterValue.load(), 0.0);

    auto loud = programme<float> (2, 512, 0, 3.0);
    processor.processBlock (loud, midi);
    // The rise is not smoothed: a single block takes the meter from 0 to exactly 1.
    EXPECT_EQ (processor.meterValue.load(), 1.0);

    // Silence: once the band-split filter has rung out there is no reduction at all, and the
    // meter falls toward 0 by exactly one step per block.
    juce::AudioBuffer<float> silence (2, 512);
    // Ten blocks are 5120 samples, about 107 ms, for the filter to ring out before exact steps are
    // expected.
    for (int block = 0; block < 10; ++block)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }

    for (int block = 0; block < 100; ++block)
    {
        const double before = processor.meterValue.load();
        // Cleared each time because processBlock writes its output into the same buffer.
        silence.clear();
        processor.processBlock (silence, midi);
        ASSERT_DOUBLE_EQ (processor.meterValue.load(), before * fallPerBlock) << "block " << block;
    }
    // 100 steps multiply the reading by about 0.787, so it must still be well above zero.
    EXPECT_GT (processor.meterValue.load(), 0.0);

    // A block of no samples sees no gain factor at all and pulls the meter toward -5;
    // the next real block lifts it straight back to its target.
    const double beforeEmpty = processor.meterValue.load();
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    // For example, a reading of 0.75 would become -5 + 5.75 * 0.997604, about 0.736. A small
    // tolerance is allowed because the order of the arithmetic may differ from the processor's.
    EXPECT_NEAR (processor.meterValue.load(), -5.0 + (beforeEmpty + 5.0) * fallPerBlock, 1e-12);

    auto again = programme<float> (2, 512, 0, 3.0);
    processor.processBlock (again, midi);
    EXPECT_EQ (processor.meterValue.load(), 1.0);
}

TEST_F (ProcessorFixture, PreparingAtANewSampleRateResetsTheEngineAndTheMeterFallRate)
{
    prepare (44100.0);
    auto buffer = programme<float> (2, 256);
    processor.processBlock (buffer, midi);
    // 17640 samples is 0.4 s at 44.1 kHz; the same 0.4 s at 96 kHz gives the 38400 expected below.
    EXPECT_EQ (processor.engine->currentWindowLength(), 17640);

    prepare (96000.0);
    // The length drops to 0 on prepare and is set again once audio runs, which shows that the old
    // window was discarded and not rescaled.
    EXPECT_EQ (processor.engine->currentWindowLength(), 0);
    EXPECT_DOUBLE_EQ (processor.meterReleaseCoef, std::exp (std::log (0.01) / (96000.0 * 0.040)));

    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.engine->currentWindowLength(), 38400);
}

TEST_F (ProcessorFixture, BlocksLargerThanPreparedAndBlocksWithoutChannelsAreHandled)
{
    prepare (sampleRate48k, 64);

    // 4096 samples is 64 times the prepared block size, so processing must not depend on storage
    // sized from that figure.
    auto large = programme<float> (2, 4096, 0, 1.0);
    processor.processBlock (large, midi);
    for (int n = 0; n < 4096; ++n)
        ASSERT_TRUE (std::isfinite (large.getSample (0, n)));

    // Having no channels differs from having no samples: this block leaves the meter untouched,
    // while an empty stereo block still moves it by one step.
    juce::AudioBuffer<float> noChannels (0, 64);
    const double meter = processor.meterValue.load();
    processor.processBlock (noChannels, midi);
    EXPECT_EQ (processor.meterValue.load(), meter);
}

// Uses its own processor and never calls prepare, so no sample rate has been set when the block
// arrives. The audio must come back bit for bit.
TEST (ProcessorLifecycle, AudioBeforeAnySampleRateIsKnownPassesThroughUnchanged)
{
    PalveroAudioProcessor processor;
    juce::MidiBuffer midi;
    auto buffer = programme<float> (2, 128);
    const auto input = buffer;

    processor.processBlock (buffer, midi);

    for (int n = 0; n < 128; ++n)
        ASSERT_EQ (buffer.getSample (0, n), input.getSample (0, n));
}

TEST (ProcessorLifecycle, IsCreatedThroughTheFrameworkFactory)
{
    // The factory returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr. The cast below also fails on a null result.
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    ASSERT_NE (dynamic_cast<PalveroAudioProcessor*> (instance.get()), nullptr);
}
