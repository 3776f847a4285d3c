#pragma once

#include <atomic>
#include <string>
#include <thread>

// A TLS server on 127.0.0.1 for tests, with the certificate and key it is given: every request
// that arrives over a completed handshake gets the same bare HTTP status. It counts the
// handshakes that completed and those the client broke off (a client that does not trust the
// certificate ends the handshake), serves on a thread of its own and never blocks for long.
class LoopbackTlsServer
{
public:
    LoopbackTlsServer (const std::string& certificateFile, const std::string& keyFile, int status);
    ~LoopbackTlsServer();

    bool isServing() const { return listeningSocket >= 0; }
    std::string address() const;   // "https://127.0.0.1:<port>"

    int completedHandshakes() const { return handshakesCompleted.load(); }
    int failedHandshakes() const { return handshakesFailed.load(); }
    int answeredRequests() const { return requestsAnswered.load(); }

    LoopbackTlsServer (const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator= (const LoopbackTlsServer&) = delete;

private:
    void serve();
    void handle (int connection);

    const int statusCode;
    void* context = nullptr;   // SSL_CTX, kept out of this header
    int listeningSocket = -1;
    int listeningPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> handshakesCompleted { 0 }, handshakesFailed { 0 }, requestsAnswered { 0 };
    std::thread server;
};
