#include <gtest/gtest.h>

#include <clap/clap.h>

#include <string>
#include <vector>

#include "tests/hosts/clap-host/BuiltClap.h"

// The built Palvero.clap as a CLAP host first meets it: the module's entry, its factory and the
// one plug-in the factory describes.
namespace
{
std::vector<std::string> featuresOf (const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;

    for (auto* const* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);

    return features;
}
} // namespace

TEST (ClapEntry, InitialisesOffersThePluginFactoryAloneAndDeinitialises)
{
    // A module of its own, so that its init and deinit are this test's.
    ClapModule clap (PALVERO_CLAP_BINARY);
    ASSERT_TRUE (clap.isLoaded()) << clap.error();

    const auto* entry = clap.pluginEntry();
    EXPECT_TRUE (clap_version_is_compatible (entry->clap_version));
    EXPECT_EQ (entry->clap_version.major, 1u);

    ASSERT_NE (clap.pluginFactory(), nullptr);
    EXPECT_EQ (entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ (entry->get_factory ("clap.plugin-invalidation-factory/1"), nullptr);
    EXPECT_EQ (entry->get_factory ("not.a.factory"), nullptr);

    // The module is whole after its deinit: a second load initialises it afresh and makes a plug-in.
    {
        ClapModule again (PALVERO_CLAP_BINARY);
        ASSERT_TRUE (again.isLoaded()) << again.error();
        auto instance = BuiltClap::instantiate (again);
        ASSERT_NE (instance, nullptr);
    }
}

TEST (ClapEntry, DescribesOnePalveroByKorvenSonaVersion101AsAStereoCompressorEffect)
{
    auto& clap = BuiltClap::module();
    ASSERT_TRUE (clap.isLoaded()) << clap.error();

    const auto descriptors = clap.descriptors();
    ASSERT_EQ (descriptors.size(), 1u);
    const auto& palvero = *descriptors[0];

    EXPECT_TRUE (clap_version_is_compatible (palvero.clap_version));
    EXPECT_STREQ (palvero.id, "com.korvensona.Palvero");
    EXPECT_STREQ (palvero.name, "Palvero");
    EXPECT_STREQ (palvero.vendor, "KORVEN-SONA");
    EXPECT_STREQ (palvero.version, "1.0.1");
    EXPECT_STREQ (palvero.url, "https://korven-sona.com");
    EXPECT_STREQ (palvero.manual_url, "https://korven-sona.com/");
    EXPECT_STREQ (palvero.support_url, "https://korven-sona.com/");

    // In the order the build gives them, and no others: hosts sort the plug-in by these.
    EXPECT_EQ (featuresOf (palvero), (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                                                                 CLAP_PLUGIN_FEATURE_STEREO }));

    // The factory's count and its descriptor by index agree with the list above.
    const auto* factory = clap.pluginFactory();
    EXPECT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 0), descriptors[0]);
}

TEST (ClapEntry, MakesPalveroByItsIdAndNothingForAnyOtherId)
{
    auto& clap = BuiltClap::module();
    ASSERT_TRUE (clap.isLoaded()) << clap.error();

    ClapHost host;
    const auto* factory = clap.pluginFactory();
    const auto* nothing = onClapMainThread ([&] { return factory->create_plugin (factory, host.clapHost(), "com.korvensona.Other"); });
    EXPECT_EQ (nothing, nullptr);

    auto instance = BuiltClap::instantiate();
    ASSERT_NE (instance, nullptr);
    EXPECT_STREQ (instance->clapPlugin()->desc->id, "com.korvensona.Palvero");
    EXPECT_TRUE (clap.holdsCode (reinterpret_cast<const void*> (instance->clapPlugin()->process)));
}
