#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "processor/PalveroAudioProcessor.h"

// Saved state as a damaged or hostile session file hands it over: the restore finishes, stays
// inside the bytes it was given, and refuses what is not a well-formed settings element. The
// framework's XML reader loops for ever, recurses without limit or reads past its buffer on some of
// these; under AddressSanitizer the reads past the end show as reports, elsewhere as hangs and
// crashes. The libFuzzer target in tests/fuzz runs the same entry point on generated input.
namespace
{
using Values = std::array<float, 6>;

constexpr Values defaults { 1.0f, 1.0f, 0.5f, 0.3f, 0.0f, 0.5f };

Values valuesOf (PalveroAudioProcessor& p)
{
    return { p.enableParam->get() ? 1.0f : 0.0f, p.trimParam->get(), p.amountParam->get(),
             p.wideParam->get(), p.bassParam->get(), p.outParam->get() };
}

// The framework's binary XML block around raw text bytes, with an explicit length field.
std::string blockAround (const std::string& text, int lengthField)
{
    std::string block = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back ((char) ((lengthField >> shift) & 0xff));
    return block + text;
}

std::string blockAround (const std::string& text)
{
    return blockAround (text, (int) text.size()) + std::string (1, '\0');
}

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Restores on a thread of its own and gives up on a restore that does not finish, so a hang shows
// as a failure instead of a stuck test run.
Values restoreWithin (const std::string& block, std::chrono::seconds limit = std::chrono::seconds (30))
{
    auto processor = std::make_shared<PalveroAudioProcessor>();
    auto finished = std::async (std::launch::async, [processor, block]
    {
        processor->setStateInformation (block.data(), (int) block.size());
    });

    if (finished.wait_for (limit) != std::future_status::ready)
    {
        ADD_FAILURE() << "restoring did not finish within " << limit.count() << " s";
        std::_Exit (1);   // the restoring thread cannot be stopped
    }

    return valuesOf (*processor);
}
} // namespace

TEST (DamagedSavedState, RestoringFinishesWhateverTheElementHolds)
{
    std::string deepNesting = declaration + "<MYPLUGINSETTINGS dbTrim=\"0.4\">";
    for (int level = 0; level < 100000; ++level)
        deepNesting += "<a>";

    struct Case { const char* what; std::string text; Values expected; };
    const Case cases[] = {
        // The reader's loop over an element's content skips the instruction, rolls back to it,
        // and goes round again for ever.
        { "processing instruction followed by text inside the element",
          declaration + "<MYPLUGINSETTINGS dbTrim=\"0.3\"><?note?>text</MYPLUGINSETTINGS>",
          { 1.0f, 0.3f, 0.5f, 0.3f, 0.0f, 0.5f } },
        // One level of recursion per element: a few thousand levels exhaust a thread's stack.
        { "100000 nested elements", deepNesting, { 1.0f, 0.4f, 0.5f, 0.3f, 0.0f, 0.5f } },
        // Entities of a document type declaration expand recursively; saved settings never
        // carry one.
        { "document type with a self-referencing entity",
          declaration + "<!DOCTYPE MYPLUGINSETTINGS [<!ENTITY a \"x&a;\">]><MYPLUGINSETTINGS dbTrim=\"&a;\" dbOut=\"0.1\"/>",
          defaults },
    };

    for (const auto& c : cases)
        EXPECT_EQ (restoreWithin (blockAround (c.text)), c.expected) << c.what;
}

TEST (DamagedSavedState, TextThatIsNotWellFormedUtf8IsRefused)
{
    const std::string element = declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" dbOut=\"0.9\"/>";

    struct Case { const char* what; std::string block; };
    const Case cases[] = {
        // The length field claims more than is there, so the text ends on the lead byte.
        { "lead byte of a 4-byte character as the last byte", blockAround (element + "\xf0", (int) element.size() + 40) },
        { "lead byte of a 2-byte character before the end", blockAround (element + "\xc3") },
        { "byte that never occurs in UTF-8", blockAround (declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\xff\"/>") },
        { "overlong form", blockAround (declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" name=\"\xc0\xaf\"/>") },
        { "surrogate", blockAround (declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" name=\"\xed\xa0\x80\"/>") },
        { "continuation byte on its own", blockAround (declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" name=\"\x80\"/>") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (restoreWithin (c.block), defaults) << c.what;

    // Well-formed characters of any length are fine.
    const auto accented = blockAround (declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" name=\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\x9b\"/>");
    EXPECT_EQ (restoreWithin (accented), (Values { 1.0f, 0.2f, 0.5f, 0.3f, 0.0f, 0.5f }));
}

TEST (DamagedSavedState, TextCutOffInsideAnAttributeIsRefused)
{
    // The reader steps one character past the end of a character reference that the text cuts
    // off, and on past the zero that ends it: into the bytes behind the block, or into whatever
    // the block holds after a zero byte.
    const std::string afterAZero = std::string ("&#x") + '\0' + "&" + std::string (60, '\xff') + "ap;";

    const std::vector<std::string> cuts { "&#x41", "&#65", "&amp", "0.5", afterAZero };

    for (const auto& cut : cuts)
    {
        const auto text = declaration + "<MYPLUGINSETTINGS dbTrim=\"0.2\" dbOut=\"" + cut;
        EXPECT_EQ (restoreWithin (blockAround (text, (int) text.size())), defaults) << cut.c_str();
    }
}

TEST (DamagedSavedState, NumbersWithEndlessExponentsReadAsInfinityOrZero)
{
    // The framework's number reader collects an exponent's digits in an int: past nine digits it
    // overflows and turns a vanishing number into a huge one or back.
    const auto block = blockAround (declaration + "<MYPLUGINSETTINGS dbEnable=\"1e-99999999999\" dbTrim=\"5e+00000000000000000003\" "
                                                  "dbAmount=\"1e4294967297\" dbWide=\"0.5E-2147483649\" dbBass=\"1e99999999999\" "
                                                  "dbOut=\"2e-0999999999\"/>");
    EXPECT_EQ (restoreWithin (block), (Values { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f }));
}

TEST (DamagedSavedState, NoDataAtAllChangesNothing)
{
    PalveroAudioProcessor processor;
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation ("VC2!", -1);
    EXPECT_EQ (valuesOf (processor), defaults);
}
