// An instance as Pro Tools makes one on a mono or stereo track: its data model created and
// initialised through the host's controller, its parameters listed, the stem formats it was not
// declared for refused.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"
#include "tests/hosts/HostCheckInput.h"

#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;

namespace
{
// The framework adds the host's master bypass after the plug-in's own six parameters.
const std::vector<std::string> expectedIds { "dbEnable", "dbTrim", "dbAmount", "dbWide", "dbBass", "dbOut", "MasterBypassID" };
const std::vector<std::string> expectedNames { "Enable", "Trim", "Amount", "Wide", "Bass", "Out", "Master Bypass" };
const std::vector<double> expectedDefaults { 1.0, 1.0, 0.5, 0.3, 0.0, 0.5, 0.0 };

struct Track
{
    const char* name;
    AAX_EStemFormat stemFormat;
};

class AaxParameters : public ::testing::TestWithParam<Track>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";
    }

    AaxPluginUnderTest& plugin = AaxPluginUnderTest::get();
};

TEST_P (AaxParameters, ListsTheSixParametersAndTheHostsBypass)
{
    auto instance = plugin.makeInstance (GetParam().stemFormat, GetParam().stemFormat, 48000.0f);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->error(), "");

    EXPECT_EQ (instance->parameterIds(), expectedIds) << "parameter IDs by index";
    EXPECT_EQ (instance->masterBypassId(), "MasterBypassID") << "the master bypass parameter the host switches";
    EXPECT_EQ (instance->controller().automation().registeredParameters(), expectedIds) << "parameters registered with the host's automation";

    for (size_t i = 0; i < expectedIds.size(); ++i)
    {
        SCOPED_TRACE (expectedIds[i]);
        EXPECT_EQ (instance->parameterName (expectedIds[i]), expectedNames[i]);
        EXPECT_NEAR (instance->defaultNormalizedValue (expectedIds[i]), expectedDefaults[i], 1.0e-6) << "default";
        EXPECT_NEAR (instance->normalizedValue (expectedIds[i]), expectedDefaults[i], 1.0e-6) << "value of a new instance";
    }

    EXPECT_EQ (instance->controller().signalLatencySamples(), 0) << "latency reported to the host";
}

TEST_P (AaxParameters, TakesValuesTheHostSets)
{
    auto instance = plugin.makeInstance (GetParam().stemFormat, GetParam().stemFormat, 48000.0f);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->error(), "");

    for (size_t i = 0; i < HostCheckInput::parameterIds.size(); ++i)
    {
        const std::string id = HostCheckInput::parameterIds[i];
        SCOPED_TRACE (id);
        EXPECT_EQ (instance->setNormalizedValue (id, HostCheckInput::settingsUnderTest[i]), AAX_SUCCESS);
        EXPECT_NEAR (instance->normalizedValue (id), HostCheckInput::settingsUnderTest[i], 1.0e-6);

        // The host learns of the change (and records automation from it) through the data model's
        // set-value request to its automation; its answer then updates the data model's own copy.
        const auto& requests = instance->controller().automation().allSetValueRequests();
        ASSERT_FALSE (requests.empty()) << "no set-value request reached the host";
        EXPECT_EQ (requests.back().parameterId, id);
        EXPECT_NEAR (requests.back().normalizedValue, HostCheckInput::settingsUnderTest[i], 1.0e-6);
    }
}

INSTANTIATE_TEST_SUITE_P (Tracks, AaxParameters,
                          ::testing::Values (Track { "Mono", AAX_eStemFormat_Mono }, Track { "Stereo", AAX_eStemFormat_Stereo }),
                          [] (const ::testing::TestParamInfo<Track>& info) { return std::string (info.param.name); });

// Initialize on a track of a width no component was declared for: the data model refuses it, as
// it must when a host offers a layout the description did not.
struct StemPair
{
    const char* name;
    AAX_EStemFormat input, output;
};

class AaxUndeclaredStems : public ::testing::TestWithParam<StemPair>
{
};

TEST_P (AaxUndeclaredStems, InitializeRefusesThem)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr);
    auto instance = plugin.makeInstance (GetParam().input, GetParam().output, 48000.0f);
    ASSERT_NE (instance, nullptr);
    EXPECT_NE (instance->initializeResult(), AAX_SUCCESS) << "Initialize took " << GetParam().name;
    EXPECT_EQ (instance->component(), nullptr) << "a component was declared for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Pairs, AaxUndeclaredStems,
                          ::testing::Values (StemPair { "MonoToStereo", AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo },
                                             StemPair { "StereoToMono", AAX_eStemFormat_Stereo, AAX_eStemFormat_Mono },
                                             StemPair { "LcrToLcr", AAX_eStemFormat_LCR, AAX_eStemFormat_LCR },
                                             StemPair { "QuadToQuad", AAX_eStemFormat_Quad, AAX_eStemFormat_Quad },
                                             StemPair { "FivePointOneToFivePointOne", AAX_eStemFormat_5_1, AAX_eStemFormat_5_1 },
                                             StemPair { "SevenPointOnePointFourToStereo", AAX_eStemFormat_7_1_4, AAX_eStemFormat_Stereo }),
                          [] (const ::testing::TestParamInfo<StemPair>& info) { return std::string (info.param.name); });
} // namespace

// Pro Tools asks ACFCanUnloadNow before it unloads a module: the plug-in's objects still alive
// (data models, GUIs) keep it loaded, and none may be left once the host has let them all go.
TEST (AaxInstanceLifetime, ReleasedInstancesLeaveNoObjectBehind)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr);

    {
        auto mono = plugin.makeInstance (AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, 44100.0f);
        auto stereo = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 96000.0f);
        ASSERT_EQ (mono->error(), "");
        ASSERT_EQ (stereo->error(), "");
        EXPECT_NE (plugin.module().canUnloadNow (plugin.hostUnknown()), ACF_OK) << "unloadable with two instances alive";
    }

    EXPECT_EQ (plugin.module().canUnloadNow (plugin.hostUnknown()), ACF_OK) << "objects of the plug-in left after every instance went";
}
