// The update check: every instance asks the maker's site once, on its own thread, whether a newer
// version exists. These tests point instances at a real HTTP server on the loopback interface.

#include <gtest/gtest.h>

#include "processor/PalveroAudioProcessor.h"
#include "processor/UpdateQuery.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tools/common/ScopedUpdateServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#ifndef PALVERO_UPDATE_CHECK
 #error "The test build passes PALVERO_UPDATE_CHECK on to this file"
#endif

using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;
using Answer = LoopbackHttpServer::Answer;

const std::string updatePath = "/palvero_update.php?v=1.0.1";

LoopbackHttpServer::Responder answerEvery (Answer answer)
{
    return [answer] (const std::string&) { return answer; };
}

Answer status (int code)
{
    Answer answer;
    answer.status = code;
    return answer;
}

std::unique_ptr<PalveroAudioProcessor> makeProcessorAsking (const LoopbackHttpServer& server)
{
    const ScopedUpdateServer redirect { server.address() };
    return std::make_unique<PalveroAudioProcessor>();
}
} // namespace

#if PALVERO_UPDATE_CHECK

namespace
{
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

Answer redirectTo (std::string location)
{
    Answer answer;
    answer.status = 302;
    answer.location = std::move (location);
    return answer;
}

// Waits for the instance's update query to end; false if no query was started.
bool waitForQueryToEnd (PalveroAudioProcessor& processor)
{
    if (! processor.updateThread.joinable())
        return false;

    processor.updateThread.join();
    return true;
}

bool becomesTrueWithin (const std::atomic<bool>& flag, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;

    while (! flag.load() && Clock::now() < deadline)
        std::this_thread::sleep_for (1ms);

    return flag.load();
}

std::size_t threadsInThisProcess()
{
    std::size_t count = 0;

    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;

    return count;
}

// A loopback port with a socket bound to it that never listens: every connection is refused at
// once, and no other process can take the port meanwhile.
class RefusingLoopbackPort
{
public:
    RefusingLoopbackPort()
    {
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (local);

        if (descriptor < 0
            || ::bind (descriptor, reinterpret_cast<sockaddr*> (&local), sizeof (local)) != 0
            || ::getsockname (descriptor, reinterpret_cast<sockaddr*> (&local), &length) != 0)
        {
            ::close (descriptor);
            throw std::runtime_error ("cannot reserve a loopback port");
        }

        port = ntohs (local.sin_port);
    }

    ~RefusingLoopbackPort() { ::close (descriptor); }

    std::string address() const { return "http://127.0.0.1:" + std::to_string (port); }

private:
    const int descriptor = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
};
} // namespace

TEST (UpdateCheck, AsksOnceWithAPlainGetOfTheVersionedAddress)
{
    LoopbackHttpServer server (answerEvery (status (202)));
    auto processor = makeProcessorAsking (server);
    ASSERT_TRUE (waitForQueryToEnd (*processor));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);

    const auto& request = requests.front();
    EXPECT_EQ (request.method, "GET");
    EXPECT_EQ (request.target, updatePath);
    EXPECT_EQ (request.bytesAfterHeaders, 0u);

    // Only what the framework always sends: no body headers, nothing of our own.
    std::set<std::string> headerNames;

    for (const auto& header : request.headers)
        headerNames.insert (juce::String (header.first).toLowerCase().toStdString());

    EXPECT_EQ (headerNames.count ("content-length"), 0u);
    EXPECT_EQ (headerNames.count ("transfer-encoding"), 0u);

    for (const auto& name : headerNames)
        EXPECT_TRUE (name == "host" || name == "user-agent" || name == "accept") << "unexpected header " << name;
}

TEST (UpdateCheck, OnlyStatus202MeansANewerVersion)
{
    const struct { int status; bool newerVersion; } cases[] = {
        { 202, true }, { 200, false }, { 201, false }, { 204, false }, { 404, false }, { 500, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("status " + std::to_string (c.status));
        LoopbackHttpServer server (answerEvery (status (c.status)));
        auto processor = makeProcessorAsking (server);

        ASSERT_TRUE (waitForQueryToEnd (*processor));
        EXPECT_EQ (processor->updateAvailable.load(), c.newerVersion);
        EXPECT_EQ (server.requestCount(), 1u);
    }
}

TEST (UpdateCheck, ANewerVersionShowsShortlyAfterConstruction)
{
    LoopbackHttpServer server (answerEvery (status (202)));
    const auto start = Clock::now();
    auto processor = makeProcessorAsking (server);

    ASSERT_TRUE (becomesTrueWithin (processor->updateAvailable, 2s));
    const auto latencyMs = millisecondsSince (start);
    ::testing::Test::RecordProperty ("milliseconds_until_update_shown", std::to_string (latencyMs));
    EXPECT_LT (latencyMs, 1000.0);
}

TEST (UpdateCheck, ConstructionDoesNotWaitForTheAnswer)
{
    Answer slow = status (202);
    slow.delayMs = 800;
    LoopbackHttpServer server (answerEvery (slow));

    const auto start = Clock::now();
    auto processor = makeProcessorAsking (server);
    const auto constructionMs = millisecondsSince (start);

    EXPECT_FALSE (processor->updateAvailable.load());
    EXPECT_LT (constructionMs, 400.0);

    ASSERT_TRUE (becomesTrueWithin (processor->updateAvailable, 5s));
    EXPECT_GE (millisecondsSince (start), 800.0);
}

TEST (UpdateCheck, FollowsAtMostFiveRedirects)
{
    // The first request is redirected through `hops` addresses; the last one answers 202.
    const struct { int hops; bool newerVersion; std::size_t requestsSeen; } cases[] = {
        { 1, true, 2 }, { 5, true, 6 }, { 6, false, 6 }, { 9, false, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.hops) + " redirects");
        const int hops = c.hops;

        LoopbackHttpServer server ([hops] (const std::string& target)
        {
            const int hop = target == updatePath ? 0 : std::stoi (target.substr (std::string ("/hop/").size()));
            return hop < hops ? redirectTo ("/hop/" + std::to_string (hop + 1)) : status (202);
        });

        auto processor = makeProcessorAsking (server);
        ASSERT_TRUE (waitForQueryToEnd (*processor));

        EXPECT_EQ (processor->updateAvailable.load(), c.newerVersion);
        EXPECT_EQ (server.requestCount(), c.requestsSeen);
        EXPECT_EQ (server.requests().front().target, updatePath);
    }
}

TEST (UpdateCheck, ARefusedConnectionMeansNoUpdateAndConstructionIsNotSlowed)
{
    const RefusingLoopbackPort refusing;

    const auto start = Clock::now();
    auto processor = [&]
    {
        const ScopedUpdateServer redirect { refusing.address() };
        return std::make_unique<PalveroAudioProcessor>();
    }();
    const auto constructionMs = millisecondsSince (start);

    ASSERT_TRUE (waitForQueryToEnd (*processor));
    const auto queryMs = millisecondsSince (start);
    EXPECT_FALSE (processor->updateAvailable.load());

    ::testing::Test::RecordProperty ("construction_ms", std::to_string (constructionMs));
    ::testing::Test::RecordProperty ("refused_query_ms", std::to_string (queryMs));
    EXPECT_LT (constructionMs, 300.0);
    EXPECT_LT (queryMs, 1000.0);
}

TEST (UpdateCheck, InstancesInTestProcessesAskNobodyUnlessPointedAtAServer)
{
    // Every test executable starts out this way, so no test anywhere in the suite reaches the
    // maker's site. The update thread still runs and is joined as in the plug-in.
    ASSERT_EQ (ScopedUpdateServer::currentAddress(), std::optional<std::string> (""));

    const auto start = Clock::now();
    auto processor = std::make_unique<PalveroAudioProcessor>();

    ASSERT_TRUE (waitForQueryToEnd (*processor));
    EXPECT_FALSE (processor->updateAvailable.load());
    EXPECT_LT (millisecondsSince (start), 50.0);
}

TEST (UpdateCheck, AServerThatNeverAnswersIsGivenUpAndDestructionWaitsForIt)
{
    Answer silence;
    silence.silent = true;
    LoopbackHttpServer server (answerEvery (silence));

    // Two instances at once: one is destroyed right after construction, the other is kept and
    // its query waited for, so both ways of meeting a silent server take one timeout in all.
    const auto start = Clock::now();
    auto kept = makeProcessorAsking (server);
    auto discarded = makeProcessorAsking (server);
    const auto constructionMs = millisecondsSince (start);

    const auto destructionStart = Clock::now();
    discarded.reset();
    const auto destructionMs = millisecondsSince (destructionStart);

    ASSERT_TRUE (waitForQueryToEnd (*kept));
    const auto queryMs = millisecondsSince (start);
    EXPECT_FALSE (kept->updateAvailable.load());

    // Both requests arrived and both clients hung up on their own.
    EXPECT_EQ (server.requestCount(), 2u);
    EXPECT_TRUE (server.waitForUnansweredClosures (2, 2s));

    ::testing::Test::RecordProperty ("construction_ms", std::to_string (constructionMs));
    ::testing::Test::RecordProperty ("destruction_ms", std::to_string (destructionMs));
    ::testing::Test::RecordProperty ("silent_query_ms", std::to_string (queryMs));

    // The framework gives up once the server has sent nothing for the 3 s timeout (measured here
    // at 3.0 to 3.1 s); the upper bound leaves room for a slow, shared machine.
    const double timeoutMs = UpdateQuery::connectionTimeoutMs;
    EXPECT_LT (constructionMs, 400.0);
    EXPECT_GE (destructionMs, timeoutMs - 500.0);
    EXPECT_LT (destructionMs, timeoutMs + 3000.0);
    EXPECT_GE (queryMs, timeoutMs - 500.0);
    EXPECT_LT (queryMs, timeoutMs + 3000.0);

    // The kept instance's query is over, so its destruction does not wait again.
    const auto secondDestructionStart = Clock::now();
    kept.reset();
    EXPECT_LT (millisecondsSince (secondDestructionStart), 200.0);
}

TEST (UpdateCheck, EveryInstanceAsksForItself)
{
    LoopbackHttpServer server (answerEvery (status (202)));

    auto first = makeProcessorAsking (server);
    ASSERT_TRUE (waitForQueryToEnd (*first));
    auto second = makeProcessorAsking (server);
    ASSERT_TRUE (waitForQueryToEnd (*second));

    EXPECT_EQ (server.requestCount(), 2u);
    EXPECT_TRUE (first->updateAvailable.load());
    EXPECT_TRUE (second->updateAvailable.load());
}

TEST (UpdateCheck, DestroyingRightAfterConstructionEndsEachQueryCleanly)
{
    LoopbackHttpServer server (answerEvery (status (202)));
    const auto threadsBefore = threadsInThisProcess();
    constexpr int instances = 10;

    for (int i = 0; i < instances; ++i)
        makeProcessorAsking (server).reset();

    // Each destructor waited for its query, so every request has already been made and no
    // update thread is left behind.
    EXPECT_EQ (server.requestCount(), static_cast<std::size_t> (instances));
    EXPECT_EQ (threadsInThisProcess(), threadsBefore);
}

#else

TEST (UpdateCheckLeftOut, NoQueryIsMadeAndNoUpdateIsShown)
{
    LoopbackHttpServer server (answerEvery (status (202)));
    auto processor = makeProcessorAsking (server);

    EXPECT_TRUE (processor->backgroundStarted.load());
    EXPECT_FALSE (processor->updateThread.joinable());
    EXPECT_FALSE (server.waitForRequests (1, 500ms));
    EXPECT_FALSE (processor->updateAvailable.load());
}

#endif
