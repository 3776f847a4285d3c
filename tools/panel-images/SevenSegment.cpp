/*
 * Builds glyph outlines from a table of segment bits. A digit selects its bits, segmentsPath()
 * turns each set bit into a line between two corner points of an upright digit, and addSegment()
 * widens that line into a bevelled hexagon and leans its corners. The decimal point is a separate
 * rounded square that is not leaned.
 */
#include "SevenSegment.h"

#include <array>

namespace SevenSegment
{
namespace
{
constexpr float top = 13.0f;
constexpr float bottom = 58.0f;
constexpr float left = 9.0f;
constexpr float right = 34.5f;
constexpr float thickness = 5.0f;
constexpr float gap = 0.7f;
constexpr float slant = 0.13f;            // horizontal lean per pixel of height
// Halfway between top and bottom, (13 + 58) / 2, so the lean leaves the middle segment's centre
// line in place.
constexpr float slantCentreY = 35.5f;

const juce::Rectangle<float> pointDot { 9.0f, 52.0f, 6.0f, 6.0f };

juce::Point<float> leaned (float x, float y)
{
    // The top edge, y = 13, moves right by 0.13 * 22.5 = 2.925 and the bottom edge moves left by
    // as much.
    return { x + slant * (slantCentreY - y), y };
}

// One bevel-ended segment between two corner points of the digit.
void addSegment (juce::Path& path, juce::Point<float> from, juce::Point<float> to)
{
    // The two points must differ, because their distance is the divisor.
    const auto direction = (to - from) / from.getDistanceFrom (to);
    const juce::Point<float> normal { -direction.y, direction.x };
    const float half = thickness * 0.5f;

    const auto tipA = from + direction * gap;
    const auto tipB = to - direction * gap;
    // The tip lies 0.7 from the corner point and the full width starts at 3.2, which gives 45
    // degree bevels before the lean. Segments meeting at a corner therefore stay apart.
    const auto innerA = from + direction * (gap + half);
    const auto innerB = to - direction * (gap + half);

    // Listed in order around the outline; another order would make the shape cross itself.
    const std::array<juce::Point<float>, 6> corners { tipA, innerA + normal * half, innerB + normal * half,
                                                      tipB, innerB - normal * half, innerA - normal * half };

    auto first = leaned (corners[0].x, corners[0].y);
    path.startNewSubPath (first);

    for (size_t i = 1; i < corners.size(); ++i)
        path.lineTo (leaned (corners[i].x, corners[i].y));

    path.closeSubPath();
}

// One bit per segment, so a digit is the OR of its lit segments. A to F run clockwise from the top
// and G is the middle.
enum Segment { segA = 1, segB = 2, segC = 4, segD = 8, segE = 16, segF = 32, segG = 64 };

// The position in the table is the digit: entry 7 lights A, B and C.
constexpr std::array<int, 10> digitSegments {
    segA | segB | segC | segD | segE | segF,
    segB | segC,
    segA | segB | segG | segE | segD,
    segA | segB | segG | segC | segD,
    segF | segG | segB | segC,
    segA | segF | segG | segC | segD,
    segA | segF | segG | segE | segD | segC,
    segA | segB | segC,
    segA | segB | segC | segD | segE | segF | segG,
    segA | segB | segC | segD | segF | segG
};

juce::Path segmentsPath (int segments)
{
    // Centre lines sit half a thickness inside the digit's bounds, so the strokes' outer edges
    // reach them: yT is 15.5 and its stroke spans 13 to 18.
    const float half = thickness * 0.5f;
    const float xL = left + half, xR = right - half;
    const float yT = top + half, yM = slantCentreY, yB = bottom - half;

    juce::Path path;
    if (segments & segA) addSegment (path, { xL, yT }, { xR, yT });
    if (segments & segB) addSegment (path, { xR, yT }, { xR, yM });
    if (segments & segC) addSegment (path, { xR, yM }, { xR, yB });
    if (segments & segD) addSegment (path, { xL, yB }, { xR, yB });
    if (segments & segE) addSegment (path, { xL, yM }, { xL, yB });
    if (segments & segF) addSegment (path, { xL, yT }, { xL, yM });
    if (segments & segG) addSegment (path, { xL, yM }, { xR, yM });
    return path;
}
} // namespace

juce::Path digit (int value)
{
    // The index is not checked, so value must be 0 to 9.
    return segmentsPath (digitSegments[(size_t) value]);
}

juce::Path middleSegment()
{
    return segmentsPath (segG);
}

juce::Path decimalPoint()
{
    juce::Path path;
    path.addRoundedRectangle (pointDot, 1.8f);
    return path;
}
} // namespace SevenSegment
