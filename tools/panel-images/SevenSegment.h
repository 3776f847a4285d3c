#pragma once

#include <juce_graphics/juce_graphics.h>

// The read-outs' seven-segment digits as outlines in the coordinates of one 46 x 71 glyph frame:
// an upright digit sheared to lean right, segments inside x 6..40 and y 13..57. The background
// fills them dim where the segments sit unlit; the lit glyphs are drawn from the same outlines,
// so the two stay in register.
namespace SevenSegment
{
juce::Path digit (int value);    // 0..9
juce::Path middleSegment();      // the minus sign
juce::Path decimalPoint();       // in the frame of its own narrow glyph
} // namespace SevenSegment
