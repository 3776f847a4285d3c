#pragma once

#include <juce_graphics/juce_graphics.h>

// A premultiplied colour, 0..1 per channel, for shading and compositing in floats before the
// result is rounded into an image.
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;

    static Rgba opaque (float red, float green, float blue) { return { red, green, blue, 1.0f }; }
    static Rgba grey (float level, float alpha = 1.0f) { return { level * alpha, level * alpha, level * alpha, alpha }; }
    static Rgba of (juce::Colour c, float alpha = 1.0f)
    {
        const float a = c.getFloatAlpha() * alpha;
        return { c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a };
    }

    Rgba over (Rgba below) const
    {
        const float k = 1.0f - a;
        return { r + below.r * k, g + below.g * k, b + below.b * k, a + below.a * k };
    }

    Rgba scaled (float k) const { return { r * k, g * k, b * k, a * k }; }

    // Un-premultiplied and clamped, as an image stores it.
    juce::Colour toColour() const;
};
