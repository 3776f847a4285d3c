/*
 * Loads two typefaces once, in the constructor, and makes a font of the requested height from them
 * on each call. The problem text doubles as the ready flag, so callers should check isReady()
 * before asking for fonts.
 */
#include "tools/plots/ChartFonts.h"

#include "tools/common/DejaVuTypefaces.h"

ChartFonts::ChartFonts()
{
    // Both loads are handed the same problem string.
    sans = DejaVuTypefaces::load ("DejaVuSans.ttf", problem);
    sansBold = DejaVuTypefaces::load ("DejaVuSans-Bold.ttf", problem);
}

bool ChartFonts::isReady() const { return problem.isEmpty(); }
juce::String ChartFonts::getProblem() const { return problem; }

juce::Font ChartFonts::regular (float heightPx) const { return fontFor (sans, heightPx); }
juce::Font ChartFonts::bold (float heightPx) const { return fontFor (sansBold, heightPx); }

juce::Font ChartFonts::fontFor (const juce::Typeface::Ptr& typeface, float heightPx)
{
   #if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 describes fonts through FontOptions; older versions build them straight from the
    // typeface.
    return juce::Font (juce::FontOptions (typeface).withHeight (heightPx));
   #else
    return juce::Font (typeface).withHeight (heightPx);
   #endif
}
