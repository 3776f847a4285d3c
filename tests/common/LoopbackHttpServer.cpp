/*
 * Listens on a loopback port and serves its connections from a single thread that polls, reads,
 * answers and accepts in turn. A request's header block is gathered, parsed and shown to the
 * responder, whose answer sets whether and when the connection gets a reply. The connections
 * belong to the serving thread alone; the lists of requests and closures are shared with callers
 * under one mutex, and a condition variable wakes those waiting for them to grow.
 */
#include "tests/common/LoopbackHttpServer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Bounds each poll, so a delayed answer, a stop request or the end of the lifetime is noticed
// within about 5 ms even when no socket stirs.
constexpr int pollIntervalMs = 5;
constexpr std::size_t maxHeaderBytes = 64 * 1024;

const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t\r");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}
} // namespace

// Touched by the serving thread only, so it needs no lock. answerAt stays empty for a silent
// answer, which leaves the connection open until the client closes it or the server ends.
struct LoopbackHttpServer::Connection
{
    int socket = -1;
    std::string inbound;
    std::optional<std::size_t> requestIndex;   // set once the header block has arrived
    std::optional<Clock::time_point> answerAt;
    Answer answer;
};

LoopbackHttpServer::LoopbackHttpServer (Responder responderToUse, std::chrono::milliseconds lifetime)
    : responder (std::move (responderToUse))
{
    listeningSocket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers in parallel test runs don't collide;
    // getsockname then reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listeningSocket < 0
        || ::bind (listeningSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listeningSocket, 16) != 0
        || ::getsockname (listeningSocket, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (listeningSocket >= 0)
            ::close (listeningSocket);

        throw std::runtime_error ("cannot listen on the loopback interface");
    }

    listeningPort = ntohs (address.sin_port);
    // Started last, once the socket, the port and the members that serve uses are in place.
    servingThread = std::thread ([this, endOfLife = Clock::now() + lifetime] { serve (endOfLife); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The loop sees the flag after at most one poll timeout, and join keeps the members alive
    // until the thread has finished with them.
    stopRequested = true;
    servingThread.join();
}

std::string LoopbackHttpServer::address() const
{
    return "http://127.0.0.1:" + std::to_string (listeningPort);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

std::size_t LoopbackHttpServer::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received.size();
}

bool LoopbackHttpServer::waitForRequests (std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    // The predicate is checked under the lock before any waiting, so requests that arrived earlier
    // count and the call returns at once.
    return changed.wait_for (guard, timeout, [&] { return received.size() >= count; });
}

std::vector<LoopbackHttpServer::Clock::time_point> LoopbackHttpServer::unansweredConnectionsClosed() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return closedUnanswered;
}

bool LoopbackHttpServer::waitForUnansweredClosures (std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&] { return closedUnanswered.size() >= count; });
}

void LoopbackHttpServer::serve (Clock::time_point endOfLife)
{
    std::vector<Connection> connections;

    while (! stopRequested && Clock::now() < endOfLife)
    {
        // Entry 0 is the listening socket and connection i sits at i + 1, so connections may not
        // be added or removed until the results have been read.
        std::vector<pollfd> watched { { listeningSocket, POLLIN, 0 } };

        for (const auto& connection : connections)
            watched.push_back ({ connection.socket, POLLIN, 0 });

        if (::poll (watched.data(), watched.size(), pollIntervalMs) < 0)
            continue;

        for (std::size_t i = 0; i < connections.size(); ++i)
        {
            if ((watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            if (! readFrom (connections[i]))
            {
                // Recorded only when the headers were complete and the answer was silent; a client
                // that leaves during a mere delay is not counted.
                if (connections[i].answer.silent && connections[i].requestIndex)
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    closedUnanswered.push_back (Clock::now());
                    changed.notify_all();
                }

                ::close (connections[i].socket);
                // Marks the connection for removal below; erasing it here would shift the others
                // away from their entries in watched.
                connections[i].socket = -1;
            }
        }

        for (auto& connection : connections)
        {
            // Comes after reading, so a request with no delay is answered in the same round its
            // headers arrive.
            if (connection.socket >= 0 && connection.answerAt && Clock::now() >= *connection.answerAt)
            {
                answer (connection);
                ::close (connection.socket);
                connection.socket = -1;
            }
        }

        connections.erase (std::remove_if (connections.begin(), connections.end(),
                                           [] (const Connection& c) { return c.socket < 0; }),
                           connections.end());

        // New connections join after the erase and are first polled in the next round.
        if ((watched[0].revents & POLLIN) != 0)
        {
            // Bounded: at most a handful of connections wait in the backlog.
            for (int accepted = 0; accepted < 16; ++accepted)
            {
                // The listening socket is non-blocking, so an empty backlog gives a negative
                // result instead of stalling the thread.
                const int client = ::accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

                if (client < 0)
                    break;

                Connection connection;
                connection.socket = client;
                connections.push_back (std::move (connection));
            }
        }
    }

    for (const auto& connection : connections)
        ::close (connection.socket);

    ::close (listeningSocket);
}

bool LoopbackHttpServer::readFrom (Connection& connection)
{
    char chunk[4096];
    const auto count = ::recv (connection.socket, chunk, sizeof (chunk), 0);

    // Zero means the client has closed its side, a negative count an error; either way serve
    // closes the connection.
    if (count <= 0)
        return false;

    if (connection.requestIndex)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Later bytes are counted, not kept. The index stays valid because received only grows.
        received[*connection.requestIndex].bytesAfterHeaders += static_cast<std::size_t> (count);
        return true;
    }

    // Headers may come in several pieces, so the whole text gathered so far is searched for the
    // blank line each time.
    connection.inbound.append (chunk, static_cast<std::size_t> (count));
    const auto headerEnd = connection.inbound.find ("\r\n\r\n");

    if (headerEnd == std::string::npos)
        return connection.inbound.size() < maxHeaderBytes;

    Request request;
    request.receivedAt = Clock::now();
    // For "GET / HTTP/1.1", a blank line and "abc", headerEnd is 14 and the size 21, which leaves
    // 21 - 18 = 3 bytes.
    request.bytesAfterHeaders = connection.inbound.size() - (headerEnd + 4);

    std::size_t lineStart = 0;
    bool firstLine = true;

    while (lineStart < headerEnd)
    {
        // Always found: the last header line ends at headerEnd, where the searched sequence itself
        // begins with a line break.
        const auto lineEnd = connection.inbound.find ("\r\n", lineStart);
        const auto line = connection.inbound.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;

        if (firstLine)
        {
            firstLine = false;
            const auto firstSpace = line.find (' ');
            const auto secondSpace = line.find (' ', firstSpace + 1);

            if (firstSpace == std::string::npos || secondSpace == std::string::npos)
                return false;

            // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6
            // characters from 4.
            request.method = line.substr (0, firstSpace);
            request.target = line.substr (firstSpace + 1, secondSpace - firstSpace - 1);
            request.version = line.substr (secondSpace + 1);
            continue;
        }

        const auto colon = line.find (':');

        if (colon != std::string::npos)
            request.headers.emplace_back (line.substr (0, colon), trimmed (line.substr (colon + 1)));
    }

    // Called on the serving thread without the lock held, so a responder may use requests(), but
    // while it runs no other connection is served.
    connection.answer = responder (request.target);

    if (! connection.answer.silent)
        connection.answerAt = Clock::now() + std::chrono::milliseconds (connection.answer.delayMs);

    const std::lock_guard<std::mutex> guard (lock);
    // Taken before the push, so it is the position the request is about to get.
    connection.requestIndex = received.size();
    received.push_back (std::move (request));
    changed.notify_all();
    return true;
}

void LoopbackHttpServer::answer (Connection& connection)
{
    // The zero length tells the client that no body follows, so it need not wait for the close to
    // finish the response.
    std::string response = "HTTP/1.1 " + std::to_string (connection.answer.status) + " "
                         + reasonPhrase (connection.answer.status) + "\r\n"
                         + "Content-Length: 0\r\nConnection: close\r\n";

    if (! connection.answer.location.empty())
        response += "Location: " + connection.answer.location + "\r\n";

    response += "\r\n";

    // A few dozen bytes into an empty socket buffer: one send is enough.
    ::send (connection.socket, response.data(), response.size(), MSG_NOSIGNAL);
    ::shutdown (connection.socket, SHUT_WR);
}
