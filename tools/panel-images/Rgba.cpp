/*
 * Converts a premultiplied float colour to a juce::Colour by dividing by alpha, returning early
 * for empty pixels to avoid dividing by zero.
 */
#include "Rgba.h"

juce::Colour Rgba::toColour() const
{
    if (a <= 0.0f)
        return juce::Colours::transparentBlack;

    const float opacity = juce::jmin (1.0f, a);
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, r / a), juce::jlimit (0.0f, 1.0f, g / a),
                                        juce::jlimit (0.0f, 1.0f, b / a), opacity);
}
