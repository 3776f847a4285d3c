// Plays a stereo programme into two JACK ports and records two others over the same cycles, so
// what a host does to the programme can be compared with a reference sample by sample.
//
//   palvero-jack-play-record IN.wav OUT.wav PLAY_LEFT PLAY_RIGHT RECORD_LEFT RECORD_RIGHT [TAIL_FRAMES]
//
// IN.wav is 32-bit float stereo at the server's rate. Recording starts on the cycle the programme
// starts on and goes on for TAIL_FRAMES (default 4096) after its end, so a host that delays the
// signal by a few cycles is still recorded whole; OUT.wav is 32-bit float stereo. Exits 0 when the
// programme was played and recorded whole, 1 otherwise, saying why.
//
// The process callback only copies samples and moves atomic counters: no locks, waits, logs or
// allocations on the server's thread.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int channelCount = 2;
constexpr uint16_t wavFormatFloat = 3;
constexpr uint16_t wavFormatExtensible = 0xfffe;

struct Programme
{
    uint32_t sampleRateHz = 0;
    std::vector<float> left, right;
};

uint32_t littleEndian32 (const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t) p[3] << 24); }
uint16_t littleEndian16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

bool readFloatWav (const std::string& path, Programme& programme, std::string& problem)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        problem = path + " is not a WAV file";
        return false;
    }

    bool formatSeen = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const unsigned char* chunk = bytes.data() + at;
        const uint32_t size = littleEndian32 (chunk + 4);
        if (at + 8 + size > bytes.size())
            break;

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            uint16_t format = littleEndian16 (chunk + 8);
            if (format == wavFormatExtensible && size >= 40)
                format = littleEndian16 (chunk + 8 + 24);   // the sub-format's first two bytes

            const uint16_t channels = littleEndian16 (chunk + 10);
            const uint16_t bits = littleEndian16 (chunk + 22);
            programme.sampleRateHz = littleEndian32 (chunk + 12);

            if (format != wavFormatFloat || channels != channelCount || bits != 32)
            {
                problem = path + " is not 32-bit float stereo";
                return false;
            }
            formatSeen = true;
        }
        else if (std::memcmp (chunk, "data", 4) == 0 && formatSeen)
        {
            const size_t frames = size / (sizeof (float) * channelCount);
            programme.left.resize (frames);
            programme.right.resize (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                std::memcpy (&programme.left[i], chunk + 8 + i * 8, sizeof (float));
                std::memcpy (&programme.right[i], chunk + 8 + i * 8 + 4, sizeof (float));
            }
            return true;
        }

        at += 8 + size + (size & 1);
    }

    problem = path + " has no 32-bit float stereo audio";
    return false;
}

void put32 (std::ostream& out, uint32_t v) { const char b[4] = { (char) v, (char) (v >> 8), (char) (v >> 16), (char) (v >> 24) }; out.write (b, 4); }
void put16 (std::ostream& out, uint16_t v) { const char b[2] = { (char) v, (char) (v >> 8) }; out.write (b, 2); }

bool writeFloatWav (const std::string& path, uint32_t sampleRateHz, const std::vector<float>& left, const std::vector<float>& right)
{
    std::ofstream out (path, std::ios::binary);
    const auto dataBytes = (uint32_t) (left.size() * channelCount * sizeof (float));
    out.write ("RIFF", 4);
    put32 (out, 4 + 8 + 16 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    put16 (out, wavFormatFloat);
    put16 (out, channelCount);
    put32 (out, sampleRateHz);
    put32 (out, sampleRateHz * channelCount * sizeof (float));
    put16 (out, channelCount * sizeof (float));
    put16 (out, 32);
    out.write ("data", 4);
    put32 (out, dataBytes);
    for (size_t i = 0; i < left.size(); ++i)
    {
        out.write (reinterpret_cast<const char*> (&left[i]), sizeof (float));
        out.write (reinterpret_cast<const char*> (&right[i]), sizeof (float));
    }
    return (bool) out;
}

struct Session
{
    jack_port_t* playPorts[channelCount] {};
    jack_port_t* recordPorts[channelCount] {};
    const Programme* programme = nullptr;
    std::vector<float> recorded[channelCount];

    std::atomic<bool> started { false };      // set once every connection is made
    std::atomic<size_t> framesDone { 0 };     // frames played and recorded so far
    size_t framesWanted = 0;                  // the programme and its tail
};

int process (jack_nframes_t frames, void* arg)
{
    auto& s = *static_cast<Session*> (arg);

    float* play[channelCount];
    const float* record[channelCount];
    for (int c = 0; c < channelCount; ++c)
    {
        play[c] = static_cast<float*> (jack_port_get_buffer (s.playPorts[c], frames));
        record[c] = static_cast<const float*> (jack_port_get_buffer (s.recordPorts[c], frames));
    }

    const size_t done = s.framesDone.load (std::memory_order_relaxed);
    const bool running = s.started.load (std::memory_order_acquire) && done < s.framesWanted;
    const std::vector<float>* source[channelCount] = { &s.programme->left, &s.programme->right };

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const size_t frame = done + i;
        for (int c = 0; c < channelCount; ++c)
        {
            play[c][i] = running && frame < source[c]->size() ? (*source[c])[frame] : 0.0f;
            if (running && frame < s.framesWanted)
                s.recorded[c][frame] = record[c][i];
        }
    }

    if (running)
        s.framesDone.store (done + frames, std::memory_order_release);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 7 || argc > 8)
    {
        std::cerr << "usage: " << argv[0] << " IN.wav OUT.wav PLAY_LEFT PLAY_RIGHT RECORD_LEFT RECORD_RIGHT [TAIL_FRAMES]\n";
        return 2;
    }

    Programme programme;
    std::string problem;
    if (! readFloatWav (argv[1], programme, problem))
    {
        std::cerr << problem << "\n";
        return 1;
    }

    const size_t tailFrames = argc == 8 ? std::strtoul (argv[7], nullptr, 10) : 4096;

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("palvero-play-record", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::cerr << "no JACK server to connect to (status 0x" << std::hex << status << ")\n";
        return 1;
    }

    if (jack_get_sample_rate (client) != programme.sampleRateHz)
    {
        std::cerr << "the server runs at " << jack_get_sample_rate (client) << " Hz, the programme is at " << programme.sampleRateHz << " Hz\n";
        jack_client_close (client);
        return 1;
    }

    Session session;
    session.programme = &programme;
    session.framesWanted = programme.left.size() + tailFrames;
    for (auto& channel : session.recorded)
        channel.assign (session.framesWanted, 0.0f);

    const char* names[channelCount] = { "left", "right" };
    for (int c = 0; c < channelCount; ++c)
    {
        session.playPorts[c] = jack_port_register (client, (std::string ("play_") + names[c]).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        session.recordPorts[c] = jack_port_register (client, (std::string ("record_") + names[c]).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }

    jack_set_process_callback (client, process, &session);
    if (jack_activate (client) != 0)
    {
        std::cerr << "could not activate the JACK client\n";
        jack_client_close (client);
        return 1;
    }

    for (int c = 0; c < channelCount; ++c)
    {
        if (jack_connect (client, jack_port_name (session.playPorts[c]), argv[3 + c]) != 0
            || jack_connect (client, argv[5 + c], jack_port_name (session.recordPorts[c])) != 0)
        {
            std::cerr << "could not connect to " << argv[3 + c] << " and " << argv[5 + c] << "\n";
            jack_client_close (client);
            return 1;
        }
    }

    // The server applies new connections between cycles: a few cycles later every one is in place.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    session.started.store (true, std::memory_order_release);

    const auto rate = (double) programme.sampleRateHz;
    const auto allowed = std::chrono::milliseconds ((long) (1000.0 * (double) session.framesWanted / rate) + 10000);
    const auto startedAt = std::chrono::steady_clock::now();
    while (session.framesDone.load (std::memory_order_acquire) < session.framesWanted
           && std::chrono::steady_clock::now() - startedAt < allowed)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    const size_t done = session.framesDone.load (std::memory_order_acquire);
    jack_client_close (client);

    if (done < session.framesWanted)
    {
        std::cerr << "only " << done << " of " << session.framesWanted << " frames went through in time\n";
        return 1;
    }

    if (! writeFloatWav (argv[2], programme.sampleRateHz, session.recorded[0], session.recorded[1]))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    std::cout << "played " << programme.left.size() << " frames and recorded " << session.framesWanted << " at "
              << programme.sampleRateHz << " Hz\n";
    return 0;
}
