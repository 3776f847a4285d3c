#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The test's own two JACK clients on a server: "palvero-test-feed", whose output ports "left" and
// "right" play a stereo signal, and "palvero-test-record", whose input ports "left" and "right"
// record what reaches them over the same frames. Two clients, so that a program wired between them
// runs after the feed and before the recording within each period: what it writes in the period
// that starts at frame t is recorded as frame t, and comes back undelayed unless the program
// delays it. The feed client also reads and changes the server's connections.
class JackTestClients
{
public:
    explicit JackTestClients (const std::string& serverName);
    ~JackTestClients();

    JackTestClients (const JackTestClients&) = delete;
    JackTestClients& operator= (const JackTestClients&) = delete;

    // Both clients are on the server and running.
    bool isRunning() const { return feed != nullptr && record != nullptr; }

    // The full names of the ports client has ("Palvero:in_1", ...), in the server's order.
    std::vector<std::string> portsOf (const std::string& client) const;

    // The full names of the ports port is connected to.
    std::vector<std::string> connectionsOf (const std::string& port) const;

    bool connect (const std::string& source, const std::string& destination);
    bool disconnect (const std::string& source, const std::string& destination);

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Plays signal from the feed ports, starting a few periods from now (silence before and after)
    // and records as many frames from the record ports, counted from the signal's first frame.
    // Waits for the recording up to timeoutMs; a shorter recording when the time ran out.
    Stereo playAndRecord (const Stereo& signal, int timeoutMs);

private:
    static int feedPeriod (jack_nframes_t frames, void* self);
    static int recordPeriod (jack_nframes_t frames, void* self);

    // Where frame (the start of a period, plus offset) falls in the signal: negative before it.
    std::int64_t signalIndexOf (jack_nframes_t periodStart, jack_nframes_t offset) const;

    jack_client_t* feed = nullptr;
    jack_client_t* record = nullptr;
    jack_port_t* feedPorts[2] {};
    jack_port_t* recordPorts[2] {};

    // Set by the test's thread before the signal's first frame comes round, and read on the
    // server's process threads: no locks there, only these.
    const Stereo* playing = nullptr;
    Stereo recording;
    std::atomic<bool> armed { false };
    std::atomic<jack_nframes_t> firstFrame { 0 };
    std::atomic<std::int64_t> framesRecorded { 0 };
};
