// What a host learns of the LV2 build's parameter values through the plug-in's own interface.
// The parameters are LV2 properties: a host's generic controls for them start at zero and show a
// value only once the plug-in sends it as a patch:Set on its output atom port. Hosts ask for the
// values with a patch:Get (Qtractor after making the instance and after restoring a state, Ardour
// when its generic editor opens). The built plug-in is driven here the way a host drives it: its
// descriptor from the bundle's library, a URID map, the options and atom ports a host gives it.

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "processor/ParameterTable.h"

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr uint32_t blockSize = 256;
// What the bundle asks of the host for each atom port (rsz:minimumSize in dsp.ttl).
constexpr uint32_t atomPortBytes = 8624;
// One patch:Set of a float property in an atom sequence, as the framework writes it.
constexpr uint32_t patchSetEventBytes = 72;

const std::string pluginUri = "https://korven-sona.com/plugins/palvero";

std::string propertyUri (const ParameterTable::Parameter& parameter)
{
    return pluginUri + ":" + parameter.id;
}

// Atoms in a sequence or an object start on 8-byte boundaries.
uint32_t padded (uint32_t bytes) { return (bytes + 7u) & ~7u; }

std::vector<const LV2_Atom_Event*> eventsOf (const LV2_Atom_Sequence& sequence)
{
    std::vector<const LV2_Atom_Event*> events;
    const auto* at = reinterpret_cast<const char*> (&sequence.body + 1);
    const auto* end = reinterpret_cast<const char*> (&sequence.body) + sequence.atom.size;

    while (at + sizeof (LV2_Atom_Event) <= end)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (at);
        EXPECT_LE (at + sizeof (LV2_Atom_Event) + event->body.size, end) << "an event reaches past its sequence";
        events.push_back (event);
        at += padded ((uint32_t) sizeof (LV2_Atom_Event) + event->body.size);
    }

    EXPECT_EQ (at, end) << "the sequence's size does not end on its last event";
    return events;
}

const LV2_Atom* valueOf (const LV2_Atom_Object& object, LV2_URID key)
{
    const auto* at = reinterpret_cast<const char*> (&object.body + 1);
    const auto* end = reinterpret_cast<const char*> (&object.body) + object.atom.size;

    while (at + sizeof (LV2_Atom_Property_Body) <= end)
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (at);

        if (property->key == key)
            return &property->value;

        at += padded ((uint32_t) sizeof (LV2_Atom_Property_Body) + property->value.size);
    }

    return nullptr;
}

// The host's URID map: URIs numbered from 1 in the order they are first asked for.
class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = ids.find (uri);

        if (found != ids.end())
            return found->second;

        uris.push_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    std::string unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri)
                           { return static_cast<UridMap*> (self)->map (uri); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// An atom port's buffer, 8-byte aligned as the atom layout wants.
struct AtomBuffer
{
    explicit AtomBuffer (uint32_t bytes) : words ((bytes + 7) / 8) {}
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
    uint32_t bytes() const { return (uint32_t) (words.size() * 8); }
    std::vector<uint64_t> words;
};

// The state a host keeps for the plug-in: what the plug-in stored, by key.
struct SavedState
{
    struct Value { std::vector<char> bytes; uint32_t type; uint32_t flags; };
    std::map<uint32_t, Value> values;
};

const LV2_Descriptor& palveroDescriptor()
{
    static const LV2_Descriptor* descriptor = []() -> const LV2_Descriptor*
    {
        // Kept loaded for the rest of the test process, as hosts keep the plug-ins they scanned.
        auto* library = dlopen (PALVERO_LV2_BUNDLE "/libPalvero.so", RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return nullptr;

        auto* entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        return entry != nullptr ? entry (0) : nullptr;
    }();

    if (descriptor == nullptr)
        throw std::runtime_error ("cannot load lv2_descriptor from " PALVERO_LV2_BUNDLE "/libPalvero.so");

    return *descriptor;
}

// One instance of the built plug-in in a host that connects every port, runs blocks of silence,
// sends patch messages on the input atom port and reads the patch:Set messages the plug-in writes.
class Lv2Instance
{
public:
    explicit Lv2Instance (UridMap& mapToUse, uint32_t outputBytes = atomPortBytes)
        : urids (mapToUse), output (outputBytes)
    {
        clearInput();
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockLength },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features = { { LV2_URID__map, &urids.feature },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        const LV2_Feature* const featureList[] { &features[0], &features[1], &features[2], nullptr };

        handle = descriptor.instantiate (&descriptor, sampleRateHz, PALVERO_LV2_BUNDLE "/", featureList);

        if (handle == nullptr)
            throw std::runtime_error ("the plug-in was not instantiated");

        for (uint32_t channel = 0; channel < 2; ++channel)
        {
            descriptor.connect_port (handle, channel, audioIn[channel].data());
            descriptor.connect_port (handle, 2 + channel, audioOut[channel].data());
        }

        descriptor.connect_port (handle, 4, input.sequence());
        descriptor.connect_port (handle, 5, output.sequence());
        descriptor.connect_port (handle, 6, &latency);
        descriptor.connect_port (handle, 7, &freeWheeling);
        descriptor.connect_port (handle, 8, &enabled);
        descriptor.activate (handle);
    }

    ~Lv2Instance()
    {
        descriptor.deactivate (handle);
        descriptor.cleanup (handle);
    }

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    // patch:Get with no subject and no property, as Qtractor and Ardour send it: every value.
    void askForEveryValue() { askFor (nullptr, 0); }
    void askFor (const std::string& property) { askFor (nullptr, urids.map (property)); }
    void askAbout (const std::string& subject) { askFor (&subject, 0); }

    void set (const std::string& property, float value)
    {
        uint32_t valueBits;
        std::memcpy (&valueBits, &value, sizeof (valueBits));
        send (LV2_PATCH__Set, { { urids.map (LV2_PATCH__property), urids.map (LV2_ATOM__URID), urids.map (property) },
                                { urids.map (LV2_PATCH__value), urids.map (LV2_ATOM__Float), valueBits } });
    }

    // One block; returns the patch:Set messages the plug-in wrote, property URI to value, in the
    // order written. A property told twice in one block appears twice.
    std::vector<std::pair<std::string, float>> run()
    {
        auto* out = output.sequence();
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = output.bytes() - (uint32_t) sizeof (LV2_Atom);

        descriptor.run (handle, blockSize);
        clearInput();

        std::vector<std::pair<std::string, float>> told;

        if (out->atom.type != urids.map (LV2_ATOM__Sequence))
        {
            ADD_FAILURE() << "the output port holds no atom sequence";
            return told;
        }

        EXPECT_LE (sizeof (LV2_Atom) + out->atom.size, output.bytes()) << "the plug-in wrote past the output buffer";

        for (const auto* event : eventsOf (*out))
        {
            if (event->body.type != urids.map (LV2_ATOM__Object))
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != urids.map (LV2_PATCH__Set))
                continue;

            const auto* property = valueOf (*object, urids.map (LV2_PATCH__property));
            const auto* value = valueOf (*object, urids.map (LV2_PATCH__value));

            if (property == nullptr || property->type != urids.map (LV2_ATOM__URID)
                || value == nullptr || value->type != urids.map (LV2_ATOM__Float))
            {
                ADD_FAILURE() << "a patch:Set without a URID property and a float value (the properties' range is atom:Float)";
                continue;
            }

            told.emplace_back (urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body),
                               reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }

        return told;
    }

    SavedState save()
    {
        SavedState saved;
        const auto status = stateInterface()->save (handle, [] (LV2_State_Handle host, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
        {
            const auto* bytes = static_cast<const char*> (value);
            static_cast<SavedState*> (host)->values[key] = { { bytes, bytes + size }, type, flags };
            return (LV2_State_Status) LV2_STATE_SUCCESS;
        }, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);

        EXPECT_EQ (status, LV2_STATE_SUCCESS);
        return saved;
    }

    void restore (SavedState& saved)
    {
        const auto status = stateInterface()->restore (handle, [] (LV2_State_Handle host, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            auto& values = static_cast<SavedState*> (host)->values;
            const auto found = values.find (key);

            if (found == values.end())
                return nullptr;

            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = found->second.flags;
            return found->second.bytes.data();
        }, &saved, 0, nullptr);

        EXPECT_EQ (status, LV2_STATE_SUCCESS);
    }

private:
    void askFor (const std::string* subject, LV2_URID property)
    {
        std::vector<Property> properties;

        if (subject != nullptr)
            properties.push_back ({ urids.map (LV2_PATCH__subject), urids.map (LV2_ATOM__URID), urids.map (*subject) });

        if (property != 0)
            properties.push_back ({ urids.map (LV2_PATCH__property), urids.map (LV2_ATOM__URID), property });

        send (LV2_PATCH__Get, properties);
    }

    // A property of a patch message whose value is a 4-byte atom (a URID or a float).
    struct Property { LV2_URID key, type; uint32_t value; };

    // Appends a patch message at frame 0 to the next block's input sequence.
    void send (const char* messageType, const std::vector<Property>& properties)
    {
        auto* sequence = input.sequence();
        auto* at = reinterpret_cast<char*> (input.words.data()) + sizeof (LV2_Atom) + sequence->atom.size;
        const auto objectBytes = (uint32_t) (sizeof (LV2_Atom_Object_Body) + properties.size() * 24);
        ASSERT_LE (sizeof (LV2_Atom) + sequence->atom.size + sizeof (LV2_Atom_Event) + objectBytes, input.bytes());

        LV2_Atom_Event event {};
        event.time.frames = 0;
        event.body = { objectBytes, urids.map (LV2_ATOM__Object) };
        std::memcpy (at, &event, sizeof (event));
        at += sizeof (event);

        const LV2_Atom_Object_Body object { 0, urids.map (messageType) };
        std::memcpy (at, &object, sizeof (object));
        at += sizeof (object);

        for (const auto& property : properties)
        {
            const uint32_t words[6] { property.key, 0, (uint32_t) sizeof (uint32_t), property.type, property.value, 0 };
            std::memcpy (at, words, sizeof (words));
            at += sizeof (words);
        }

        sequence->atom.size += (uint32_t) sizeof (LV2_Atom_Event) + objectBytes;
    }

    // The next block's input: an empty sequence of events timed in frames.
    void clearInput()
    {
        auto* sequence = input.sequence();
        sequence->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
        sequence->body = { 0, 0 };
    }

    const LV2_State_Interface* stateInterface() const
    {
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface));

        if (state == nullptr)
            throw std::runtime_error ("the plug-in offers no state interface");

        return state;
    }

    const LV2_Descriptor& descriptor = palveroDescriptor();
    UridMap& urids;
    int32_t maxBlockLength = (int32_t) blockSize;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    LV2_Handle handle = nullptr;

    std::array<std::array<float, blockSize>, 2> audioIn {}, audioOut {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    AtomBuffer input { atomPortBytes }, output;
};

using Told = std::vector<std::pair<std::string, float>>;

// Each of the six parameters told exactly once, with the value expected(parameter).
template <typename Expected>
void expectEveryValueTold (const Told& told, Expected&& expected)
{
    std::map<std::string, std::vector<float>> byProperty;

    for (const auto& [property, value] : told)
        byProperty[property].push_back (value);

    for (const auto& parameter : ParameterTable::all)
    {
        const auto& values = byProperty[propertyUri (parameter)];
        ASSERT_EQ (values.size(), 1u) << parameter.id << " told " << values.size() << " times";
        EXPECT_FLOAT_EQ (values.front(), (float) expected (parameter)) << parameter.id;
    }

    EXPECT_EQ (byProperty.size(), ParameterTable::all.size()) << "the plug-in told properties it does not have";
}

double defaultOf (const ParameterTable::Parameter& parameter) { return parameter.defaultValue; }

bool same (const ParameterTable::Parameter& a, const ParameterTable::Parameter& b)
{
    return std::strcmp (a.id, b.id) == 0;
}
} // namespace

TEST (Lv2ParameterValues, AFreshInstanceTellsTheHostEveryDefaultAtItsFirstRunUnasked)
{
    UridMap urids;
    Lv2Instance instance (urids);

    expectEveryValueTold (instance.run(), defaultOf);

    // Told once, not again at every block.
    EXPECT_TRUE (instance.run().empty());
}

TEST (Lv2ParameterValues, APatchGetIsAnsweredWithTheValuesThePluginHoldsNow)
{
    UridMap urids;
    Lv2Instance instance (urids);
    instance.run();

    // Automation from the host: the plug-in takes the values without echoing them.
    instance.set (propertyUri (ParameterTable::amount), 0.8f);
    instance.set (propertyUri (ParameterTable::out), 0.25f);
    EXPECT_TRUE (instance.run().empty());

    instance.askForEveryValue();
    expectEveryValueTold (instance.run(), [] (const ParameterTable::Parameter& parameter)
    {
        if (same (parameter, ParameterTable::amount)) return 0.8;
        if (same (parameter, ParameterTable::out)) return 0.25;
        return parameter.defaultValue;
    });

    // Asked for one property, the plug-in tells that one.
    instance.askFor (propertyUri (ParameterTable::wide));
    const auto one = instance.run();
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one.front().first, propertyUri (ParameterTable::wide));
    EXPECT_FLOAT_EQ (one.front().second, (float) ParameterTable::wide.defaultValue);

    // Its own URI as the subject is the plug-in; any other subject is not.
    instance.askAbout (pluginUri);
    EXPECT_EQ (instance.run().size(), ParameterTable::all.size());
    instance.askAbout ("urn:palvero:test:somebody-else");
    EXPECT_TRUE (instance.run().empty());
}

TEST (Lv2ParameterValues, AfterAStateRestoreTheHostIsToldEveryRestoredValue)
{
    UridMap urids;
    SavedState saved;

    {
        Lv2Instance original (urids);
        original.run();
        original.set (propertyUri (ParameterTable::enable), 0.0f);
        original.set (propertyUri (ParameterTable::trim), 0.75f);
        original.set (propertyUri (ParameterTable::amount), 0.8f);
        original.run();
        saved = original.save();
    }

    const auto restoredValue = [] (const ParameterTable::Parameter& parameter)
    {
        if (same (parameter, ParameterTable::enable)) return 0.0;
        if (same (parameter, ParameterTable::trim)) return 0.75;
        if (same (parameter, ParameterTable::amount)) return 0.8;
        return parameter.defaultValue;
    };

    // Restored into an instance that was running with Wide turned: Wide comes back to the saved
    // value, and the values the restore left as they were (Bass, Out) are told too.
    Lv2Instance reopened (urids);
    reopened.run();
    reopened.set (propertyUri (ParameterTable::wide), 0.9f);
    reopened.run();
    reopened.restore (saved);
    expectEveryValueTold (reopened.run(), restoredValue);

    // And a host that asks afterwards gets the same.
    reopened.askForEveryValue();
    expectEveryValueTold (reopened.run(), restoredValue);
}

TEST (Lv2ParameterValues, AnOutputBufferTooSmallForEveryValueGetsTheRestAtTheNextRuns)
{
    // Room for the sequence's header and two values.
    const auto outputBytes = (uint32_t) (sizeof (LV2_Atom_Sequence) + 2 * patchSetEventBytes);
    UridMap urids;
    Lv2Instance instance (urids, outputBytes);

    Told told;

    for (int block = 0; block < 3; ++block)
    {
        const auto thisBlock = instance.run();
        EXPECT_EQ (thisBlock.size(), 2u) << "block " << block;
        told.insert (told.end(), thisBlock.begin(), thisBlock.end());
    }

    expectEveryValueTold (told, defaultOf);
    EXPECT_TRUE (instance.run().empty());
}
