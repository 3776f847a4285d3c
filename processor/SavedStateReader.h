#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the processor's saved settings back from the block a host hands over on restore, without
// trusting the block's lengths, its text or its numbers.
class SavedStateReader
{
public:
    // The settings element of a saved block: the framework's binary XML block (more than 8 bytes,
    // the magic, a positive length field, the text cut to the bytes present), read here instead of
    // with getXmlFromBinary because its XML reader cannot be trusted with damaged or hostile text,
    // and a host hands us whatever its session file holds:
    //  - it moves through text by the length each UTF-8 lead byte announces without checking the
    //    bytes it passes, and steps one character past the end of text that stops inside a
    //    character reference ("&#x41" as the last bytes): both read past the end of the buffer.
    //    Text that is not well-formed UTF-8 is no XML document and is refused; the rest ends at its
    //    first zero byte and gets spare zero bytes behind it.
    //  - inside an element, a processing instruction followed by text sends it round in an endless
    //    loop, and nesting recurses without limit. Only the element's tag and attributes are read,
    //    so the reader never enters what the element holds; children are ignored in any case.
    //  - a document type declaration's entities expand recursively. Saved settings never carry
    //    one, so text that holds one is refused.
    static std::unique_ptr<juce::XmlElement> readSettingsElement (const void* data, int sizeInBytes);

    // An attribute read as a number by the framework's rule (getDoubleAttribute), or fallback when
    // it is missing. The framework's reader gathers an exponent's digits in an int, which more than
    // nine significant digits overflow: such a run is cut to nine nines first. Any exponent that
    // long lies far past what a double holds, so the reader still gives the infinity or zero it
    // means.
    static double numberAttribute (const juce::XmlElement& element, const juce::String& name, double fallback);

private:
    SavedStateReader() = delete;
};
