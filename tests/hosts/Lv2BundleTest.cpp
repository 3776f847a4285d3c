// The built LV2 bundle's description, as a host reads it from manifest.ttl and dsp.ttl before
// loading any code: the plug-in's URI, its class (so hosts list it among the compressors), names
// and version.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
const juce::String pluginUri = "<https://korven-sona.com/plugins/palvero>";

// The statements about the plug-in itself: from its URI as subject to the closing full stop.
juce::String pluginStatements (const juce::String& turtle)
{
    const auto start = turtle.indexOf (pluginUri + "\n");

    if (start < 0)
        return {};

    const auto end = turtle.indexOf (start, " .\n");
    return turtle.substring (start, end < 0 ? turtle.length() : end + 2);
}
} // namespace

TEST (Lv2Bundle, DeclaresTheCompressorClassNamesAndVersionUnderThePluginUri)
{
    const juce::File bundle (PALVERO_LV2_BUNDLE);
    const auto manifest = pluginStatements (bundle.getChildFile ("manifest.ttl").loadFileAsString());
    const auto description = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto plugin = pluginStatements (description);

    ASSERT_TRUE (manifest.isNotEmpty()) << "manifest.ttl says nothing about " << pluginUri;
    EXPECT_TRUE (manifest.contains ("\ta lv2:Plugin, lv2:CompressorPlugin ;\n")) << manifest;
    EXPECT_TRUE (manifest.contains ("lv2:binary <")) << manifest;

    ASSERT_TRUE (plugin.isNotEmpty()) << "dsp.ttl says nothing about " << pluginUri;
    for (const char* statement : { "\ta lv2:Plugin, lv2:CompressorPlugin ;\n",
                                   "\tdoap:name \"Palvero\" ;\n",
                                   "\tlv2:minorVersion 0 ;\n",
                                   "\tlv2:microVersion 1 ;\n",
                                   "\t\tfoaf:name \"KORVEN-SONA\" ;\n",
                                   "\t\tdoap:revision \"1.0.1\" ;\n" })
        EXPECT_TRUE (plugin.contains (statement)) << "missing: " << statement;

    // No other subject claims a plug-in class.
    EXPECT_EQ (description.indexOf ("lv2:CompressorPlugin"), description.lastIndexOf ("lv2:CompressorPlugin"));
}
