#include "processor/PalveroAudioProcessor.h"

#include "editor/PalveroAudioProcessorEditor.h"
#include "processor/ParameterTable.h"
#include "processor/SavedStateReader.h"
#include "processor/UpdateQuery.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
// Written by getStateInformation and required by setStateInformation, so a changed tag would make
// existing sessions load as if they held no settings.
constexpr const char* stateTag = "MYPLUGINSETTINGS";

// Whether every sample is +0.0, the silence that at rest is its own output: all their bits, or'ed
// together, are zero (a -0.0 keeps its sign bit). Sixteen bytes at a time where the processor has SSE2, in
// four independent ors, so the test of a chunk costs a few dozen cycles instead of a compare and
// a branch per sample.
template <typename Sample>
bool allPositiveZeros (const Sample* samples, int count) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (samples);
    const std::size_t size = (std::size_t) count * sizeof (Sample);
    std::size_t i = 0;
    std::uint64_t any = 0;

#if defined (__SSE2__) || defined (_M_X64)
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;

    for (; i + 64 <= size; i += 64)
    {
        a = _mm_or_si128 (a, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i)));
        b = _mm_or_si128 (b, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i + 16)));
        c = _mm_or_si128 (c, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i + 32)));
        d = _mm_or_si128 (d, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i + 48)));
    }

    const __m128i all = _mm_or_si128 (_mm_or_si128 (a, b), _mm_or_si128 (c, d));

    if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (all, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif

    for (; i + 8 <= size; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, 8);
        any |= word;
    }

    for (; i < size; ++i)
        any |= bytes[i];

    return any == 0;
}

// The framework's (ID, name, min, max, default) constructor gives a 0.01 step, which also fixes
// the two-decimal text hosts show; the range is then narrowed to the knob's finer step for
// automation.
juce::AudioParameterFloat* makeKnobParameter (const ParameterTable::Parameter& knob)
{
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID { knob.id, ParameterTable::versionHint }, knob.name,
                                                     (float) knob.minValue, (float) knob.maxValue, (float) knob.defaultValue);
    // A skew of 1 keeps the mapping linear: for a knob running from 0 to 1, the host's normalised
    // value and the plain value are the same number.
    parameter->range = juce::NormalisableRange<float> ((float) knob.minValue, (float) knob.maxValue, (float) knob.step, 1.0f, false);
    return parameter;
}

juce::AudioParameterBool* makeSwitchParameter (const ParameterTable::Parameter& powerSwitch)
{
    return new juce::AudioParameterBool (juce::ParameterID { powerSwitch.id, ParameterTable::versionHint }, powerSwitch.name,
                                         powerSwitch.defaultValue != 0.0);
}

} // namespace

// The member initialisers run before this body, so updateServer is already fixed when the update
// thread starts.
PalveroAudioProcessor::PalveroAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    meterValue.store (0.0);
    meterReleaseCoef = 0.0;
    backgroundStarted.store (false);
    updateAvailable.store (false);

    engine = std::make_unique<GlueEngine>();

    // addParameter hands ownership to the base class, so the pointers kept here must not be
    // deleted. The order of these calls is the order in which hosts index the parameters.
    addParameter (enableParam = makeSwitchParameter (ParameterTable::enable));
    addParameter (trimParam = makeKnobParameter (ParameterTable::trim));
    addParameter (amountParam = makeKnobParameter (ParameterTable::amount));
    addParameter (wideParam = makeKnobParameter (ParameterTable::wide));
    addParameter (bassParam = makeKnobParameter (ParameterTable::bass));
    addParameter (outParam = makeKnobParameter (ParameterTable::out));

    // Comes last because the new thread uses this object while the constructor is still finishing.
    startBackgroundTasks();
}

PalveroAudioProcessor::~PalveroAudioProcessor()
{
    engine.reset();

    // The thread works on this object's members, so it has to end before they go; destroying a
    // joinable std::thread would also terminate the process. If the query is still running,
    // destruction waits for it.
    if (updateThread.joinable())
        updateThread.join();
}

void PalveroAudioProcessor::startBackgroundTasks()
{
    bool expected = false;

    // One caller can win this exchange. A second start would assign to a joinable updateThread,
    // which terminates the process.
    if (! backgroundStarted.compare_exchange_strong (expected, true))
        return;

    if (UpdateQuery::isBuiltIn())
        updateThread = std::thread ([this] { checkForUpdate(); });
}

juce::String PalveroAudioProcessor::chooseUpdateServer()
{
    // Read while the instance is being constructed, so an override set later has no effect on that
    // instance.
    if (const auto* redirected = updateServerOverride.load())
        return redirected;

    return UpdateQuery::builtInServer();
}

void PalveroAudioProcessor::checkForUpdate()
{
    // Runs on updateThread. The flag keeps its false value until the query has returned, and the
    // previous value is not needed.
    updateAvailable.exchange (UpdateQuery::newerVersionPublished (updateServer));
}

const juce::String PalveroAudioProcessor::getName() const
{
    return "Palvero";
}

void PalveroAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine->reset();
    meterReleaseCoef = std::exp (std::log (0.01) / (sampleRate * meterFallMs * 0.001));
}

void PalveroAudioProcessor::releaseResources()
{
}

void PalveroAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}

void PalveroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer);
}

template <typename Sample>
void PalveroAudioProcessor::processAudio (juce::AudioBuffer<Sample>& buffer)
{
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int channel = numInputs; channel < numOutputs && channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    Sample* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    Sample* right = left;
    bool mono = true;

    if (numInputs > 1 && numOutputs > 1 && numChannels > 1)
    {
        right = buffer.getWritePointer (1);
        mono = false;
    }

    // The stored value, not the rounded bool: a host writing exactly 0.5 means on.
    if (static_cast<const juce::AudioProcessorParameter*> (enableParam)->getValue() < 0.5f)
        return;

    const double sampleRate = getSampleRate();

    // A host that processes before giving a sample rate gets its audio back untouched instead
    // of filters and envelopes computed for 0 Hz.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    engine->prepare (sampleRate, bandSplitHz, bandSplitQ);

    if (left == nullptr || right == nullptr)
        return;

    // Every frame gets the knob values read afresh for it, so automation lands on the frame it
    // belongs to; the engine then takes the frames and their values a chunk at a time.
    constexpr int chunkFrames = GlueKernelState::maxChunkFrames;
    double trim[chunkFrames], amount[chunkFrames], wide[chunkFrames], bass[chunkFrames], out[chunkFrames];
    double widenedLeft[chunkFrames], widenedRight[chunkFrames];

    // The parameter objects stay where they are; held in locals, they are not looked up again
    // after every read of a value (each read is atomic, and the compiler may not reorder around it).
    const juce::AudioParameterFloat* const trimKnob = trimParam;
    const juce::AudioParameterFloat* const amountKnob = amountParam;
    const juce::AudioParameterFloat* const wideKnob = wideParam;
    const juce::AudioParameterFloat* const bassKnob = bassParam;
    const juce::AudioParameterFloat* const outKnob = outParam;

    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const int size = juce::jmin (chunkFrames, numSamples - start);

        // Silence at rest: a chunk of exact zeros while the engine rests needs no rows of knob
        // values or widened frames, and its output is the zeros already in the buffer. At rest
        // every in-range knob value gives the same result, so one reading per chunk is as exact
        // as one per frame.
        if (engine->resting())
        {
            const double heldKnobs[5] = { (double) trimKnob->get(), (double) amountKnob->get(), (double) wideKnob->get(),
                                          (double) bassKnob->get(), (double) outKnob->get() };
            // +0.0 only: the output at rest is the zeros left in the buffer, and full processing
            // gives +0.0 for a -0.0 input, so a -0.0 is processed in full.
            const bool zeros = allPositiveZeros (left + start, size) && (mono || allPositiveZeros (right + start, size));

            if (zeros && engine->restThrough (size, sampleRate, heldKnobs))
                continue;
        }

        for (int i = 0; i < size; ++i)
        {
            trim[i] = (double) trimKnob->get();
            amount[i] = (double) amountKnob->get();
            wide[i] = (double) wideKnob->get();
            bass[i] = (double) bassKnob->get();
            out[i] = (double) outKnob->get();
        }

        double* chunkLeft;
        double* chunkRight;

        if constexpr (std::is_same_v<Sample, double>)
        {
            chunkLeft = left + start;
            chunkRight = right + start;
        }
        else
        {
            for (int i = 0; i < size; ++i)
                widenedLeft[i] = (double) left[start + i];

            if (! mono)
                for (int i = 0; i < size; ++i)
                    widenedRight[i] = (double) right[start + i];

            chunkLeft = widenedLeft;
            chunkRight = mono ? widenedLeft : widenedRight;
        }

        engine->processBlock (chunkLeft, chunkRight, chunkLeft, chunkRight, size, sampleRate,
                              { trim, amount, wide, bass, out }, mono);

        if constexpr (! std::is_same_v<Sample, double>)
        {
            for (int i = 0; i < size; ++i)
                left[start + i] = (Sample) widenedLeft[i];

            if (! mono)
                for (int i = 0; i < size; ++i)
                    right[start + i] = (Sample) widenedRight[i];
        }
    }

    updateMeter();
}

void PalveroAudioProcessor::updateMeter()
{
    // A peak of 1.0 gives 0, 1.1 gives 0.5, and 1.2 or more gives 1.
    const double target = juce::jmin (1.0, (engine->grPeak - 1.0) * 5.0);
    const double current = meterValue.load (std::memory_order_relaxed);

    // Rises at once, falls one step per block.
    const double next = target > current ? target : target + (current - target) * meterReleaseCoef;
    // Relaxed order is enough because the meter is a lone number that announces no other data.
    meterValue.store (next, std::memory_order_relaxed);

    // Cleared after the target is taken, so the next block reports its own peak.
    engine->grPeak = 0.0;
}

bool PalveroAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double PalveroAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PalveroAudioProcessor::acceptsMidi() const { return false; }
bool PalveroAudioProcessor::producesMidi() const { return false; }
bool PalveroAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PalveroAudioProcessor::createEditor()
{
    return new PalveroAudioProcessorEditor (*this);
}

bool PalveroAudioProcessor::hasEditor() const { return true; }

int PalveroAudioProcessor::getNumPrograms() { return 1; }
int PalveroAudioProcessor::getCurrentProgram() { return 0; }
void PalveroAudioProcessor::setCurrentProgram (int) {}
const juce::String PalveroAudioProcessor::getProgramName (int) { return {}; }
void PalveroAudioProcessor::changeProgramName (int, const juce::String&) {}

void PalveroAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement settings (stateTag);

    // One attribute per parameter, named by its ID, in the table's order.
    settings.setAttribute (enableParam->getParameterID(), enableParam->get() ? 1 : 0);

    for (auto* knob : knobParameters())
        settings.setAttribute (knob->getParameterID(), (double) knob->get());

    copyXmlToBinary (settings, destData);
}

void PalveroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto settings = SavedStateReader::readSettingsElement (data, sizeInBytes);

    // Unreadable data or a foreign tag leaves all parameters as they were.
    if (settings == nullptr || ! settings->hasTagName (stateTag))
        return;

    // The current state is the fallback, so a session without this attribute does not flip the
    // switch.
    const bool enabled = enableParam->get();
    *enableParam = SavedStateReader::numberAttribute (*settings, enableParam->getParameterID(), enabled ? 1.0 : 0.0) != 0.0;

    for (auto* parameter : knobParameters())
    {
        const auto current = (double) parameter->get();
        const auto restored = SavedStateReader::numberAttribute (*settings, parameter->getParameterID(), current);

        // The number reader accepts "nan"; a value that is not a number cannot be clamped into
        // range, so it leaves the parameter as it is, like a missing attribute.
        if (! std::isnan (restored))
            *parameter = (float) restored;
    }
}

std::array<juce::AudioParameterFloat*, 5> PalveroAudioProcessor::knobParameters() const
{
    // Checks the count, not the order: the list below must be kept in step with
    // ParameterTable::knobs by hand.
    static_assert (ParameterTable::knobs.size() == 5, "one parameter pointer per knob");

    return { trimParam, amountParam, wideParam, bassParam, outParam };
}

bool PalveroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Accepts mono to mono and stereo to stereo; mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new instance.
    return new PalveroAudioProcessor();
}
