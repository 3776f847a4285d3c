#pragma once

#include <juce_graphics/juce_graphics.h>

// The knob the editor draws in each well: a spun-aluminium top in a chrome skirt (three frames
// that differ only in the texture, so neighbouring knobs do not look stamped), and the marker
// that turns with the value: a dark rim with two dots, half-turn symmetric so the editor may
// rotate it by any angle. Sizes are in panel pixels; the images have scale pixels per panel pixel
// each way.
class KnobArt
{
public:
    explicit KnobArt (int scale);

    juce::Image face() const;     // 64 x 192: three 64 x 64 frames
    juce::Image marker() const;   // 64 x 64

private:
    const int scale;
};
