#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <functional>

#include "tools/render/RenderOptions.h"
#include "tools/render/SignalLevels.h"

// Runs an audio file through a PalveroAudioProcessor the way a host does: one processor, its bus
// layout matched to the file (mono or stereo), parameters set through the framework's parameter
// objects, prepareToPlay, then processBlock block by block in the requested precision.
class Renderer
{
public:
    explicit Renderer (const RenderOptions& options);

    // Reads input, writes the processed audio to output (through a temporary file beside it).
    // On failure the message is one line and output is left as it was.
    juce::Result render (const juce::File& input, const juce::File& output);

    // True when both names lead to one file: the same path spelled differently, or links to it.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    // Polled once per block; returning true abandons the render.
    std::function<bool()> shouldStop;

    // The report of the last successful render, several lines ending in a newline.
    juce::String report() const;

    struct Results
    {
        juce::File input, output;
        double sampleRate = 0.0;
        int numChannels = 0;
        juce::int64 numFrames = 0;
        juce::String outputFormat;
        bool outputIsFloat = true;

        // The parameter values as the processor holds them after they were set.
        bool enabled = true;
        float trim = 0, amount = 0, wide = 0, bass = 0, out = 0;

        SignalLevels inputLevels, outputLevels;

        // Deepest gain each band compressor (low, mid, side) was applying at the end of any block,
        // in dB of reduction (0 = none).
        std::array<double, 3> largestBandReductionDb { 0.0, 0.0, 0.0 };
        double largestReductionDb() const noexcept;

        // Highest value the processor's gain-reduction meter reached (1 = fully lit).
        double meterPeak = 0.0;

        double processingSeconds = 0.0; // time spent in processBlock
        double totalSeconds = 0.0;      // reading, processing and writing
    };

    const Results& results() const noexcept { return last; }

private:
    juce::Result checkFiles (const juce::File& input, const juce::File& output) const;

    RenderOptions options;
    juce::AudioFormatManager formats;
    Results last;
};
