#pragma once

#include <juce_graphics/juce_graphics.h>

// The lit read-out glyphs the editor lays over the unlit segments: orange-red segments with a hot
// core over a soft glow that spills into the neighbouring cells. Sizes are in panel pixels; the
// images have scale pixels per panel pixel each way.
class ReadoutGlyphs
{
public:
    explicit ReadoutGlyphs (int scale);

    juce::Image digits() const;   // 46 x 710: ten 46 x 71 frames, 0 at the top
    juce::Image minus() const;    // 33 x 71
    juce::Image point() const;    // 21 x 71

private:
    juce::Image litGlyph (const juce::Path& shape, int widthInPanelPx) const;

    const int scale;
};
