#include "formats/Lv2ParameterAnnouncer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
thread_local juce::AudioProcessor* processorJustMade = nullptr;

// One patch:Set of a float property, laid out as an event of an atom sequence: what the
// framework's client writes for a parameter change, so hosts read both the same way.
struct PatchSetEvent
{
    LV2_Atom_Event event;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body propertyKey;
    uint32_t propertyUrid;
    uint32_t propertyPadding;
    LV2_Atom_Property_Body valueKey;
    float value;
    uint32_t valuePadding;
};
static_assert (sizeof (PatchSetEvent) == 72, "an event with no padding the atom layout does not have");
static_assert (sizeof (PatchSetEvent) % 8 == 0, "events of a sequence start on 8-byte boundaries");

LV2_URID mapped (const LV2_URID_Map& map, const char* uri)
{
    return map.map (map.handle, uri);
}

// Atoms inside a sequence or an object start on 8-byte boundaries.
constexpr uint32_t padded (uint32_t sizeBytes) noexcept
{
    return (sizeBytes + 7u) & ~7u;
}

// Calls visit for each event of a sequence, as far as the sequence's size reaches.
template <typename Visit>
void forEachEvent (const LV2_Atom_Sequence& sequence, Visit&& visit) noexcept
{
    const auto* position = reinterpret_cast<const char*> (&sequence.body + 1);
    const auto* end = reinterpret_cast<const char*> (&sequence.body) + sequence.atom.size;

    while (position + sizeof (LV2_Atom_Event) <= end)
    {
        const auto& event = *reinterpret_cast<const LV2_Atom_Event*> (position);

        if (position + sizeof (LV2_Atom_Event) + event.body.size > end)
            return;

        visit (event);
        position += padded ((uint32_t) sizeof (LV2_Atom_Event) + event.body.size);
    }
}

// The value of an object's property key, or null.
const LV2_Atom* propertyOf (const LV2_Atom_Object& object, LV2_URID key) noexcept
{
    const auto* position = reinterpret_cast<const char*> (&object.body + 1);
    const auto* end = reinterpret_cast<const char*> (&object.body) + object.atom.size;

    while (position + sizeof (LV2_Atom_Property_Body) <= end)
    {
        const auto& property = *reinterpret_cast<const LV2_Atom_Property_Body*> (position);

        if (position + sizeof (LV2_Atom_Property_Body) + property.value.size > end)
            return nullptr;

        if (property.key == key)
            return &property.value;

        position += padded ((uint32_t) sizeof (LV2_Atom_Property_Body) + property.value.size);
    }

    return nullptr;
}
} // namespace

// The framework's LV2 client makes its processor through this function (the build renames the
// client's call of createPluginFilter to it, cmake/PalveroFormats.cmake).
juce::AudioProcessor* JUCE_CALLTYPE palvero_lv2_create_processor()
{
    auto* processor = createPluginFilter();
    Lv2ParameterAnnouncer::rememberProcessorJustMade (processor);
    return processor;
}

void Lv2ParameterAnnouncer::rememberProcessorJustMade (juce::AudioProcessor* processor) noexcept
{
    processorJustMade = processor;
}

juce::AudioProcessor* Lv2ParameterAnnouncer::takeProcessorJustMade() noexcept
{
    return std::exchange (processorJustMade, nullptr);
}

Lv2ParameterAnnouncer::Lv2ParameterAnnouncer (juce::AudioProcessor& processor, const LV2_URID_Map& map, const char* pluginUri)
    : pluginUrid (mapped (map, pluginUri)),
      atomObject (mapped (map, LV2_ATOM__Object)),
      atomBlank (mapped (map, LV2_ATOM__Blank)),
      atomUrid (mapped (map, LV2_ATOM__URID)),
      atomFloat (mapped (map, LV2_ATOM__Float)),
      atomSequence (mapped (map, LV2_ATOM__Sequence)),
      patchGet (mapped (map, LV2_PATCH__Get)),
      patchSet (mapped (map, LV2_PATCH__Set)),
      patchSubject (mapped (map, LV2_PATCH__subject)),
      patchProperty (mapped (map, LV2_PATCH__property)),
      patchValue (mapped (map, LV2_PATCH__value))
{
    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        // A parameter the framework could only name by its index has no property of its own here.
        if (withId == nullptr)
            continue;

        const auto property = juce::String (pluginUri) + ":" + withId->getParameterID();
        parameters.push_back ({ parameter, dynamic_cast<juce::RangedAudioParameter*> (parameter),
                                mapped (map, property.toRawUTF8()) });
    }

    toTell.assign (parameters.size(), 0);

    // The framework numbers the audio ports first, inputs then outputs, and its two atom ports
    // right after them.
    inputPort = (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
    outputPort = inputPort + 1;
}

void Lv2ParameterAnnouncer::connect (uint32_t port, void* data) noexcept
{
    if (port == inputPort)
        input = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == outputPort)
        output = static_cast<LV2_Atom_Sequence*> (data);
}

void Lv2ParameterAnnouncer::announceEverything() noexcept
{
    everythingAsked.store (true, std::memory_order_release);
}

void Lv2ParameterAnnouncer::beforeRun() noexcept
{
    outputCapacityBytes = output != nullptr ? output->atom.size : 0;

    if (everythingAsked.exchange (false, std::memory_order_acquire))
        std::fill (toTell.begin(), toTell.end(), 1);

    if (input == nullptr || input->atom.type != atomSequence)
        return;

    forEachEvent (*input, [this] (const LV2_Atom_Event& event)
    {
        if ((event.body.type == atomObject || event.body.type == atomBlank) && event.body.size >= sizeof (LV2_Atom_Object_Body))
        {
            const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&event.body);

            if (object.body.otype == patchGet)
                askedFor (object);
        }
    });
}

// A patch:Get about the plug-in itself (no subject, or the plug-in's URI) asks for one property,
// or for all of them when it names none.
void Lv2ParameterAnnouncer::askedFor (const LV2_Atom_Object& request) noexcept
{
    const auto* subject = propertyOf (request, patchSubject);
    const auto* property = propertyOf (request, patchProperty);

    if (subject != nullptr
        && (subject->type != atomUrid || reinterpret_cast<const LV2_Atom_URID*> (subject)->body != pluginUrid))
        return;

    if (property == nullptr)
    {
        std::fill (toTell.begin(), toTell.end(), 1);
        return;
    }

    if (property->type != atomUrid)
        return;

    const auto asked = reinterpret_cast<const LV2_Atom_URID*> (property)->body;

    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].property == asked)
            toTell[i] = 1;
}

// The value in the parameter's own range, as the framework's client sends it after a change.
float Lv2ParameterAnnouncer::plainValueOf (const Parameter& parameter) const noexcept
{
    const auto normalised = parameter.parameter->getValue();
    return parameter.ranged != nullptr ? parameter.ranged->convertFrom0to1 (normalised) : normalised;
}

void Lv2ParameterAnnouncer::afterRun() noexcept
{
    if (output == nullptr || output->atom.type != atomSequence
        || std::find (toTell.begin(), toTell.end(), 1) == toTell.end())
        return;

    // After everything the framework wrote this run, at the time of its last event, so the
    // sequence stays in time order. A value the framework has just told (it changed in this run)
    // is not told twice.
    int64_t lastFrame = 0;
    forEachEvent (*output, [this, &lastFrame] (const LV2_Atom_Event& event)
    {
        lastFrame = event.time.frames;

        if (event.body.type != atomObject || event.body.size < sizeof (LV2_Atom_Object_Body))
            return;

        const auto& object = *reinterpret_cast<const LV2_Atom_Object*> (&event.body);
        const auto* property = propertyOf (object, patchProperty);

        if (object.body.otype == patchSet && property != nullptr && property->type == atomUrid)
            for (size_t i = 0; i < parameters.size(); ++i)
                if (parameters[i].property == reinterpret_cast<const LV2_Atom_URID*> (property)->body)
                    toTell[i] = 0;
    });

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (toTell[i] == 0)
            continue;

        const auto usedBytes = padded (output->atom.size);

        if (usedBytes + sizeof (PatchSetEvent) > outputCapacityBytes)
            return;

        PatchSetEvent set {};
        set.event.time.frames = lastFrame;
        set.event.body = { (uint32_t) (sizeof (PatchSetEvent) - sizeof (LV2_Atom_Event)), atomObject };
        set.object = { 0, patchSet };
        set.propertyKey = { patchProperty, 0, { sizeof (uint32_t), atomUrid } };
        set.propertyUrid = parameters[i].property;
        set.valueKey = { patchValue, 0, { sizeof (float), atomFloat } };
        set.value = plainValueOf (parameters[i]);

        std::memcpy (reinterpret_cast<char*> (output) + sizeof (LV2_Atom) + usedBytes, &set, sizeof (set));
        output->atom.size = usedBytes + (uint32_t) sizeof (set);
        toTell[i] = 0;
    }
}
