#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/hosts/clap-host/BuiltClap.h"
#include "tests/hosts/clap-host/ClapProcessing.h"
#include "tests/hosts/clap-host/ClapTestProgramme.h"
#include "tests/hosts/clap-host/PalveroRender.h"

// What the CLAP sounds like in a CLAP host: the same as palvero-render, the product's reference
// for its sound, to the last bit, whatever block size the host processes in, at the common rates,
// with 32-bit and with 64-bit buffers. A mono programme goes through the stereo port on both
// channels (the plug-in offers no mono port) and comes back as the mono render on each.
namespace
{
struct Format
{
    int channels;
    double rateHz;
    bool doublePrecision;
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << (format.channels == 1 ? "mono" : "stereo") << " at " << format.rateHz << " Hz in " << (format.doublePrecision ? 64 : 32) << "-bit buffers";
}

const PalveroRender::Settings settingsHeard[] = {
    {},                                                                              // the defaults
    { true, 0.75, 0.9, 0.1, 0.6, 0.625 },                                             // pushed hard
    { false, 0.25, 1.0, 0.0, 1.0, 0.125 },                                            // powered off
};

// Frames, on each channel, where two sounds differ, with the first of them and the largest gap.
std::string differences (const std::vector<float>& heard, const std::vector<float>& expected)
{
    if (heard.size() != expected.size())
        return std::to_string (heard.size()) + " frames, expected " + std::to_string (expected.size());

    size_t differing = 0, first = 0;
    double largest = 0.0;

    for (size_t n = 0; n < heard.size(); ++n)
        if (heard[n] != expected[n])
        {
            first = differing == 0 ? n : first;
            ++differing;
            largest = std::max (largest, std::abs ((double) heard[n] - (double) expected[n]));
        }

    if (differing == 0)
        return "";

    std::ostringstream text;
    text << differing << " frames differ, the first at " << first << " (" << heard[first] << ", expected " << expected[first]
         << "), by up to " << largest;
    return text.str();
}

class ClapOutput : public ::testing::TestWithParam<Format>
{
protected:
    void TearDown() override { std::filesystem::remove_all (work); }

    // The programme through the CLAP at a block size, in the format's sample size, as float.
    Channels<float> heardThroughClap (const Channels<float>& input, const PalveroRender::Settings& settings, uint32_t blockSize)
    {
        auto instance = BuiltClap::instantiate();
        if (instance == nullptr)
            return {};

        instance->setValuesNamed (settings.asParameters());
        const auto rateHz = GetParam().rateHz;

        if (! GetParam().doublePrecision)
        {
            auto run = processProgramme<float> (*instance, input, rateHz, { blockSize });
            EXPECT_EQ (run.failure, "");
            return run.output;
        }

        auto run = processProgramme<double> (*instance, ClapTestProgramme::as<double> (input), rateHz, { blockSize });
        EXPECT_EQ (run.failure, "");

        Channels<float> rounded;
        for (const auto& channel : run.output)
            rounded.emplace_back (channel.begin(), channel.end());
        return rounded;
    }

    const std::filesystem::path work = std::filesystem::temp_directory_path() / ("palvero-clap-output-" + std::to_string (getpid()));
};
} // namespace

TEST_P (ClapOutput, IsPalveroRendersSoundBitForBitAtEveryBlockSize)
{
    const auto format = GetParam();
    const auto frames = (int64_t) (0.75 * format.rateHz);
    const auto programme = ClapTestProgramme::busMix (format.channels, frames, format.rateHz);

    // The host's stereo port carries a mono programme on both channels.
    const auto clapInput = format.channels == 1 ? Channels<float> { programme[0], programme[0] } : programme;

    for (const auto& settings : settingsHeard)
    {
        const auto reference = PalveroRender::render (work, programme, format.rateHz, settings, 512, format.doublePrecision);
        ASSERT_EQ (reference.failure, "");
        ASSERT_EQ (reference.output.size(), (size_t) format.channels);

        for (const uint32_t blockSize : { 1u, 64u, 441u, 512u, 4096u })
        {
            const auto heard = heardThroughClap (clapInput, settings, blockSize);
            ASSERT_EQ (heard.size(), 2u);

            for (size_t c = 0; c < 2; ++c)
                EXPECT_EQ (differences (heard[c], reference.output[format.channels == 1 ? 0 : c]), "")
                    << "channel " << c << " in blocks of " << blockSize << (settings.enable ? "" : ", powered off")
                    << ", amount " << settings.amount;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ClapOutput,
                          ::testing::ValuesIn ([] {
                              std::vector<Format> formats;
                              for (const int channels : { 2, 1 })
                                  for (const double rate : { 44100.0, 48000.0, 96000.0 })
                                      for (const bool wide : { false, true })
                                          formats.push_back ({ channels, rate, wide });
                              return formats;
                          }()),
                          [] (const auto& info) {
                              return std::string (info.param.channels == 1 ? "Mono" : "Stereo") + std::to_string ((int) info.param.rateHz)
                                     + "Hz" + (info.param.doublePrecision ? "64Bit" : "32Bit");
                          });
