// Automation as an LV2 host delivers it: the plug-in's parameters are lv2:Parameter properties, so
// a host automates one with a patch:Set message on the control atom port, each message an event
// with its frame time inside the block. The host here is our own: it reads the bundle's
// manifest.ttl and dsp.ttl for the binary, the ports and the parameters, loads the binary, makes
// an instance from its lv2_descriptor with the features the plug-in requires, and runs the test
// signal with event sequences it writes itself.
//
// Measured: an event at any frame of the block lands at the block's first frame, and the block is
// made with the value of the block's last patch:Set throughout. The framework's LV2 client applies
// every message in the sequence before it processes the block, whatever its frame time.

#include <gtest/gtest.h>

#include "AutomationMeasurement.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using automation::Point;
using automation::Stereo;

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr const char* pluginUri = "https://korven-sona.com/plugins/palvero";

// Larger than the rsz:minimumSize the bundle asks of both atom ports.
constexpr size_t atomBufferBytes = 16384;

std::string readFile (const std::string& path)
{
    std::ifstream file (path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a host learns from the bundle's Turtle before it loads any code: the binary, the index of
// every port by its symbol, and the property URI of every parameter by its label.
struct BundleDescription
{
    explicit BundleDescription (const std::string& bundle)
    {
        std::smatch match;
        const auto manifest = readFile (bundle + "/manifest.ttl");

        if (std::regex_search (manifest, match, std::regex ("<" + std::string (pluginUri) + ">[^.]*lv2:binary <([^>]+)>")))
            binary = bundle + "/" + match[1].str();

        const auto dsp = readFile (bundle + "/dsp.ttl");

        std::map<std::string, std::string> prefixes;
        const std::regex prefix ("@prefix ([a-z]+): +<([^>]+)> \\.");

        for (auto it = std::sregex_iterator (dsp.begin(), dsp.end(), prefix); it != std::sregex_iterator(); ++it)
            prefixes[(*it)[1].str()] = (*it)[2].str();

        const std::regex parameter ("\n([a-z]+):([A-Za-z0-9_]+)\n\ta lv2:Parameter ;\n\trdfs:label \"([^\"]+)\"");

        for (auto it = std::sregex_iterator (dsp.begin(), dsp.end(), parameter); it != std::sregex_iterator(); ++it)
            parameterUris[(*it)[3].str()] = prefixes[(*it)[1].str()] + (*it)[2].str();

        // Each port is a blank node of the lv2:port list: "[ ... ] , [ ... ]".
        const auto ports = dsp.find ("lv2:port [");

        if (ports == std::string::npos)
            return;

        const auto list = dsp.substr (ports, dsp.find ("] ;", ports) - ports);
        const std::regex index ("lv2:index ([0-9]+)"), symbol ("lv2:symbol \"([^\"]+)\"");

        for (size_t start = 0; start < list.size();)
        {
            const auto end = std::min (list.find ("] , [", start), list.size());
            const auto port = list.substr (start, end - start);
            std::smatch i, s;

            if (std::regex_search (port, i, index) && std::regex_search (port, s, symbol))
                portIndices[s[1].str()] = (uint32_t) std::stoul (i[1].str());

            start = end + 1;
        }
    }

    std::string binary;
    std::map<std::string, uint32_t> portIndices;
    std::map<std::string, std::string> parameterUris;
};

class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        const auto found = ids.find (uri);

        if (found != ids.end())
            return found->second;

        return ids[uri] = (LV2_URID) ids.size() + 1;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

// One atom port's buffer, aligned for atoms.
struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomBufferBytes / sizeof (uint64_t));
    void* data() { return storage.data(); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }
};

// One instance made the way a host makes it, processing stereo in blocks.
class Lv2Effect
{
public:
    Lv2Effect (const LV2_Descriptor& descriptorToUse, const std::string& bundle, const BundleDescription& descriptionToUse)
        : descriptor (descriptorToUse), description (descriptionToUse)
    {
        const auto atomInt = urids.map (LV2_ATOM__Int);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

        handle = descriptor.instantiate (&descriptor, sampleRateHz, (bundle + "/").c_str(), features);

        if (handle == nullptr)
        {
            problem = "instantiate gave no instance";
            return;
        }

        for (const char* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency", "freeWheeling", "enabled" })
            if (description.portIndices.count (symbol) == 0)
                problem += std::string ("no port '") + symbol + "' in dsp.ttl; ";

        if (! problem.empty())
            return;

        descriptor.connect_port (handle, port ("in"), control.data());
        descriptor.connect_port (handle, port ("out"), notifications.data());
        descriptor.connect_port (handle, port ("latency"), &latencyFrames);
        descriptor.connect_port (handle, port ("freeWheeling"), &freeWheeling);
        descriptor.connect_port (handle, port ("enabled"), &enabled);

        lv2_atom_forge_init (&forge, &urids.feature);
        patchSet = urids.map (LV2_PATCH__Set);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);
        atomChunk = urids.map (LV2_ATOM__Chunk);

        if (descriptor.activate != nullptr)
            descriptor.activate (handle);

        active = true;
    }

    ~Lv2Effect()
    {
        if (active && descriptor.deactivate != nullptr)
            descriptor.deactivate (handle);

        if (handle != nullptr)
            descriptor.cleanup (handle);
    }

    const std::string& error() const { return problem; }

    // A patch:Set of a parameter's property at a frame of the block.
    struct Message
    {
        std::string parameterLabel;
        Point point;
    };

    // Runs one block, the messages written into the control port's sequence in time order.
    void run (const float* const* inputs, float* const* outputs, int frames, const std::vector<Message>& messages)
    {
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (control.data()), atomBufferBytes);
        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        for (const auto& message : messages)
        {
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_frame_time (&forge, message.point.frame);
            lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, urids.map (description.parameterUris.at (message.parameterLabel)));
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, message.point.value);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        lv2_atom_forge_pop (&forge, &sequenceFrame);

        // The output sequence is handed over as an empty chunk of the buffer's capacity.
        notifications.sequence()->atom.type = atomChunk;
        notifications.sequence()->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

        descriptor.connect_port (handle, port ("audio_in_1"), const_cast<float*> (inputs[0]));
        descriptor.connect_port (handle, port ("audio_in_2"), const_cast<float*> (inputs[1]));
        descriptor.connect_port (handle, port ("audio_out_1"), outputs[0]);
        descriptor.connect_port (handle, port ("audio_out_2"), outputs[1]);
        descriptor.run (handle, (uint32_t) frames);
    }

private:
    uint32_t port (const char* symbol) const { return description.portIndices.at (symbol); }

    const LV2_Descriptor& descriptor;
    const BundleDescription& description;
    UridMap urids;
    const int32_t maxBlock = automation::blockFrames, minBlock = 1, sequenceSize = (int32_t) atomBufferBytes;
    std::vector<LV2_Options_Option> options;
    LV2_Handle handle = nullptr;
    std::string problem;
    bool active = false;

    AtomBuffer control, notifications;
    float latencyFrames = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge {};
    LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0, atomChunk = 0;
};

// The binary stays loaded for the life of the process, as in a host that scanned it.
struct Lv2Plugin
{
    explicit Lv2Plugin (const std::string& bundleToUse) : bundle (bundleToUse), description (bundle)
    {
        if (description.binary.empty())
        {
            error = "manifest.ttl names no binary for " + std::string (pluginUri);
            return;
        }

        auto* binary = dlopen (description.binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
        auto* entry = binary != nullptr ? reinterpret_cast<DescriptorFunction> (dlsym (binary, "lv2_descriptor")) : nullptr;

        if (entry == nullptr)
        {
            error = description.binary + ": " + (binary == nullptr ? dlerror() : "no lv2_descriptor");
            return;
        }

        for (uint32_t i = 0; entry (i) != nullptr; ++i)
            if (std::string (entry (i)->URI) == pluginUri)
                descriptor = entry (i);

        if (descriptor == nullptr)
            error = description.binary + " describes no " + pluginUri;
    }

    std::string bundle;
    BundleDescription description;
    const LV2_Descriptor* descriptor = nullptr;
    std::string error;
};

class Lv2Automation : public ::testing::TestWithParam<automation::InBlockCase>
{
protected:
    static void SetUpTestSuite() { plugin = std::make_unique<Lv2Plugin> (PALVERO_LV2_BUNDLE); }
    static void TearDownTestSuite() { plugin.reset(); }

    void SetUp() override
    {
        ASSERT_NE (plugin->descriptor, nullptr) << plugin->error;

        for (const char* label : HostCheckInput::parameterNames)
            ASSERT_EQ (plugin->description.parameterUris.count (label), 1u) << "dsp.ttl has no lv2:Parameter labelled " << label;
    }

    // The test signal through a new instance: the settings under test as patch:Sets at frame 0 of
    // the first block, then `points` for `parameter` in the automated block.
    static Stereo render (const char* parameter, const std::vector<Point>& points)
    {
        Lv2Effect effect (*plugin->descriptor, plugin->bundle, plugin->description);
        EXPECT_EQ (effect.error(), "");

        if (! effect.error().empty())
            return {};

        const auto input = automation::testInput();
        Stereo output { std::vector<float> ((size_t) automation::numFrames), std::vector<float> ((size_t) automation::numFrames) };

        for (int block = 0; block < automation::numBlocks; ++block)
        {
            const auto start = (size_t) (block * automation::blockFrames);
            std::vector<Lv2Effect::Message> messages;

            if (block == 0)
                for (size_t i = 0; i < HostCheckInput::parameterNames.size(); ++i)
                    messages.push_back ({ HostCheckInput::parameterNames[i], { 0, HostCheckInput::settingsUnderTest[i] } });

            if (block == automation::automatedBlock)
                for (const auto& point : points)
                    messages.push_back ({ parameter, point });

            const float* ins[] = { input[0].data() + start, input[1].data() + start };
            float* outs[] = { output[0].data() + start, output[1].data() + start };
            effect.run (ins, outs, automation::blockFrames, messages);
        }

        return output;
    }

    static std::unique_ptr<Lv2Plugin> plugin;
};

std::unique_ptr<Lv2Plugin> Lv2Automation::plugin;
} // namespace

TEST_P (Lv2Automation, APatchSetAnywhereInTheBlockLandsAtItsFirstFrameWithTheBlocksLastValue)
{
    const auto& points = GetParam().points;
    const float lastValue = points.back().value;

    const auto measured = automation::measure ({ render (automation::amountName, {}), render (automation::amountName, points),
                                                 render (automation::outName, {}), render (automation::outName, points) });
    automation::addTableRow ("LV2", automation::describe (points), measured);

    EXPECT_TRUE (measured.unchangedBeforeBlock);
    EXPECT_EQ (measured.amountFirstChangedFrame, 0) << "the Amount message(s) first changed this frame of the block";

    const std::vector<automation::OutStretch> lastValueThroughout { { 0, lastValue } };
    EXPECT_EQ (measured.outInBlock, lastValueThroughout) << automation::describe (measured.outInBlock);
    EXPECT_EQ (measured.outInNextBlock, lastValueThroughout) << automation::describe (measured.outInNextBlock);

    EXPECT_TRUE (render (automation::amountName, points) == render (automation::amountName, { { 0, lastValue } }))
        << "the Amount messages made other output than their last value from the block's first frame";
}

INSTANTIATE_TEST_SUITE_P (EventTimes, Lv2Automation, ::testing::ValuesIn (automation::inBlockCases()),
                          [] (const ::testing::TestParamInfo<automation::InBlockCase>& info) { return info.param.name; });
