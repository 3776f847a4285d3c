// After every test of the run: the plug-in must have reported no failed assertion to the host (the
// SDK's AAX_ASSERT reaches the host's services in release builds too), and it is shut down
// (ACFShutdown) while the process and the module are still whole, as a host does before it quits.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"

namespace
{
class AaxHostEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (auto* plugin = aaxhost::AaxPluginUnderTest::existing())
            for (const auto& failure : plugin->host().traceLog().assertionFailures())
                ADD_FAILURE() << "the plug-in reported a failed assertion to the host: " << failure;

        aaxhost::AaxPluginUnderTest::release();
    }
};

[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment (new AaxHostEnvironment);
} // namespace
