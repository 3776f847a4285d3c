/*
 * Computes the glow from the distance to the lens's centre alone: one curve sets how much light
 * covers the panel, another how hot its colour is.
 */
#include "LampGlow.h"

#include "PanelRaster.h"
#include "editor/PanelLayout.h"

#include <cmath>

using namespace PanelRaster;

LampGlow::LampGlow (int scaleToUse) : scale (scaleToUse) {}

juce::Image LampGlow::draw() const
{
    const int w = PanelLayout::lampArea().getWidth(), h = PanelLayout::lampArea().getHeight();
    // The lens's centre; at 1x the pixel (23.5, 23.5) in pixel-index terms.
    constexpr float cx = 24.0f, cy = 24.0f;
    auto image = newImage (w, h, scale);

    shade (image, scale, { 0, 0, w, h }, 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 21.0f)
            return {};

        // Full strength out to 6.5 px, then a bell curve, about 0.37 at 12.7 px. The last factor
        // brings the tail to zero at 21 px, so the cut-off leaves no visible edge.
        const float alpha = r < 6.5f ? 1.0f : std::exp (-std::pow ((r - 6.5f) / 6.2f, 2.0f)) * (1.0f - smoothStep (19.0f, 21.0f, r));
        const float heat = 1.0f - smoothStep (1.5f, 8.5f, r);
        const float red = 1.0f;
        const float green = 0.20f + 0.74f * heat;
        // Squaring makes blue fade before green: at heat 0.5 green is 0.57 and blue 0.32, so white
        // passes through orange to red.
        const float blue = 0.13f + 0.76f * heat * heat;
        return Rgba::opaque (red, green, blue).scaled (alpha);
    });

    return image;
}
