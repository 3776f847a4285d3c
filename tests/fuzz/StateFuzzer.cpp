// libFuzzer target: arbitrary bytes handed to setStateInformation, as a host does when it reopens
// a session whose saved plug-in state may be truncated, corrupted or hostile.
//
// One processor instance takes every input. Before each input its six parameters are put on a
// state derived from the input (so every run of an input is reproducible on its own), then:
//   - nothing crashes, no sanitizer fires and no exception leaves setStateInformation;
//   - a block the restore rules reject leaves all six parameters exactly as they were, and tells
//     no listener anything;
//   - an accepted block leaves every parameter within 0..1 on the 0.001 grid; a parameter whose
//     attribute is missing (or not a number) keeps its value, one whose attribute holds a number
//     lands on the grid point nearest that number clamped to 0..1;
//   - the block getStateInformation writes afterwards is well formed, restores the same six values
//     into a second instance, and restoring it into the first instance changes nothing.

#include "processor/PalveroAudioProcessor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
using Values = std::array<float, 6>;

constexpr const char* parameterIds[] = { "dbEnable", "dbTrim", "dbAmount", "dbWide", "dbBass", "dbOut" };
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr float gridStep = 0.001f;

[[noreturn]] void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "state fuzzer: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

struct ChangeCounter final : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

Values valuesOf (PalveroAudioProcessor& processor)
{
    return { processor.enableParam->get() ? 1.0f : 0.0f, processor.trimParam->get(), processor.amountParam->get(),
             processor.wideParam->get(), processor.bassParam->get(), processor.outParam->get() };
}

juce::String describe (const Values& values)
{
    juce::String text;
    for (size_t i = 0; i < values.size(); ++i)
        text << parameterIds[i] << "=" << juce::String (values[i], 9) << " ";
    return text;
}

void setValues (PalveroAudioProcessor& processor, const Values& values)
{
    juce::AudioProcessorParameter* parameters[] = { processor.enableParam, processor.trimParam, processor.amountParam,
                                                    processor.wideParam, processor.bassParam, processor.outParam };
    for (size_t i = 0; i < values.size(); ++i)
        parameters[i]->setValueNotifyingHost (values[i]);
}

// A starting state on the grid, different for different inputs.
Values startingValuesFor (const uint8_t* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;

    Values values {};
    values[0] = (hash & 1) != 0 ? 1.0f : 0.0f;
    for (size_t i = 1; i < values.size(); ++i)
    {
        hash = hash * 6364136223846793005ull + 1442695040888963407ull;
        values[i] = (float) ((hash >> 33) % 1001) * gridStep;
    }
    return values;
}

bool onGrid (float value)
{
    const double steps = (double) value / (double) gridStep;
    return value >= 0.0f && value <= 1.0f && std::abs (steps - std::round (steps)) < 1.0e-3;
}

// UTF-8 as the standard defines it, decoded code point by code point: shortest form only, no
// surrogates, nothing past U+10FFFF.
bool isUtf8 (const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const uint8_t lead = text[i];
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;

        if (length == 0 || i + length > size)
            return false;

        uint32_t codePoint = length == 1 ? lead : (uint32_t) (lead & (0x7f >> length));
        for (size_t k = 1; k < length; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
        }

        const uint32_t shortest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (codePoint < shortest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }
    return true;
}

// The restore rules, read straight off the bytes: the framework's block header (magic, a positive
// length, the text cut to the bytes present), UTF-8 text, no document type declaration, then an
// XML document whose root is the settings element, whatever the letter case of its tag.
std::unique_ptr<juce::XmlElement> acceptedSettings (const uint8_t* data, size_t size)
{
    if (size <= 8)
        return nullptr;

    const auto magic = (juce::uint32) data[0] | ((juce::uint32) data[1] << 8) | ((juce::uint32) data[2] << 16) | ((juce::uint32) data[3] << 24);
    const auto length = (int32_t) ((juce::uint32) data[4] | ((juce::uint32) data[5] << 8) | ((juce::uint32) data[6] << 16) | ((juce::uint32) data[7] << 24));

    if (magic != stateMagic || length <= 0)
        return nullptr;

    // The text ends at its first zero byte.
    auto textBytes = (size_t) juce::jmin ((int64_t) length, (int64_t) size - 8);
    if (const auto* zero = std::memchr (data + 8, 0, textBytes))
        textBytes = (size_t) (static_cast<const uint8_t*> (zero) - (data + 8));

    // Text that is not UTF-8 is not an XML document.
    if (! isUtf8 (data + 8, textBytes))
        return nullptr;

    // The framework's XML reader can step a character past the end of damaged text: zero bytes
    // behind the copy keep that inside the buffer.
    constexpr size_t spareZeroBytes = 8;
    juce::HeapBlock<char> text (textBytes + spareZeroBytes, true);
    std::memcpy (text.get(), data + 8, textBytes);

    const auto document = juce::String::fromUTF8 (text.get(), (int) (textBytes + spareZeroBytes));

    // A document type declaration is refused; of the rest, the root element's own tag and
    // attributes are read, not what it holds.
    if (document.contains ("<!DOCTYPE"))
        return nullptr;

    auto settings = juce::XmlDocument (document).getDocumentElement (true);

    if (settings == nullptr || ! settings->hasTagName ("MYPLUGINSETTINGS"))
        return nullptr;

    return settings;
}

// The framework's number reader overflows an int on an exponent of more than nine significant
// digits; the processor cuts such runs short first. Those values are checked for range and grid
// only, without asking the reader here.
bool hasOverlongExponent (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != 'e' && utf8[i] != 'E')
            continue;

        size_t j = i + 1;
        if (j < utf8.size() && (utf8[j] == '+' || utf8[j] == '-'))
            ++j;
        while (j < utf8.size() && utf8[j] == '0')
            ++j;

        size_t digits = 0;
        while (j + digits < utf8.size() && utf8[j + digits] >= '0' && utf8[j + digits] <= '9')
            ++digits;

        if (digits > 9)
            return true;
    }
    return false;
}

void checkAcceptedValues (const juce::XmlElement& settings, const Values& before, const Values& after)
{
    for (size_t i = 0; i < after.size(); ++i)
        if (! onGrid (after[i]))
            fail ("accepted block left a parameter off the 0..1 grid:", describe (after));

    for (const auto* id : parameterIds)
        if (hasOverlongExponent (settings.getStringAttribute (id)))
            return;

    if (! settings.hasAttribute ("dbEnable"))
    {
        if (after[0] != before[0])
            fail ("missing dbEnable changed the power switch", describe (after));
    }
    else
    {
        const bool expectedOn = settings.getDoubleAttribute ("dbEnable") != 0.0;
        if ((after[0] != 0.0f) != expectedOn)
            fail ("power switch does not follow dbEnable:", settings.getStringAttribute ("dbEnable"));
    }

    for (size_t i = 1; i < after.size(); ++i)
    {
        const auto* id = parameterIds[i];

        if (! settings.hasAttribute (id) || std::isnan (settings.getDoubleAttribute (id)))
        {
            if (after[i] != before[i])
                fail ("a missing or non-numeric attribute changed its parameter:", id);
            continue;
        }

        const double target = juce::jlimit (0.0, 1.0, (double) (float) settings.getDoubleAttribute (id));
        if (std::abs ((double) after[i] - target) > 0.5 * gridStep + 1.0e-6)
            fail ("parameter is not the grid point nearest its attribute:",
                  juce::String (id) + "=" + settings.getStringAttribute (id) + " became " + juce::String (after[i], 9));
    }
}

void checkSavedBlock (const juce::MemoryBlock& saved)
{
    const auto* bytes = static_cast<const uint8_t*> (saved.getData());
    const auto size = saved.getSize();

    if (size < 10 || std::memcmp (bytes, "VC2!", 4) != 0)
        fail ("saved block does not start with the framework's magic");

    const auto length = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    if (length != size - 9 || bytes[size - 1] != 0)
        fail ("saved block's length field or terminator is wrong");

    if (std::memchr (bytes + 8, '\n', length) != nullptr)
        fail ("saved text is not on one line");
}

struct Instances
{
    PalveroAudioProcessor restored;   // takes every fuzz input
    PalveroAudioProcessor copy;       // takes the block saved afterwards
    ChangeCounter restoredChanges;
};

Instances& instances()
{
    // Made once and kept for the whole run, as a host keeps one plug-in instance.
    static auto* made = []
    {
        auto* i = new Instances();
        i->restored.addListener (&i->restoredChanges);
        return i;
    }();
    return *made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& [restored, copy, restoredChanges] = instances();

    const auto before = startingValuesFor (data, size);
    setValues (restored, before);

    if (valuesOf (restored) != before)
        fail ("starting state did not take:", describe (valuesOf (restored)));

    restoredChanges.changes = 0;

    try
    {
        restored.setStateInformation (data, (int) size);
    }
    catch (...)
    {
        fail ("an exception left setStateInformation");
    }

    const auto after = valuesOf (restored);
    const auto settings = acceptedSettings (data, size);

    if (settings == nullptr)
    {
        if (after != before)
            fail ("a rejected block changed the parameters:", describe (before) + "-> " + describe (after));
        if (restoredChanges.changes != 0)
            fail ("a rejected block sent change notifications");
    }
    else
    {
        checkAcceptedValues (*settings, before, after);
    }

    juce::MemoryBlock saved;
    try
    {
        restored.getStateInformation (saved);
    }
    catch (...)
    {
        fail ("an exception left getStateInformation");
    }
    checkSavedBlock (saved);

    // Into a second instance that holds other values on every parameter.
    Values other {};
    for (size_t i = 0; i < after.size(); ++i)
        other[i] = i == 0 ? 1.0f - after[0] : std::fmod (after[i] + 0.5f, 1.0f);
    for (size_t i = 1; i < other.size(); ++i)
        other[i] = std::round (other[i] / gridStep) * gridStep;
    setValues (copy, other);

    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    if (valuesOf (copy) != after)
        fail ("saved block does not round-trip:", describe (after) + "-> " + describe (valuesOf (copy)));

    // Into the instance it came from: nothing to change, nobody to tell.
    restoredChanges.changes = 0;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    if (valuesOf (restored) != after || restoredChanges.changes != 0)
        fail ("restoring an instance's own saved block changed it:", describe (valuesOf (restored)));

    return 0;
}
