#pragma once

#include <juce_graphics/juce_graphics.h>

// The GR lamp's glow, 48 x 47 panel pixels, that the editor fades in over the unlit lens with the
// gain reduction: near-white at the centre, red further out, gone before the edges. The image has
// scale pixels per panel pixel each way.
class LampGlow
{
public:
    explicit LampGlow (int scale);

    juce::Image draw() const;

private:
    const int scale;
};
