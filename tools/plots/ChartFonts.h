#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces the plots are lettered with, loaded from the DejaVu font files rather than found
// through the system, so that the same build draws the same pixels on every machine.
class ChartFonts
{
public:
    // Loads the fonts; isReady() tells whether they were found.
    ChartFonts();

    bool isReady() const;
    juce::String getProblem() const;

    juce::Font regular (float heightPx) const;
    juce::Font bold (float heightPx) const;

private:
    static juce::Font fontFor (const juce::Typeface::Ptr& typeface, float heightPx);

    juce::Typeface::Ptr sans, sansBold;
    juce::String problem;
};
