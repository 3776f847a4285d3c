/*
 * Writes audio to a temporary file and lets it replace the target only after the finished file has
 * been read back and matched. The order is open, any number of writes, then commit, which closes
 * the writer, so a later write or second commit fails. An object destroyed without a commit leaves
 * the target as it was.
 */
#include "tools/render/AudioFileOutput.h"

namespace
{
bool isAiffName (const juce::File& file)
{
    // The extensions are compared ignoring case.
    return file.hasFileExtension ("aif;aiff;aifc");
}

juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

// The temporary file is made in the target's own folder, so the final move does not have to cross
// volumes.
AudioFileOutput::AudioFileOutput (const juce::File& targetFile, double rate, int channels, int bits, bool isAiff)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile),
      sampleRate (rate),
      numChannels (channels),
      bitsPerSample (bits),
      aiff (isAiff)
{
}

AudioFileOutput::~AudioFileOutput()
{
    // The writer finishes its header and closes the stream before the temporary file goes.
    writer.reset();
}

bool AudioFileOutput::hasKnownExtension (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave") || isAiffName (file);
}

int AudioFileOutput::defaultBitsFor (const juce::File& file)
{
    // 24 is the deepest that canStoreBits accepts for AIFF. Any other name, even an unknown
    // extension, counts as WAV here and in open.
    return isAiffName (file) ? 24 : 32;
}

bool AudioFileOutput::canStoreBits (const juce::File& file, int bitsPerSample)
{
    return bitsPerSample == 16 || bitsPerSample == 24 || (bitsPerSample == 32 && ! isAiffName (file));
}

juce::Result AudioFileOutput::open (const juce::File& target, double sampleRate, int numChannels,
                                    int bitsPerSample, std::unique_ptr<AudioFileOutput>& output)
{
    // Cleared first, so after a failure the caller holds null and not an earlier output.
    output.reset();

    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + pathOf (target) + ": it is a folder");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + pathOf (target) + ": its folder does not exist");

    const bool aiff = isAiffName (target);
    std::unique_ptr<AudioFileOutput> made (new AudioFileOutput (target, sampleRate, numChannels, bitsPerSample, aiff));

    // Declared after made, so on an early return the stream closes before made removes the
    // temporary file.
    auto stream = std::make_unique<juce::FileOutputStream> (made->temporary.getFile());

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write beside " + pathOf (target) + ": "
                                   + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormat> format;

    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // Newer framework versions mark this writer factory as deprecated in favour of an options
    // object that older ones lack; it is the one call both provide.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    made->writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                 bitsPerSample, {}, 0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    if (made->writer == nullptr)
        return juce::Result::fail ("cannot write " + juce::String (bitsPerSample) + "-bit "
                                   + format->getFormatName() + " at " + juce::String (sampleRate) + " Hz to "
                                   + pathOf (target));

    // The factory takes the stream over only when it succeeds; after a failure the unique_ptr
    // above still has to delete it.
    stream.release(); // now owned by the writer
    // Asked of the writer, because the format and not the caller decides whether samples are
    // stored as float.
    made->floatSamples = made->writer->isFloatingPoint();
    output = std::move (made);
    return juce::Result::ok();
}

juce::Result AudioFileOutput::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        return juce::Result::fail ("writing " + pathOf (target) + " failed: is the disk full?");

    // Counted only after a successful write, because commit compares this total with the length in
    // the file.
    framesWritten += numSamples;
    return juce::Result::ok();
}

juce::Result AudioFileOutput::commit()
{
    if (writer == nullptr)
        return juce::Result::fail ("writing " + pathOf (target) + " failed");

    writer.reset(); // writes the final header and closes the file

    // The writer cannot report a failure while finishing its header, so read the file back.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (temporary.getFile()));

    // The null test must come first, as the others use the reader. Rates are compared in whole
    // hertz, because a WAV header stores an integer: 44100.4 matches 44100.
    if (reader == nullptr
        || (int) reader->numChannels != numChannels
        || reader->lengthInSamples != framesWritten
        || juce::roundToInt (reader->sampleRate) != juce::roundToInt (sampleRate)
        || (int) reader->bitsPerSample != bitsPerSample)
        return juce::Result::fail ("writing " + pathOf (target) + " failed: the written file does not read back");

    // Closes the file before the move, since some systems refuse to move a file that is still
    // open.
    reader.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file to " + pathOf (target));

    return juce::Result::ok();
}

juce::String AudioFileOutput::describeFormat() const
{
    // For example "32-bit float WAV" or "24-bit AIFF".
    return juce::String (bitsPerSample) + "-bit " + (floatSamples ? "float " : "") + (aiff ? "AIFF" : "WAV");
}
