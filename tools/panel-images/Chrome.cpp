/*
 * Models chrome as a sum of cosines over the angle a point faces, a base that the rings here and
 * the knob's skirt both shape further.
 */
#include "Chrome.h"

#include <cmath>

namespace Chrome
{
float reflection (float angle, float phase)
{
    // With y down, minus a quarter turn points up; the extra 0.5 radians lean the light to the
    // left.
    const float lightAngle = -juce::MathConstants<float>::halfPi - 0.5f;
    return 0.52f + 0.30f * std::cos (angle - lightAngle) + 0.13f * std::cos (2.0f * angle + 0.9f + phase)
           + 0.06f * std::cos (5.0f * angle - 0.3f + phase);
}

Rgba ring (float dx, float dy, float inner, float outer, float phase)
{
    const float r = std::sqrt (dx * dx + dy * dy);

    if (r < inner || r > outer)
        return {};

    const float across = (r - inner) / (outer - inner);
    float level = reflection (std::atan2 (dy, dx), phase);
    // Rounds the ring's profile: a factor of 0.85 at both edges and 1.10 midway.
    level *= 0.85f + 0.25f * std::sin (across * juce::MathConstants<float>::pi);
    level = juce::jlimit (0.08f, 1.0f, level);
    return Rgba::opaque (level * 0.96f, level * 0.97f, level);
}
} // namespace Chrome
