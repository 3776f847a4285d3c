/*
 * Computes the knob's two images point by point from the distance and angle to the centre of a
 * 64-pixel square. The face is opaque metal that stays still, so its light keeps its direction;
 * the marker is a mostly transparent layer meant to turn above it. For that reason the marker gets
 * a last pass that makes it exactly symmetric, which the face neither needs nor has.
 */
#include "KnobArt.h"

#include "Chrome.h"
#include "PanelRaster.h"
#include "editor/PanelLayout.h"

#include <cmath>

using namespace PanelLayout;
using namespace PanelRaster;

KnobArt::KnobArt (int scaleToUse) : scale (scaleToUse) {}

juce::Image KnobArt::face() const
{
    constexpr int frames = 3;
    auto image = newImage (knobSizePx, knobSizePx * frames, scale);

    for (int frame = 0; frame < frames; ++frame)
    {
        // Seeds 41, 42 and 43 give the three frames different grain; the skirt varies through its
        // phase instead.
        const auto seed = (uint32_t) (41 + frame);
        const float top = (float) (frame * knobSizePx);

        shade (image, scale, { 0, frame * knobSizePx, knobSizePx, knobSizePx }, 4, [=] (float x, float y) -> Rgba
        {
            // The frames are stacked in one image and y runs through the whole of it, so the
            // frame's top is taken off first.
            const float dx = x - 32.0f, dy = y - (top + 32.0f);
            const float r = std::sqrt (dx * dx + dy * dy);
            const float angle = std::atan2 (dy, dx);

            if (r > 29.0f)
                return {};

            constexpr float faceRadius = 20.5f;
            float level;

            if (r <= faceRadius)
            {
                // Spun aluminium top: fine concentric grain, and the bright streak that spun
                // metal shows towards the light.
                const float grain = 0.030f * smoothNoise (r * 3.1f, seed) + 0.012f * smoothNoise (r * 9.0f, seed + 7);
                // This is the sine of the angle without its sign, so the streak shows both above
                // and below the centre. The seventh power narrows it: 45 degrees off the vertical,
                // 0.707 becomes about 0.09.
                const float towardsLight = std::abs (std::cos (angle + juce::MathConstants<float>::halfPi));
                level = 0.70f + grain + 0.16f * std::pow (towardsLight, 7.0f) - 0.06f * dy / faceRadius
                        - 0.05f * (r / faceRadius) * (r / faceRadius);

                if (r > faceRadius - 0.9f)
                    level = level * 0.68f;
            }
            else
            {
                // Polished chrome skirt.
                level = Chrome::reflection (angle, 0.3f * (float) frame);
                const float across = (r - faceRadius) / (29.0f - faceRadius);
                // The bright band peaks at about 0.38 of the way across. From 0.77 outwards the
                // limit holds the sine at zero; without it the sine would turn negative and darken
                // the rim further.
                level *= 0.78f + 0.32f * std::sin (juce::jmin (1.0f, across * 1.3f) * juce::MathConstants<float>::pi);
                if (r < faceRadius + 1.0f)
                    level = juce::jmax (level, 0.84f - 0.22f * dy / r);
                if (r > 28.2f)
                    level *= 0.6f;
            }

            level = juce::jlimit (0.05f, 1.0f, level);
            return Rgba::opaque (level * 0.955f, level * 0.965f, level * 0.985f);
        });
    }

    return image;
}

juce::Image KnobArt::marker() const
{
    constexpr int size = knobSizePx;
    constexpr float centre = 32.0f;
    auto image = newImage (size, size, scale);

    shade (image, scale, { 0, 0, size, size }, 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - centre, dy = y - centre;
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 30.7f)
            return {};
        if (r >= 27.6f)
            return Rgba::opaque (0.07f, 0.07f, 0.075f);

        for (const float dotY : { -16.0f, 16.0f })
        {
            const float ddy = dy - dotY;
            if (dx * dx + ddy * ddy <= 9.0f)
                return Rgba::opaque (0.06f, 0.06f, 0.065f);
        }

        // A faint light veil over the face, its alpha falling from 19/255 at the centre to 11/255
        // at the rim.
        return Rgba::grey (0.88f, (19.0f - 8.0f * r / 27.6f) / 255.0f);
    });

    // Make the half-turn symmetry about the image's centre exact, whatever the rasteriser's
    // rounding: each pixel and its partner take their mean.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int sizeInPixels = image.getWidth();

    for (int y = 0; y < sizeInPixels; ++y)
        for (int x = 0; x < sizeInPixels; ++x)
        {
            // The cast relies on the image storing four-byte ARGB pixels.
            auto* a = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            auto* b = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (sizeInPixels - 1 - x, sizeInPixels - 1 - y));

            // Comparing addresses handles each pair once. The side is 64 times the scale, hence
            // even, so no pixel is its own partner.
            if (a < b)
            {
                // Adding 1 rounds halves up: 10 and 11 give 11.
                const auto average = [] (juce::uint8 p, juce::uint8 q) { return (juce::uint8) (((int) p + (int) q + 1) / 2); };
                juce::PixelARGB mean;
                mean.setARGB (average (a->getAlpha(), b->getAlpha()), average (a->getRed(), b->getRed()),
                              average (a->getGreen(), b->getGreen()), average (a->getBlue(), b->getBlue()));
                *a = mean;
                *b = mean;
            }
        }

    return image;
}
