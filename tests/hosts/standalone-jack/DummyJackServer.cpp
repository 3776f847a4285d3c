#include "tests/hosts/standalone-jack/DummyJackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <thread>

DummyJackServer::DummyJackServer (const std::string& name, const std::string& logFile)
    : serverName (name)
{
    // -r: no real-time scheduling, which a test machine may not grant; the dummy backend keeps
    // time by sleeping either way. -S and -t: each period waits for every client to finish it (up
    // to five seconds) instead of going on without a late one, so that a busy machine slows the
    // server's clock down rather than dropping a period of a client's audio.
    jackd = std::make_unique<ChildProgram> (std::vector<std::string> { PALVERO_JACKD, "-n", name, "-r", "-S", "-t", "5000",
                                                                       "-d", "dummy",
                                                                       "-r", std::to_string (sampleRateHz),
                                                                       "-p", std::to_string (periodFrames),
                                                                       "-C", "2", "-P", "2" },
                                            std::vector<std::string> {}, logFile);
}

DummyJackServer::~DummyJackServer()
{
    jackd->endWith (SIGTERM, 10000);
}

bool DummyJackServer::takesClients (int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (jackd->isRunning())
    {
        jack_status_t status {};

        if (auto* client = jack_client_open ("palvero-test-probe", static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                                             &status, serverName.c_str()))
        {
            jack_client_close (client);
            return true;
        }

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return false;
}
