// A session's saved state as Pro Tools keeps it: the data model's chunks, read from one instance
// (GetChunkIDFromIndex, GetChunkSize, GetChunk) and given to a new one (SetChunk).

#include <gtest/gtest.h>

#include "AaxPluginUnderTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using aaxhost::AaxPluginUnderTest;

namespace
{
// The framework's AAX chunk, which carries the processor's own saved state.
constexpr AAX_CTypeID frameworkChunkId = 'juce';

// The framework's binary XML block (AudioProcessor::copyXmlToBinary): "VC2!" as a little-endian
// 32-bit number, the text's length, the XML text and a terminating zero.
constexpr uint32_t binaryXmlMagic = 0x21324356;

uint32_t littleEndian32 (const std::vector<char>& data, size_t offset)
{
    uint32_t value = 0;

    for (size_t i = 0; i < 4; ++i)
        value |= (uint32_t) (unsigned char) data[offset + i] << (8 * i);

    return value;
}

// The number in attribute="number" of the XML text; NaN when the attribute is not there.
double attributeValue (const std::string& xml, const std::string& attribute)
{
    const auto found = xml.find (" " + attribute + "=\"");

    if (found == std::string::npos)
        return std::nan ("");

    return std::strtod (xml.c_str() + found + attribute.size() + 3, nullptr);
}

constexpr double amountDefault = 0.5;
constexpr double amountChanged = 0.83;
} // namespace

TEST (AaxState, RoundTripsAChangedKnobThroughTheFrameworksChunk)
{
    auto& plugin = AaxPluginUnderTest::get();
    ASSERT_NE (plugin.effect(), nullptr) << "no single effect described (module '" << AaxPluginUnderTest::modulePath() << "')";

    auto saved = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    ASSERT_EQ (saved->error(), "");
    ASSERT_NEAR (saved->normalizedValue ("dbAmount"), amountDefault, 1.0e-6);
    ASSERT_EQ (saved->setNormalizedValue ("dbAmount", amountChanged), AAX_SUCCESS);

    const auto ids = saved->chunkIds();
    ASSERT_NE (std::find (ids.begin(), ids.end(), frameworkChunkId), ids.end()) << "no 'juce' chunk among the " << ids.size() << " chunk IDs";

    const auto chunk = saved->saveChunk (frameworkChunkId);
    ASSERT_EQ (chunk.result, AAX_SUCCESS) << "GetChunkSize / GetChunk";
    ASSERT_GT (chunk.data.size(), 9u) << "chunk of " << chunk.data.size() << " bytes";

    EXPECT_EQ (littleEndian32 (chunk.data, 0), binaryXmlMagic) << "not the framework's binary XML block";
    EXPECT_EQ (littleEndian32 (chunk.data, 4), (uint32_t) chunk.data.size() - 9) << "the block's text length";
    EXPECT_EQ (chunk.data.back(), '\0') << "the text is not terminated";

    const std::string xml (chunk.data.data() + 8, strnlen (chunk.data.data() + 8, chunk.data.size() - 8));
    EXPECT_NE (xml.find ("<MYPLUGINSETTINGS "), std::string::npos) << xml;
    EXPECT_NEAR (attributeValue (xml, "dbAmount"), amountChanged, 1.0e-6) << xml;

    auto restored = plugin.makeInstance (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    ASSERT_EQ (restored->error(), "");
    ASSERT_NEAR (restored->normalizedValue ("dbAmount"), amountDefault, 1.0e-6) << "a new instance starts at the default";

    EXPECT_EQ (restored->restoreChunk (frameworkChunkId, chunk), AAX_SUCCESS) << "SetChunk";
    EXPECT_NEAR (restored->normalizedValue ("dbAmount"), amountChanged, 1.0e-6) << "the knob did not come back";
    EXPECT_NEAR (restored->normalizedValue ("dbTrim"), 1.0, 1.0e-6) << "a knob that was not changed moved";

    // Restoring tells the host the values changed, so that its session and automation follow.
    bool hostTold = false;

    for (const auto& request : restored->controller().automation().allSetValueRequests())
        hostTold = hostTold || (request.parameterId == "dbAmount" && std::abs (request.normalizedValue - amountChanged) < 1.0e-6);

    EXPECT_TRUE (hostTold) << "no set-value request for dbAmount reached the host after SetChunk";
}
