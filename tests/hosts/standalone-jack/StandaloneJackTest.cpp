#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <dlfcn.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "processor/PalveroAudioProcessor.h"
#include "tests/common/TestSignals.h"
#include "tests/common/VirtualDesktop.h"
#include "tests/hosts/standalone-jack/ChildProgram.h"
#include "tests/hosts/standalone-jack/DummyJackServer.h"
#include "tests/hosts/standalone-jack/JackTestClients.h"

// The standalone app (bin/palvero) on Linux, where audio programs are wired to each other and to
// the sound card through a JACK server. Each test runs its own server with the dummy backend under
// a name of its own, and the app in a home folder of its own, with the settings file the app
// keeps there (~/.config/Palvero.settings) written as a user's earlier session would have left it.
// That home also gives ALSA a device (its default device, on ALSA's "null" plug-in), as a machine
// with a sound card has: so where the app opens JACK, it is by its own choice, not for want of an
// ALSA device.
namespace
{
using Stereo = JackTestClients::Stereo;

constexpr int startTimeoutMs = 30000;
constexpr int quitTimeoutMs = 15000;

// The knob settings of the session the app restores, and palvero-render's options for the same.
constexpr float amountValue = 0.8f;
constexpr float wideValue = 0.6f;
constexpr float bassValue = 0.5f;
const std::vector<std::string> renderOptionsForTheSameSettings { "--amount", "0.8", "--wide", "0.6", "--bass", "0.5" };

// One step of a 32-bit float at full scale (from 1.0 on; below it, the steps are half as large).
constexpr float floatStepAtFullScale = 1.0f / 8388608.0f;

juce::File testFolder()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = juce::File (PALVERO_STANDALONE_JACK_WORK).getChildFile (juce::String (test->test_suite_name()) + "." + test->name());
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A server name no other program on the machine uses (and a file name, as the server makes its
// sockets by it).
std::string ownServerName()
{
    std::string name = "palvero-standalone-test-" + std::to_string (::getpid()) + "-"
                       + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c) && c != '-'; }, '-');
    return name;
}

// What the processor saves for the knob settings above, as the app keeps it in its settings.
juce::String savedKnobSettings()
{
    PalveroAudioProcessor processor;
    processor.amountParam->setValueNotifyingHost (amountValue);
    processor.wideParam->setValueNotifyingHost (wideValue);
    processor.bassParam->setValueNotifyingHost (bassValue);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

// The app's home: its settings file with the knob settings above, the input unmuted (the app
// mutes it until the user says otherwise, lest a microphone feed back into the speakers) and,
// when given, the audio device the user chose in the settings window; and ALSA's default device.
juce::File makeHome (const juce::File& folder, const juce::XmlElement* chosenAudioSetup = nullptr)
{
    const auto home = folder.getChildFile ("home");

    if (! home.createDirectory() || ! home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type null }\n"))
        ADD_FAILURE() << "could not make the app's home folder " << home.getFullPathName();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (home.getChildFile (".config/Palvero.settings"), options);
    settings.setValue ("filterState", savedKnobSettings());
    settings.setValue ("shouldMuteInput", false);

    if (chosenAudioSetup != nullptr)
        settings.setValue ("audioSetup", chosenAudioSetup);

    settings.save();
    return home;
}

juce::PropertiesFile settingsIn (const juce::File& home)
{
    return juce::PropertiesFile (home.getChildFile (".config/Palvero.settings"), juce::PropertiesFile::Options());
}

std::unique_ptr<ChildProgram> startApp (const juce::File& home, const std::string& serverName, const juce::File& log,
                                         std::vector<std::string> commandBefore = {})
{
    commandBefore.emplace_back (PALVERO_STANDALONE_BINARY);
    return std::make_unique<ChildProgram> (commandBefore,
                                           std::vector<std::string> { "HOME=" + home.getFullPathName().toStdString(),
                                                                      "JACK_DEFAULT_SERVER=" + serverName },
                                           log.getFullPathName().toStdString());
}

// Asked to quit as a desktop session or a session manager asks (SIGTERM): the app ends at once
// with success, having saved its settings on the way out as when its window is closed (the
// window's place is written only then).
void quitsWhenAsked (ChildProgram& app, const juce::File& home)
{
    EXPECT_EQ (app.endWith (SIGTERM, quitTimeoutMs), 0) << app.log();
    EXPECT_TRUE (settingsIn (home).containsKey ("windowX")) << "the app did not save its settings on the way out";
}

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return true;
}

// The app's window on the screen: it shows once the app has opened its audio device.
bool windowShows (ChildProgram& app)
{
    return waitFor ([&] { return ! app.isRunning() || VirtualDesktop::findWindowTitled ("Palvero") != nullptr; }, startTimeoutMs)
           && app.isRunning();
}

// Two seconds of stereo: 55 Hz and 1 kHz, the 1 kHz in opposite polarity on the two sides so that
// the low band, mid and side all carry something, quiet for the first half second and then 12 dB
// louder, so that the compressors move.
Stereo programme()
{
    constexpr int frames = 2 * DummyJackServer::sampleRateHz;
    constexpr double rateHz = DummyJackServer::sampleRateHz;
    Stereo signal { std::vector<float> (frames), std::vector<float> (frames) };

    for (int frame = 0; frame < frames; ++frame)
    {
        const double level = frame < frames / 4 ? 0.25 : 1.0;
        const double low = TestSignals::sine (0.45, 55.0, frame, rateHz);
        const double high = TestSignals::sine (0.3, 1000.0, frame, rateHz);
        signal.left[(size_t) frame] = (float) (level * (low + high));
        signal.right[(size_t) frame] = (float) (level * (low - high));
    }

    return signal;
}

bool writeWav (const juce::File& file, const Stereo& signal)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    // JUCE 8 marks this writer factory as deprecated in favour of an options object that JUCE 7
    // lacks; it is the one call both provide.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), DummyJackServer::sampleRateHz, 2, 32, {}, 0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    if (writer == nullptr)
        return false;

    stream.release();
    const float* channels[] = { signal.left.data(), signal.right.data() };
    return writer->writeFromFloatArrays (channels, 2, (int) signal.left.size());
}

Stereo readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->numChannels != 2)
        return {};

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return { { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() },
             { buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples() } };
}

// palvero-render's output for signal with the knob settings above; empty if it failed.
Stereo rendered (const Stereo& signal, const juce::File& folder)
{
    const auto input = folder.getChildFile ("programme.wav");
    const auto output = folder.getChildFile ("rendered.wav");

    if (! writeWav (input, signal))
        return {};

    std::vector<std::string> command { PALVERO_RENDER_BINARY, input.getFullPathName().toStdString(), output.getFullPathName().toStdString() };
    command.insert (command.end(), renderOptionsForTheSameSettings.begin(), renderOptionsForTheSameSettings.end());
    ChildProgram render (command, {}, folder.getChildFile ("render.log").getFullPathName().toStdString());

    if (render.waitForExit (60000) != 0)
    {
        ADD_FAILURE() << "palvero-render failed:\n" << render.log();
        return {};
    }

    return readWav (output);
}

float largestDifference (const Stereo& a, const Stereo& b)
{
    float largest = 0.0f;

    for (size_t frame = 0; frame < std::min (a.left.size(), b.left.size()); ++frame)
        largest = std::max ({ largest, std::abs (a.left[frame] - b.left[frame]), std::abs (a.right[frame] - b.right[frame]) });

    return largest;
}

// The JACK library's file as this process loaded it, which is where the app would load it from.
std::string jackLibraryFile()
{
    Dl_info info {};
    return dladdr (reinterpret_cast<void*> (&jack_client_open), &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}
} // namespace

TEST (StandaloneOnJack, StartsOnTheRunningServerAndSoundsAsTheRenderToolThroughIt)
{
    const auto folder = testFolder();
    DummyJackServer server (ownServerName(), folder.getChildFile ("jackd.log").getFullPathName().toStdString());
    ASSERT_TRUE (server.takesClients (startTimeoutMs)) << "the JACK server did not start:\n" << server.log();

    JackTestClients clients (server.name());
    ASSERT_TRUE (clients.isRunning());

    const auto home = makeHome (folder);
    const auto log = folder.getChildFile ("palvero.log");
    auto app = startApp (home, server.name(), log);

    // The framework's JACK device: a port for each channel of the device it opened on the server,
    // "system" (the server's sound card), to whose ports it connects them.
    const std::vector<std::string> appPorts { "Palvero:in_1", "Palvero:in_2", "Palvero:out_1", "Palvero:out_2" };
    const std::vector<std::pair<std::string, std::string>> wiredToTheSoundCard {
        { "system:capture_1", "Palvero:in_1" }, { "system:capture_2", "Palvero:in_2" },
        { "Palvero:out_1", "system:playback_1" }, { "Palvero:out_2", "system:playback_2" } };
    const auto isWired = [&] (const std::pair<std::string, std::string>& connection)
    {
        const auto connections = clients.connectionsOf (connection.first);
        return std::find (connections.begin(), connections.end(), connection.second) != connections.end();
    };

    ASSERT_TRUE (waitFor ([&] { return clients.portsOf ("Palvero") == appPorts; }, startTimeoutMs))
        << "the app registered no JACK ports (it has " << clients.portsOf ("Palvero").size() << "):\n" << app->log();
    ASSERT_TRUE (waitFor ([&] { return std::all_of (wiredToTheSoundCard.begin(), wiredToTheSoundCard.end(), isWired); }, startTimeoutMs))
        << "the app did not connect itself to the server's sound card";

    // Rewired to the test's clients alone: the feed into the app's inputs, its outputs into the
    // recording.
    for (const auto& connection : wiredToTheSoundCard)
        ASSERT_TRUE (clients.disconnect (connection.first, connection.second));

    ASSERT_TRUE (clients.connect ("palvero-test-feed:left", "Palvero:in_1"));
    ASSERT_TRUE (clients.connect ("palvero-test-feed:right", "Palvero:in_2"));
    ASSERT_TRUE (clients.connect ("Palvero:out_1", "palvero-test-record:left"));
    ASSERT_TRUE (clients.connect ("Palvero:out_2", "palvero-test-record:right"));

    // The app processes in the same period as the feed and the recording (it adds no latency), so
    // the recording's frame n is the app's output for the programme's frame n: compared as they
    // are, with no shift, against palvero-render's output for the programme with the same knob
    // settings. Before the programme the app had only silence in, which leaves its compressors as
    // a new instance's.
    const auto signal = programme();
    const auto recording = clients.playAndRecord (signal, 30000);
    ASSERT_EQ (recording.left.size(), signal.left.size()) << "the recording stopped short";

    const auto reference = rendered (signal, folder);
    ASSERT_EQ (reference.left.size(), signal.left.size());

    const auto recordedAgainstRender = largestDifference (recording, reference);
    const auto recordedAgainstProgramme = largestDifference (recording, signal);
    std::cout << "largest difference of the recording from palvero-render's output: " << recordedAgainstRender
              << " (" << recordedAgainstRender / floatStepAtFullScale << " of 2^-23); from the programme itself: "
              << recordedAgainstProgramme << "\n";
    ::testing::Test::RecordProperty ("recorded_vs_render", std::to_string (recordedAgainstRender));

    EXPECT_LE (recordedAgainstRender, floatStepAtFullScale);
    // The app's compression is what was recorded, not the programme passed through.
    EXPECT_GT (recordedAgainstProgramme, 0.05f);

    // Gone from the server once it has quit.
    quitsWhenAsked (*app, home);
    EXPECT_TRUE (waitFor ([&] { return clients.portsOf ("Palvero").empty(); }, quitTimeoutMs));
}

TEST (StandaloneOnJack, KeepsToTheDeviceTheUserChoseWithAServerRunning)
{
    const auto folder = testFolder();
    DummyJackServer server (ownServerName(), folder.getChildFile ("jackd.log").getFullPathName().toStdString());
    ASSERT_TRUE (server.takesClients (startTimeoutMs)) << "the JACK server did not start:\n" << server.log();

    JackTestClients clients (server.name());
    ASSERT_TRUE (clients.isRunning());

    // What the framework's settings window keeps when ALSA's default device ("default" in its
    // list) is chosen in it.
    juce::XmlElement alsaChosen ("DEVICESETUP");
    alsaChosen.setAttribute ("deviceType", "ALSA");
    alsaChosen.setAttribute ("audioOutputDeviceName", "default");
    alsaChosen.setAttribute ("audioInputDeviceName", "default");
    const auto home = makeHome (folder, &alsaChosen);

    auto app = startApp (home, server.name(), folder.getChildFile ("palvero.log"));
    ASSERT_TRUE (windowShows (*app)) << app->log();

    // Had the ALSA device failed to open, the app would have gone to the server instead.
    EXPECT_TRUE (clients.portsOf ("Palvero").empty()) << "the app went to the JACK server over the ALSA device chosen";

    quitsWhenAsked (*app, home);
    const auto kept = settingsIn (home).getXmlValue ("audioSetup");
    ASSERT_NE (kept, nullptr) << "the app's settings lost the device chosen";
    EXPECT_EQ (kept->getStringAttribute ("deviceType"), "ALSA");
}

struct WithoutJack
{
    const char* what;
    bool libraryHidden;
};

void PrintTo (const WithoutJack& machine, std::ostream* out)
{
    *out << machine.what;
}

class StandaloneWithoutJack : public ::testing::TestWithParam<WithoutJack>
{
};

// As on a machine where no JACK server runs, or where JACK is not installed at all (the JACK
// library's file made unreadable for the app alone, in a mount namespace of its own): the app
// starts on ALSA, shows its window and quits when asked.
TEST_P (StandaloneWithoutJack, StartsAndQuitsAsAlways)
{
    const auto folder = testFolder();
    std::vector<std::string> commandBefore;

    if (GetParam().libraryHidden)
    {
        const auto library = jackLibraryFile();
        ASSERT_FALSE (library.empty());

        if (std::system ("unshare --mount sh -c 'mount --bind /dev/null /dev/null' 2>/dev/null") != 0)
            GTEST_SKIP() << "this machine gives the test no mount namespace of its own (unshare --mount) to hide the JACK library in";

        commandBefore = { "unshare", "--mount", "sh", "-c", "mount --bind /dev/null \"$0\" && exec \"$@\"", library };
    }

    const auto home = makeHome (folder);
    auto app = startApp (home, ownServerName(), folder.getChildFile ("palvero.log"), commandBefore);

    ASSERT_TRUE (windowShows (*app)) << app->log();
    quitsWhenAsked (*app, home);
}

INSTANTIATE_TEST_SUITE_P (Machines, StandaloneWithoutJack,
                          ::testing::Values (WithoutJack { "NoServer", false }, WithoutJack { "NoJackLibrary", true }),
                          [] (const auto& info) { return std::string (info.param.what); });
