#pragma once

// What the front panel must look like on a screen, physical pixel for physical pixel, and how far
// a capture of the screen (tests/common/ScreenCapture.h) is from it. Shared by the tests that show
// the built panel at a scale: hosted plug-ins and the standalone app.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include "editor/PanelLayout.h"
#include "tests/common/ScreenCapture.h"

namespace PanelOnScreen
{
// The panel's background art, from the source tree: what the screen must show wherever the panel
// draws nothing over it.
inline juce::Image art (const char* fileName)
{
    return juce::ImageFileFormat::loadFrom (juce::File (PALVERO_SOURCE_DIR "/resources/images").getChildFile (fileName));
}

// What the panel's powered background must look like on a screen at 200 %, physical pixel for
// physical pixel: the art drawn at twice the density, not the 1x art enlarged.
inline juce::Image poweredBackgroundAt200Percent()
{
    return art ("panel_on_2x.png");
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

// Compares two pictures of the screen pixel by pixel over the physical pixels isCompared takes.
inline Difference differenceWhere (const juce::Image& captured, const juce::Image& expected,
                                   const std::function<bool (int x, int y)>& isCompared)
{
    Difference difference;
    double sum = 0.0;
    int compared = 0;

    for (int y = 0; y < captured.getHeight(); ++y)
        for (int x = 0; x < captured.getWidth(); ++x)
        {
            if (! isCompared (x, y))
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

// Compares a capture of the panel on a screen at scale with the physical pixels expected there,
// over the pixels that show the background-only area.
inline Difference differenceOverBackground (const juce::Image& captured, const juce::Image& expected, float scale)
{
    const auto area = backgroundOnlyArea();
    return differenceWhere (captured, expected, [&] (int x, int y)
    {
        return area.containsPoint ((juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) / scale).toInt());
    });
}

inline std::ostream& operator<< (std::ostream& out, const Difference& d)
{
    return out << d.differingPixels << " pixels differ, by " << d.mean << " on average and up to " << d.largest << " at ("
               << d.largestAt.x << ", " << d.largestAt.y << ")";
}

// Keeps a capture that failed a check where the failure report says, for a look at what was on the
// screen: <build folder>/tests/hosts/screen-captures/<name>.png. Returns that file.
inline juce::File keepCapture (const juce::Image& captured, const juce::String& name)
{
    const auto file = juce::File (PALVERO_SCREEN_CAPTURES).getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (stream.openedOk())
        png.writeImageToStream (captured, stream);

    return file;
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
// What the screen shows once a program has painted it: read (through readScreen) until the
// pixels stop changing, as a program paints on its own message loop and the panel polls its
// parameters every 50 ms. A program that is slow to follow a change can rest on an unfinished
// picture for a while (a plug-in's window not yet resized, say), so when isExpected is given the
// reading goes on, for up to 9 s, until a settled picture passes it. The last settled picture,
// or an invalid image if nothing but black ever shows.
inline juce::Image settledCapture (const std::function<ScreenCapture::Pixels()>& readScreen,
                                   const std::function<bool (const juce::Image&)>& isExpected = {})
{
    constexpr auto settleTime = std::chrono::milliseconds (60);
    constexpr int unchangedReadsWanted = 3;
    constexpr int readsAllowed = 150;

    ScreenCapture::Pixels previous;
    juce::Image lastSettled;
    int unchanged = 0;

    for (int read = 0; read < readsAllowed; ++read)
    {
        std::this_thread::sleep_for (settleTime);
        auto pixels = readScreen();

        const bool painted = std::any_of (pixels.rgb.begin(), pixels.rgb.end(), [] (uint32_t p) { return p != 0; });
        const bool same = pixels.width == previous.width && pixels.rgb == previous.rgb;
        unchanged = painted && same ? unchanged + 1 : 0;

        if (unchanged + 1 >= unchangedReadsWanted)
        {
            lastSettled = toImage (pixels);

            if (! isExpected || isExpected (lastSettled))
                return lastSettled;
        }

        previous = std::move (pixels);
    }

    return lastSettled;
}
} // namespace PanelOnScreen
