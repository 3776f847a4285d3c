/*
 * Looks up the embedded PNG bytes of a panel image in one of two resolutions, decodes them through
 * the framework's cache and draws the result in panel coordinates. A painter gets a scale from
 * artScaleFor, fetches at that scale, and hands the same scale to drawAt or drawSectionAt, which
 * divide by it to get from image pixels to panel pixels. A scale that differs from the one fetched
 * would draw the image at twice or half its size.
 */
#include "editor/PanelImages.h"

#include "BinaryData.h"

#include <array>

namespace PanelImages
{
namespace
{
struct Resource
{
    const char* data;
    int size;
};

struct ImageResources
{
    Resource standard, doubled;
};

// In the order of the Image enumeration.
const std::array<ImageResources, 9>& resources()
{
    // An enumerator's value is its row index, so digits (3) reads the fourth row. A new image
    // needs its row at the matching position and a larger array size.
    static const std::array<ImageResources, 9> table { {
        { { BinaryData::panel_on_png, BinaryData::panel_on_pngSize }, { BinaryData::panel_on_2x_png, BinaryData::panel_on_2x_pngSize } },
        { { BinaryData::panel_off_png, BinaryData::panel_off_pngSize }, { BinaryData::panel_off_2x_png, BinaryData::panel_off_2x_pngSize } },
        { { BinaryData::glass_png, BinaryData::glass_pngSize }, { BinaryData::glass_2x_png, BinaryData::glass_2x_pngSize } },
        { { BinaryData::digits_png, BinaryData::digits_pngSize }, { BinaryData::digits_2x_png, BinaryData::digits_2x_pngSize } },
        { { BinaryData::minus_png, BinaryData::minus_pngSize }, { BinaryData::minus_2x_png, BinaryData::minus_2x_pngSize } },
        { { BinaryData::point_png, BinaryData::point_pngSize }, { BinaryData::point_2x_png, BinaryData::point_2x_pngSize } },
        { { BinaryData::gr_lamp_png, BinaryData::gr_lamp_pngSize }, { BinaryData::gr_lamp_2x_png, BinaryData::gr_lamp_2x_pngSize } },
        { { BinaryData::knob_png, BinaryData::knob_pngSize }, { BinaryData::knob_2x_png, BinaryData::knob_2x_pngSize } },
        { { BinaryData::knob_marker_png, BinaryData::knob_marker_pngSize }, { BinaryData::knob_marker_2x_png, BinaryData::knob_marker_2x_pngSize } },
    } };
    return table;
}

// Scale factors of contexts are products of floats: 1.0 may arrive as 1.0000001.
constexpr float scaleTolerance = 1.0e-3f;
} // namespace

juce::Image fetch (Image image, int artScale)
{
    const auto& entry = resources()[(size_t) image];
    // Any scale other than 2 selects the standard set.
    const auto& resource = artScale == doubleArtScale ? entry.doubled : entry.standard;
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}

int artScaleFor (juce::Graphics& g)
{
    // A factor of 1.25 gives the double set; 1.0000001 and 0.75 give the standard one.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f + scaleTolerance ? doubleArtScale : standardArtScale;
}

bool needsResampling (juce::Graphics& g, int artScale)
{
    return std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - (float) artScale) > scaleTolerance;
}

void drawAt (juce::Graphics& g, const juce::Image& image, int artScale, int x, int y)
{
    if (artScale == standardArtScale)
    {
        g.drawImageAt (image, x, y);
        return;
    }

    // At a physical scale equal to the art's, the context's transform and this one cancel
    // exactly, and the framework copies the pixels one for one.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / (float) artScale).translated ((float) x, (float) y));
}

void drawSectionAt (juce::Graphics& g, const juce::Image& image, int artScale, juce::Rectangle<int> source, int x, int y)
{
    // The division is in integers, so at scale 2 the source sides must be even: 26 image pixels
    // cover 13 panel pixels, but 25 would be squeezed into 12.
    g.drawImage (image, x, y, source.getWidth() / artScale, source.getHeight() / artScale, source.getX(), source.getY(),
                 source.getWidth(), source.getHeight());
}
} // namespace PanelImages
