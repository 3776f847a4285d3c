#include "processor/PalveroAudioProcessor.h"

#include "editor/PalveroAudioProcessorEditor.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if ! defined (PALVERO_UPDATE_URL) || ! defined (PALVERO_UPDATE_CHECK)
 #error "The build sets PALVERO_UPDATE_URL and PALVERO_UPDATE_CHECK for this file"
#endif

namespace
{
constexpr const char* stateTag = "MYPLUGINSETTINGS";

// First four bytes of the framework's binary XML block ("VC2!" little-endian).
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// The framework's (ID, name, min, max, default) constructor gives a 0.01 step, which also fixes
// the two-decimal text hosts show; the range is then narrowed to the knob's finer step for
// automation.
juce::AudioParameterFloat* makeKnobParameter (const ParameterTable::Parameter& knob)
{
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID { knob.id, ParameterTable::versionHint }, knob.name,
                                                     (float) knob.minValue, (float) knob.maxValue, (float) knob.defaultValue);
    parameter->range = juce::NormalisableRange<float> ((float) knob.minValue, (float) knob.maxValue, (float) knob.step, 1.0f, false);
    return parameter;
}

juce::AudioParameterBool* makeSwitchParameter (const ParameterTable::Parameter& powerSwitch)
{
    return new juce::AudioParameterBool (juce::ParameterID { powerSwitch.id, ParameterTable::versionHint }, powerSwitch.name,
                                         powerSwitch.defaultValue != 0.0);
}

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isWellFormedUtf8 (const unsigned char* text, size_t numBytes)
{
    size_t i = 0;

    while (i < numBytes)
    {
        const unsigned char lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t continuationBytes = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       continuationBytes = 1;
        else if (lead == 0xe0)                  { continuationBytes = 2; secondLow = 0xa0; }
        else if (lead == 0xed)                  { continuationBytes = 2; secondHigh = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  continuationBytes = 2;
        else if (lead == 0xf0)                  { continuationBytes = 3; secondLow = 0x90; }
        else if (lead == 0xf4)                  { continuationBytes = 3; secondHigh = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  continuationBytes = 3;
        else                                    return false;

        if (numBytes - i <= continuationBytes)
            return false;

        for (size_t k = 1; k <= continuationBytes; ++k)
        {
            const unsigned char byte = text[i + k];
            const unsigned char low = k == 1 ? secondLow : 0x80;
            const unsigned char high = k == 1 ? secondHigh : 0xbf;

            if (byte < low || byte > high)
                return false;
        }

        i += continuationBytes + 1;
    }

    return true;
}

// The settings element of a saved block: the framework's binary XML block (more than 8 bytes, the
// magic, a positive length field, the text cut to the bytes present), read here instead of with
// getXmlFromBinary because its XML reader cannot be trusted with damaged or hostile text, and a
// host hands us whatever its session file holds:
//  - it moves through text by the length each UTF-8 lead byte announces without checking the bytes
//    it passes, and steps one character past the end of text that stops inside a character
//    reference ("&#x41" as the last bytes): both read past the end of the buffer. Text that is not
//    well-formed UTF-8 is no XML document and is refused; the rest ends at its first zero byte and
//    gets spare zero bytes behind it.
//  - inside an element, a processing instruction followed by text sends it round in an endless
//    loop, and nesting recurses without limit. Only the element's tag and attributes are read, so
//    the reader never enters what the element holds; children are ignored in any case.
//  - a document type declaration's entities expand recursively. Saved settings never carry one, so
//    text that holds one is refused.
std::unique_ptr<juce::XmlElement> readSettingsElement (const void* data, int sizeInBytes)
{
    constexpr size_t spareZeroBytes = 8;

    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return nullptr;

    // A zero byte ends the text for the reader, but the reader can step over one (see above):
    // the text is cut there, so what lies beyond is never read.
    auto numTextBytes = (size_t) juce::jmin (sizeInBytes - 8, textLength);

    if (const auto* zero = std::memchr (bytes + 8, 0, numTextBytes))
        numTextBytes = (size_t) (static_cast<const unsigned char*> (zero) - (bytes + 8));

    if (! isWellFormedUtf8 (bytes + 8, numTextBytes))
        return nullptr;

    juce::MemoryBlock buffer (numTextBytes + spareZeroBytes, true);
    buffer.copyFrom (bytes + 8, 0, numTextBytes);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (buffer.getData()), (int) buffer.getSize());

    if (text.contains ("<!DOCTYPE"))
        return nullptr;

    return juce::XmlDocument (text).getDocumentElement (true);
}

// Samples beyond +60 dBFS come only from something broken upstream. They are held at that level
// before the engine: its loudness window keeps a running sum of squared low-band peaks, and a
// sample near the largest finite value leaves a rounding residue in that sum far larger than any
// programme, which never leaves it again (the release would stay wrong until the next
// prepareToPlay); the largest doubles also overflow the drive stage into not-a-number. Samples
// that are not finite are left for the engine, which treats them as silence.
constexpr double maxInputMagnitude = 1000.0;

void limitInput (double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double magnitude = std::abs (samples[i]);

        if (magnitude > maxInputMagnitude && magnitude <= std::numeric_limits<double>::max())
            samples[i] = std::copysign (maxInputMagnitude, samples[i]);
    }
}

// An attribute read as a number by the framework's rule (getDoubleAttribute), or fallback when it
// is missing. The framework's reader gathers an exponent's digits in an int, which more than nine
// significant digits overflow: such a run is cut to nine nines first. Any exponent that long lies
// far past what a double holds, so the reader still gives the infinity or zero it means.
double numberAttribute (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    constexpr size_t longestExponentDigits = 9;

    if (! element.hasAttribute (name))
        return fallback;

    const auto text = element.getStringAttribute (name).toStdString();
    std::string safe;
    safe.reserve (text.size());

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i++];
        safe += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            safe += text[i++];

        const auto digitsStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;

        auto significantStart = digitsStart;
        while (significantStart < i && text[significantStart] == '0')
            ++significantStart;

        if (i - significantStart > longestExponentDigits)
            safe += std::string (longestExponentDigits, '9');
        else
            safe.append (text, digitsStart, i - digitsStart);
    }

    return juce::String (safe).getDoubleValue();
}
} // namespace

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

    addParameter (enableParam = makeSwitchParameter (ParameterTable::enable));
    addParameter (trimParam = makeKnobParameter (ParameterTable::trim));
    addParameter (amountParam = makeKnobParameter (ParameterTable::amount));
    addParameter (wideParam = makeKnobParameter (ParameterTable::wide));
    addParameter (bassParam = makeKnobParameter (ParameterTable::bass));
    addParameter (outParam = makeKnobParameter (ParameterTable::out));

    startBackgroundTasks();
}

PalveroAudioProcessor::~PalveroAudioProcessor()
{
    engine.reset();

    if (updateThread.joinable())
        updateThread.join();
}

void PalveroAudioProcessor::startBackgroundTasks()
{
    bool expected = false;

    if (! backgroundStarted.compare_exchange_strong (expected, true))
        return;

   #if PALVERO_UPDATE_CHECK
    updateThread = std::thread ([this] { checkForUpdate(); });
   #endif
}

juce::String PalveroAudioProcessor::chooseUpdateServer()
{
    if (const auto* redirected = updateServerOverride.load())
        return redirected;

    return PALVERO_UPDATE_URL;
}

// One question to the maker's site: status 202 means a newer version is published. Anything
// else, including no connection at all, counts as no update; nothing is retried or reported.
void PalveroAudioProcessor::checkForUpdate()
{
    // Only test processes make instances without an address: they ask nobody.
    if (updateServer.isEmpty())
    {
        updateAvailable.exchange (false);
        return;
    }

    const juce::URL address (updateServer + "/palvero_update.php?v=" + JucePlugin_VersionString);

    juce::StringPairArray responseHeaders;
    int statusCode = 0;

    // A plain GET: no body, no extra headers, no progress callback. The body is never read.
    const auto stream = address.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                       .withConnectionTimeoutMs (updateConnectionTimeoutMs)
                                                       .withResponseHeaders (&responseHeaders)
                                                       .withStatusCode (&statusCode)
                                                       .withNumRedirectsToFollow (updateMaxRedirects));

    updateAvailable.exchange (stream != nullptr && statusCode == 202);
}

const juce::String PalveroAudioProcessor::getName() const
{
    return "Palvero";
}

void PalveroAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine->reset();
    meterReleaseCoef = std::exp (std::log (0.01) / (sampleRate * meterFallMs * 0.001));

    doublePrecisionBuffer.setSize (juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()),
                                   juce::jmax (1, maximumExpectedSamplesPerBlock));
}

void PalveroAudioProcessor::releaseResources()
{
}

void PalveroAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int channel = numInputs; channel < numOutputs && channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    double* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    double* right = left;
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

    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const int size = juce::jmin (chunkFrames, numSamples - start);

        for (int i = 0; i < size; ++i)
        {
            trim[i] = (double) trimParam->get();
            amount[i] = (double) amountParam->get();
            wide[i] = (double) wideParam->get();
            bass[i] = (double) bassParam->get();
            out[i] = (double) outParam->get();
        }

        limitInput (left + start, size);
        if (! mono)
            limitInput (right + start, size);

        engine->processBlock (left + start, right + start, left + start, right + start, size, sampleRate,
                              { trim, amount, wide, bass, out }, mono);
    }

    updateMeter();
}

void PalveroAudioProcessor::updateMeter()
{
    const double target = juce::jmin (1.0, (engine->grPeak - 1.0) * 5.0);
    const double current = meterValue.load (std::memory_order_relaxed);

    // Rises at once, falls one step per block.
    const double next = target > current ? target : target + (current - target) * meterReleaseCoef;
    meterValue.store (next, std::memory_order_relaxed);

    engine->grPeak = 0.0;
}

void PalveroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    doublePrecisionBuffer.makeCopyOf (buffer, true);
    processBlock (doublePrecisionBuffer, midiMessages);
    buffer.makeCopyOf (doublePrecisionBuffer, true);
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
    const auto settings = readSettingsElement (data, sizeInBytes);

    if (settings == nullptr || ! settings->hasTagName (stateTag))
        return;

    const bool enabled = enableParam->get();
    *enableParam = numberAttribute (*settings, enableParam->getParameterID(), enabled ? 1.0 : 0.0) != 0.0;

    for (auto* parameter : knobParameters())
    {
        const auto current = (double) parameter->get();
        const auto restored = numberAttribute (*settings, parameter->getParameterID(), current);

        // The number reader accepts "nan"; a value that is not a number cannot be clamped into
        // range, so it leaves the parameter as it is, like a missing attribute.
        if (! std::isnan (restored))
            *parameter = (float) restored;
    }
}

std::array<juce::AudioParameterFloat*, 5> PalveroAudioProcessor::knobParameters() const
{
    static_assert (ParameterTable::knobs.size() == 5, "one parameter pointer per knob");

    return { trimParam, amountParam, wideParam, bassParam, outParam };
}

bool PalveroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PalveroAudioProcessor();
}
