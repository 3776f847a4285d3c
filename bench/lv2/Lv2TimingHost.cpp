// A small block-based LV2 host that times plug-ins side by side: each one is loaded through lilv,
// given the usual host features (URID map and unmap, options with the sample rate and block
// lengths, bounded block length), left at its default control values, and fed the same stereo
// music mix in 512-frame blocks at 48 kHz. The processing thread's CPU time spent in run() is
// measured in rounds that visit every plug-in in turn, and the median per plug-in is printed as
// nanoseconds per stereo frame, with its ratio to the first plug-in named.
//
// Each plug-in is also timed on digital silence at rest: a second instance of it hears a second of
// the music and then --settle seconds of exact zeros (90 by default, untimed: long enough for any
// compressor's envelopes to come to a stop), and is then timed on more zeros in the same rounds.
// The table gives its cost there and that cost over its cost on music.
//
//   lv2-timing-host [--seconds S] [--rounds N] [--settle S] [--env NAME=VALUE] URI [[--env NAME=VALUE] URI...]
//
// Plug-ins are looked up on the usual LV2 path (LV2_PATH adds bundles, such as a fresh build).
// --env sets an environment variable while the next plug-in is instantiated (and names it in the
// table), so one plug-in can be timed in several configurations it reads from its environment,
// such as Palvero's PALVERO_KERNEL.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/TimingHostOptions.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr size_t atomBufferBytes = 65536;

// URIs to integers and back, for the plug-ins' urid:map and urid:unmap features.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        auto found = self.ids.find (uri);
        if (found != self.ids.end())
            return found->second;

        self.uris.emplace_back (uri);
        return self.ids[uri] = (LV2_URID) (self.uris.size() - 1);
    }

    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        auto& self = *static_cast<UridMap*> (handle);
        return id < self.uris.size() ? self.uris[id].c_str() : nullptr;
    }
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

// One loaded plug-in with its ports connected.
class TimedPlugin
{
public:
    TimedPlugin (LilvWorld* world, const LilvPlugin* p, const LV2_Feature* const* features, std::string uriText)
        : uri (std::move (uriText)), plugin (p)
    {
        name = lilvText (lilv_plugin_get_name (plugin));
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* cv = lilv_new_uri (world, LV2_CORE__CVPort);
        LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
        controls.resize (numPorts, 0.0f);
        portBuffers.resize (numPorts);

        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, input);

            if (lilv_port_is_a (plugin, port, audio))
            {
                if (isInput)
                    audioInputs.push_back (index);
                else
                {
                    portBuffers[index].assign (blockSize, 0.0f);
                    lilv_instance_connect_port (instance, index, portBuffers[index].data());
                }
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                controls[index] = std::isnan (defaults[index]) ? (std::isnan (minimums[index]) ? 0.0f : minimums[index]) : defaults[index];
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                atomBuffers.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
                atomPorts.push_back ({ index, isInput, atomBuffers.size() - 1 });
                lilv_instance_connect_port (instance, index, atomBuffers.back().data());
            }
            else if (lilv_port_is_a (plugin, port, cv))
            {
                portBuffers[index].assign (blockSize, 0.0f);
                lilv_instance_connect_port (instance, index, portBuffers[index].data());
            }
            else
            {
                // Unknown port kinds get a zeroed buffer so nothing reads through a null pointer.
                portBuffers[index].assign (blockSize, 0.0f);
                lilv_instance_connect_port (instance, index, portBuffers[index].data());
            }
        }

        // Audio inputs beyond the stereo pair (side chains) hear silence.
        silence.assign (blockSize, 0.0f);
        for (size_t i = 2; i < audioInputs.size(); ++i)
            lilv_instance_connect_port (instance, audioInputs[i], silence.data());

        for (auto* node : { audio, control, atom, cv, input })
            lilv_node_free (node);

        lilv_instance_activate (instance);
    }

    ~TimedPlugin()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool loaded() const { return instance != nullptr; }
    bool stereo() const { return audioInputs.size() >= 2; }

    void prepareAtomPorts (LV2_URID sequenceType, LV2_URID chunkType)
    {
        for (const auto& port : atomPorts)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[port.buffer].data());

            if (port.input)
            {
                sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
                sequence->atom.type = sequenceType;
                sequence->body.unit = 0;
                sequence->body.pad = 0;
            }
            else
            {
                sequence->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
                sequence->atom.type = chunkType;
            }
        }
    }

    // Processes `frames` frames of the material from `left` and `right`; returns CPU seconds.
    double process (const float* left, const float* right, size_t frames, LV2_URID sequenceType, LV2_URID chunkType)
    {
        const double start = threadCpuSeconds();

        for (size_t offset = 0; offset + blockSize <= frames; offset += blockSize)
        {
            lilv_instance_connect_port (instance, audioInputs[0], const_cast<float*> (left + offset));
            lilv_instance_connect_port (instance, audioInputs[1], const_cast<float*> (right + offset));
            prepareAtomPorts (sequenceType, chunkType);
            lilv_instance_run (instance, blockSize);
        }

        return threadCpuSeconds() - start;
    }

    std::string uri, name;
    std::vector<double> nsPerFrame;
    bool onSilence = false; // the instance timed on silence at rest

private:
    static std::string lilvText (LilvNode* node)
    {
        std::string text = node != nullptr ? lilv_node_as_string (node) : "?";
        lilv_node_free (node);
        return text;
    }

    struct AtomPort { uint32_t index; bool input; size_t buffer; };

    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    std::vector<uint32_t> audioInputs;
    std::vector<float> controls, silence;
    std::vector<std::vector<float>> portBuffers;
    std::vector<std::vector<uint64_t>> atomBuffers;
    std::vector<AtomPort> atomPorts;
};

using timing_host::median;
} // namespace

int main (int argc, char** argv)
{
    const timing_host::Options command = timing_host::parseOptions (argc, argv);
    const double seconds = command.seconds, settleSeconds = command.settleSeconds;
    const int rounds = command.rounds;
    const auto& requests = command.requests;

    if (! command.valid())
    {
        std::fprintf (stderr, "usage: %s [--seconds S] [--rounds N] [--settle S] [--env NAME=VALUE] URI [[--env NAME=VALUE] URI...]\n", argv[0]);
        return 2;
    }

    // The material: the benchmark's music mix, loud enough that every compressor works.
    const int numFrames = (int) (seconds * sampleRate) / blockSize * blockSize;
    const auto interleaved = TestProgramme::make (TestProgramme::Kind::musicMix, sampleRate, numFrames, 2024);
    std::vector<float> left ((size_t) numFrames), right ((size_t) numFrames);
    for (size_t n = 0; n < (size_t) numFrames; ++n)
    {
        left[n] = (float) interleaved[2 * n];
        right[n] = (float) interleaved[2 * n + 1];
    }
    const std::vector<float> silence ((size_t) numFrames, 0.0f);

    UridMap uridMap;
    LV2_URID_Map map { &uridMap, UridMap::map };
    LV2_URID_Unmap unmap { &uridMap, UridMap::unmap };
    const LV2_URID atomInt = UridMap::map (&uridMap, LV2_ATOM__Int);
    const LV2_URID atomFloat = UridMap::map (&uridMap, LV2_ATOM__Float);
    const LV2_URID sequenceType = UridMap::map (&uridMap, LV2_ATOM__Sequence);
    const LV2_URID chunkType = UridMap::map (&uridMap, LV2_ATOM__Chunk);

    const int32_t blockLength = blockSize;
    const float rate = (float) sampleRate;
    const int32_t sequenceSize = (int32_t) atomBufferBytes;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

    // Each request twice: the instance timed on music, then the one timed on silence at rest.
    std::vector<std::unique_ptr<TimedPlugin>> timed;
    for (size_t r = 0; r < 2 * requests.size(); ++r)
    {
        const auto& request = requests[r / 2];
        const bool onSilence = r % 2 == 1;
        const std::string& uri = request.plugIn;
        LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (plugins, uriNode);
        lilv_node_free (uriNode);

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "not found on the LV2 path: %s\n", uri.c_str());
            return 1;
        }

        // The variable holds only while the plug-in is made, where it reads its settings.
        const std::string name = request.environment.substr (0, request.environment.find ('='));
        const char* previous = name.empty() ? nullptr : std::getenv (name.c_str());
        const std::string previousValue = previous != nullptr ? previous : "";
        if (! name.empty())
            setenv (name.c_str(), request.environment.substr (name.size() + 1).c_str(), 1);

        auto loaded = std::make_unique<TimedPlugin> (world, plugin, features, uri);

        if (! name.empty())
        {
            if (previous != nullptr)
                setenv (name.c_str(), previousValue.c_str(), 1);
            else
                unsetenv (name.c_str());
            loaded->name += " [" + request.environment + "]";
        }

        if (! loaded->loaded() || ! loaded->stereo())
        {
            std::fprintf (stderr, "could not instantiate %s as a stereo plug-in\n", uri.c_str());
            return 1;
        }

        // Warm-up: a second of audio so buffers, windows and envelopes are in their working state;
        // the silence instance then settles in silence.
        loaded->process (left.data(), right.data(), std::min<size_t> ((size_t) numFrames, (size_t) sampleRate), sequenceType, chunkType);
        loaded->onSilence = onSilence;
        for (double settled = 0.0; onSilence && settled < settleSeconds; settled += seconds)
            loaded->process (silence.data(), silence.data(), (size_t) numFrames, sequenceType, chunkType);
        timed.push_back (std::move (loaded));
    }

    // Rounds that visit every plug-in in turn, so a burst of load from other processes on a shared
    // machine spreads over all of them.
    for (int round = 0; round < rounds; ++round)
        for (auto& plugin : timed)
        {
            const float* const inL = plugin->onSilence ? silence.data() : left.data();
            const float* const inR = plugin->onSilence ? silence.data() : right.data();
            const double cpu = plugin->process (inL, inR, (size_t) numFrames, sequenceType, chunkType);
            plugin->nsPerFrame.push_back (cpu * 1e9 / numFrames);
        }

    std::printf ("CPU time of run() per stereo frame: 48 kHz, %d-frame blocks, %.0f s per round, median of %d rounds;\n"
                 "music: the music mix; silence at rest: exact zeros after %.0f s of them\n",
                 blockSize, seconds, rounds, settleSeconds);
    std::printf ("%-44s %10s %14s %16s %10s\n", "plug-in", "music", "ratio to ours", "silence at rest", "/ music");

    const double ours = median (timed.front()->nsPerFrame);
    for (size_t p = 0; p + 1 < timed.size(); p += 2)
    {
        const double music = median (timed[p]->nsPerFrame);
        const double resting = median (timed[p + 1]->nsPerFrame);
        std::printf ("%-44s %10.1f %13.2fx %16.2f %9.2fx\n", (timed[p]->name + (p == 0 ? " (ours)" : "")).c_str(), music,
                     music / ours, resting, resting / music);
    }

    timed.clear();
    lilv_world_free (world);
    return 0;
}
