/*
 * Gives the artwork code its repeatable noise, its easing curve and its conversion from panel
 * units to image pixels. Nothing here keeps state, so equal arguments give equal results on every
 * run.
 */
#include "PanelRaster.h"

#include <cmath>

namespace PanelRaster
{
float noise (int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps, so negative coordinates and overflowing products are well
    // defined.
    uint32_t h = (uint32_t) x * 374761393u + (uint32_t) y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly: 0 becomes -1 and 0xffffff becomes 1.
    return (float) (h & 0xffffffu) / (float) 0xffffffu * 2.0f - 1.0f;
}

float smoothNoise (float t, uint32_t seed)
{
    // Floor, not truncation, keeps f in 0..1 below zero: t = -0.25 gives i = -1 and f = 0.75.
    const int i = (int) std::floor (t);
    const float f = t - (float) i;
    const float s = f * f * (3.0f - 2.0f * f);
    return noise (i, 0, seed) * (1.0f - s) + noise (i + 1, 0, seed) * s;
}

float smoothStep (float edge0, float edge1, float x)
{
    // The edges must differ, or this divides by zero.
    const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

juce::Image newImage (int widthInPanelPx, int heightInPanelPx, int scale)
{
    return juce::Image (juce::Image::ARGB, widthInPanelPx * scale, heightInPanelPx * scale, true, juce::SoftwareImageType());
}

juce::Rectangle<int> inPixels (juce::Rectangle<int> panelArea, int scale)
{
    return { panelArea.getX() * scale, panelArea.getY() * scale, panelArea.getWidth() * scale, panelArea.getHeight() * scale };
}

void drawInPanelUnits (juce::Graphics& g, int scale)
{
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}
} // namespace PanelRaster
