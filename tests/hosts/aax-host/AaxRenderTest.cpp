// The plug-in's real-time algorithm run by the host at 44.1, 48 and 96 kHz, mono and stereo, on the
// host check's signal with its non-default settings (tests/hosts/HostCheckInput.h). Each case
// writes its output where the Linux plug-in's output for the same case is written by
// `palvero_host_check render`; `palvero_host_check compare` then holds them to the tolerance of
// the Windows-against-Linux checks (windows/AaxHostTests.cmake).

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"
#include "WindowsPath.h"
#include "tests/hosts/HostCheckInput.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;

namespace
{
struct RenderCase
{
    AAX_CSampleRate sampleRateHz;
    int numChannels;
};

std::string caseName (const RenderCase& renderCase)
{
    return std::to_string ((int) renderCase.sampleRateHz) + "Hz_" + (renderCase.numChannels == 1 ? "Mono" : "Stereo");
}

// Where a case's output goes: <folder>/<rate>-<channels>.f32, as the tests' build description names it.
std::string outputFileOf (const RenderCase& renderCase)
{
#if defined(PALVERO_AAX_RENDER_FOLDER)
    const std::string folder = PALVERO_AAX_RENDER_FOLDER;
#else
    const std::string folder = "aax-render";
#endif
    return folder + "/" + std::to_string ((int) renderCase.sampleRateHz) + "-" + std::to_string (renderCase.numChannels) + ".f32";
}

// Channel after channel, 32-bit little-endian floats (x64's own order), as the host check writes.
bool writeSignal (const std::vector<std::vector<float>>& signal, const std::string& path)
{
    auto windowsPath = aaxhost::windowsPathOf (path);

    // Each folder on the way, from the drive on; the ones that exist stay as they are.
    for (size_t slash = windowsPath.find ('\\', 3); slash != std::string::npos; slash = windowsPath.find ('\\', slash + 1))
        CreateDirectoryA (windowsPath.substr (0, slash).c_str(), nullptr);

    FILE* file = std::fopen (windowsPath.c_str(), "wb");

    if (file == nullptr)
        return false;

    bool written = true;

    for (const auto& channel : signal)
        written = written && std::fwrite (channel.data(), sizeof (float), channel.size(), file) == channel.size();

    return std::fclose (file) == 0 && written;
}

class AaxRender : public ::testing::TestWithParam<RenderCase>
{
};
} // namespace

TEST_P (AaxRender, ProcessesTheHostCheckSignalWithItsSettings)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";

    const auto numChannels = GetParam().numChannels;
    const auto stemFormat = numChannels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    auto instance = plugin.makeInstance (stemFormat, stemFormat, GetParam().sampleRateHz);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->error(), "");

    for (size_t i = 0; i < HostCheckInput::parameterIds.size(); ++i)
    {
        ASSERT_EQ (instance->setNormalizedValue (HostCheckInput::parameterIds[i], HostCheckInput::settingsUnderTest[i]), AAX_SUCCESS)
            << HostCheckInput::parameterIds[i];
        ASSERT_NEAR (instance->normalizedValue (HostCheckInput::parameterIds[i]), HostCheckInput::settingsUnderTest[i], 1.0e-6)
            << HostCheckInput::parameterIds[i];
    }

    const auto signal = HostCheckInput::makeTestSignal();
    const std::vector<std::vector<float>> input (signal.begin(), signal.begin() + numChannels);
    const auto output = instance->process (input, HostCheckInput::blockSizeFrames);
    ASSERT_EQ (output.size(), (size_t) numChannels) << "output channels";

    for (int channel = 0; channel < numChannels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        double largestChange = 0.0;
        int notFinite = 0;

        for (size_t n = 0; n < output[(size_t) channel].size(); ++n)
        {
            notFinite += std::isfinite (output[(size_t) channel][n]) ? 0 : 1;
            largestChange = std::max (largestChange, (double) std::abs (output[(size_t) channel][n] - input[(size_t) channel][n]));
        }

        EXPECT_EQ (notFinite, 0) << "samples that are NaN or infinite";
        EXPECT_GT (largestChange, 0.05) << "the output is the input: the algorithm did not process";
    }

    EXPECT_TRUE (writeSignal (output, outputFileOf (GetParam()))) << "cannot write " << outputFileOf (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Cases, AaxRender,
                          ::testing::Values (RenderCase { 44100.0f, 1 }, RenderCase { 44100.0f, 2 }, RenderCase { 48000.0f, 1 },
                                             RenderCase { 48000.0f, 2 }, RenderCase { 96000.0f, 1 }, RenderCase { 96000.0f, 2 }),
                          [] (const ::testing::TestParamInfo<RenderCase>& info) { return caseName (info.param); });
