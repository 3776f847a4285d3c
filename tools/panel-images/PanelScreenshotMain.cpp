#include "editor/PalveroAudioProcessorEditor.h"
#include "processor/PalveroAudioProcessor.h"

#include <cmath>
#include <iostream>

// Writes a picture of the front panel as a user sees it: power on, default settings, and some
// gain reduction on the GR lamp from music-like audio run through the processor first. With
// --scale, as a screen with that many physical pixels per panel pixel shows it (2: a 200 %
// display, 1400 x 480).
//   palvero-panel-screenshot [--scale FACTOR] OUTPUT.png
int main (int argc, char** argv)
{
    float scale = 1.0f;
    const char* output = nullptr;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--scale" && i + 1 < argc)
            scale = juce::String (argv[++i]).getFloatValue();
        else
            output = argv[i];
    }

    if (output == nullptr || ! (scale >= 1.0f && scale <= 4.0f))
    {
        std::cerr << "usage: palvero-panel-screenshot [--scale FACTOR (1 to 4)] OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;

    constexpr double sampleRateHz = 48000.0;
    constexpr int blockSize = 512;
    constexpr double targetMeter = 0.6;

    PalveroAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRateHz, blockSize);
    processor.prepareToPlay (sampleRateHz, blockSize);

    // A kick-and-bass pattern, raised step by step until the lamp glows at about the target.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 sample = 0;

    for (float levelDb = -40.0f; levelDb <= 0.0f && processor.meterValue.load() < targetMeter; levelDb += 1.0f)
    {
        const float gain = juce::Decibels::decibelsToGain (levelDb);

        for (int b = 0; b < 20; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const double t = (double) sample / sampleRateHz;
                const double beat = std::fmod (t, 0.5);
                const double kick = std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * std::exp (-beat * 12.0);
                const double chord = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                     + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t);
                block.setSample (0, i, gain * (float) (kick + chord));
                block.setSample (1, i, gain * (float) (kick + 0.8 * chord));
            }

            processor.processBlock (block, midi);
        }
    }

    PalveroAudioProcessorEditor editor (processor);
    editor.timerCallback();
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (output));
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.failedToOpen() || ! juce::PNGImageFormat().writeImageToStream (picture.convertedToFormat (juce::Image::RGB), out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << " (GR lamp at " << processor.meterValue.load() << ")\n";
    return 0;
}
