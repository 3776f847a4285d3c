#include "ReadoutGlass.h"

#include "PanelRaster.h"
#include "editor/PanelLayout.h"

using namespace PanelRaster;

ReadoutGlass::ReadoutGlass (int scaleToUse) : scale (scaleToUse) {}

juce::Image ReadoutGlass::draw() const
{
    const int w = PanelLayout::glassArea().getWidth(), h = PanelLayout::glassArea().getHeight();
    auto image = newImage (w, h, scale);

    // One sample per pixel, taken at the pixel's top-left corner.
    shade (image, scale, { 0, 0, w, h }, 1, [&] (float px, float py) -> Rgba
    {
        const float x = px - 0.5f / (float) scale, y = py - 0.5f / (float) scale;

        // The edge of the glass, a panel pixel wide, catches the light.
        if (x < 1.0f || y < 1.0f || x >= (float) w - 1.0f || y >= (float) h - 1.0f)
            return Rgba::of (juce::Colour (222, 224, 230), y < 1.0f ? 0.42f : 0.30f);

        const float across = 1.0f - 0.25f * x / (float) w;
        // A clear streak of reflected light near the top, then a soft grey band low down.
        const float streak = smoothStep (2.0f, 4.0f, y) * (1.0f - smoothStep (6.0f, 14.0f, y)) * 0.10f;
        const float sheen = (1.0f - smoothStep (2.0f, 26.0f, y)) * 0.045f;
        const float lowBand = smoothStep (38.0f, 48.0f, y) * (1.0f - smoothStep (62.0f, 70.0f, y)) * 0.07f;

        return Rgba::grey (1.0f, (streak + sheen) * across).over (Rgba::of (juce::Colour (176, 178, 184), lowBand * across));
    });

    return image;
}
