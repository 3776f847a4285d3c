/*
 * Answers HTTPS requests on a loopback port from one background thread. The constructor loads the
 * certificate, binds the socket and only then starts the thread, which polls for connections and
 * handles them one after another. The counters are atomic because the test reads them while that
 * thread updates them. Destruction sets the stop flag and joins the thread before releasing the
 * socket and context it uses.
 */
#include "LoopbackTlsServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
SSL_CTX* asContext (void* context) { return static_cast<SSL_CTX*> (context); }
} // namespace

LoopbackTlsServer::LoopbackTlsServer (const std::string& certificateFile, const std::string& keyFile, int status)
    : statusCode (status)
{
    auto* ctx = SSL_CTX_new (TLS_server_method());

    if (ctx == nullptr
        || SSL_CTX_use_certificate_chain_file (ctx, certificateFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file (ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        // SSL_CTX_free accepts null, so this covers a failure at any of the three steps. No socket
        // exists yet, so isServing() stays false.
        SSL_CTX_free (ctx);
        return;
    }

    context = ctx;
    listeningSocket = socket (AF_INET, SOCK_STREAM, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listeningSocket < 0
        || bind (listeningSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || listen (listeningSocket, 8) != 0
        || getsockname (listeningSocket, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        if (listeningSocket >= 0)
            close (listeningSocket);

        listeningSocket = -1;
        return;
    }

    listeningPort = ntohs (address.sin_port);
    server = std::thread ([this] { serve(); });
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    stopping.store (true);

    if (server.joinable())
        server.join();

    if (listeningSocket >= 0)
        close (listeningSocket);

    SSL_CTX_free (asContext (context));
}

std::string LoopbackTlsServer::address() const
{
    return "https://127.0.0.1:" + std::to_string (listeningPort);
}

void LoopbackTlsServer::serve()
{
    while (! stopping.load())
    {
        pollfd waiting { listeningSocket, POLLIN, 0 };

        // The 50 ms timeout bounds how long an idle server takes to notice the stop flag. Timeouts
        // and errors both go back to that check.
        if (poll (&waiting, 1, 50) <= 0)
            continue;

        const int connection = accept (listeningSocket, nullptr, nullptr);

        if (connection >= 0)
        {
            handle (connection);
            close (connection);
        }
    }
}

void LoopbackTlsServer::handle (int connection)
{
    // A client that stalls cannot hold the server for more than a second at a time.
    timeval limit { 1, 0 };
    setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
    setsockopt (connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof (limit));

    auto* tls = SSL_new (asContext (context));
    SSL_set_fd (tls, connection);

    if (SSL_accept (tls) != 1)
    {
        ++handshakesFailed;
        // OpenSSL queues errors per thread, and this thread goes on to serve the next connection.
        ERR_clear_error();
        SSL_free (tls);
        return;
    }

    ++handshakesCompleted;

    // The request's head ends with an empty line; the answer does not depend on it.
    std::string head;
    char buffer[1024];

    // The whole head is searched each time, since the empty line may be split between two reads.
    while (head.find ("\r\n\r\n") == std::string::npos)
    {
        const int received = SSL_read (tls, buffer, (int) sizeof (buffer));

        if (received <= 0)
            break;

        head.append (buffer, (size_t) received);
    }

    // The loop also ends when the client closes, fails or times out, and an incomplete request
    // gets no answer.
    if (head.find ("\r\n\r\n") != std::string::npos)
    {
        const auto answer = "HTTP/1.1 " + std::to_string (statusCode) + " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

        if (SSL_write (tls, answer.data(), (int) answer.size()) > 0)
            ++requestsAnswered;
    }

    SSL_shutdown (tls);
    // SSL_free leaves the descriptor open, because SSL_set_fd does not take ownership; serve()
    // closes it.
    SSL_free (tls);
}
