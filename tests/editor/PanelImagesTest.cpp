// The committed front-panel images, the 1x set and the same art drawn with twice the pixels each
// way for screens with more pixels: sizes, channels, frames, the places on the panel where the
// editor's drawing has to line up with the artwork, and that the 2x set is drawn at its own
// resolution rather than enlarged from the 1x.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PanelLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::File imageFolder()
{
    return juce::File (PALVERO_SOURCE_DIR).getChildFile ("resources/images");
}

juce::Image loadPng (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}

// The two sets by their pixels per panel pixel: "digits" is digits.png at 1x, digits_2x.png at 2x.
constexpr int scales[] = { 1, 2 };

juce::String fileNameOf (const char* name, int scale)
{
    return juce::String (name) + (scale == 1 ? juce::String() : "_" + juce::String (scale) + "x") + ".png";
}

juce::Image committed (const char* name, int scale = 1)
{
    return loadPng (imageFolder().getChildFile (fileNameOf (name, scale)));
}

std::string atScale (int scale)
{
    return "at " + std::to_string (scale) + "x";
}

// A panel rectangle in the pixels of an image at scale.
juce::Rectangle<int> inPixels (juce::Rectangle<int> panelArea, int scale)
{
    return { panelArea.getX() * scale, panelArea.getY() * scale, panelArea.getWidth() * scale, panelArea.getHeight() * scale };
}

// The pixel in the middle of the block that stands for one panel pixel at scale.
juce::Point<int> inPixels (juce::Point<int> panelPixel, int scale)
{
    return panelPixel * scale + juce::Point<int> (scale / 2, scale / 2);
}

// The centre of an image pixel in panel units.
float panelUnitsOf (int pixel, int scale)
{
    return ((float) pixel + 0.5f) / (float) scale;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

// 0..1: how much of the dim unlit-segment colour a panel pixel shows over the black window.
float unlitCoverage (juce::Colour panelPixel)
{
    return (float) panelPixel.getRed() / 51.0f;
}

// What each committed image must be: its size at 1x (each set multiplies it by its scale) and its
// PNG colour type.
struct CommittedImage
{
    const char* name;
    int width, height;
    int pngColourType;   // 2: RGB, 6: RGB with alpha
};

constexpr CommittedImage committedImages[] = {
    { "panel_on", 700, 240, 2 }, { "panel_off", 700, 240, 2 }, { "glass", 603, 73, 6 },
    { "digits", 46, 710, 6 },    { "minus", 33, 71, 6 },       { "point", 21, 71, 6 },
    { "gr_lamp", 48, 47, 6 },    { "knob", 64, 192, 6 },       { "knob_marker", 64, 64, 6 },
};
} // namespace

TEST (PanelImages, EveryImageHasItsSizeChannelsAndEightBitsNotInterlaced)
{
    for (const int scale : scales)
        for (const auto& wanted : committedImages)
        {
            const auto fileName = fileNameOf (wanted.name, scale);
            SCOPED_TRACE (fileName);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (imageFolder().getChildFile (fileName).loadFileAsData (bytes));
            ASSERT_GT (bytes.getSize(), 33u);

            const auto* data = static_cast<const juce::uint8*> (bytes.getData());
            const auto bigEndian = [data] (int offset)
            { return (int) ((data[offset] << 24) | (data[offset + 1] << 16) | (data[offset + 2] << 8) | data[offset + 3]); };

            EXPECT_EQ (0, std::memcmp (data, "\x89PNG\r\n\x1a\n", 8));
            EXPECT_EQ (0, std::memcmp (data + 12, "IHDR", 4));
            EXPECT_EQ (wanted.width * scale, bigEndian (16));
            EXPECT_EQ (wanted.height * scale, bigEndian (20));
            EXPECT_EQ (8, data[24]) << "bit depth";
            EXPECT_EQ (wanted.pngColourType, data[25]) << "colour type";
            EXPECT_EQ (0, data[28]) << "interlace";

            const auto image = committed (wanted.name, scale);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (wanted.width * scale, image.getWidth());
            EXPECT_EQ (wanted.height * scale, image.getHeight());
        }
}

TEST (PanelImages, PowerOnAndOffBackgroundsDifferOnlyAroundThePowerKeyAndGrille)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto on = committed ("panel_on", scale);
        const auto off = committed ("panel_off", scale);
        ASSERT_TRUE (on.isValid() && off.isValid());

        const auto poweredArea = inPixels (PanelLayout::poweredArea(), scale);
        int differingInside = 0;

        for (int y = 0; y < on.getHeight(); ++y)
            for (int x = 0; x < on.getWidth(); ++x)
            {
                const bool differs = on.getPixelAt (x, y) != off.getPixelAt (x, y);

                if (poweredArea.contains (x, y))
                    differingInside += differs ? 1 : 0;
                else
                    ASSERT_FALSE (differs) << "at " << x << ", " << y;
            }

        EXPECT_GT (differingInside, 1000 * scale * scale);

        // The power key is bright orange when on and dark when off; the grille glows red.
        auto meanOf = [] (const juce::Image& image, juce::Rectangle<int> area)
        {
            double r = 0, g = 0, b = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    r += c.getRed(); g += c.getGreen(); b += c.getBlue();
                }
            const double n = area.getWidth() * area.getHeight();
            return std::array<double, 3> { r / n, g / n, b / n };
        };

        const auto keyFace = inPixels (PanelLayout::powerKeyBounds().reduced (2), scale);
        const auto keyOn = meanOf (on, keyFace), keyOff = meanOf (off, keyFace);
        EXPECT_GT (keyOn[0], 200.0);
        EXPECT_GT (keyOn[0], keyOn[1]);
        EXPECT_GT (keyOn[1], keyOn[2]);
        EXPECT_LT (keyOff[0], 140.0);
        EXPECT_GT (keyOff[0], keyOff[2] * 1.5);

        const auto grille = inPixels (PanelLayout::grilleArea(), scale);
        const auto grilleOn = meanOf (on, grille), grilleOff = meanOf (off, grille);
        EXPECT_GT (grilleOn[0], grilleOff[0] + 15.0);
        EXPECT_GT (grilleOn[0], grilleOn[1] + 15.0);
    }
}

TEST (PanelImages, DigitFramesHoldTheDigitsZeroToNineInOrder)
{
    // A panel pixel inside each segment of a frame: a top, b upper right, c lower right, d bottom,
    // e lower left, f upper left, g middle.
    const juce::Point<int> segmentCentres[] = { { 24, 15 }, { 33, 25 }, { 30, 45 }, { 19, 55 }, { 10, 45 }, { 12, 25 }, { 21, 35 } };
    const char* litSegments[] = { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg" };

    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto digits = committed ("digits", scale);
        ASSERT_TRUE (digits.isValid());
        const int frameHeight = digits.getHeight() / PanelLayout::digitFrames;
        ASSERT_EQ (71 * scale, frameHeight);

        for (int d = 0; d < 10; ++d)
            for (int s = 0; s < 7; ++s)
            {
                const bool shouldBeLit = juce::String (litSegments[d]).containsChar ((juce::juce_wchar) ('a' + s));
                const auto centre = inPixels (segmentCentres[s], scale);
                const int alpha = alphaAt (digits, centre.x, d * frameHeight + centre.y);
                EXPECT_EQ (shouldBeLit, alpha > 200) << "digit " << d << " segment " << (char) ('a' + s) << " alpha " << alpha;
            }
    }
}

TEST (PanelImages, LitGlyphsKeepTheirSegmentsInsideTheirCells)
{
    // Solid segment pixels only; the glow may spread further.
    auto solidBounds = [] (const juce::Image& image, int top, int height)
    {
        juce::Rectangle<int> bounds;
        bool any = false;
        for (int y = top; y < top + height; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 230)
                {
                    const juce::Rectangle<int> pixel (x, y - top, 1, 1);
                    bounds = any ? bounds.getUnion (pixel) : pixel;
                    any = true;
                }
        return bounds;
    };

    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto digits = committed ("digits", scale);
        const auto minus = committed ("minus", scale);
        const auto point = committed ("point", scale);
        const int frameHeight = 71 * scale;

        const auto segmentBox = inPixels ({ 6, 13, 41 - 6, 58 - 13 }, scale);
        for (int d = 0; d < 10; ++d)
        {
            const auto bounds = solidBounds (digits, d * frameHeight, frameHeight);
            EXPECT_TRUE (segmentBox.contains (bounds)) << "digit " << d << " " << bounds.toString();

            // The outer columns that neighbouring cells share (panel x 0..5 and 41..45) carry glow only.
            for (int y = d * frameHeight; y < (d + 1) * frameHeight; ++y)
                for (int x = 0; x < digits.getWidth(); ++x)
                {
                    if (x >= 6 * scale && x < 41 * scale)
                        continue;

                    ASSERT_LT (alphaAt (digits, x, y), 128) << "digit " << d << " at " << x << ", " << y - d * frameHeight;
                }
        }

        // Minus: the middle segment only, near panel x 8..27, y 32..37.
        const auto minusBounds = solidBounds (minus, 0, frameHeight);
        EXPECT_TRUE (inPixels ({ 8, 32, 22, 7 }, scale).contains (minusBounds)) << minusBounds.toString();
        EXPECT_GE (minusBounds.getWidth(), 15 * scale);

        // Point: a dot at panel x 9..14, y 52..57.
        const auto pointBounds = solidBounds (point, 0, frameHeight);
        EXPECT_TRUE (inPixels ({ 9, 52, 6, 6 }, scale).contains (pointBounds)) << pointBounds.toString();
        EXPECT_GE (pointBounds.getWidth(), 4 * scale);

        // Orange-red segments.
        double red = 0, green = 0, blue = 0, solid = 0;
        for (int y = 8 * frameHeight; y < 9 * frameHeight; ++y)
            for (int x = 0; x < digits.getWidth(); ++x)
                if (alphaAt (digits, x, y) == 255)
                {
                    const auto c = digits.getPixelAt (x, y);
                    red += c.getRed(); green += c.getGreen(); blue += c.getBlue(); solid += 1;
                }
        ASSERT_GT (solid, 300 * scale * scale);
        EXPECT_NEAR (222, red / solid, 20);
        EXPECT_NEAR (70, green / solid, 20);
        EXPECT_NEAR (40, blue / solid, 20);
    }
}

TEST (PanelImages, LitGlyphsCoverTheUnlitSegmentsOfTheReadoutWindow)
{
    using PanelLayout::cellPitchPx;

    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto panel = committed ("panel_on", scale);
        const auto digits = committed ("digits", scale);
        const auto minus = committed ("minus", scale);
        const auto point = committed ("point", scale);
        const int frameHeight = 71 * scale;

        // Every place a lit glyph can be drawn, with the glyph that lights all its segments, where
        // the editor puts it: the panel layout's places times the scale.
        struct Placement { juce::Image glyph; int srcY; int x; };
        std::vector<Placement> placements;

        for (size_t i = 0; i < PanelLayout::knobCount; ++i)
        {
            const int x = PanelLayout::readoutXPx[i];
            const bool isOut = (i == PanelLayout::knobCount - 1);
            for (const int cell : { 0, cellPitchPx, isOut ? PanelLayout::outLastDigitXPx : 2 * cellPitchPx })
                placements.push_back ({ digits, 8 * frameHeight, (x + cell) * scale });
            if (isOut)
                placements.push_back ({ point, 0, (x + PanelLayout::outPointXPx) * scale });
        }

        // What all those glyphs light together, as opacity per pixel (neighbouring glyph frames
        // overlap).
        juce::Image lit (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        {
            juce::Graphics g (lit);
            for (const auto& placement : placements)
                g.drawImage (placement.glyph, placement.x, PanelLayout::readoutYPx * scale, placement.glyph.getWidth(), frameHeight,
                             0, placement.srcY, placement.glyph.getWidth(), frameHeight);
        }

        int unlitPixelsSeen = 0;

        const auto window = inPixels (PanelLayout::readoutWindow(), scale);

        for (int y = window.getY(); y < window.getBottom(); ++y)
            for (int x = window.getX(); x < window.getRight(); ++x)
            {
                const float coverage = unlitCoverage (panel.getPixelAt (x, y));
                if (coverage < 0.15f)
                    continue;

                ++unlitPixelsSeen;
                ASSERT_GE (alphaAt (lit, x, y), (int) (coverage * 255.0f) - 12) << "unlit segment shows through at " << x << ", " << y;
            }

        EXPECT_GT (unlitPixelsSeen, 16 * 250 * scale * scale);

        // The unlit segments are the dim brown of an unpowered display, on black.
        const int trimX = PanelLayout::readoutXPx[0];
        const auto inMiddleSegment = inPixels (juce::Point<int> { trimX + 22, PanelLayout::readoutYPx + 35 }, scale);
        const auto aboveDigit = inPixels (juce::Point<int> { trimX + 22, PanelLayout::readoutYPx + 5 }, scale);
        EXPECT_EQ (juce::Colour (51, 30, 25), panel.getPixelAt (inMiddleSegment.x, inMiddleSegment.y));
        EXPECT_LT (panel.getPixelAt (aboveDigit.x, aboveDigit.y).getBrightness(), 0.05f);

        // The minus, drawn a few panel pixels into a read-out, lights the first digit's middle
        // segment: exactly the pixels lit by an eight and dark in a zero.
        const int minusX = PanelLayout::minusXPx * scale;
        int middlePixels = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = minusX; x < minusX + minus.getWidth(); ++x)
            {
                const bool middleSegment = alphaAt (digits, x, 8 * frameHeight + y) >= 250 && alphaAt (digits, x, y) < 100;
                if (! middleSegment)
                    continue;
                ++middlePixels;
                EXPECT_GE (alphaAt (minus, x - minusX, y), 245) << x << ", " << y;
            }
        EXPECT_GT (middlePixels, 40 * scale * scale);
    }
}

TEST (PanelImages, LampGlowCentresOnTheUnlitLamp)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto lamp = committed ("gr_lamp", scale);
        const auto panel = committed ("panel_off", scale);

        // The glow's centre, panel point (24, 24) of the image, in pixel-index terms.
        const double centreIndex = 24.0 * scale - 0.5;

        double weight = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < lamp.getHeight(); ++y)
            for (int x = 0; x < lamp.getWidth(); ++x)
            {
                const double a = alphaAt (lamp, x, y);
                weight += a; sumX += a * x; sumY += a * y;
            }
        EXPECT_NEAR (centreIndex, sumX / weight, 0.3);
        EXPECT_NEAR (centreIndex, sumY / weight, 0.3);

        // Near-white and opaque at the centre, red further out, gone by the edges.
        const int centre = (int) centreIndex;
        const auto middle = lamp.getPixelAt (centre, centre);
        EXPECT_EQ (255, middle.getAlpha());
        EXPECT_GT (middle.getGreen(), 200);
        const auto ring = lamp.getPixelAt (centre + 11 * scale, centre);
        EXPECT_GT (ring.getRed(), 2 * ring.getGreen());
        EXPECT_GT (ring.getAlpha(), 40);
        for (int x = 0; x < lamp.getWidth(); ++x)
            EXPECT_EQ (0, alphaAt (lamp, x, 0) + alphaAt (lamp, x, lamp.getHeight() - 1));

        // The unlit lens on the panel: red pixels around the lamp's centre.
        const auto lampArea = PanelLayout::lampArea();
        const auto searched = inPixels (lampArea.withTrimmedLeft (-7).withTrimmedTop (-8).withTrimmedRight (-10).withTrimmedBottom (-10), scale);
        double lensWeight = 0, lensX = 0, lensY = 0;
        for (int y = searched.getY(); y < searched.getBottom(); ++y)
            for (int x = searched.getX(); x < searched.getRight(); ++x)
            {
                const auto c = panel.getPixelAt (x, y);
                if (c.getRed() > 40 && c.getRed() > 2 * c.getGreen())
                {
                    lensWeight += 1; lensX += x; lensY += y;
                }
            }
        ASSERT_GT (lensWeight, 150 * scale * scale);
        const double tolerance = 0.75 * scale;
        EXPECT_NEAR (lampArea.getX() * scale + centreIndex, lensX / lensWeight, tolerance);
        EXPECT_NEAR (lampArea.getY() * scale + centreIndex, lensY / lensWeight, tolerance);
        EXPECT_NEAR (PanelLayout::lampCentreXPx * (float) scale - 0.5, lensX / lensWeight, tolerance);
        EXPECT_NEAR (PanelLayout::lampCentreYPx * (float) scale - 0.5, lensY / lensWeight, tolerance);
    }
}

TEST (PanelImages, KnobMarkerIsARimWithTwoDotsSymmetricUnderAHalfTurn)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto marker = committed ("knob_marker", scale);
        const int size = 64 * scale;
        ASSERT_EQ (size, marker.getWidth());

        // The editor turns the marker about the image's centre: a half turn must not change it.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ (marker.getPixelAt (x, y), marker.getPixelAt (size - 1 - x, size - 1 - y)) << x << ", " << y;

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float dx = panelUnitsOf (x, scale) - 32.0f, dy = panelUnitsOf (y, scale) - 32.0f;
                const float r = std::sqrt (dx * dx + dy * dy);
                const auto c = marker.getPixelAt (x, y);
                const bool nearDot = std::abs (dx) < 4.5f && (std::abs (dy - 16.0f) < 4.5f || std::abs (dy + 16.0f) < 4.5f);

                if (r > 28.3f && r < 30.0f)
                {
                    EXPECT_EQ (255, c.getAlpha()) << "rim at " << x << ", " << y;
                    EXPECT_LT (c.getBrightness(), 0.12f);
                }
                else if (r > 31.5f)
                {
                    EXPECT_EQ (0, c.getAlpha()) << x << ", " << y;
                }
                else if (r < 27.0f && ! nearDot)
                {
                    EXPECT_GE (c.getAlpha(), 11) << x << ", " << y;
                    EXPECT_LE (c.getAlpha(), 19) << x << ", " << y;
                    EXPECT_GT (c.getBrightness(), 0.7f);
                }
            }

        // Two 6 x 6 dots centred 16 panel pixels above and below the centre.
        for (const int top : { 13, 45 })
        {
            for (const auto p : { juce::Point<int> { 31, top + 2 }, { 32, top + 3 }, { 30, top + 1 }, { 33, top + 4 } })
            {
                const auto inDot = inPixels (p, scale);
                EXPECT_EQ (255, alphaAt (marker, inDot.x, inDot.y)) << p.toString();
                EXPECT_LT (marker.getPixelAt (inDot.x, inDot.y).getBrightness(), 0.12f);
            }
            for (const auto p : { juce::Point<int> { 31, top - 2 }, { 31, top + 7 }, { 26, top + 2 } })
            {
                const auto besideDot = inPixels (p, scale);
                EXPECT_LT (alphaAt (marker, besideDot.x, besideDot.y), 40) << p.toString();
            }
        }
    }
}

TEST (PanelImages, KnobFramesAreSilverDiscsThatLookAlike)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto knob = committed ("knob", scale);
        const int size = 64 * scale;
        double frameDifference = 0;

        for (int frame = 0; frame < 3; ++frame)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float dx = panelUnitsOf (x, scale) - 32.0f, dy = panelUnitsOf (y, scale) - 32.0f;
                    const float r = std::sqrt (dx * dx + dy * dy);
                    const auto c = knob.getPixelAt (x, frame * size + y);

                    if (r < 28.3f)
                    {
                        ASSERT_EQ (255, c.getAlpha()) << frame << ": " << x << ", " << y;
                        ASSERT_LT (c.getSaturation(), 0.12f);
                    }
                    else if (r > 29.8f)
                    {
                        ASSERT_EQ (0, c.getAlpha()) << frame << ": " << x << ", " << y;
                    }

                    if (frame > 0)
                        frameDifference += std::abs (c.getBrightness() - knob.getPixelAt (x, y).getBrightness());
                }

        // The top face is bright metal.
        const auto onTop = inPixels (juce::Point<int> { 32, 40 }, scale);
        EXPECT_GT (knob.getPixelAt (onTop.x, onTop.y).getBrightness(), 0.55f);
        EXPECT_LT (frameDifference / (2 * size * size), 0.03);
    }
}

TEST (PanelImages, GlassIsTranslucentWithALightFrame)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto glass = committed ("glass", scale);
        int maxAlpha = 0;

        for (int y = 0; y < glass.getHeight(); ++y)
            for (int x = 0; x < glass.getWidth(); ++x)
                maxAlpha = juce::jmax (maxAlpha, alphaAt (glass, x, y));

        // Probes down the middle column, at panel rows.
        const auto alphaAtRow = [&] (int panelY) { return alphaAt (glass, 300 * scale, panelY * scale); };

        EXPECT_LE (maxAlpha, 153);
        EXPECT_GT (alphaAtRow (0), 3 * alphaAtRow (36) + 20);
        EXPECT_GT (glass.getPixelAt (300 * scale, 0).getBrightness(), 0.8f);
        EXPECT_GT (alphaAtRow (6), alphaAtRow (30));    // the streak near the top
        EXPECT_GT (alphaAtRow (55), alphaAtRow (30));   // the band low down

        // The light frame is a panel pixel wide on every side.
        for (int edge = 0; edge < scale; ++edge)
        {
            EXPECT_GT (alphaAt (glass, 300 * scale, glass.getHeight() - 1 - edge), 2 * alphaAtRow (60)) << edge;
            EXPECT_GT (alphaAt (glass, edge, 36 * scale), 2 * alphaAtRow (36)) << edge;
            EXPECT_GT (alphaAt (glass, glass.getWidth() - 1 - edge, 36 * scale), 2 * alphaAtRow (36)) << edge;
        }
        EXPECT_LT (alphaAt (glass, scale, 36 * scale), alphaAt (glass, 0, 36 * scale) / 2);
    }
}

TEST (PanelImages, PanelShowsItsLabelsUnderTheKnobsAndDarkWellsBehindThem)
{
    for (const int scale : scales)
    {
        SCOPED_TRACE (atScale (scale));
        const auto panel = committed ("panel_on", scale);
        const auto brightnessAt = [&] (juce::Point<int> panelPixel)
        {
            const auto p = inPixels (panelPixel, scale);
            return panel.getPixelAt (p.x, p.y).getBrightness();
        };

        for (size_t knob = 0; knob < PanelLayout::knobCount; ++knob)
        {
            const auto bounds = PanelLayout::knobBounds (knob);
            const int cx = bounds.getCentreX();
            const auto labelArea = inPixels ({ cx - 45, 222, 91, 14 }, scale);
            int ink = 0;
            for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
                for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
                    ink += panel.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
            EXPECT_GT (ink, 60 * scale * scale) << "label under the knob at " << cx;

            // Only faceplate between the label and the panel's bottom edge.
            const auto belowLabel = inPixels ({ cx - 45, 237, 91, 1 }, scale);
            for (int y = belowLabel.getY(); y < belowLabel.getBottom(); ++y)
                for (int x = belowLabel.getX(); x < belowLabel.getRight(); ++x)
                    EXPECT_LT (panel.getPixelAt (x, y).getBrightness(), 0.4f);

            // The well around the knob is darker than the faceplate beside it.
            const int aboveKnobY = bounds.getCentreY() - 31;
            EXPECT_LT (brightnessAt ({ cx, aboveKnobY }) + 0.05f, brightnessAt ({ cx + 36, aboveKnobY }));
        }

        // The product logo sits inside the logo button's click area, clear of the grille.
        const auto logo = inPixels (PanelLayout::logoBounds(), scale);
        int logoInk = 0;
        for (int y = logo.getY(); y < logo.getBottom(); ++y)
            for (int x = logo.getX(); x < logo.getRight(); ++x)
                logoInk += panel.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        EXPECT_GT (logoInk, 400 * scale * scale);
        const auto grille = PanelLayout::grilleArea();
        for (int y = grille.getY(); y < grille.getBottom(); ++y)
            EXPECT_LT (brightnessAt ({ grille.getRight() + 3, y }), 0.4f);

        // The read-out window is black except for the unlit segments.
        const auto window = PanelLayout::readoutWindow();
        for (int x = window.getX(); x < window.getRight(); x += 7)
            EXPECT_LT (brightnessAt ({ x, window.getY() + 2 }), 0.05f);
    }
}

namespace
{
// A 2x image with each 2 x 2 block averaged into one pixel, in premultiplied channels, against
// the 1x image: the mean difference per channel value, and the share of values that differ by more
// than 32 levels.
struct Closeness
{
    double meanDifference = 0;
    double shareOffByMoreThan32 = 0;
};

Closeness downsampledAgainst (const juce::Image& oneX, const juce::Image& twoX)
{
    double sum = 0;
    int values = 0, offByMore = 0;

    for (int y = 0; y < oneX.getHeight(); ++y)
        for (int x = 0; x < oneX.getWidth(); ++x)
        {
            const auto wanted = oneX.getPixelAt (x, y).getPixelARGB();
            std::array<int, 4> block {};

            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto p = twoX.getPixelAt (2 * x + dx, 2 * y + dy).getPixelARGB();
                    block[0] += p.getAlpha(); block[1] += p.getRed(); block[2] += p.getGreen(); block[3] += p.getBlue();
                }

            const std::array<int, 4> single { wanted.getAlpha(), wanted.getRed(), wanted.getGreen(), wanted.getBlue() };

            for (size_t c = 0; c < 4; ++c)
            {
                const double difference = std::abs (block[c] / 4.0 - single[c]);
                sum += difference;
                offByMore += difference > 32.0 ? 1 : 0;
                ++values;
            }
        }

    return { sum / values, (double) offByMore / values };
}

// How wide the panel's printed lettering's edges are, in the image's pixels: the labels under the
// knobs in the green channel, from the faceplate around them (the median) to the ink (the
// brightest). A stroke's edge crosses from one to the other; the pixels halfway up (between a
// quarter and three quarters of the step) per unit of edge length are half the edge's width, and
// the edge's length is the summed steps between neighbours over the step's height. Steps of less
// than 16 levels are the faceplate's grain and are left out.
double letteringEdgeWidthPx (const juce::Image& panel, int scale)
{
    std::vector<int> levels;
    std::vector<juce::Rectangle<int>> labelAreas;

    for (size_t knob = 0; knob < PanelLayout::knobCount; ++knob)
    {
        const int cx = PanelLayout::knobBounds (knob).getCentreX();
        labelAreas.push_back (inPixels ({ cx - 45, 222, 91, 14 }, scale));

        for (int y = labelAreas.back().getY(); y < labelAreas.back().getBottom(); ++y)
            for (int x = labelAreas.back().getX(); x < labelAreas.back().getRight(); ++x)
                levels.push_back (panel.getPixelAt (x, y).getGreen());
    }

    std::sort (levels.begin(), levels.end());
    const double faceplate = levels[levels.size() / 2], ink = levels.back();
    const double step = ink - faceplate;

    int halfway = 0;
    double summedSteps = 0;

    for (const auto& area : labelAreas)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const int level = panel.getPixelAt (x, y).getGreen();
                halfway += (level > faceplate + 0.25 * step && level < faceplate + 0.75 * step) ? 1 : 0;

                for (const int neighbour : { (int) panel.getPixelAt (x + 1, y).getGreen(), (int) panel.getPixelAt (x, y + 1).getGreen() })
                    if (std::abs (neighbour - level) >= 16)
                        summedSteps += std::abs (neighbour - level);
            }

    const double edgeLengthPx = summedSteps / step;
    return 2.0 * halfway / edgeLengthPx;
}
} // namespace

TEST (PanelImages, TheTwoXSetIsDrawnAtItsResolutionNotEnlarged)
{
    // Box-downsampled, every 2x image looks like its 1x image: the same drawing, sampled finer.
    // The grain, the grille's plate noise and the letters behind the grille are sampled on the
    // finer pixels and differ in detail (measured: 0.57 levels on average for the power-on panel,
    // the most of any image, and 94 of its 672,000 values off by more than 32, all behind the grille).
    for (const auto& image : committedImages)
    {
        SCOPED_TRACE (image.name);
        const auto closeness = downsampledAgainst (committed (image.name, 1), committed (image.name, 2));
        EXPECT_LT (closeness.meanDifference, 1.5);
        EXPECT_LT (closeness.shareOffByMoreThan32, 0.001);
    }

    // An enlarged 1x image would pass that too; its edges would not be sharp. The lettering's edges
    // measure 0.78 pixels wide at 2x and 1.60 pixels in the 1x image doubled pixel for pixel (the
    // 1x image's own edges: 0.80 of its pixels).
    const auto oneX = committed ("panel_on", 1);
    const auto twoX = committed ("panel_on", 2);
    juce::Image doubled (oneX.getFormat(), oneX.getWidth() * 2, oneX.getHeight() * 2, false);
    for (int y = 0; y < doubled.getHeight(); ++y)
        for (int x = 0; x < doubled.getWidth(); ++x)
            doubled.setPixelAt (x, y, oneX.getPixelAt (x / 2, y / 2));

    const double drawnWidth = letteringEdgeWidthPx (twoX, 2);
    const double doubledWidth = letteringEdgeWidthPx (doubled, 2);
    EXPECT_LT (drawnWidth, 1.0);
    EXPECT_GT (doubledWidth, 1.3) << "the measure no longer sees a blurred edge";
    EXPECT_LT (drawnWidth, 0.6 * doubledWidth);
}

// The committed images are the tool's output built against JUCE 7, the framework CI builds with.
// JUCE 8 rasterises text and the anti-aliased edges of paths a little differently (a few levels on
// the labels' edges, single edge pixels of the segments), so built against another major version
// the images must come out the same within that: at most one pixel in a thousand may differ by
// more than 32 levels in any channel. Moving or redrawing anything on the panel differs by far more.
constexpr int referenceImagesJuceMajorVersion = 7;

TEST (PanelImages, RegeneratingTheImagesReproducesTheCommittedFiles)
{
   #ifndef PALVERO_PANEL_IMAGES_TOOL
    GTEST_SKIP() << "the image tool is not part of this build";
   #else
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { PALVERO_PANEL_IMAGES_TOOL, folder.getFile().getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (0u, tool.getExitCode()) << output;

    for (const int scale : scales)
        for (const auto& wanted : committedImages)
        {
            const auto fileName = fileNameOf (wanted.name, scale);
            SCOPED_TRACE (fileName);
            const auto fresh = loadPng (folder.getFile().getChildFile (fileName));
            const auto kept = committed (wanted.name, scale);
            ASSERT_TRUE (fresh.isValid());
            ASSERT_EQ (kept.getBounds(), fresh.getBounds());

            int differing = 0, differingVisibly = 0;
            for (int y = 0; y < kept.getHeight(); ++y)
                for (int x = 0; x < kept.getWidth(); ++x)
                {
                    const auto a = kept.getPixelAt (x, y), b = fresh.getPixelAt (x, y);
                    differing += a != b ? 1 : 0;
                    const int largest = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                    juce::jmax (std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha())));
                    differingVisibly += largest > 32 ? 1 : 0;
                }

            if (JUCE_MAJOR_VERSION == referenceImagesJuceMajorVersion)
            {
                EXPECT_EQ (0, differing) << "pixels differ: run palvero-panel-images and commit resources/images";
            }
            else
            {
                EXPECT_LE (differingVisibly * 1000, kept.getWidth() * kept.getHeight())
                    << "the images were drawn with JUCE " << referenceImagesJuceMajorVersion << "; built against JUCE "
                    << JUCE_MAJOR_VERSION << " " << differingVisibly << " pixels differ by more than rasterisation";
            }
        }

    folder.getFile().deleteRecursively();
   #endif
}
