#include <gtest/gtest.h>

#include <clap/clap.h>
#include <clap/ext/draft/extensible-audio-ports.h>

#include <string>

#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"

// The audio ports a CLAP host sees on Palvero: what it connects a track to, in which sample sizes,
// and what the plug-in offers (and does not) for other channel layouts.
namespace
{
clap_audio_port_info portInfo (const BuiltClap::Instance& instance, bool isInput)
{
    clap_audio_port_info info {};
    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    EXPECT_TRUE (onClapMainThread ([&] { return ports->get (instance->clapPlugin(), 0, isInput, &info); }));
    return info;
}
} // namespace

TEST (ClapAudioPorts, OneMainStereoInputAndOutputInPlacePairedInEitherSampleSize)
{
    auto instance = BuiltClap::instantiate();
    ASSERT_NE (instance, nullptr);

    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    EXPECT_EQ (onClapMainThread ([&] { return ports->count (instance->clapPlugin(), true); }), 1u);
    EXPECT_EQ (onClapMainThread ([&] { return ports->count (instance->clapPlugin(), false); }), 1u);

    const auto input = portInfo (instance, true);
    const auto output = portInfo (instance, false);

    for (const auto& [port, name] : { std::pair { input, "Input" }, std::pair { output, "Output" } })
    {
        SCOPED_TRACE (name);
        EXPECT_STREQ (port.name, name);
        EXPECT_EQ (port.channel_count, 2u);
        ASSERT_NE (port.port_type, nullptr);
        EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
        // The processor runs in double precision: it asks for 64-bit buffers, takes 32-bit ones,
        // and both ports of a call are of one size.
        EXPECT_EQ (port.flags, (uint32_t) (CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS
                                           | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE));
    }

    EXPECT_NE (input.id, output.id);
    EXPECT_EQ (input.in_place_pair, output.id);
    EXPECT_EQ (output.in_place_pair, input.id);

    // An audio effect: no note ports, no latency, no tail.
    const auto* notePorts = instance->extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);
    EXPECT_EQ (onClapMainThread ([&] { return notePorts->count (instance->clapPlugin(), true); }), 0u);
    EXPECT_EQ (onClapMainThread ([&] { return notePorts->count (instance->clapPlugin(), false); }), 0u);

    ASSERT_TRUE (instance->activate (48000.0, 1, 512));
    const auto* latency = instance->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = instance->extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (onClapMainThread ([&] { return latency->get (instance->clapPlugin()); }), 0u);
    EXPECT_EQ (onClapMainThread ([&] { return tail->get (instance->clapPlugin()); }), 0u);
    instance->deactivate();
}

// The wrapper offers the stereo layout alone: none of the extensions a host would use to ask for
// mono ports (or any other layout). A host puts a mono track on both channels of the stereo port;
// the sound that comes back is the same on both sides. (That it is the sound of the mono render is
// checked beside palvero-render, in ClapOutputTest.cpp.)
TEST (ClapAudioPorts, OffersNoOtherLayoutSoAMonoTrackGoesThroughTheStereoPortTheSameOnBothSides)
{
    auto instance = BuiltClap::instantiate();
    ASSERT_NE (instance, nullptr);

    for (const char* id : { CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_AUDIO_PORTS_CONFIG_INFO, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS,
                            CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT, CLAP_EXT_AUDIO_PORTS_ACTIVATION, CLAP_EXT_SURROUND,
                            CLAP_EXT_AMBISONIC, CLAP_EXT_EXTENSIBLE_AUDIO_PORTS })
        EXPECT_EQ (instance->extension<void> (id), nullptr) << id;

    const double rateHz = 48000.0;
    const auto mono = ClapTestProgramme::busMix (1, 24000, rateHz);
    const Channels<float> onBothSides { mono[0], mono[0] };

    for (const auto precision : { 32, 64 })
    {
        SCOPED_TRACE (std::to_string (precision) + "-bit");
        Channels<float> output;

        if (precision == 32)
        {
            auto run = processProgramme<float> (*instance, onBothSides, rateHz, { 512 });
            ASSERT_EQ (run.failure, "");
            output = run.output;
        }
        else
        {
            auto run = processProgramme<double> (*instance, ClapTestProgramme::as<double> (onBothSides), rateHz, { 512 });
            ASSERT_EQ (run.failure, "");
            for (const auto& channel : run.output)
                output.emplace_back (channel.begin(), channel.end());
        }

        EXPECT_EQ (output[0], output[1]);
        EXPECT_NE (output[0], mono[0]) << "the plug-in passed the track through untouched";
    }
}
