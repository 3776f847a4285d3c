/*
 * Helpers for tests that compare a rendered audio file with what the processor itself makes of the
 * same input. Test signals are built in memory at the fixed rate of the header, written to disk
 * and read back as float samples, while a fresh processor can be driven over the same input block
 * by block. The two results then meet in a sample-by-sample comparison or as RMS levels, and two
 * text helpers pick values and lines out of the printed report. The functions share no state
 * between calls.
 */
#include "tests/tools/RenderTool.h"

#include "processor/PalveroAudioProcessor.h"
#include "tests/common/TestSignals.h"

#include <algorithm>
#include <cmath>

AudioFile readAudio (const fs::path& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path.string())));

    AudioFile file;

    if (reader == nullptr)
    {
        // A non-fatal failure, because the fatal assertions cannot be used in a function that
        // returns a value. The caller goes on with an empty buffer and a sample rate of 0.
        ADD_FAILURE() << path << " does not read as audio";
        return file;
    }

    file.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Integer files are scaled to floats here too, so files of every bit depth can be compared in
    // one sample type.
    reader->read (&file.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    file.sampleRate = reader->sampleRate;
    file.bitsPerSample = (int) reader->bitsPerSample;
    file.floatSamples = reader->usesFloatingPointData;
    file.formatName = reader->getFormatName();
    return file;
}

void writeAudio (const fs::path& path, const juce::AudioBuffer<float>& samples, int bitsPerSample,
                 double rate)
{
    std::unique_ptr<juce::AudioFormat> format;

    // The match is exact: any extension other than ".aiff" gives a WAV file.
    if (path.extension() == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // The framework's file stream appends to an existing file.
    fs::remove (path);
    auto stream = std::make_unique<juce::FileOutputStream> (juce::File (path.string()));
    ASSERT_TRUE (stream->openedOk());

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate,
                                                         (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream only once it has been created. Releasing earlier would leak the
    // stream when creation fails; not releasing at all would delete it twice.
    stream.release();
    // The file is complete only when the writer is destroyed at the end of this function, which
    // finishes the header and closes the stream.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

juce::AudioBuffer<float> busSignal (int channels, double seconds, double gain)
{
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);
    // The fixed seed gives the same noise on every call, so repeated runs work on identical input.
    juce::Random random (42);

    for (int n = 0; n < frames; ++n)
    {
        const double t = n / sampleRate;
        // The last 30 % drops to 0.05, about 26 dB down. With 0.75 s of signal the tail starts at
        // 0.525 s.
        const double tail = t < 0.7 * seconds ? 1.0 : 0.05;
        const double low = TestSignals::sine (0.6, 55.0, n, sampleRate);
        const double mid = TestSignals::sine (0.3, 700.0, n, sampleRate) * (0.6 + TestSignals::sine (0.4, 3.0, n, sampleRate));

        for (int ch = 0; ch < channels; ++ch)
        {
            // A noise burst every 125 ms with a 20 ms decay. Channel 1 runs 60 ms ahead in the
            // cycle, so its bursts fall at 65 ms, 190 ms and so on, between those of channel 0 at
            // 0 and 125 ms.
            const double hat = 0.15 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-std::fmod (t + ch * 0.06, 0.125) / 0.02);
            buffer.setSample (ch, n, (float) (gain * tail * (low + mid + hat)));
        }
    }

    return buffer;
}

juce::AudioBuffer<float> sine (int channels, double seconds, double hz, double amplitude)
{
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frames; ++n)
            buffer.setSample (ch, n, (float) TestSignals::sine (amplitude, hz, n, sampleRate));

    return buffer;
}

// Averages the power of all channels together from firstFrame on, so a caller can leave out the
// time a compressor needs to settle: 24000 skips the first half second. A sine of amplitude 1
// reads about -3 dB.
double rmsDb (const juce::AudioBuffer<float>& buffer, int firstFrame)
{
    double sum = 0.0;
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = firstFrame; n < buffer.getNumSamples(); ++n, ++count)
            sum += (double) buffer.getSample (ch, n) * buffer.getSample (ch, n);

    return 10.0 * std::log10 (sum / count);
}

DirectResult processDirectly (const juce::AudioBuffer<float>& input, const Settings& settings)
{
    PalveroAudioProcessor processor;
    const int channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    *processor.enableParam = settings.enable;
    *processor.trimParam = settings.trim;
    *processor.amountParam = settings.amount;
    *processor.wideParam = settings.wide;
    *processor.bassParam = settings.bass;
    *processor.outParam = settings.out;

    processor.setProcessingPrecision (settings.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);
    // Calling prepareToPlay directly does not store the rate and block size in the base class, so
    // they are set here first. Layout and precision also have to be settled before preparation.
    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);

    DirectResult result;
    result.output.makeCopyOf (input);
    juce::MidiBuffer midi;
    double deepestDb = 0.0;

    for (int start = 0; start < input.getNumSamples(); start += settings.blockSize)
    {
        // The last block takes what remains: 36000 frames in blocks of 512 make 70 full blocks and
        // one of 160.
        const int length = juce::jmin (settings.blockSize, input.getNumSamples() - start);
        // A view into result.output, not a copy, so processing in place fills the result directly.
        juce::AudioBuffer<float> block (result.output.getArrayOfWritePointers(), channels, start, length);

        if (settings.doublePrecision)
        {
            juce::AudioBuffer<double> wide;
            wide.makeCopyOf (block);
            processor.processBlock (wide, midi);
            // The shapes match, so the rounded samples go through the view into result.output and
            // no new storage is allocated.
            block.makeCopyOf (wide, true);
        }
        else
        {
            processor.processBlock (block, midi);
        }

        // Envelopes are read once per block, after it, so the result depends on the block size.
        // Reduction is negative dB, hence the minimum here and the change of sign below.
        for (auto band : { GlueEngine::Band::low, GlueEngine::Band::mid, GlueEngine::Band::side })
            deepestDb = std::min (deepestDb, processor.engine->bandEnvelopeDb (band));
    }

    result.largestReductionDb = -deepestDb;
    return result;
}

::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                                        double tolerance)
{
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure() << "shape " << actual.getNumChannels() << "x" << actual.getNumSamples()
                                             << ", expected " << expected.getNumChannels() << "x" << expected.getNumSamples();

    // The condition is written as "not within tolerance" so that a NaN difference counts as a
    // mismatch; a plain "greater than" would let it pass.
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int n = 0; n < expected.getNumSamples(); ++n)
            if (! (std::abs ((double) expected.getSample (ch, n) - (double) actual.getSample (ch, n)) <= tolerance))
                return ::testing::AssertionFailure() << "channel " << ch << " frame " << n << ": "
                                                     << actual.getSample (ch, n) << ", expected " << expected.getSample (ch, n);

    return ::testing::AssertionSuccess();
}

double valueAfter (const std::string& report, const std::string& words)
{
    const auto at = report.find (words);
    EXPECT_NE (at, std::string::npos) << "no \"" << words << "\" in:\n" << report;
    // Parsing skips leading spaces and stops at the first character that is not part of a number.
    // Missing words give NaN, which also fails the caller's numeric comparison.
    return at == std::string::npos ? std::nan ("") : std::atof (report.c_str() + at + words.size());
}

// Returns the first matching line, or an empty string without a failure of its own; valueAfter
// reports one if it is then given that empty line.
std::string lineWith (const std::string& text, const std::string& words)
{
    std::istringstream lines (text);
    std::string line;

    while (std::getline (lines, line))
        if (line.find (words) != std::string::npos)
            return line;

    return {};
}
