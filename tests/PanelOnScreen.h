#pragma once

// What the front panel must look like on a screen, physical pixel for physical pixel, and how far
// a capture of the screen (tests/ScreenCapture.h) is from it. Shared by the tests that show the
// built panel at a scale: hosted plug-ins and the standalone app.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ostream>

#include "editor/PanelLayout.h"
#include "tests/ScreenCapture.h"

namespace PanelOnScreen
{
// The panel's background art, from the source tree: what the screen must show wherever the panel
// draws nothing over it.
inline juce::Image art (const char* fileName)
{
    return juce::ImageFileFormat::loadFrom (juce::File (PALVERO_SOURCE_DIR "/resources/images").getChildFile (fileName));
}

// Every pixel of image drawn as a 2 x 2 block: a 1x bitmap drawn at 200 % with no smoothing.
inline juce::Image pixelDoubled (const juce::Image& image)
{
    juce::Image doubled (juce::Image::RGB, 2 * image.getWidth(), 2 * image.getHeight(), false);

    for (int y = 0; y < doubled.getHeight(); ++y)
        for (int x = 0; x < doubled.getWidth(); ++x)
            doubled.setPixelAt (x, y, image.getPixelAt (x / 2, y / 2));

    return doubled;
}

// What the panel's powered background must look like on a screen at 200 %, physical pixel for
// physical pixel. Until the panel has art drawn at twice the density it is the 1x art doubled;
// with that art it is art ("panel_on_2x.png").
inline juce::Image poweredBackgroundAt200Percent()
{
    return pixelDoubled (art ("panel_on.png"));
}

// Where the panel shows its background art alone, in panel pixels: outside the read-outs under
// their glass, the knobs, the GR lamp and the update notification.
inline juce::RectangleList<int> backgroundOnlyArea()
{
    juce::RectangleList<int> area ({ 0, 0, PanelLayout::widthPx, PanelLayout::heightPx });
    area.subtract (PanelLayout::glassArea());
    area.subtract (PanelLayout::lampArea());
    area.subtract (PanelLayout::notificationBounds());

    for (size_t knob = 0; knob < PanelLayout::knobCount; ++knob)
        area.subtract (PanelLayout::knobBounds (knob));

    return area;
}

struct Difference
{
    double mean = 0.0;
    int largest = 0, differingPixels = 0;
    juce::Point<int> largestAt;
};

// Compares a capture of the panel on a screen at scale with the physical pixels expected there,
// over the pixels that show the background-only area.
inline Difference differenceOverBackground (const juce::Image& captured, const juce::Image& expected, float scale)
{
    Difference difference;
    const auto area = backgroundOnlyArea();
    double sum = 0.0;
    int compared = 0;

    for (int y = 0; y < captured.getHeight(); ++y)
        for (int x = 0; x < captured.getWidth(); ++x)
        {
            if (! area.containsPoint ((juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) / scale).toInt()))
                continue;

            const auto p = captured.getPixelAt (x, y), q = expected.getPixelAt (x, y);
            const int channels[] = { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue()) };
            const int largest = juce::jmax (channels[0], channels[1], channels[2]);

            sum += channels[0] + channels[1] + channels[2];
            compared += 3;
            difference.differingPixels += largest > 0 ? 1 : 0;

            if (largest > difference.largest)
            {
                difference.largest = largest;
                difference.largestAt = { x, y };
            }
        }

    difference.mean = compared > 0 ? sum / compared : 0.0;
    return difference;
}

inline std::ostream& operator<< (std::ostream& out, const Difference& d)
{
    return out << d.differingPixels << " pixels differ, by " << d.mean << " on average and up to " << d.largest << " at ("
               << d.largestAt.x << ", " << d.largestAt.y << ")";
}

// A capture as an image.
inline juce::Image toImage (const ScreenCapture::Pixels& pixels)
{
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels.at (x, y))));

    return image;
}
} // namespace PanelOnScreen
