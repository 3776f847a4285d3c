/*
 * Reads a font file whole into memory and builds the typeface from those bytes; failures are
 * appended to the caller's text, so several loads can share one string.
 */
#include "tools/common/DejaVuTypefaces.h"

namespace
{
// Debian's fonts-dejavu-core and fonts-dejavu-extra.
constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu/";
} // namespace

juce::Typeface::Ptr DejaVuTypefaces::load (const juce::String& fileName, juce::String& problems)
{
    juce::MemoryBlock data;
    const juce::File file (juce::String (fontFolder) + fileName);

    // An empty file can load successfully, so its size is tested too.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
    {
        problems << "missing font " << file.getFullPathName() << " (Debian packages fonts-dejavu-core, fonts-dejavu-extra)\n";
        return {};
    }

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
