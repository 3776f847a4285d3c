/*
 * Rasterises a path into float coverage and blurs it. The path is filled by JUCE into an 8-bit
 * mask, which is copied into the plane as 0..1, and blur() then changes that plane in place. A
 * caller that needs both the sharp and the blurred shape has to copy the plane first.
 */
#include "Plane.h"

#include <cmath>

Plane::Plane (int widthPx, int heightPx)
    : width (widthPx), height (heightPx), values ((size_t) (widthPx * heightPx), 0.0f)
{
}

Plane Plane::coverageOf (const juce::Path& path, int widthInPanelPx, int heightInPanelPx, int scale,
                         juce::AffineTransform transform)
{
    // Scaling comes after the caller's transform, so its offsets stay in panel units.
    if (scale != 1)
        transform = transform.scaled ((float) scale);

    juce::Image mask (juce::Image::SingleChannel, widthInPanelPx * scale, heightInPanelPx * scale, true,
                      juce::SoftwareImageType());
    {
        // The Graphics is gone by the end of this block, so the drawing is finished before the
        // mask is read.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path, transform);
    }

    Plane plane (mask.getWidth(), mask.getHeight());
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.at (x, y) = *data.getPixelPointer (x, y) / 255.0f;

    return plane;
}

void Plane::blur (float sigmaPx)
{
    // Three sigmas hold nearly all of the bell: sigma 0.9 gives radius 3 and 7 weights. Sigma must
    // be above zero, as it is also a divisor below.
    const int radius = (int) std::ceil (sigmaPx * 3.0f);
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;

    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigmaPx * sigmaPx));

    // Weights that sum to 1 keep the inside of a large shape at its full level.
    for (auto& k : kernel)
        k /= sum;

    // Rows are blurred into a second plane because each result still needs its neighbours'
    // unblurred values; the column pass then writes back.
    Plane temporary (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * sample (x + i, y);
            temporary.at (x, y) = acc;
        }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * temporary.sample (x, y + i);
            at (x, y) = acc;
        }
}
