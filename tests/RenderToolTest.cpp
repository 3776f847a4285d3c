// palvero-render, run as a user runs it: the built binary on real files, its output compared with
// the processor driven directly in this test.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "processor/PalveroAudioProcessor.h"

namespace
{
namespace fs = std::filesystem;

// The rate of the generated signals and of the direct processor runs. The reference never looks at
// a file's own rate, so a render can only be compared with processDirectly() when its input file
// is at this rate, which is the default in writeAudio().
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// ---------------------------------------------------------------------------------------------
// Running the tool

struct ToolRun
{
    // Stays -1 only when no process could be started. A run that ended gives 0 or more, so a test
    // expecting 0 fails in both cases.
    int exitCode = -1;
    std::string out, err;
};

// Binary mode keeps each byte as it is, so two results can be compared to tell whether a file
// changed. A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readWholeFile (const fs::path& path)
{
    std::ifstream stream (path, std::ios::binary);
    std::stringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// One palvero-render process with stdout and stderr captured in files outside the work folder.
class ToolProcess
{
public:
    // Returns as soon as the child is started, so a test can watch the work folder or send a
    // signal while the tool runs. The result comes from wait().
    ToolProcess (const std::vector<std::string>& arguments, const fs::path& captureFolder)
        : outPath (captureFolder / "stdout.txt"), errPath (captureFolder / "stderr.txt")
    {
        std::vector<std::string> argv { PALVERO_RENDER_TOOL };
        argv.insert (argv.end(), arguments.begin(), arguments.end());

        // Everything the child needs is made before fork: after it only system calls are safe.
        std::vector<char*> raw;
        // The pointers lead into the strings of argv, so argv must not grow or change from here
        // until execv has read them.
        for (auto& argument : argv)
            raw.push_back (argument.data());
        // execv finds the end of the argument list by this null pointer.
        raw.push_back (nullptr);

        pid = fork();

        if (pid == 0)
        {
            // The child opens the files itself and puts them in place of its standard streams.
            // Runs of one test share these names, and O_TRUNC keeps a short output from ending in
            // the remains of a longer earlier one. A result must therefore be read before the next
            // run starts, as wait() does.
            const int outFd = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (outFd, STDOUT_FILENO);
            dup2 (errFd, STDERR_FILENO);
            execv (raw[0], raw.data());
            // Reached only when execv fails. _exit ends the forked copy of the test program at
            // once, without flushing its copied stream buffers or running its exit handlers, and
            // 127 is what a shell reports for a command it cannot run.
            _exit (127);
        }
    }

    // Sends the signal that Ctrl-C sends and returns without waiting for the tool to react. Call
    // it before wait(): after that the process is gone and its number may belong to another one.
    void interrupt() const { kill (pid, SIGINT); }

    // Blocks until the tool ends and only then reads the captured files, so the output is
    // complete. Call it once per process, since waitpid has no child left to report a second time.
    ToolRun wait() const
    {
        int status = 0;
        waitpid (pid, &status, 0);

        ToolRun run;
        // A death by signal becomes 128 plus the signal number, as in a shell: SIGSEGV, 11, gives
        // 139. A crash therefore never looks like the exit code 0 of a successful run.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        run.out = readWholeFile (outPath);
        run.err = readWholeFile (errPath);
        return run;
    }

private:
    fs::path outPath, errPath;
    pid_t pid = -1;
};

// Runs the tool with stderr on a pseudo-terminal, as in a shell, and stdout in a file.
ToolRun runWithTerminal (const std::vector<std::string>& arguments, const fs::path& captureFolder)
{
    const auto outPath = captureFolder / "stdout.txt";
    std::vector<std::string> argv { PALVERO_RENDER_TOOL };
    argv.insert (argv.end(), arguments.begin(), arguments.end());

    std::vector<char*> raw;
    for (auto& argument : argv)
        raw.push_back (argument.data());
    raw.push_back (nullptr);

    // forkpty makes the new terminal the child's stdin, stdout and stderr. The child then points
    // stdout at the file, which leaves stderr as the only output that arrives through the terminal
    // descriptor here.
    int terminal = -1;
    const pid_t pid = forkpty (&terminal, nullptr, nullptr, nullptr);

    if (pid == 0)
    {
        const int outFd = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (outFd, STDOUT_FILENO);
        execv (raw[0], raw.data());
        _exit (127);
    }

    ToolRun run;

    // The returned run keeps exit code -1, so the caller's check of the exit code fails as well.
    if (pid < 0)
    {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }

    char chunk[4096];
    ssize_t got = 0;

    // Read before waiting: a terminal holds only a limited amount of unread output, and a child
    // blocked on a full one would never exit. The loop ends on 0 or on an error, because Linux
    // reports the end of a pseudo-terminal as a failed read once the child has closed its side.
    while ((got = read (terminal, chunk, sizeof (chunk))) > 0)
        run.err.append (chunk, (size_t) got);

    // Closing this side hangs up the terminal, so it comes after everything has been read.
    close (terminal);
    int status = 0;
    waitpid (pid, &status, 0);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = readWholeFile (outPath);
    return run;
}

// ---------------------------------------------------------------------------------------------
// Audio files

struct AudioFile
{
    // Floats whatever the file holds; integer samples are scaled so that full scale is 1.
    juce::AudioBuffer<float> samples;
    // Inside this struct the name hides the constant above. It stays 0 for a file that could not
    // be read.
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatSamples = false;
    juce::String formatName;
};

// An unreadable file marks the test as failed but does not stop it. The caller then gets an
// AudioFile with no channels and no frames, which sameSamples() rejects by its shape.
AudioFile readAudio (const fs::path& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path.string())));

    AudioFile file;

    if (reader == nullptr)
    {
        ADD_FAILURE() << path << " does not read as audio";
        return file;
    }

    file.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The two flags ask for both the left and the right channel. The buffer was sized from the
    // reader just before, so the whole file fits from frame 0.
    reader->read (&file.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    file.sampleRate = reader->sampleRate;
    file.bitsPerSample = (int) reader->bitsPerSample;
    file.floatSamples = reader->usesFloatingPointData;
    file.formatName = reader->getFormatName();
    return file;
}

// The extension picks the format: .aiff gives AIFF, anything else WAV. At the default 32 bits the
// framework writes WAV samples as floats, so values above full scale and very small ones come back
// from the file unchanged. The function returns void because the ASSERT macros need that.
void writeAudio (const fs::path& path, const juce::AudioBuffer<float>& samples, int bitsPerSample = 32,
                 double rate = sampleRate)
{
    std::unique_ptr<juce::AudioFormat> format;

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
    // A writer that was created owns the stream and deletes it, so the unique_ptr must let go.
    // This comes after the null check: without a writer, the stream still belongs to the
    // unique_ptr. The writer closes the file when the function returns, so callers can hand it to
    // the tool right away.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// A bass line under a modulated tone, with different hats on each side and a quiet tail: every
// band compresses at the default settings and then releases.
juce::AudioBuffer<float> busSignal (int channels, double seconds, double gain = 1.0)
{
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);
    // The fixed seed gives the same noise on each call, so a signal made twice with the same
    // arguments is identical.
    juce::Random random (42);

    for (int n = 0; n < frames; ++n)
    {
        const double t = n / sampleRate;
        // The last 30 % plays at a twentieth of the level, 26 dB down. In a signal of 0.75 s the
        // drop comes at 0.525 s.
        const double tail = t < 0.7 * seconds ? 1.0 : 0.05;
        const double low = 0.6 * std::sin (twoPi * 55.0 * t);
        // The modulation factor swings between 0.2 and 1.0 three times a second, so the tone's
        // amplitude moves between 0.06 and 0.3.
        const double mid = 0.3 * std::sin (twoPi * 700.0 * t) * (0.6 + 0.4 * std::sin (twoPi * 3.0 * t));

        for (int ch = 0; ch < channels; ++ch)
        {
            // Noise bursts that restart every 125 ms and fade with a time constant of 20 ms. Each
            // channel draws its own noise, and the second runs 60 ms ahead: its first restart is
            // at 65 ms, the first channel's at 125 ms. This is the only part that differs between
            // the sides. The three parts together peak at no more than 0.6 + 0.3 + 0.15 = 1.05
            // times gain.
            const double hat = 0.15 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-std::fmod (t + ch * 0.06, 0.125) / 0.02);
            buffer.setSample (ch, n, (float) (gain * tail * (low + mid + hat)));
        }
    }

    return buffer;
}

// All channels carry the same phase, so a stereo sine has nothing in its side signal until a test
// changes one channel.
juce::AudioBuffer<float> sine (int channels, double seconds, double hz, double amplitude)
{
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frames; ++n)
            buffer.setSample (ch, n, (float) (amplitude * std::sin (twoPi * hz * n / sampleRate)));

    return buffer;
}

// The level of all channels together, from the mean of the squared samples: a sine of amplitude
// 0.5 has a mean square of 0.125, which is -9.03 dB. firstFrame leaves out the start, while a
// compressor is still settling, and must lie before the end of the buffer, or there is nothing to
// average.
double rmsDb (const juce::AudioBuffer<float>& buffer, int firstFrame = 0)
{
    double sum = 0.0;
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = firstFrame; n < buffer.getNumSamples(); ++n, ++count)
            sum += (double) buffer.getSample (ch, n) * buffer.getSample (ch, n);

    return 10.0 * std::log10 (sum / count);
}

// ---------------------------------------------------------------------------------------------
// The processor driven directly, as the reference for the tool's output

struct Settings
{
    // These defaults must match the tool's own: several tests run it without options and compare
    // the result with processDirectly() under Settings().
    bool enable = true;
    float trim = 1.0f, amount = 0.5f, wide = 0.3f, bass = 0.0f, out = 0.5f;
    int blockSize = 512;
    bool doublePrecision = false;

    // Names each parameter and the block size even at its default, so renders made through here do
    // not depend on the tool's defaults. The numbers travel as text, and the exact comparisons
    // rely on the tool reading back the same float.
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

// Processes a copy of input block by block in a fresh processor, so nothing carries over from an
// earlier call. Expects one or two channels: one selects the mono layout, any other count stereo.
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

    // Layout, parameters, precision and block size are all in place before prepareToPlay, which is
    // where a processor sets itself up for them.
    processor.setProcessingPrecision (settings.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);

    DirectResult result;
    result.output.makeCopyOf (input);
    juce::MidiBuffer midi;
    // Gain reduction shows as a negative envelope. Starting from 0 and keeping the minimum gives
    // the deepest reading, and the sign is turned at the end: a lowest value of -4.2 dB is
    // returned as 4.2.
    double deepestDb = 0.0;

    for (int start = 0; start < input.getNumSamples(); start += settings.blockSize)
    {
        // The last block holds what is left: 36000 frames in blocks of 512 make 70 full blocks and
        // one of 160.
        const int length = juce::jmin (settings.blockSize, input.getNumSamples() - start);
        // This buffer refers to the samples of result.output and owns none, so processing it in
        // place fills the output.
        juce::AudioBuffer<float> block (result.output.getArrayOfWritePointers(), channels, start, length);

        if (settings.doublePrecision)
        {
            // The double path rounds back to float after each block. The copy back has the same
            // size and is told not to reallocate, so it lands in result.output and not in memory
            // of its own.
            juce::AudioBuffer<double> wide;
            wide.makeCopyOf (block);
            processor.processBlock (wide, midi);
            block.makeCopyOf (wide, true);
        }
        else
        {
            processor.processBlock (block, midi);
        }

        for (auto band : { GlueEngine::Band::low, GlueEngine::Band::mid, GlueEngine::Band::side })
            for (int bandInput = 0; bandInput < 2; ++bandInput)
                deepestDb = std::min (deepestDb, processor.engine->bandEnvelopeDb (band));
    }

    result.largestReductionDb = -deepestDb;
    return result;
}

// ---------------------------------------------------------------------------------------------

::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                                        double tolerance = 0.0)
{
    // The shapes must agree before the loops run, because they index both buffers by the size of
    // the expected one.
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure() << "shape " << actual.getNumChannels() << "x" << actual.getNumSamples()
                                             << ", expected " << expected.getNumChannels() << "x" << expected.getNumSamples();

    // Stops at the first sample that is off. The condition asks whether the difference is within
    // the tolerance and negates that, so a NaN, which fails every comparison, counts as a
    // mismatch. A tolerance of 0 demands equal values.
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int n = 0; n < expected.getNumSamples(); ++n)
            if (! (std::abs ((double) expected.getSample (ch, n) - (double) actual.getSample (ch, n)) <= tolerance))
                return ::testing::AssertionFailure() << "channel " << ch << " frame " << n << ": "
                                                     << actual.getSample (ch, n) << ", expected " << expected.getSample (ch, n);

    return ::testing::AssertionSuccess();
}

// A number printed in the report after the given words, e.g. valueAfter (report, "largest ").
double valueAfter (const std::string& report, const std::string& words)
{
    // Uses the first place where the words occur, so they must be specific enough. When they are
    // missing it returns NaN as well as failing, and the caller's comparison then fails too. atof
    // skips leading spaces and stops at the first character that is not part of a number.
    const auto at = report.find (words);
    EXPECT_NE (at, std::string::npos) << "no \"" << words << "\" in:\n" << report;
    return at == std::string::npos ? std::nan ("") : std::atof (report.c_str() + at + words.size());
}

// Returns the first matching line without its line break, or an empty string, in which a later
// search finds nothing.
std::string lineWith (const std::string& text, const std::string& words)
{
    std::istringstream lines (text);
    std::string line;

    while (std::getline (lines, line))
        if (line.find (words) != std::string::npos)
            return line;

    return {};
}

// Gives each test an empty work folder for audio files and a capture folder beside it. Keeping the
// captured output out of work lets tests count or compare everything in that folder and see only
// what they or the tool put there.
struct RenderTool : ::testing::Test
{
    fs::path work, capture;

    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        const auto base = fs::temp_directory_path() / ("palvero-render-test-" + std::to_string (getpid()));
        work = base / "work";
        capture = base / "capture";
        fs::create_directories (work);
        fs::create_directories (capture);
    }

    void TearDown() override
    {
        // The parent of work is the base folder, so the capture folder goes too.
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
        // Folders are entered with a marker, so one that appears or vanishes shows up as well. The
        // map is sorted by name, which makes two snapshots comparable whatever order the file
        // system lists entries in.
        std::map<std::string, std::string> files;

        for (const auto& entry : fs::recursive_directory_iterator (work))
            files[fs::relative (entry.path(), work).string()] = entry.is_regular_file() ? readWholeFile (entry.path()) : "<folder>";

        return files;
    }

    // Leaves in.wav and out.wav in the work folder, where a test may read them again, and replaces
    // both on the next call.
    AudioFile renderAndRead (const juce::AudioBuffer<float>& input, const Settings& settings, std::string* report = nullptr)
    {
        writeAudio (work / "in.wav", input);
        // Without this, a render that failed could be judged by the output of the one before.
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
} // namespace

TEST_F (RenderTool, RefusesBadInvocationsWithOneLineAndTouchesNoFile)
{
    writeAudio (work / "in.wav", busSignal (2, 0.1));
    writeAudio (work / "three.wav", busSignal (3, 0.1));
    writeAudio (work / "existing.wav", sine (1, 0.05, 100.0, 0.1));
    std::ofstream (work / "notes.wav") << "these are not samples\n";
    // A header that promises 10 s of stereo 32-bit samples, in a file cut off after 1000 bytes.
    writeAudio (work / "cut.wav", busSignal (2, 10.0));
    fs::resize_file (work / "cut.wav", 1000);
    fs::create_directories (work / "folder.wav");
    fs::create_directories (work / "sub");
    fs::create_symlink (work / "in.wav", work / "link.wav");

    const auto in = at ("in.wav"), out = at ("out.wav");

    // The message is only a part of the expected line, enough to tell which check refused the
    // call.
    struct Case { std::vector<std::string> arguments; std::string message; };
    const std::vector<Case> cases {
        { { at ("missing.wav"), out },                   "no such file" },
        { { at ("folder.wav"), out },                    "is a folder" },
        { { at ("notes.wav"), out },                     "is not a WAV or AIFF audio file" },
        { { at ("notes.wav"), at ("existing.wav") },     "is not a WAV or AIFF audio file" },
        { { at ("three.wav"), out },                     "has 3 channels" },
        { { at ("cut.wav"), out },                       "is cut short: its header promises 480000 frames" },
        { { in, out, "--trim", "1.5" },                  "--trim 1.5 is out of range" },
        { { in, out, "--amount", "-0.1" },               "--amount -0.1 is out of range" },
        { { in, out, "--wide", "abc" },                  "--wide needs a number from 0 to 1" },
        { { in, out, "--out", "nan" },                   "--out needs a number from 0 to 1" },
        { { in, out, "--bass=" },                        "--bass needs a number from 0 to 1" },
        { { in, out, "--out", "0.5x" },                  "--out needs a number from 0 to 1" },
        { { in, out, "--enable", "maybe" },              "--enable takes on or off" },
        { { in, out, "--trim" },                         "--trim needs a value" },
        { { in, out, "--frobnicate" },                   "unknown option --frobnicate" },
        { { in, out, "--block", "0" },                   "--block 0 is out of range" },
        { { in, out, "--block", "100000" },              "--block 100000 is out of range" },
        { { in, out, "--block", "12x" },                 "--block needs a whole number" },
        { { in, out, "--bits", "20" },                   "--bits takes 16, 24 or 32" },
        { { in, in },                                    "is the input file" },
        { { in, at ("sub/../in.wav") },                  "is the input file" },
        { { in, at ("link.wav") },                       "is the input file" },
        { { in, at ("folder.wav") },                     "is a folder" },
        { { in, at ("nowhere/out.wav") },                "its folder does not exist" },
        { { in, at ("out.mp3") },                        "cannot tell the format of out.mp3" },
        { { in, at ("out.aiff"), "--bits", "32" },       "AIFF files hold 16 or 24 bits" },
        { { in },                                        "needs two files" },
        { { in, out, at ("third.wav") },                 "needs two files" },
        { { "--demo", at ("dry.wav") },                  "--demo needs two files" },
        { { "--demo", at ("same.wav"), at ("same.wav") }, "are the same file" },
    };

    // Taken once, after all the input files are prepared. Each case is compared with this same
    // state, so a refused call may neither create out.wav nor alter existing.wav.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        std::string command;
        for (const auto& argument : c.arguments)
            command += " " + argument;

        SCOPED_TRACE ("palvero-render" + command);
        const auto result = run (c.arguments);

        EXPECT_NE (result.exitCode, 0);
        EXPECT_EQ (result.out, "");
        // rfind with position 0 can match only at the very start, so this checks the prefix.
        EXPECT_EQ (result.err.rfind ("palvero-render: ", 0), 0u) << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (snapshot(), before) << "files changed";
    }
}

TEST_F (RenderTool, WritesExactlyWhatTheProcessorMakesOfTheFile)
{
    struct Case { const char* name; int channels; Settings settings; };
    Settings tuned;
    tuned.trim = 0.8f; tuned.amount = 0.9f; tuned.wide = 0.1f; tuned.bass = 0.6f; tuned.out = 0.3f;
    tuned.blockSize = 100; // does not divide the length: the last block is short
    Settings inDouble;
    inDouble.doublePrecision = true;
    inDouble.blockSize = 64;
    Settings frameByFrame;
    frameByFrame.blockSize = 1;
    frameByFrame.amount = 1.0f;

    const Case cases[] = {
        { "defaults, stereo", 2, Settings() },
        { "every parameter moved, odd block size", 2, tuned },
        { "double precision", 2, inDouble },
        { "one-frame blocks", 2, frameByFrame },
        { "mono", 1, tuned },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string report;
        const auto written = renderAndRead (busSignal (c.channels, 0.75), c.settings, &report);
        // The reference works on the samples read back from in.wav, the same ones the tool was
        // given.
        const auto input = readAudio (work / "in.wav");
        const auto direct = processDirectly (input.samples, c.settings);

        EXPECT_TRUE (written.floatSamples);
        EXPECT_EQ (written.bitsPerSample, 32);
        EXPECT_EQ (written.sampleRate, sampleRate);
        EXPECT_TRUE (sameSamples (direct.output, written.samples));

        // The signal is loud enough to compress, and the report says by how much.
        EXPECT_GT (direct.largestReductionDb, 1.0);
        // The tolerance is half a step of a number printed with two decimals. It also means that
        // the tool has to sample the gain at the end of each block, as processDirectly() does.
        EXPECT_NEAR (valueAfter (report, "gain reduction  largest "), direct.largestReductionDb, 0.005) << report;
        EXPECT_NE (report.find (c.channels == 1 ? "mono" : "stereo"), std::string::npos) << report;
    }
}

TEST_F (RenderTool, DoubleAndSinglePrecisionAgreeToSinglePrecisionRounding)
{
    const auto input = busSignal (2, 0.5);
    Settings single, doubled;
    doubled.doublePrecision = true;

    const auto fromSingle = renderAndRead (input, single);
    const auto fromDouble = renderAndRead (input, doubled);

    // The loop below indexes both renders by the length of the input, so a shorter file has to
    // stop the test here.
    ASSERT_EQ (fromSingle.samples.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (fromDouble.samples.getNumSamples(), input.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            const float a = fromSingle.samples.getSample (ch, n), b = fromDouble.samples.getSample (ch, n);
            // The bound grows with the sample and lets neighbouring floats pass: at 0.75 it is
            // about 8.9e-8, while floats there are 6.0e-8 apart, so two steps fail. Where one
            // sample is 0 the other must be 0 too.
            ASSERT_LE (std::abs (a - b), std::abs (b) * 0x1p-23f) << "channel " << ch << " frame " << n;
        }
}

TEST_F (RenderTool, SwitchedOffCopiesTheInputExactly)
{
    // Values a running engine would change: peaks above full scale and magnitudes it flushes to 0.
    auto input = busSignal (2, 0.3, 1.8);
    input.setSample (0, 10, 1.0e-10f);
    input.setSample (1, 11, -3.0e-9f);

    Settings off;
    off.enable = false;
    std::string report;
    const auto written = renderAndRead (input, off, &report);

    // The comparison is with the samples in memory, which works because the 32-bit float files on
    // both sides of the tool hold them exactly.
    EXPECT_TRUE (sameSamples (input, written.samples));
    EXPECT_NE (report.find ("gain reduction  none: processing is switched off"), std::string::npos) << report;
}

TEST_F (RenderTool, ParameterOptionsChangeTheSoundAsTheirUnitsSay)
{
    // Too quiet to reach any compressor, so gains add up: trim (-12..0 dB) + 10 dB x amount + out (-6..+6 dB).
    const auto quiet = sine (2, 0.3, 1000.0, 0.003);

    struct Case { const char* name; Settings low, high; double expectedDb; };
    // Each pair differs in one parameter and leaves the others at their defaults. The difference
    // between its two renders is then the effect of that parameter alone: for out, +6 minus -6
    // gives 12 dB.
    Settings outLow, outHigh, trimLow, trimHigh, amountLow, amountHigh;
    outLow.out = 0.0f;       outHigh.out = 1.0f;
    trimLow.trim = 0.0f;     trimHigh.trim = 1.0f;
    amountLow.amount = 0.0f; amountHigh.amount = 1.0f;

    const Case cases[] = {
        { "--out 0 to 1", outLow, outHigh, 12.0 },
        { "--trim 0 to 1", trimLow, trimHigh, 12.0 },
        { "--amount 0 to 1", amountLow, amountHigh, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto low = renderAndRead (quiet, c.low);
        const auto high = renderAndRead (quiet, c.high);
        EXPECT_NEAR (rmsDb (high.samples) - rmsDb (low.samples), c.expectedDb, 0.01);
    }

    Settings defaults;
    // Trim 1 adds 0 dB, amount 0.5 adds 10 x 0.5 = 5 dB, and out 0.5 is the middle of its range, 0
    // dB.
    EXPECT_NEAR (rmsDb (renderAndRead (quiet, defaults).samples) - rmsDb (quiet), 5.0, 0.01) << "+5 dB at the defaults";

    // Bass 1 makes the low band's knee hard: a bass line 6 dB under the threshold after the drive
    // is no longer held down, as it is inside the wide knee at bass 0.
    const auto bassLine = sine (2, 1.0, 55.0, 0.158);
    // Levels are taken from frame 24000, the second half of the one-second tone, when the
    // compressor has had time to settle.
    Settings softKnee, hardKnee;
    hardKnee.bass = 1.0f;
    EXPECT_GT (rmsDb (renderAndRead (bassLine, hardKnee).samples, 24000),
               rmsDb (renderAndRead (bassLine, softKnee).samples, 24000) + 1.0);

    // Wide raises the side band's threshold by 5 dB from 0 to 1: a pure side signal (a tone in
    // opposite phase on the two channels) inside the knee is held down less.
    auto sideOnly = sine (2, 0.6, 1000.0, 0.1);
    // With the right channel the negative of the left, their sum is 0 and only the difference
    // between them remains.
    for (int n = 0; n < sideOnly.getNumSamples(); ++n)
        sideOnly.setSample (1, n, -sideOnly.getSample (0, n));

    Settings narrow, wide;
    narrow.wide = 0.0f;
    wide.wide = 1.0f;
    EXPECT_GT (rmsDb (renderAndRead (sideOnly, wide).samples, 12000),
               rmsDb (renderAndRead (sideOnly, narrow).samples, 12000) + 1.0);
}

TEST_F (RenderTool, ReportsPeakAndRmsLevelsOfBothFiles)
{
    std::string report;
    const auto written = renderAndRead (sine (2, 0.5, 1000.0, 0.5), Settings(), &report);

    // A sine at half scale: peak -6.02 dBFS, RMS 3.01 dB below it.
    EXPECT_NE (lineWith (report, "input ").find ("peak -6.02 dBFS, RMS -9.03 dBFS"), std::string::npos) << report;

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, written.samples.getMagnitude (ch, 0, written.samples.getNumSamples()));

    const auto outputLine = lineWith (report, "output ");
    // The report is rounded to two decimals, which can move a value by 0.005; the tolerance is
    // just above that.
    EXPECT_NEAR (valueAfter (outputLine, "peak "), 20.0 * std::log10 (peak), 0.006) << report;
    EXPECT_NEAR (valueAfter (outputLine, "RMS "), rmsDb (written.samples), 0.006) << report;
    EXPECT_NE (report.find ("48000 Hz, stereo, 0.500 s (24000 frames)"), std::string::npos) << report;

    // "..., 46.0x realtime": the processor runs faster than the audio plays.
    const auto timeLine = lineWith (report, "x realtime");
    const auto factorEnd = timeLine.find ("x realtime");
    ASSERT_NE (factorEnd, std::string::npos) << report;
    // The number starts after the last space before the "x", and atof stops at the "x": "46.0x
    // realtime" gives 46.
    EXPECT_GT (std::atof (timeLine.c_str() + timeLine.rfind (' ', factorEnd) + 1), 1.0) << report;
}

TEST_F (RenderTool, ReadsAndWritesAiff)
{
    // An output sample beyond full scale would be clipped in the integer file and miss the
    // tolerance below, so the signal has to stay low enough.
    const auto input = busSignal (2, 0.4, 0.6);
    writeAudio (work / "in.aiff", input, 24);
    const auto result = run ({ at ("in.aiff"), at ("out.aiff") });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto written = readAudio (work / "out.aiff");
    // Writing in.aiff has already rounded the samples to 24 bits, so the reference must start from
    // the file and not from input.
    const auto direct = processDirectly (readAudio (work / "in.aiff").samples, Settings());

    // AIFF has no float samples: 24-bit integers unless told otherwise, within two steps of
    // the processor's output.
    EXPECT_EQ (written.formatName, "AIFF file");
    EXPECT_EQ (written.bitsPerSample, 24);
    EXPECT_TRUE (sameSamples (direct.output, written.samples, std::ldexp (1.0, -22)));
    EXPECT_NE (result.out.find ("24-bit AIFF"), std::string::npos) << result.out;
}

TEST_F (RenderTool, WritesTheRequestedBitDepth)
{
    const auto input = busSignal (2, 0.3, 0.5);
    writeAudio (work / "in.wav", input);
    const auto direct = processDirectly (input, Settings());

    for (int bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto out = "out" + std::to_string (bits) + ".wav";
        const auto result = run ({ at ("in.wav"), at (out), "--bits", std::to_string (bits) });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto written = readAudio (work / out);
        EXPECT_EQ (written.bitsPerSample, bits);
        EXPECT_EQ (written.floatSamples, bits == 32);
        // One step of an integer file is 2^(1 - bits), so this allows two: about 0.00006 at 16
        // bits. The 32-bit file holds floats and must match exactly.
        EXPECT_TRUE (sameSamples (direct.output, written.samples, bits == 32 ? 0.0 : std::ldexp (1.0, 2 - bits)));
    }

    // Integer files cannot hold what goes above full scale: the report says so.
    const auto loud = run ({ at ("in.wav"), at ("loud.wav"), "--bits", "16", "--out", "1", "--amount", "1" });
    // Clipping is reported but is not an error, so the exit code is still 0.
    ASSERT_EQ (loud.exitCode, 0) << loud.err;
    EXPECT_NE (loud.out.find ("clipped in the 16-bit WAV file"), std::string::npos) << loud.out;
}

TEST_F (RenderTool, ReplacesAnExistingOutputOnlyWhenTheRenderSucceeds)
{
    writeAudio (work / "in.wav", busSignal (2, 0.2));
    writeAudio (work / "out.wav", sine (1, 0.05, 100.0, 0.1));
    const auto old = readWholeFile (work / "out.wav");

    EXPECT_NE (run ({ at ("in.wav"), at ("out.wav"), "--trim", "2" }).exitCode, 0);
    EXPECT_EQ (readWholeFile (work / "out.wav"), old);

    EXPECT_EQ (run ({ at ("in.wav"), at ("out.wav") }).exitCode, 0);
    // The old file was mono, so two channels show that it was really replaced.
    EXPECT_EQ (readAudio (work / "out.wav").samples.getNumChannels(), 2);
    EXPECT_EQ (std::distance (fs::directory_iterator (work), fs::directory_iterator()), 2) << "in.wav and out.wav only";
}

TEST_F (RenderTool, InterruptedRenderLeavesNoFileBehind)
{
    writeAudio (work / "long.wav", busSignal (2, 30.0));
    // Started directly because run() would wait for the end. Thirty seconds in blocks of 64 frames
    // make 22500 blocks, which gives the test time to step in.
    const ToolProcess tool ({ at ("long.wav"), at ("out.wav"), "--block", "64" }, capture);

    // Wait until the output is being written under its temporary name, then press Ctrl-C.
    bool writing = false;
    // Looks up to 1000 times with 5 ms between, so it gives up after about five seconds.
    for (int attempt = 0; attempt < 1000 && ! writing; ++attempt)
    {
        for (const auto& entry : fs::directory_iterator (work))
            writing = writing || entry.path().filename().string().find ("_temp") != std::string::npos;

        if (! writing)
            usleep (5000);
    }

    ASSERT_TRUE (writing) << "no temporary file appeared";
    tool.interrupt();
    const auto result = tool.wait();

    // A tool simply killed by the signal would also give a nonzero code, 130. The message on
    // stderr is what shows that it noticed the interruption and ended by itself.
    EXPECT_NE (result.exitCode, 0);
    EXPECT_NE (result.err.find ("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ (std::distance (fs::directory_iterator (work), fs::directory_iterator()), 1) << "long.wav only";
}

TEST_F (RenderTool, ShowsProgressOnATerminalForFilesLongerThanAFewSeconds)
{
    writeAudio (work / "long.wav", busSignal (2, 4.0, 0.5));
    writeAudio (work / "short.wav", busSignal (2, 2.0, 0.5));

    const auto longRun = runWithTerminal ({ at ("long.wav"), at ("long-out.wav") }, capture);
    ASSERT_EQ (longRun.exitCode, 0) << longRun.err;
    EXPECT_NE (longRun.err.find ("\rrendering long-out.wav [#"), std::string::npos) << longRun.err;
    EXPECT_NE (longRun.err.find ("] 100%"), std::string::npos) << longRun.err;

    // The bar is wiped before the report so the terminal is left clean.
    const auto lastBar = longRun.err.rfind ("100%");
    ASSERT_NE (lastBar, std::string::npos);
    // Skips the four characters of "100%". What remains must be a carriage return, at least one
    // space and a final carriage return: the first character after the opening one that is not a
    // space has to be the last.
    const auto after = longRun.err.substr (lastBar + 4);
    EXPECT_TRUE (after.size() > 2 && after.front() == '\r' && after.back() == '\r'
                 && after.find_first_not_of (' ', 1) == after.size() - 1) << after;
    EXPECT_NE (longRun.out.find ("Palvero render:"), std::string::npos);

    const auto shortRun = runWithTerminal ({ at ("short.wav"), at ("short-out.wav") }, capture);
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
    // Two seconds is below the length at which the bar appears, so the terminal must receive
    // nothing at all.
    EXPECT_EQ (shortRun.err, "");
}

TEST_F (RenderTool, DemoWritesAMixAndItsRenderWithEveryBandCompressing)
{
    const auto result = run ({ "--demo", at ("dry.wav"), at ("wet.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "") << "no progress bar when stderr is not a terminal";

    const auto dry = readAudio (work / "dry.wav");
    const auto wet = readAudio (work / "wet.wav");
    EXPECT_EQ (dry.samples.getNumChannels(), 2);
    EXPECT_EQ (dry.sampleRate, sampleRate);
    EXPECT_EQ (dry.samples.getNumSamples(), 480000);
    // Holds only if dry.wav contains exactly the samples that the tool processed, at its default
    // settings.
    EXPECT_TRUE (sameSamples (processDirectly (dry.samples, Settings()).output, wet.samples));

    // A mix with real stereo width, not a centred signal.
    juce::AudioBuffer<float> side (1, dry.samples.getNumSamples());
    // Half the difference between the channels is 0 for a centred signal. The check below wants it
    // no more than 20 dB under the level of the whole mix.
    for (int n = 0; n < side.getNumSamples(); ++n)
        side.setSample (0, n, 0.5f * (dry.samples.getSample (0, n) - dry.samples.getSample (1, n)));
    EXPECT_GT (rmsDb (side), rmsDb (dry.samples) - 20.0);

    // The punctuation and spaces around the names pick out the per-band figures in the report's
    // list, and each must exceed 1 dB.
    for (const char* band : { "(low ", ", mid ", ", side " })
        EXPECT_GT (valueAfter (result.out, band), 1.0) << band << "\n" << result.out;

    EXPECT_NE (result.out.find ("Demo signal: "), std::string::npos) << result.out;
    EXPECT_NEAR (valueAfter (lineWith (result.out, "input "), "peak "), -3.1, 0.05) << result.out;
}
