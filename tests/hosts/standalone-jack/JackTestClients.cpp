/*
 * Plays a stereo signal into a JACK server and captures what comes back, lined up frame for frame
 * with what was sent. The test's thread prepares the buffers and a start frame in playAndRecord
 * and then sets an atomic flag; from there the two process callbacks do the work, each turning the
 * server's frame time into an index into the signal. The recording callback reports progress
 * through an atomic count, which the test's thread polls. The other methods use the feed client's
 * handle, so they need isRunning() to be true.
 */
#include "tests/hosts/standalone-jack/JackTestClients.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// Null when the server can't be reached or the name is taken: without JackUseExactName the server
// could pick another name, and connections made to "palvero-test-feed:left" would miss it.
jack_client_t* openClient (const char* name, const std::string& serverName)
{
    jack_status_t status {};
    return jack_client_open (name, static_cast<jack_options_t> (JackNoStartServer | JackServerName | JackUseExactName),
                             &status, serverName.c_str());
}

// Takes over the array JACK allocated, which ends with a null pointer, and frees it with JACK's
// own function; a null array, JACK's way of saying there are none, gives an empty list.
std::vector<std::string> namesFrom (const char** names)
{
    std::vector<std::string> list;

    if (names != nullptr)
    {
        for (auto** name = names; *name != nullptr; ++name)
            list.emplace_back (*name);

        jack_free (names);
    }

    return list;
}
} // namespace

JackTestClients::JackTestClients (const std::string& serverName)
    : feed (openClient ("palvero-test-feed", serverName)),
      record (openClient ("palvero-test-record", serverName))
{
    // Both clients or neither: one left open alone would stay on the server, as the destructor
    // closes them only when both exist.
    if (feed == nullptr || record == nullptr)
    {
        if (feed != nullptr)
            jack_client_close (feed);

        if (record != nullptr)
            jack_client_close (record);

        feed = record = nullptr;
        return;
    }

    const char* names[] = { "left", "right" };

    for (int channel = 0; channel < 2; ++channel)
    {
        feedPorts[channel] = jack_port_register (feed, names[channel], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        recordPorts[channel] = jack_port_register (record, names[channel], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }

    // Callbacks have to be in place before activation, after which the server may call them at
    // once. They keep this pointer, so the object must stay where it is.
    jack_set_process_callback (feed, feedPeriod, this);
    jack_set_process_callback (record, recordPeriod, this);
    jack_activate (feed);
    jack_activate (record);
}

JackTestClients::~JackTestClients()
{
    if (isRunning())
    {
        // Deactivated first, so that no callback still uses the members while they go away.
        jack_deactivate (record);
        jack_deactivate (feed);
        jack_client_close (record);
        jack_client_close (feed);
    }
}

std::vector<std::string> JackTestClients::portsOf (const std::string& client) const
{
    // JACK reads the pattern as a regular expression; the anchor and the colon keep "Palvero" from
    // matching a client called "Palvero2".
    return namesFrom (jack_get_ports (feed, ("^" + client + ":").c_str(), nullptr, 0));
}

std::vector<std::string> JackTestClients::connectionsOf (const std::string& port) const
{
    auto* handle = jack_port_by_name (feed, port.c_str());
    return handle == nullptr ? std::vector<std::string> {} : namesFrom (jack_port_get_all_connections (feed, handle));
}

bool JackTestClients::connect (const std::string& source, const std::string& destination)
{
    return jack_connect (feed, source.c_str(), destination.c_str()) == 0;
}

bool JackTestClients::disconnect (const std::string& source, const std::string& destination)
{
    return jack_disconnect (feed, source.c_str(), destination.c_str()) == 0;
}

JackTestClients::Stereo JackTestClients::playAndRecord (const Stereo& signal, int timeoutMs)
{
    const auto length = signal.left.size();
    recording.left.assign (length, 0.0f);
    recording.right.assign (length, 0.0f);
    framesRecorded = 0;
    playing = &signal;

    // Far enough ahead that no period has begun past it when the process threads first see it.
    const auto leadFrames = 4 * jack_get_buffer_size (feed);
    firstFrame = jack_frame_time (feed) + leadFrames;
    // Set last: the callbacks touch the signal and the buffers only once they see this, so
    // everything above must be in place by then.
    armed = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (framesRecorded.load() < (std::int64_t) length && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    // A period already under way when the recording is disarmed finishes within a period's time.
    armed = false;
    // Three periods and 10 ms more: with 512 frames at 48000 Hz, 32 + 10 = 42 ms.
    std::this_thread::sleep_for (std::chrono::milliseconds (3 * 1000 * (int) jack_get_buffer_size (feed) / (int) jack_get_sample_rate (feed) + 10));
    const auto recorded = (std::size_t) framesRecorded.load();
    Stereo result { { recording.left.begin(), recording.left.begin() + (std::ptrdiff_t) recorded },
                    { recording.right.begin(), recording.right.begin() + (std::ptrdiff_t) recorded } };
    return result;
}

// With firstFrame at 4294967290, a frame time of 4 gives index 10.
std::int64_t JackTestClients::signalIndexOf (jack_nframes_t periodStart, jack_nframes_t offset) const
{
    // Frame times wrap after 2^32 frames; their difference, read as signed, does not.
    return (std::int64_t) (std::int32_t) (periodStart + offset - firstFrame.load());
}

int JackTestClients::feedPeriod (jack_nframes_t frames, void* self)
{
    auto& clients = *static_cast<JackTestClients*> (self);
    const bool armed = clients.armed.load();
    const auto periodStart = jack_last_frame_time (clients.feed);
    float* outputs[2] = { static_cast<float*> (jack_port_get_buffer (clients.feedPorts[0], frames)),
                          static_cast<float*> (jack_port_get_buffer (clients.feedPorts[1], frames)) };

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        // An index of -1 falls outside the signal, so a disarmed feed still fills its whole
        // buffer, with silence.
        const auto index = armed ? clients.signalIndexOf (periodStart, i) : -1;
        const bool inSignal = index >= 0 && index < (std::int64_t) clients.playing->left.size();
        outputs[0][i] = inSignal ? clients.playing->left[(std::size_t) index] : 0.0f;
        outputs[1][i] = inSignal ? clients.playing->right[(std::size_t) index] : 0.0f;
    }

    return 0;
}

int JackTestClients::recordPeriod (jack_nframes_t frames, void* self)
{
    auto& clients = *static_cast<JackTestClients*> (self);

    if (! clients.armed.load())
        return 0;

    const auto periodStart = jack_last_frame_time (clients.record);
    const float* inputs[2] = { static_cast<const float*> (jack_port_get_buffer (clients.recordPorts[0], frames)),
                               static_cast<const float*> (jack_port_get_buffer (clients.recordPorts[1], frames)) };
    const auto length = (std::int64_t) clients.recording.left.size();

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        // The signal may begin inside a period: if this one starts 100 frames before firstFrame,
        // its frames 0 to 99 are skipped and frame 100 is stored at index 0.
        const auto index = clients.signalIndexOf (periodStart, i);

        if (index >= 0 && index < length)
        {
            clients.recording.left[(std::size_t) index] = inputs[0][i];
            clients.recording.right[(std::size_t) index] = inputs[1][i];
            clients.framesRecorded = std::max (clients.framesRecorded.load(), index + 1);
        }
    }

    return 0;
}
