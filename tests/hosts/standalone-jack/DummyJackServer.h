#pragma once

#include <memory>
#include <string>

#include "tests/hosts/standalone-jack/ChildProgram.h"

// A JACK server (jackd) with the dummy backend, which keeps time without a sound card: 48 kHz,
// 512-frame periods, two capture and two playback ports ("system:capture_1" and so on). It runs
// under a name of its own, so that it never meets a server another test or the user runs; clients
// reach it with that name (JACK_DEFAULT_SERVER, or JackServerName).
class DummyJackServer
{
public:
    static constexpr int sampleRateHz = 48000;
    static constexpr int periodFrames = 512;

    DummyJackServer (const std::string& name, const std::string& logFile);

    // Stops the server and waits for it to go.
    ~DummyJackServer();

    // Whether the server has started and takes clients (waits for it up to timeoutMs).
    bool takesClients (int timeoutMs);

    const std::string& name() const { return serverName; }
    std::string log() const { return jackd->log(); }

private:
    std::string serverName;
    std::unique_ptr<ChildProgram> jackd;
};
