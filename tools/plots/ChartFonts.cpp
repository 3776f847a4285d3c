#include "tools/plots/ChartFonts.h"

namespace
{
// Debian's fonts-dejavu-core.
constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu/";
} // namespace

ChartFonts::ChartFonts()
{
    sans = loadTypeface ("DejaVuSans.ttf");
    sansBold = loadTypeface ("DejaVuSans-Bold.ttf");
}

juce::Typeface::Ptr ChartFonts::loadTypeface (const juce::String& fileName)
{
    juce::MemoryBlock data;
    const juce::File file (juce::String (fontFolder) + fileName);

    if (! file.loadFileAsData (data) || data.getSize() == 0)
    {
        problem << "missing font " << file.getFullPathName() << " (Debian package fonts-dejavu-core)\n";
        return {};
    }

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool ChartFonts::isReady() const { return problem.isEmpty(); }
juce::String ChartFonts::getProblem() const { return problem; }

juce::Font ChartFonts::regular (float heightPx) const { return fontFor (sans, heightPx); }
juce::Font ChartFonts::bold (float heightPx) const { return fontFor (sansBold, heightPx); }

juce::Font ChartFonts::fontFor (const juce::Typeface::Ptr& typeface, float heightPx)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (heightPx));
   #else
    return juce::Font (typeface).withHeight (heightPx);
   #endif
}
