// The update query over real TLS, against a server on the loopback interface with a certificate
// from an authority of the tests' own (tests/update/tls/make-test-certificates.sh). The product
// never turns certificate checking off: a certificate nobody trusts means no update, and the
// instance still goes promptly; the same server trusted by the test process alone (the authority
// added to the system's list in a mount namespace of the test's own, see
// tests/update/CMakeLists.txt) gives the update.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "processor/PalveroAudioProcessor.h"
#include "tests/update/LoopbackTlsServer.h"
#include "tools/common/ScopedUpdateServer.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string certificateFolder()
{
    const char* folder = std::getenv ("PALVERO_TLS_CERTIFICATES");
    return folder != nullptr ? folder : "";
}

std::unique_ptr<LoopbackTlsServer> makeServer (int status)
{
    const auto folder = certificateFolder();
    return std::make_unique<LoopbackTlsServer> (folder + "/server.pem", folder + "/server.key", status);
}

std::unique_ptr<PalveroAudioProcessor> makeProcessorAsking (const LoopbackTlsServer& server)
{
    const ScopedUpdateServer redirect { server.address() };
    return std::make_unique<PalveroAudioProcessor>();
}

template <typename Condition>
bool becomesTrueWithin (Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;

    while (! condition() && Clock::now() < deadline)
        std::this_thread::sleep_for (2ms);

    return condition();
}

double millisecondsToDestroy (std::unique_ptr<PalveroAudioProcessor>& processor)
{
    const auto start = Clock::now();
    processor.reset();
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}
} // namespace

TEST (UpdateCheckOverTls, ACertificateNobodyTrustsMeansNoUpdateAndTheInstanceGoesPromptly)
{
    ASSERT_FALSE (certificateFolder().empty()) << "PALVERO_TLS_CERTIFICATES names no folder";
    const auto server = makeServer (202);
    ASSERT_TRUE (server->isServing());

    auto processor = makeProcessorAsking (*server);

    // The query reaches the server and breaks off in the handshake.
    ASSERT_TRUE (becomesTrueWithin ([&] { return server->failedHandshakes() > 0; }, 5000ms));
    EXPECT_EQ (server->completedHandshakes(), 0);
    EXPECT_EQ (server->answeredRequests(), 0);
    EXPECT_FALSE (processor->updateAvailable.load());

    const auto destroyMs = millisecondsToDestroy (processor);
    ::testing::Test::RecordProperty ("destroy_ms", std::to_string (destroyMs));
    EXPECT_LT (destroyMs, 2000.0);
}

TEST (UpdateCheckOverTls, AnAuthorityTheProcessTrustsGivesTheUpdate)
{
    if (std::getenv ("PALVERO_TLS_AUTHORITY_TRUSTED") == nullptr)
        GTEST_SKIP() << "runs with the test authority in the trusted list (ctest runs it so, in a mount namespace)";

    const auto server = makeServer (202);
    ASSERT_TRUE (server->isServing());

    auto processor = makeProcessorAsking (*server);

    EXPECT_TRUE (becomesTrueWithin ([&] { return processor->updateAvailable.load(); }, 5000ms));
    EXPECT_EQ (server->completedHandshakes(), 1);
    EXPECT_EQ (server->answeredRequests(), 1);
    EXPECT_EQ (server->failedHandshakes(), 0);
}
