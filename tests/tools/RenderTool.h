#pragma once

// palvero-render run as a user runs it: the built binary on real files in a work folder of the
// test's own, its output compared with the processor driven directly in the test.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "tests/tools/ToolProcess.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

constexpr double sampleRate = 48000.0;

// ---------------------------------------------------------------------------------------------
// Audio files

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatSamples = false;
    juce::String formatName;
};

AudioFile readAudio (const fs::path& path);
void writeAudio (const fs::path& path, const juce::AudioBuffer<float>& samples, int bitsPerSample = 32,
                 double rate = sampleRate);

// A bass line under a modulated tone, with different hats on each side and a quiet tail: every
// band compresses at the default settings and then releases.
juce::AudioBuffer<float> busSignal (int channels, double seconds, double gain = 1.0);
juce::AudioBuffer<float> sine (int channels, double seconds, double hz, double amplitude);
double rmsDb (const juce::AudioBuffer<float>& buffer, int firstFrame = 0);

// ---------------------------------------------------------------------------------------------
// The processor driven directly, as the reference for the tool's output

struct Settings
{
    bool enable = true;
    float trim = 1.0f, amount = 0.5f, wide = 0.3f, bass = 0.0f, out = 0.5f;
    int blockSize = 512;
    bool doublePrecision = false;

    std::vector<std::string> arguments() const
    {
        std::vector<std::string> list { "--enable", enable ? "on" : "off",
                                        "--trim", juce::String (trim).toStdString(),
                                        "--amount", juce::String (amount).toStdString(),
                                        "--wide", juce::String (wide).toStdString(),
                                        "--bass", juce::String (bass).toStdString(),
                                        "--out", juce::String (out).toStdString(),
                                        "--block", std::to_string (blockSize) };
        if (doublePrecision)
            list.push_back ("--double");

        return list;
    }
};

struct DirectResult
{
    juce::AudioBuffer<float> output;
    double largestReductionDb = 0.0; // deepest band gain at the end of any block
};

DirectResult processDirectly (const juce::AudioBuffer<float>& input, const Settings& settings);

// ---------------------------------------------------------------------------------------------
// Reading the results

::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                                        double tolerance = 0.0);

// A number printed in the report after the given words, e.g. valueAfter (report, "largest ").
double valueAfter (const std::string& report, const std::string& words);

std::string lineWith (const std::string& text, const std::string& words);

// ---------------------------------------------------------------------------------------------

struct RenderTool : ::testing::Test
{
    fs::path work, capture;

    void SetUp() override
    {
        const auto base = fs::temp_directory_path() / ("palvero-render-test-" + std::to_string (getpid()));
        work = base / "work";
        capture = base / "capture";
        fs::create_directories (work);
        fs::create_directories (capture);
    }

    void TearDown() override
    {
        fs::remove_all (work.parent_path());
    }

    ToolRun run (const std::vector<std::string>& arguments) const
    {
        return ToolProcess (arguments, capture).wait();
    }

    std::string at (const std::string& name) const { return (work / name).string(); }

    // Every file under the work folder with its contents.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;

        for (const auto& entry : fs::recursive_directory_iterator (work))
            files[fs::relative (entry.path(), work).string()] = entry.is_regular_file() ? readWholeFile (entry.path()) : "<folder>";

        return files;
    }

    AudioFile renderAndRead (const juce::AudioBuffer<float>& input, const Settings& settings, std::string* report = nullptr)
    {
        writeAudio (work / "in.wav", input);
        fs::remove (work / "out.wav");
        auto arguments = settings.arguments();
        arguments.insert (arguments.begin(), { at ("in.wav"), at ("out.wav") });
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;

        if (report != nullptr)
            *report = result.out;

        return readAudio (work / "out.wav");
    }
};
