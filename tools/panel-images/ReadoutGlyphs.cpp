/*
 * Paints the lit digits, minus sign and decimal point as transparent images. Each outline from
 * SevenSegment goes through litGlyph(), which turns it into coverage, blurs copies of that at
 * three widths and mixes segment colour and glow pixel by pixel. The ten digits are then stacked
 * into one tall strip.
 */
#include "ReadoutGlyphs.h"

#include "Plane.h"
#include "PanelRaster.h"
#include "SevenSegment.h"
#include "editor/PanelLayout.h"

using namespace PanelLayout;
using namespace PanelRaster;

ReadoutGlyphs::ReadoutGlyphs (int scaleToUse) : scale (scaleToUse) {}

juce::Image ReadoutGlyphs::digits() const
{
    auto image = newImage (glyphWidthPx, glyphHeightPx * digitFrames, scale);
    juce::Graphics g (image);

    // Offsets are in image pixels: with 71-pixel frames at scale 2, digit 3 starts at row 426.
    for (int d = 0; d < digitFrames; ++d)
        g.drawImageAt (litGlyph (SevenSegment::digit (d), glyphWidthPx), 0, d * glyphHeightPx * scale);

    return image;
}

juce::Image ReadoutGlyphs::minus() const
{
    // Drawn three pixels into a read-out, it lights the middle segment of the first digit.
    auto middle = SevenSegment::middleSegment();
    middle.applyTransform (juce::AffineTransform::translation (-3.0f, 0.0f));
    return litGlyph (middle, 33);
}

juce::Image ReadoutGlyphs::point() const
{
    return litGlyph (SevenSegment::decimalPoint(), 21);
}

juce::Image ReadoutGlyphs::litGlyph (const juce::Path& shape, int widthInPanelPx) const
{
    // The blurs are as wide in panel units at every scale, so the glow looks the same.
    const auto segments = Plane::coverageOf (shape, widthInPanelPx, glyphHeightPx, scale);
    // Every blur starts from a fresh copy of the sharp coverage, so the widths do not add up and
    // the sharp edge stays available.
    auto core = segments;
    core.blur (0.9f * (float) scale);
    auto nearGlow = segments;
    nearGlow.blur (1.6f * (float) scale);
    auto wideGlow = segments;
    wideGlow.blur (4.5f * (float) scale);

    auto image = newImage (widthInPanelPx, glyphHeightPx, scale);
    // Write-only access is enough, as the loop below sets every pixel.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    const auto segmentColour = Rgba::opaque (222.0f / 255.0f, 70.0f / 255.0f, 40.0f / 255.0f);
    const auto hotColour = Rgba::opaque (240.0f / 255.0f, 96.0f / 255.0f, 60.0f / 255.0f);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float m = segments.at (x, y);
            // The narrow blur is highest deep inside a segment, so it picks out the core: 0.80 or
            // less gives the plain colour, 0.89 the halfway mix and 0.98 or more the hot colour.
            const float hot = smoothStep (0.80f, 0.98f, core.at (x, y));
            const Rgba lit { segmentColour.r + (hotColour.r - segmentColour.r) * hot,
                             segmentColour.g + (hotColour.g - segmentColour.g) * hot,
                             segmentColour.b + (hotColour.b - segmentColour.b) * hot, 1.0f };
            // The weights add up to 0.77, so the glow stays translucent even where both blurs are
            // at full coverage.
            const float glowAlpha = juce::jmin (1.0f, 0.45f * nearGlow.at (x, y) + 0.32f * wideGlow.at (x, y));
            const auto glow = Rgba::of (juce::Colour (232, 58, 28), glowAlpha);
            // Scaling a premultiplied colour by coverage fades colour and alpha together: m = 1
            // hides the glow, m = 0 leaves only the glow, and edge pixels blend the two.
            const auto pixel = lit.scaled (m).over (glow);
            data.setPixelColour (x, y, pixel.toColour());
        }

    return image;
}
