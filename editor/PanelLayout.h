#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

// Where everything sits on the 700 x 240 front panel, in panel pixels. The artwork tool draws
// the backgrounds around these places (knob wells, unlit segments, the lamp's lens) and the
// editor puts its controls, lit glyphs, lamp glow and glass on them, so a control moved here moves
// in both and the two stay in register.
//
// Rectangles are handed out by functions so that code initialised before main() in any file can
// use them safely.
namespace PanelLayout
{
constexpr int widthPx = 700;
constexpr int heightPx = 240;

// The five knobs in panel order: Trim, Amount, Wide, Bass, Out.
constexpr std::size_t knobCount = 5;
constexpr std::array<int, knobCount> knobXPx { 39, 156, 274, 392, 509 };
constexpr int knobYPx = 154;
constexpr int knobSizePx = 64;

inline juce::Rectangle<int> knobBounds (std::size_t index)
{
    return { knobXPx[index], knobYPx, knobSizePx, knobSizePx };
}

inline juce::Rectangle<int> powerKeyBounds() { return { 23, 18, 34, 34 }; }
inline juce::Rectangle<int> logoBounds() { return { 471, 11, 213, 58 }; }
inline juce::Rectangle<int> notificationBounds() { return { 670, 6, 24, 24 }; }

// The only place where the power-on and power-off backgrounds differ: the power key and the
// grille that glows red behind it.
inline juce::Rectangle<int> poweredArea() { return { 21, 8, 443, 60 }; }
inline juce::Rectangle<int> grilleArea() { return { 73, 8, 391, 60 }; }

// The read-out frame, exactly covered by the glass drawn over the read-outs, and the black
// window inside it that the digits light.
inline juce::Rectangle<int> glassArea() { return { 11, 74, 603, 73 }; }
inline juce::Rectangle<int> readoutWindow() { return { 12, 75, 600, 71 }; }

// The read-outs above the knobs, in knob order; each is a row of digit cells, Out has one more
// for its decimal place.
constexpr int readoutYPx = 75;
constexpr std::array<int, knobCount> readoutXPx { 17, 134, 252, 370, 489 };
constexpr std::array<int, knobCount> readoutCells { 3, 3, 3, 3, 4 };

// One lit glyph frame; neighbouring frames overlap by their glow columns, so digits sit one
// cell pitch apart.
constexpr int glyphWidthPx = 46;
constexpr int glyphHeightPx = 71;
constexpr int digitFrames = 10;
constexpr int glyphOverlapPx = 12;
constexpr int cellPitchPx = glyphWidthPx - glyphOverlapPx;

// The minus lights the first cell's middle segment; a decimal point sits in the glow columns
// before the digit it follows and takes little room.
constexpr int minusXPx = 3;
constexpr int pointLeftShiftPx = 6;
constexpr int pointAdvancePx = 4;

// In the Out read-out ("0.0" right-aligned in four cells): where its point falls and the digit
// after it.
constexpr int outPointXPx = 2 * cellPitchPx - pointLeftShiftPx;
constexpr int outLastDigitXPx = 2 * cellPitchPx + pointAdvancePx;

// What a read-out's glyphs can light: from its x to the right edge of its last digit, which
// for Out follows the decimal point.
inline juce::Rectangle<int> readoutArea (std::size_t index)
{
    const int lastDigitXPx = index == knobCount - 1 ? outLastDigitXPx : 2 * cellPitchPx;
    return { readoutXPx[index], readoutYPx, lastDigitXPx + glyphWidthPx, glyphHeightPx };
}

// The GR lamp's glow image, and the centre of the unlit lens it lights.
inline juce::Rectangle<int> lampArea() { return { 632, 68, 48, 47 }; }
constexpr float lampCentreXPx = 656.0f;
constexpr float lampCentreYPx = 92.0f;
} // namespace PanelLayout
