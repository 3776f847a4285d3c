// The module as Pro Tools' loader finds it: its export table and the SDK version it was built with.

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"

#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;

namespace
{
// The ACF entry points, in the order of the export table (sorted by name), ordinals from 1.
const std::vector<std::string> entryPointNames { "ACFCanUnloadNow", "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
                                                 "ACFRegisterPlugin", "ACFShutdown", "ACFStartup" };

// Shares the process-wide plug-in with the other tests. A failed assertion in SetUp keeps the test
// body from running, so the bodies use the module without checking that it loaded.
class AaxExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.module().isLoaded()) << "module '" << AaxPluginUnderTest::modulePath() << "': " << plugin.module().getError();
    }

    AaxPluginUnderTest& plugin = AaxPluginUnderTest::get();
};
} // namespace

TEST_F (AaxExports, ExportTableIsNamedAfterTheModule)
{
    EXPECT_EQ (plugin.module().exportTable().moduleName, "Palvero.aaxdll")
        << "the export directory's module name, which Pro Tools reports the plug-in under";
}

TEST_F (AaxExports, ExportsExactlyTheSevenAcfEntryPointsWithOrdinalsOneToSeven)
{
    const auto table = plugin.module().exportTable();
    EXPECT_EQ (table.ordinalBase, 1u);
    EXPECT_EQ (table.numFunctions, 7u) << "functions in the export address table";
    EXPECT_EQ (table.names, entryPointNames) << "exported names, in the table's order";

    for (size_t i = 0; i < entryPointNames.size(); ++i)
    {
        // The names are sorted and ordinals start at 1, so ACFCanUnloadNow at index 0 must have
        // ordinal 1 and ACFStartup at index 6 ordinal 7.
        const auto ordinal = (uint16_t) (i + 1);
        SCOPED_TRACE (entryPointNames[i] + " at ordinal " + std::to_string (ordinal));

        // A table with too few names has already failed above without ending the test, so the
        // index is checked before it is used.
        if (i < table.nameOrdinals.size())
            EXPECT_EQ (table.nameOrdinals[i], (uint32_t) ordinal) << "the name table's ordinal for the name";

        // The system's own lookup is asked as well as the parsed table: both routes must lead to
        // the same address.
        void* byName = plugin.module().entryPoint (entryPointNames[i].c_str());
        ASSERT_NE (byName, nullptr) << "GetProcAddress by name found nothing";
        EXPECT_EQ (plugin.module().entryPointByOrdinal (ordinal), byName) << "GetProcAddress by ordinal gives another function";
    }

    EXPECT_EQ (plugin.module().entryPointByOrdinal (8), nullptr) << "an eighth ordinal resolves";
}

TEST_F (AaxExports, ReportsAaxSdk29Revision20209000)
{
    acfUInt64 version = 0;
    // Ends the test on failure, as version would still be 0 and the two checks below would only
    // repeat the problem.
    ASSERT_EQ (plugin.module().sdkVersion (version), ACF_OK);
    EXPECT_EQ (version >> 32, 0x0209u) << "SDK version in the upper 32 bits (2.9)";
    EXPECT_EQ (version & 0xffffffffu, 20209000u) << "SDK revision in the lower 32 bits";
}

TEST_F (AaxExports, StartsUpWithTheHostsFactory)
{
    EXPECT_EQ (plugin.startupResult(), ACF_OK) << "ACFStartup";
}
