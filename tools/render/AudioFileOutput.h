#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// An audio file being written that only appears under its own name once it is complete.
//
// The samples go to a temporary file beside the target; commit() closes it, checks that it reads
// back as the audio that was written, and renames it over the target. Destroying an uncommitted
// output removes the temporary file, so a failed or interrupted render never leaves a
// half-written file behind.
class AudioFileOutput
{
public:
    ~AudioFileOutput();

    // True for the names this tool writes: .wav (WAV) and .aif/.aiff (AIFF).
    static bool hasKnownExtension (const juce::File& file);

    // What a file of this name holds unless told otherwise: 32-bit float for WAV, 24-bit for AIFF.
    static int defaultBitsFor (const juce::File& file);

    // WAV takes 16, 24 and 32 (float) bits; AIFF 16 and 24.
    static bool canStoreBits (const juce::File& file, int bitsPerSample);

    // Opens the temporary file for the target. 32 bits are written as float samples.
    static juce::Result open (const juce::File& target, double sampleRate, int numChannels,
                              int bitsPerSample, std::unique_ptr<AudioFileOutput>& output);

    juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples);

    juce::Result commit();

    // "32-bit float WAV", "24-bit AIFF", ...
    juce::String describeFormat() const;

    bool storesFloat() const noexcept { return floatSamples; }

    AudioFileOutput (const AudioFileOutput&) = delete;
    AudioFileOutput& operator= (const AudioFileOutput&) = delete;

private:
    AudioFileOutput (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample, bool aiff);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    double sampleRate;
    int numChannels;
    int bitsPerSample;
    bool aiff;
    bool floatSamples = false;
    juce::int64 framesWritten = 0;
};
