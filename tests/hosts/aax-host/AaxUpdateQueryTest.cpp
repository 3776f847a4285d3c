// The product's one update query, as the plug-in makes it while it describes itself: the
// framework builds and destroys a temporary processor in ACFRegisterPlugin, that processor starts
// the query on a thread of its own and its destructor waits for it. The tests run in a network
// namespace with no way out, where the query fails at once; the WinINet calls it makes are
// counted in the module's import table (WinInetRequestCounter).

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"
#include "WinInetRequestCounter.h"

#include <wininet.h>

#include <string>

using aaxhost::AaxPluginUnderTest;
using aaxhost::WinInetRequestCounter;

namespace
{
// A build configured without the update query (PALVERO_UPDATE_CHECK off) asks nobody.
#if defined(PALVERO_EXPECTED_UPDATE_QUERIES)
constexpr size_t queriesPerProcessor = PALVERO_EXPECTED_UPDATE_QUERIES;
#else
constexpr size_t queriesPerProcessor = 1;
#endif

struct Server
{
    bool secure = false;
    std::string host;
    unsigned port = 0;
};

// "https://host[:port]" as the build's update address gives it.
Server serverOf (const std::string& address)
{
    Server server;
    auto rest = address;
    const std::string https = "https://", http = "http://";

    if (rest.rfind (https, 0) == 0)
    {
        server.secure = true;
        rest = rest.substr (https.size());
    }
    else if (rest.rfind (http, 0) == 0)
    {
        rest = rest.substr (http.size());
    }

    rest = rest.substr (0, rest.find ('/'));
    const auto colon = rest.find (':');
    server.host = rest.substr (0, colon);
    server.port = colon != std::string::npos ? (unsigned) std::stoul (rest.substr (colon + 1)) : (server.secure ? 443u : 80u);
    return server;
}

class AaxUpdateQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.module().isLoaded()) << "module '" << AaxPluginUnderTest::modulePath() << "': " << plugin.module().getError();
        ASSERT_TRUE (plugin.requestCounterInstalled()) << "the module does not import InternetConnectW and HttpOpenRequestW from WININET.dll";
    }

    AaxPluginUnderTest& plugin = AaxPluginUnderTest::get();
};
} // namespace

TEST_F (AaxUpdateQuery, DescribingThePluginAsksOnceEachTime)
{
    EXPECT_EQ (plugin.requestsDuringRegistration(), queriesPerProcessor) << "HTTP requests opened during the process's first ACFRegisterPlugin";

    for (int call = 2; call <= 3; ++call)
    {
        const auto before = WinInetRequestCounter::requests().size();
        ACFPtr<aaxhost::RecordingCollection> description;
        EXPECT_EQ (plugin.module().registerPlugin (plugin.hostUnknown(), description), ACF_OK) << "ACFRegisterPlugin call " << call;
        // ACFRegisterPlugin returns after the temporary processor's destructor has waited for its query.
        EXPECT_EQ (WinInetRequestCounter::requests().size() - before, queriesPerProcessor)
            << "HTTP requests opened during ACFRegisterPlugin call " << call;
    }
}

TEST_F (AaxUpdateQuery, AsksTheMakersSiteOverHttps)
{
#if ! defined(PALVERO_EXPECTED_UPDATE_SERVER)
    GTEST_SKIP() << "the build gave no update address";
#else
    if (queriesPerProcessor == 0)
        GTEST_SKIP() << "this build asks nobody";

    const auto expected = serverOf (PALVERO_EXPECTED_UPDATE_SERVER);
    const auto connections = WinInetRequestCounter::connections();
    const auto requests = WinInetRequestCounter::requests();
    ASSERT_FALSE (connections.empty()) << "no InternetConnectW call";
    ASSERT_FALSE (requests.empty()) << "no HttpOpenRequestW call";

    for (const auto& connection : connections)
    {
        EXPECT_EQ (connection.server, expected.host);
        EXPECT_EQ (connection.port, expected.port);
    }

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.verb, "GET");
        EXPECT_EQ (request.object.rfind ("/palvero_update.php?v=1.0.1", 0), 0u) << "asked for " << request.object;
        EXPECT_EQ ((request.flags & INTERNET_FLAG_SECURE) != 0, expected.secure) << "flags 0x" << std::hex << request.flags;
    }
#endif
}
