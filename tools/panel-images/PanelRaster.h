#pragma once

#include "Rgba.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Raster helpers shared by all the panel's artwork. Everything is drawn in panel units (the
// 700 x 240 panel's pixels) onto images with scale pixels per panel unit each way, so one piece
// of drawing code makes the 1x and the 2x image.
namespace PanelRaster
{
// Repeatable white noise in -1..1.
float noise (int x, int y, uint32_t seed);

// Smooth 1-D noise, for radial and angular texture.
float smoothNoise (float t, uint32_t seed);

float smoothStep (float edge0, float edge1, float x);

// A transparent image of width x height panel pixels.
juce::Image newImage (int widthInPanelPx, int heightInPanelPx, int scale);

// An area in panel units as the image's pixels.
juce::Rectangle<int> inPixels (juce::Rectangle<int> panelArea, int scale);

// Lets a Graphics draw in panel units on an image of any scale.
void drawInPanelUnits (juce::Graphics& g, int scale);

// Shades every pixel of area (in panel units) with ss x ss samples of shader(x, y) and lays the
// result over what the image holds. The shader is asked in panel units whatever the image's
// scale, so the same shader draws every resolution.
template <typename Shader>
void shade (juce::Image& image, int scale, juce::Rectangle<int> area, int ss, Shader&& shader)
{
    area = inPixels (area, scale).getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx)
                {
                    const auto s = shader (((float) x + ((float) sx + 0.5f) / (float) ss) / (float) scale,
                                           ((float) y + ((float) sy + 0.5f) / (float) ss) / (float) scale);
                    sum.r += s.r; sum.g += s.g; sum.b += s.b; sum.a += s.a;
                }

            const auto mean = sum.scaled (1.0f / (float) (ss * ss));

            if (mean.a > 0.0f)
                data.setPixelColour (x, y, data.getPixelColour (x, y).overlaidWith (mean.toColour()));
        }
}
} // namespace PanelRaster
