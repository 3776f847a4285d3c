#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A grey-level raster of floats: how much of each pixel a shape covers, and the glow around it
// after blurring. Its pixels are image pixels, whatever the scale the image is drawn at.
class Plane
{
public:
    Plane (int widthPx, int heightPx);

    // How much of each pixel the path covers. The path is in panel units, placed by transform;
    // the plane holds scale x scale pixels for every panel pixel of the width x height area.
    static Plane coverageOf (const juce::Path& path, int widthInPanelPx, int heightInPanelPx, int scale,
                             juce::AffineTransform transform = {});

    float& at (int x, int y) { return values[(size_t) (y * width + x)]; }
    float at (int x, int y) const { return values[(size_t) (y * width + x)]; }

    // Zero outside the plane.
    float sample (int x, int y) const
    {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : at (x, y);
    }

    // A Gaussian blur, sigma in the plane's pixels.
    void blur (float sigmaPx);

    const int width, height;

private:
    std::vector<float> values;
};
