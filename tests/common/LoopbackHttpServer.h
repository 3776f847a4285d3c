#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers each request with a status (and a
// Location for redirects), or holds the connection open without a word, and records what it was
// asked. It serves on a thread of its own, never waits without a time limit, and shuts itself
// down after its lifetime even if nobody stops it.
class LoopbackHttpServer
{
public:
    using Clock = std::chrono::steady_clock;

    struct Answer
    {
        int status = 200;
        std::string location;   // sent as a Location header when not empty
        int delayMs = 0;        // how long to wait before answering
        bool silent = false;    // accept the request and never answer
    };

    struct Request
    {
        std::string method;
        std::string target;     // path and query, exactly as sent
        std::string version;
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t bytesAfterHeaders = 0;
        Clock::time_point receivedAt;
    };

    using Responder = std::function<Answer (const std::string& target)>;

    explicit LoopbackHttpServer (Responder responder,
                                 std::chrono::milliseconds lifetime = std::chrono::seconds (30));
    ~LoopbackHttpServer();

    int port() const { return listeningPort; }
    std::string address() const;   // "http://127.0.0.1:<port>"

    std::vector<Request> requests() const;
    std::size_t requestCount() const;

    // Waits until at least `count` requests have arrived; false on timeout.
    bool waitForRequests (std::size_t count, std::chrono::milliseconds timeout) const;

    // Times at which clients closed connections the server had left unanswered.
    std::vector<Clock::time_point> unansweredConnectionsClosed() const;
    bool waitForUnansweredClosures (std::size_t count, std::chrono::milliseconds timeout) const;

    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

private:
    struct Connection;

    void serve (Clock::time_point endOfLife);
    bool readFrom (Connection&);
    void answer (Connection&);

    Responder responder;
    int listeningSocket = -1;
    int listeningPort = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Request> received;
    std::vector<Clock::time_point> closedUnanswered;

    std::atomic<bool> stopRequested { false };
    std::thread servingThread;
};
