#pragma once

#include <juce_graphics/juce_graphics.h>

// The glass over the read-outs, 603 x 73 panel pixels, exactly covering the read-out frame:
// mostly clear, with a light edge, a streak of reflected light near the top and a soft grey band
// low down. The image has scale pixels per panel pixel each way.
class ReadoutGlass
{
public:
    explicit ReadoutGlass (int scale);

    juce::Image draw() const;

private:
    const int scale;
};
