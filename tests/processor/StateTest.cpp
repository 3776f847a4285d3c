/*
 * Drives the processor's state save and restore through its public entry points and compares the
 * resulting knob values with plain literals. Small helpers build binary blocks around hand-written
 * XML, so a test can falsify the magic number, the length field, the tag or the attributes one at
 * a time. The fixture attaches a listener to its processor, which lets tests check how many value
 * changes a restore reports as well as where the knobs end up. Exact comparison is used for round
 * trips, and a small tolerance where decimal literals meet snapped floats.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "processor/PalveroAudioProcessor.h"

namespace
{
// Counts every value change a host would be told about.
struct ChangeCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

using Values = std::array<float, 6>;

// Values on the 0.001 grid are compared to their decimal literals within float rounding.
::testing::AssertionResult sameValues (const Values& actual, const Values& expected)
{
    // Stops at the first value that is off, so the message names one index in the order used by
    // valuesOf: 0 is Enable, 5 is Out.
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs (actual[i] - expected[i]) > 1.0e-6f)
            return ::testing::AssertionFailure() << "value " << i << " is " << actual[i] << ", expected " << expected[i];

    return ::testing::AssertionSuccess();
}

// The order here is the order of every expected literal in these tests: Enable, Trim, Amount,
// Wide, Bass, Out. Enable is turned into 1 or 0 so that it fits the float array.
Values valuesOf (PalveroAudioProcessor& p)
{
    return { p.enableParam->get() ? 1.0f : 0.0f, p.trimParam->get(), p.amountParam->get(),
             p.wideParam->get(), p.bassParam->get(), p.outParam->get() };
}

// The framework's binary XML block around a piece of text, with an explicit length field.
juce::MemoryBlock blockAround (const juce::String& xmlText, std::optional<int> lengthField = {}, juce::uint32 magic = 0x21324356)
{
    // The pointer refers to storage owned by xmlText, which outlives this function's use of it.
    const auto utf8 = xmlText.toUTF8();
    const auto textBytes = (int) std::strlen (utf8.getAddress());

    juce::MemoryOutputStream out;
    // Integers go out lowest byte first, so the default 0x21324356 becomes the bytes 56 43 32 21,
    // which read "VC2!".
    out.writeInt ((int) magic);
    // The length counts the text alone, without the closing zero. A caller's own value replaces
    // only this field; the bytes written after it stay the same.
    out.writeInt (lengthField.value_or (textBytes));
    out.write (utf8.getAddress(), (size_t) textBytes);
    // This zero ends the text and brings the block to 4 + 4 + textBytes + 1 bytes, the 9 bytes of
    // overhead the save test checks for.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockWithSettings (const juce::String& attributes, const juce::String& tag = "MYPLUGINSETTINGS")
{
    return blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>");
}

// GoogleTest builds a new fixture for each test, so every test starts with default knobs and a
// count of zero. The listener is removed in TearDown, before the counter it points to is
// destroyed.
struct StateFixture : ::testing::Test
{
    PalveroAudioProcessor processor;
    ChangeCounter counter;

    void SetUp() override { processor.addListener (&counter); }
    void TearDown() override { processor.removeListener (&counter); }

    void restore (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }
};
} // namespace

TEST_F (StateFixture, SavesTheSixValuesAsOneLineOfXmlInTheFrameworkBlock)
{
    juce::MemoryBlock saved;
    // Saving has to replace what the block holds. If it appended, the magic number would not be
    // found at byte 0 below.
    saved.append ("stale contents", 14);
    processor.getStateInformation (saved);

    // Has to be fatal: the checks below read bytes 4 to 7 and subtract 9 from an unsigned size,
    // which would wrap round on a shorter block.
    ASSERT_GT (saved.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (saved.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    // Put together byte by byte, so the check holds whatever the byte order of the machine running
    // it.
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ (length, saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) length);
    // The expected start breaks off inside Wide's number, since 0.3f widened to a double is about
    // 0.3000000119 and the last digits depend on how it is printed. The end of the line is checked
    // separately.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbEnable=\"1\" "
                                  "dbTrim=\"1.0\" dbAmount=\"0.5\" dbWide=\"0.3000000")) << text;
    EXPECT_TRUE (text.endsWith ("\" dbBass=\"0.0\" dbOut=\"0.5\"/>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    // Wide's default is the float 0.3 widened to a double: it must read back as that float.
    const auto wide = text.fromFirstOccurrenceOf ("dbWide=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    EXPECT_EQ ((float) wide.getDoubleValue(), 0.3f);
}

// Pins the saved format with fixed text instead of a fresh save, so a change made to writer and
// reader together still shows here. The long decimals are floats widened to doubles: 0.8f prints
// as 0.800000011920929.
TEST_F (StateFixture, ABlockSavedByVersion101StillRestores)
{
    // Saved by this release with Enable off, Trim 0.25, Amount 0.8, Wide 1, Bass 0.5, Out 0.123.
    restore (blockWithSettings ("dbEnable=\"0\" dbTrim=\"0.25\" dbAmount=\"0.800000011920929\" dbWide=\"1.0\" "
                                "dbBass=\"0.5\" dbOut=\"0.1230000033974648\""));

    EXPECT_TRUE (sameValues (valuesOf (processor), (Values { 0.0f, 0.25f, 0.8f, 1.0f, 0.5f, 0.123f })));
}

TEST_F (StateFixture, RoundTripsIntoAFreshInstanceWithoutSpuriousChanges)
{
    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);
    // The knobs already hold these values, so the restore must not report a single change to the
    // host.
    restore (defaults);
    EXPECT_EQ (counter.changes, 0);

    PalveroAudioProcessor source;
    // Each value differs from its default, which is why the restore below must report exactly six
    // changes. The counter listens to the fixture's processor, not to this one.
    source.enableParam->setValueNotifyingHost (0.0f);
    source.trimParam->setValueNotifyingHost (0.333f);
    source.amountParam->setValueNotifyingHost (0.999f);
    source.wideParam->setValueNotifyingHost (0.001f);
    source.bassParam->setValueNotifyingHost (0.75f);
    source.outParam->setValueNotifyingHost (0.0f);

    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    restore (saved);

    // Compared without a tolerance: a save and a restore must bring back the very same floats.
    EXPECT_EQ (valuesOf (processor), valuesOf (source));
    EXPECT_EQ (counter.changes, 6);
}

TEST_F (StateFixture, OnlyTheAttributesPresentChangeAndTheTagIgnoresLetterCase)
{
    restore (blockWithSettings ("dbOut=\"0.75\""));
    EXPECT_TRUE (sameValues (valuesOf (processor), (Values { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.75f })));
    EXPECT_EQ (counter.changes, 1);

    // An unknown attribute is ignored, and a tag in other letter case is still accepted.
    restore (blockWithSettings ("dbBass=\"0.5\" somethingElse=\"7\"", "myPluginSettings"));
    EXPECT_FLOAT_EQ (processor.bassParam->get(), 0.5f);
}

// Shows the path from text to knob: a leading number is read and the rest ignored ("  0.7 dB"
// gives 0.7), text without a number gives 0, the result is held within 0 to 1, and then it is
// snapped to the 0.001 grid (0.12345 gives 0.123). Enable is not rounded at one half: 0.4 switches
// it on.
TEST_F (StateFixture, AttributeTextIsReadAsANumberThenClampedAndSnapped)
{
    struct Case { const char* attributes; Values expected; };
    const Case cases[] = {
        { "dbEnable=\"0.4\"", { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbEnable=\"0\"", { 0.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbEnable=\"off\"", { 0.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbTrim=\"2\"", { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbTrim=\"0.12345\"", { 1.0f, 0.123f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbAmount=\"-3\"", { 1.0f, 1.0f, 0.0f, 0.3f, 0.0f, 0.5f } },
        { "dbWide=\"  0.7 dB\"", { 1.0f, 1.0f, 0.5f, 0.7f, 0.0f, 0.5f } },
        { "dbBass=\"loud\"", { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
        { "dbOut=\"inf\"", { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 1.0f } },
        // Not a number cannot be clamped into range: it leaves the knob where it is.
        { "dbOut=\"nan\"", { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, because attributes that are absent leave their knobs
        // alone and an earlier case would otherwise show through.
        PalveroAudioProcessor fresh;
        // Both temporary blocks live until the end of this statement, so the pointer stays good
        // for the whole call.
        fresh.setStateInformation (blockWithSettings (c.attributes).getData(), (int) blockWithSettings (c.attributes).getSize());
        EXPECT_TRUE (sameValues (valuesOf (fresh), c.expected)) << c.attributes;
    }
}

TEST_F (StateFixture, ForeignOrDamagedBlocksChangeNothing)
{
    // Its first 8 bytes are a correct magic number and length with no text behind them, which is
    // the "eight bytes" case.
    const auto valid = blockWithSettings ("dbEnable=\"0\" dbTrim=\"0.1\" dbOut=\"0.2\"");
    const juce::String validXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbTrim=\"0.1\"/>");

    struct Case { const char* what; juce::MemoryBlock block; };
    // Each case breaks one thing. The truncated text keeps 50 characters: 39 of declaration and
    // its space, then "<MYPLUGINSE", so it ends inside the tag name while its length field still
    // matches the bytes.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", blockAround (validXml, {}, 0x12345678) },
        { "zero length", blockAround (validXml, 0) },
        { "negative length", blockAround (validXml, (int) 0x80000000u) },
        { "not XML", blockAround ("this is not xml at all") },
        { "truncated XML", blockAround (validXml.substring (0, 50)) },
        { "another plug-in's element", blockWithSettings ("dbTrim=\"0.1\"", "OTHERSETTINGS") },
        { "raw XML without the block", juce::MemoryBlock (validXml.toRawUTF8(), validXml.getNumBytesAsUTF8()) },
    };

    for (const auto& c : cases)
    {
        // All cases share the fixture's processor, so the count checked at the end covers every
        // one of them, even a change that a later block undid.
        restore (c.block);
        EXPECT_TRUE (sameValues (valuesOf (processor), (Values { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f }))) << c.what;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (StateFixture, ALengthFieldBeyondTheDataUsesTheBytesPresent)
{
    const juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbTrim=\"0.25\"/>");
    // The field claims 100000 bytes where fewer than a hundred follow. The restore must limit
    // itself to what is there and still find Trim.
    restore (blockAround (xml, 100000));
    EXPECT_FLOAT_EQ (processor.trimParam->get(), 0.25f);
}
