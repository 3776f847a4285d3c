/*
 * Renders one audio file through the processor in the way a host would drive it, and keeps the
 * figures for a text report. A render checks the input, opens the output, sets up the processor,
 * then loops over blocks: read, measure, process, measure, write. The output is committed only
 * after the last block, and the results are stored only after the commit. The report reads those
 * stored results, so it belongs after a successful render.
 */
#include "tools/render/Renderer.h"

#include "processor/PalveroAudioProcessor.h"
#include "tools/render/AudioFileOutput.h"
#include "tools/render/ProgressBar.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// Sets a parameter the way a host does: a normalised value through the notifying setter.
void setFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValueNotifyingHost (normalisedValue);
}

void setFromHost (juce::AudioParameterFloat& parameter, float plainValue)
{
    // The cast selects the overload above, which takes a normalised value. Without it this
    // function would call itself forever.
    setFromHost (static_cast<juce::AudioProcessorParameter&> (parameter), parameter.convertTo0to1 (plainValue));
}

juce::String formatDb (double levelDb)
{
    // Non-finite levels print as \"-inf\" in place of a number.
    return std::isfinite (levelDb) ? juce::String (levelDb, 2) : juce::String ("-inf");
}

juce::String describeLevels (const SignalLevels& levels)
{
    auto text = "peak " + formatDb (SignalLevels::toDecibels (levels.peak())) + " dBFS, RMS "
                + formatDb (SignalLevels::toDecibels (levels.rms())) + " dBFS";

    if (levels.nonFiniteSamples() > 0)
        text << " (" << juce::String (levels.nonFiniteSamples()) << " NaN/infinite samples left out)";

    return text;
}
// How many whole frames the file really holds. A header can promise more than a cut-off file has,
// and the format readers make up the missing frames as silence; the data mapped from the file ends
// where the file does. -1 when the format cannot tell (it cannot be mapped).
juce::int64 framesHeldIn (juce::AudioFormatManager& formats, const juce::File& file)
{
    // The format is looked up by the file's extension, so an extension no registered format claims
    // gives -1, and the caller then skips its length check.
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return -1;

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

    if (mapped == nullptr || ! mapped->mapEntireFile())
        return -1;

    // The mapping starts at frame 0, so its end is the number of frames held. If the header says
    // 48000 and this gives 30000, render() refuses the file.
    return mapped->getMappedSection().getEnd();
}
} // namespace

bool Renderer::isSameFile (const juce::File& a, const juce::File& b)
{
    // equivalent() needs existing files, so an output still to be created is left to the path
    // comparison below.
    std::error_code error;

    // Links (hard or symbolic) to one file count as the same file.
    if (std::filesystem::exists (toPath (b), error) && std::filesystem::equivalent (toPath (a), toPath (b), error))
        return true;

    std::error_code errorA, errorB;
    // weakly_canonical also accepts paths whose last part does not exist yet, and resolves dots
    // and links in the part that does. If either path cannot be resolved, the files count as
    // different.
    const auto canonicalA = std::filesystem::weakly_canonical (toPath (a), errorA);
    const auto canonicalB = std::filesystem::weakly_canonical (toPath (b), errorB);
    return ! errorA && ! errorB && canonicalA == canonicalB;
}

Renderer::Renderer (const RenderOptions& renderOptions)
    : options (renderOptions)
{
    // An empty format manager finds no readers, so this has to happen before render() opens
    // anything.
    formats.registerBasicFormats();
}

juce::Result Renderer::checkFiles (const juce::File& input, const juce::File& output) const
{
    const auto inputPath = input.getFullPathName();

    // Tested before existsAsFile(), which is false for a folder and would give the misleading \"no
    // such file\".
    if (input.isDirectory())
        return juce::Result::fail ("cannot read " + inputPath + ": it is a folder");

    if (! input.existsAsFile())
        return juce::Result::fail ("cannot read " + inputPath + ": no such file");

    // Committing the output replaces whatever has its name, which here would be the source audio.
    if (isSameFile (input, output))
        return juce::Result::fail ("the output " + output.getFullPathName() + " is the input file: choose another output");

    // Opening the file once brings out the system's own reason, such as a missing permission.
    // Otherwise the failure would show up later as \"not a WAV or AIFF audio file\".
    juce::FileInputStream probe (input);

    if (probe.failedToOpen())
        return juce::Result::fail ("cannot read " + inputPath + ": " + probe.getStatus().getErrorMessage());

    return juce::Result::ok();
}

juce::Result Renderer::render (const juce::File& input, const juce::File& output)
{
    const auto started = Clock::now();
    // Cleared first, so a failed render does not leave the previous run's figures for the report.
    last = Results();

    if (auto checked = checkFiles (input, output); checked.failed())
        return checked;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
        return juce::Result::fail (input.getFullPathName() + " is not a WAV or AIFF audio file");

    const int numChannels = (int) reader->numChannels;
    const double sampleRate = reader->sampleRate;
    const juce::int64 numFrames = reader->lengthInSamples;

    if (numChannels < 1 || numChannels > 2)
        return juce::Result::fail (input.getFullPathName() + " has " + juce::String (numChannels)
                                   + " channels: only mono and stereo files can be processed");

    // The finite test is needed because NaN compares false with both limits and would slip through
    // them.
    if (! std::isfinite (sampleRate) || sampleRate < 8000.0 || sampleRate > 768000.0)
        return juce::Result::fail (input.getFullPathName() + " has an unusable sample rate ("
                                   + juce::String (sampleRate) + " Hz; 8000 to 768000 Hz can be processed)");

    if (numFrames < 0)
        return juce::Result::fail (input.getFullPathName() + " has an unreadable length");

    // Without this, a truncated file would render to the end with silence in place of the lost
    // frames. A negative count means the length could not be checked, and the render goes on.
    if (const auto held = framesHeldIn (formats, input); held >= 0 && held < numFrames)
        return juce::Result::fail (input.getFullPathName() + " is cut short: its header promises " + juce::String (numFrames)
                                   + " frames, it holds " + juce::String (held));

    // Opened after the input checks, so a refused input creates no temporary file. Any return
    // before the commit destroys this object and the temporary file with it.
    std::unique_ptr<AudioFileOutput> writer;

    if (auto opened = AudioFileOutput::open (output, sampleRate, numChannels, options.bitsFor (output), writer); opened.failed())
        return opened;

    // The processor as a host would set it up for this file.
    PalveroAudioProcessor processor;

    // Input and output get the same channel set, so a mono file is processed and written as mono.
    const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

    // Layout, precision, parameters and rate are all settled before prepareToPlay, so the
    // processor prepares for the configuration it will run with.
    processor.setNonRealtime (true);
    processor.setProcessingPrecision (options.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                              : juce::AudioProcessor::singlePrecision);

    // The cast picks the overload for normalised values: a switch needs no conversion, as 0 and 1
    // are already its two ends.
    setFromHost (*static_cast<juce::AudioProcessorParameter*> (processor.enableParam), options.enable ? 1.0f : 0.0f);
    setFromHost (*processor.trimParam, options.trim);
    setFromHost (*processor.amountParam, options.amount);
    setFromHost (*processor.wideParam, options.wide);
    setFromHost (*processor.bassParam, options.bass);
    setFromHost (*processor.outParam, options.out);

    const int blockSize = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    Results results;
    results.input = input;
    results.output = output;
    results.sampleRate = sampleRate;
    results.numChannels = numChannels;
    results.numFrames = numFrames;
    // Settings are read back from the processor, so the report shows the values in effect after
    // any snapping, not the ones typed.
    results.enabled = static_cast<juce::AudioProcessorParameter*> (processor.enableParam)->getValue() >= 0.5f;
    results.trim = processor.trimParam->get();
    results.amount = processor.amountParam->get();
    results.wide = processor.wideParam->get();
    results.bass = processor.bassParam->get();
    results.out = processor.outParam->get();

    juce::AudioBuffer<float> floatBlock (numChannels, blockSize);
    // Gets no channels in single precision, where it is not used.
    juce::AudioBuffer<double> doubleBlock (options.doublePrecision ? numChannels : 0, blockSize);
    juce::MidiBuffer midi;

    // Gains in dB, where reduction is negative. Starting at 0 and keeping the minimum means a band
    // that never compresses reports 0.
    std::array<double, 3> deepestBandGainDb { 0.0, 0.0, 0.0 };
    double processingSeconds = 0.0;

    // The destructor clears the bar, so an early return also leaves a clean line for the error
    // message.
    ProgressBar progress ("rendering " + output.getFileName(),
                          ProgressBar::wanted ((double) numFrames / sampleRate));

    // The position moves on at the end of the body, after the block is written. With no frames the
    // loop is skipped, which also keeps the progress division away from zero, and an empty file is
    // committed.
    for (juce::int64 position = 0; position < numFrames;)
    {
        // Asked once per block, so a stop request takes effect at the next block boundary.
        if (shouldStop && shouldStop())
            return juce::Result::fail ("interrupted: " + output.getFullPathName() + " was not written");

        // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488.
        const int numSamples = (int) juce::jmin ((juce::int64) blockSize, numFrames - position);

        if (! reader->read (&floatBlock, 0, numSamples, position, true, true))
            return juce::Result::fail ("reading " + input.getFullPathName() + " failed at frame " + juce::String (position));

        // Measured now because processing overwrites these samples in place.
        results.inputLevels.add (floatBlock, numSamples);

        // Hosts hand over buffers of exactly the block's length.
        juce::AudioBuffer<float> hostFloat (floatBlock.getArrayOfWritePointers(), numChannels, numSamples);

        // hostFloat only refers to floatBlock's memory. Both branches leave the processed samples
        // there, so the measuring and writing below are the same for either precision.
        if (options.doublePrecision)
        {
            juce::AudioBuffer<double> hostDouble (doubleBlock.getArrayOfWritePointers(), numChannels, numSamples);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    hostDouble.setSample (channel, i, (double) hostFloat.getSample (channel, i));

            // The clock starts after the conversion to double and stops before the conversion
            // back, so the reported time covers the processor and taking its lock.
            const auto blockStart = Clock::now();
            {
                // JUCE's own hosts hold this lock around processBlock, and code that changes a
                // processor's state can take it to keep out of a running block.
                const juce::ScopedLock callbackLock (processor.getCallbackLock());
                processor.processBlock (hostDouble, midi);
            }
            processingSeconds += secondsSince (blockStart);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    hostFloat.setSample (channel, i, (float) hostDouble.getSample (channel, i));
        }
        else
        {
            const auto blockStart = Clock::now();
            {
                const juce::ScopedLock callbackLock (processor.getCallbackLock());
                processor.processBlock (hostFloat, midi);
            }
            processingSeconds += secondsSince (blockStart);
        }

        // The processor clears the engine's own reduction peak inside every block, so the deepest
        // reduction is taken from the band envelopes, which hold the gain being applied right now.
        for (int band = 0; band < 3; ++band)
            deepestBandGainDb[(size_t) band] = juce::jmin (deepestBandGainDb[(size_t) band],
                                                           processor.engine->bandEnvelopeDb ((GlueEngine::Band) band));

        results.meterPeak = juce::jmax (results.meterPeak, processor.meterValue.load());

        // Measured on the float samples before they are stored, so peaks above full scale still
        // show when the file holds integers. The clipping warning depends on this.
        results.outputLevels.add (hostFloat, numSamples);

        if (auto written = writer->write (hostFloat, numSamples); written.failed())
            return written;

        position += numSamples;
        progress.update ((double) position / (double) numFrames);
    }

    progress.clear();
    processor.releaseResources();

    if (auto committed = writer->commit(); committed.failed())
        return committed;

    // Turns gains into positive reductions: a deepest gain of -2.5 dB is reported as 2.5.
    for (size_t band = 0; band < 3; ++band)
        results.largestBandReductionDb[band] = -deepestBandGainDb[band] + 0.0; // + 0.0 turns -0 into 0

    results.outputFormat = writer->describeFormat();
    results.outputIsFloat = writer->storesFloat();
    results.processingSeconds = processingSeconds;
    results.totalSeconds = secondsSince (started);
    // Stored last, after the commit succeeded, so the report never describes a file that was not
    // finished.
    last = results;
    return juce::Result::ok();
}

double Renderer::Results::largestReductionDb() const noexcept
{
    return juce::jmax (largestBandReductionDb[0], largestBandReductionDb[1], largestBandReductionDb[2]);
}

juce::String Renderer::report() const
{
    const auto& r = last;
    // The test covers a report asked for without a finished render, where there may be no sample
    // rate to divide by.
    const double audioSeconds = r.sampleRate > 0.0 ? (double) r.numFrames / r.sampleRate : 0.0;
    const auto value = [] (float v) { return juce::String (v, 3); };

    juce::String text;
    text << "Palvero render: " << r.input.getFullPathName() << " -> " << r.output.getFullPathName() << "\n";
    text << "  audio           " << juce::String (juce::roundToInt (r.sampleRate)) << " Hz, "
         << (r.numChannels == 1 ? "mono" : "stereo") << ", " << juce::String (audioSeconds, 3) << " s ("
         << juce::String (r.numFrames) << " frames)\n";
    text << "  settings        enable " << (r.enabled ? "on" : "off") << ", trim " << value (r.trim)
         << ", amount " << value (r.amount) << ", wide " << value (r.wide) << ", bass " << value (r.bass)
         << ", out " << value (r.out) << "\n";
    // Precision and block size come from the options, which the results do not repeat.
    text << "  processing      " << (options.doublePrecision ? "double" : "single") << " precision, "
         << juce::String (options.blockSize) << "-frame blocks; written as " << r.outputFormat << "\n";
    text << "  input           " << describeLevels (r.inputLevels) << "\n";
    text << "  output          " << describeLevels (r.outputLevels) << "\n";

    // Float files keep values above 1.0, so the warning is for integer formats only.
    if (! r.outputIsFloat && r.outputLevels.peak() > 1.0)
        text << "  warning         the output peaks above 0 dBFS and is clipped in the "
             << r.outputFormat << " file\n";

    if (r.enabled)
    {
        text << "  gain reduction  largest " << juce::String (r.largestReductionDb(), 2) << " dB (low "
             << juce::String (r.largestBandReductionDb[0], 2) << ", mid " << juce::String (r.largestBandReductionDb[1], 2)
             << ", side " << juce::String (r.largestBandReductionDb[2], 2) << " dB; applied gain at block ends)\n";
        text << "  GR lamp         peak " << juce::String (r.meterPeak, 2) << " (1.00 = fully lit)\n";
    }
    else
    {
        text << "  gain reduction  none: processing is switched off\n";
    }

    text << "  time            " << juce::String (r.processingSeconds, 3) << " s in the processor";

    // Audio length over processing time: 10 s processed in 0.25 s reads 40.0x. It is left out when
    // either is zero, as for an empty file.
    if (r.processingSeconds > 0.0 && audioSeconds > 0.0)
        text << ", " << juce::String (audioSeconds / r.processingSeconds, 1) << "x realtime";

    text << " (" << juce::String (r.totalSeconds, 3) << " s with file reading and writing)\n";
    return text;
}
