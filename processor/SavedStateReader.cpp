/*
 * Turns a saved-state block into an XML element and reads numbers from such elements, screening
 * the input before the framework parses it. Header checks come first, then the text is cut at its
 * end or first zero byte, checked as UTF-8, copied into a padded buffer and parsed. Each refusal
 * on that path returns null, so callers must test the result. Nothing is kept between calls.
 */
#include "processor/SavedStateReader.h"

#include <cstring>
#include <string>

namespace
{
// First four bytes of the framework's binary XML block ("VC2!" little-endian).
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isWellFormedUtf8 (const unsigned char* text, size_t numBytes)
{
    size_t i = 0;

    while (i < numBytes)
    {
        const unsigned char lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t continuationBytes = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xbf;

        // The 0xed case must stay ahead of the 0xe1 to 0xef range, which would otherwise take it
        // and let surrogates through: ED A0 80 (U+D800) fails because A0 is above 9F. Stray
        // continuation bytes, 0xc0, 0xc1 and leads above 0xf4 reach the final else.
        if (lead >= 0xc2 && lead <= 0xdf)       continuationBytes = 1;
        else if (lead == 0xe0)                  { continuationBytes = 2; secondLow = 0xa0; }
        else if (lead == 0xed)                  { continuationBytes = 2; secondHigh = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  continuationBytes = 2;
        else if (lead == 0xf0)                  { continuationBytes = 3; secondLow = 0x90; }
        else if (lead == 0xf4)                  { continuationBytes = 3; secondHigh = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  continuationBytes = 3;
        else                                    return false;

        // The remaining count includes the lead byte, hence <=: text ending in E3 81 has 2 bytes
        // left but needs 3. This keeps text[i + k] inside the buffer.
        if (numBytes - i <= continuationBytes)
            return false;

        for (size_t k = 1; k <= continuationBytes; ++k)
        {
            const unsigned char byte = text[i + k];
            const unsigned char low = k == 1 ? secondLow : 0x80;
            const unsigned char high = k == 1 ? secondHigh : 0xbf;

            if (byte < low || byte > high)
                return false;
        }

        i += continuationBytes + 1;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> SavedStateReader::readSettingsElement (const void* data, int sizeInBytes)
{
    constexpr size_t spareZeroBytes = 8;

    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    // A length field with its top bit set turns negative here, so 0xffffffff becomes -1 and is
    // refused below.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return nullptr;

    // A zero byte ends the text for the reader, but the reader can step over one (see above):
    // the text is cut there, so what lies beyond is never read.
    auto numTextBytes = (size_t) juce::jmin (sizeInBytes - 8, textLength);

    if (const auto* zero = std::memchr (bytes + 8, 0, numTextBytes))
        numTextBytes = (size_t) (static_cast<const unsigned char*> (zero) - (bytes + 8));

    if (! isWellFormedUtf8 (bytes + 8, numTextBytes))
        return nullptr;

    // The block starts zero-filled and the copy covers only numTextBytes, so the last eight bytes
    // stay zero.
    juce::MemoryBlock buffer (numTextBytes + spareZeroBytes, true);
    buffer.copyFrom (bytes + 8, 0, numTextBytes);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (buffer.getData()), (int) buffer.getSize());

    if (text.contains ("<!DOCTYPE"))
        return nullptr;

    return juce::XmlDocument (text).getDocumentElement (true);
}

double SavedStateReader::numberAttribute (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    constexpr size_t longestExponentDigits = 9;

    // Only a missing attribute gives fallback; text that is present but not a number still goes to
    // getDoubleValue.
    if (! element.hasAttribute (name))
        return fallback;

    const auto text = element.getStringAttribute (name).toStdString();
    std::string safe;
    safe.reserve (text.size());

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i++];
        safe += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            safe += text[i++];

        const auto digitsStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;

        // Leading zeros don't count towards the limit: 1e0000000000005 is copied unchanged, while
        // 1e-1234567890 becomes 1e-999999999.
        auto significantStart = digitsStart;
        while (significantStart < i && text[significantStart] == '0')
            ++significantStart;

        if (i - significantStart > longestExponentDigits)
            safe += std::string (longestExponentDigits, '9');
        else
            safe.append (text, digitsStart, i - digitsStart);
    }

    return juce::String (safe).getDoubleValue();
}
