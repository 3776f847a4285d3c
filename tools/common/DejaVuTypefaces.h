#pragma once

#include <juce_graphics/juce_graphics.h>

// The DejaVu faces the tools draw their text with, read from Debian's font files rather than
// found through the system's font list, so that every machine draws the same glyphs.
class DejaVuTypefaces
{
public:
    // The face in fileName (for example "DejaVuSans.ttf"), or null with the reason added to
    // problems when the file cannot be read.
    static juce::Typeface::Ptr load (const juce::String& fileName, juce::String& problems);
};
