// The committed front-panel images: sizes, channels, frames, and the places on the panel where
// the editor's drawing has to line up with the artwork.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PanelLayout.h"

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

juce::Image committed (const char* fileName)
{
    return loadPng (imageFolder().getChildFile (fileName));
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

// What each committed image file must be: its size and its PNG colour type.
struct CommittedImage
{
    const char* fileName;
    int width, height;
    int pngColourType;   // 2: RGB, 6: RGB with alpha
};

constexpr CommittedImage committedImages[] = {
    { "panel_on.png", 700, 240, 2 }, { "panel_off.png", 700, 240, 2 }, { "glass.png", 603, 73, 6 },
    { "digits.png", 46, 710, 6 },    { "minus.png", 33, 71, 6 },       { "point.png", 21, 71, 6 },
    { "gr_lamp.png", 48, 47, 6 },    { "knob.png", 64, 192, 6 },       { "knob_marker.png", 64, 64, 6 },
};
} // namespace

TEST (PanelImages, EveryImageHasItsSizeChannelsAndEightBitsNotInterlaced)
{
    for (const auto& wanted : committedImages)
    {
        SCOPED_TRACE (wanted.fileName);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (imageFolder().getChildFile (wanted.fileName).loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 33u);

        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        const auto bigEndian = [data] (int offset)
        { return (int) ((data[offset] << 24) | (data[offset + 1] << 16) | (data[offset + 2] << 8) | data[offset + 3]); };

        EXPECT_EQ (0, std::memcmp (data, "\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ (0, std::memcmp (data + 12, "IHDR", 4));
        EXPECT_EQ (wanted.width, bigEndian (16));
        EXPECT_EQ (wanted.height, bigEndian (20));
        EXPECT_EQ (8, data[24]) << "bit depth";
        EXPECT_EQ (wanted.pngColourType, data[25]) << "colour type";
        EXPECT_EQ (0, data[28]) << "interlace";

        const auto image = committed (wanted.fileName);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (wanted.width, image.getWidth());
        EXPECT_EQ (wanted.height, image.getHeight());
    }
}

TEST (PanelImages, PowerOnAndOffBackgroundsDifferOnlyAroundThePowerKeyAndGrille)
{
    const auto on = committed ("panel_on.png");
    const auto off = committed ("panel_off.png");
    ASSERT_TRUE (on.isValid() && off.isValid());

    const auto poweredArea = PanelLayout::poweredArea();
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

    EXPECT_GT (differingInside, 1000);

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

    const auto keyFace = PanelLayout::powerKeyBounds().reduced (2);
    const auto keyOn = meanOf (on, keyFace), keyOff = meanOf (off, keyFace);
    EXPECT_GT (keyOn[0], 200.0);
    EXPECT_GT (keyOn[0], keyOn[1]);
    EXPECT_GT (keyOn[1], keyOn[2]);
    EXPECT_LT (keyOff[0], 140.0);
    EXPECT_GT (keyOff[0], keyOff[2] * 1.5);

    const auto grille = PanelLayout::grilleArea();
    const auto grilleOn = meanOf (on, grille), grilleOff = meanOf (off, grille);
    EXPECT_GT (grilleOn[0], grilleOff[0] + 15.0);
    EXPECT_GT (grilleOn[0], grilleOn[1] + 15.0);
}

TEST (PanelImages, DigitFramesHoldTheDigitsZeroToNineInOrder)
{
    const auto digits = committed ("digits.png");
    ASSERT_TRUE (digits.isValid());
    const int frameHeight = digits.getHeight() / PanelLayout::digitFrames;
    ASSERT_EQ (71, frameHeight);

    // A point inside each segment of a frame: a top, b upper right, c lower right, d bottom,
    // e lower left, f upper left, g middle.
    const juce::Point<int> segmentCentres[] = { { 24, 15 }, { 33, 25 }, { 30, 45 }, { 19, 55 }, { 10, 45 }, { 12, 25 }, { 21, 35 } };
    const char* litSegments[] = { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg" };

    for (int d = 0; d < 10; ++d)
        for (int s = 0; s < 7; ++s)
        {
            const bool shouldBeLit = juce::String (litSegments[d]).containsChar ((juce::juce_wchar) ('a' + s));
            const auto centre = segmentCentres[s];
            const int alpha = alphaAt (digits, centre.x, d * frameHeight + centre.y);
            EXPECT_EQ (shouldBeLit, alpha > 200) << "digit " << d << " segment " << (char) ('a' + s) << " alpha " << alpha;
        }
}

TEST (PanelImages, LitGlyphsKeepTheirSegmentsInsideTheirCells)
{
    const auto digits = committed ("digits.png");
    const auto minus = committed ("minus.png");
    const auto point = committed ("point.png");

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

    const juce::Rectangle<int> segmentBox { 6, 13, 41 - 6, 58 - 13 };
    for (int d = 0; d < 10; ++d)
    {
        const auto bounds = solidBounds (digits, d * 71, 71);
        EXPECT_TRUE (segmentBox.contains (bounds)) << "digit " << d << " " << bounds.toString();

        // The outer columns that neighbouring cells share carry glow only.
        for (int y = d * 71; y < d * 71 + 71; ++y)
            for (const int x : { 0, 1, 2, 3, 4, 5, 41, 42, 43, 44, 45 })
                ASSERT_LT (alphaAt (digits, x, y), 128) << "digit " << d << " at " << x << ", " << y - d * 71;
    }

    // Minus: the middle segment only, near x 8..27, y 32..37.
    const auto minusBounds = solidBounds (minus, 0, 71);
    EXPECT_TRUE (juce::Rectangle<int> (8, 32, 22, 7).contains (minusBounds)) << minusBounds.toString();
    EXPECT_GE (minusBounds.getWidth(), 15);

    // Point: a dot at x 9..14, y 52..57.
    const auto pointBounds = solidBounds (point, 0, 71);
    EXPECT_TRUE (juce::Rectangle<int> (9, 52, 6, 6).contains (pointBounds)) << pointBounds.toString();
    EXPECT_GE (pointBounds.getWidth(), 4);

    // Orange-red segments.
    double red = 0, green = 0, blue = 0, solid = 0;
    for (int y = 8 * 71; y < 9 * 71; ++y)
        for (int x = 0; x < 46; ++x)
            if (alphaAt (digits, x, y) == 255)
            {
                const auto c = digits.getPixelAt (x, y);
                red += c.getRed(); green += c.getGreen(); blue += c.getBlue(); solid += 1;
            }
    ASSERT_GT (solid, 300);
    EXPECT_NEAR (222, red / solid, 20);
    EXPECT_NEAR (70, green / solid, 20);
    EXPECT_NEAR (40, blue / solid, 20);
}

TEST (PanelImages, LitGlyphsCoverTheUnlitSegmentsOfTheReadoutWindow)
{
    const auto panel = committed ("panel_on.png");
    const auto digits = committed ("digits.png");
    const auto minus = committed ("minus.png");
    const auto point = committed ("point.png");

    // Every place a lit glyph can be drawn, with the glyph that lights all its segments.
    struct Placement { juce::Image glyph; int srcY; int x; };
    std::vector<Placement> placements;

    using PanelLayout::cellPitchPx;

    for (size_t i = 0; i < PanelLayout::knobCount; ++i)
    {
        const int x = PanelLayout::readoutXPx[i];
        const bool isOut = (i == PanelLayout::knobCount - 1);
        for (const int cell : { 0, cellPitchPx, isOut ? PanelLayout::outLastDigitXPx : 2 * cellPitchPx })
            placements.push_back ({ digits, 8 * 71, x + cell });
        if (isOut)
            placements.push_back ({ point, 0, x + PanelLayout::outPointXPx });
    }

    // What all those glyphs light together, as opacity per panel pixel (neighbouring glyph
    // frames overlap).
    juce::Image lit (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (lit);
        for (const auto& placement : placements)
            g.drawImage (placement.glyph, placement.x, PanelLayout::readoutYPx, placement.glyph.getWidth(), 71,
                         0, placement.srcY, placement.glyph.getWidth(), 71);
    }

    int unlitPixelsSeen = 0;

    const auto window = PanelLayout::readoutWindow();

    for (int y = window.getY(); y < window.getBottom(); ++y)
        for (int x = window.getX(); x < window.getRight(); ++x)
        {
            const float coverage = unlitCoverage (panel.getPixelAt (x, y));
            if (coverage < 0.15f)
                continue;

            ++unlitPixelsSeen;
            ASSERT_GE (alphaAt (lit, x, y), (int) (coverage * 255.0f) - 12) << "unlit segment shows through at " << x << ", " << y;
        }

    EXPECT_GT (unlitPixelsSeen, 16 * 250);

    // The unlit segments are the dim brown of an unpowered display, on black.
    const int trimX = PanelLayout::readoutXPx[0];
    EXPECT_EQ (juce::Colour (51, 30, 25), panel.getPixelAt (trimX + 22, PanelLayout::readoutYPx + 35));
    EXPECT_LT (panel.getPixelAt (trimX + 22, PanelLayout::readoutYPx + 5).getBrightness(), 0.05f);

    // The minus, drawn a few pixels into a read-out, lights the first digit's middle segment:
    // exactly the pixels lit by an eight and dark in a zero.
    constexpr int minusX = PanelLayout::minusXPx;
    int middlePixels = 0;
    for (int y = 0; y < 71; ++y)
        for (int x = minusX; x < minusX + minus.getWidth(); ++x)
        {
            const bool middleSegment = alphaAt (digits, x, 8 * 71 + y) >= 250 && alphaAt (digits, x, y) < 100;
            if (! middleSegment)
                continue;
            ++middlePixels;
            EXPECT_GE (alphaAt (minus, x - minusX, y), 245) << x << ", " << y;
        }
    EXPECT_GT (middlePixels, 40);
}

TEST (PanelImages, LampGlowCentresOnTheUnlitLamp)
{
    const auto lamp = committed ("gr_lamp.png");
    const auto panel = committed ("panel_off.png");

    double weight = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < lamp.getHeight(); ++y)
        for (int x = 0; x < lamp.getWidth(); ++x)
        {
            const double a = alphaAt (lamp, x, y);
            weight += a; sumX += a * x; sumY += a * y;
        }
    EXPECT_NEAR (23.5, sumX / weight, 0.3);
    EXPECT_NEAR (23.5, sumY / weight, 0.3);

    // Near-white and opaque at the centre, red further out, gone by the edges.
    const auto centre = lamp.getPixelAt (23, 23);
    EXPECT_EQ (255, centre.getAlpha());
    EXPECT_GT (centre.getGreen(), 200);
    const auto ring = lamp.getPixelAt (23 + 11, 23);
    EXPECT_GT (ring.getRed(), 2 * ring.getGreen());
    EXPECT_GT (ring.getAlpha(), 40);
    for (int x = 0; x < lamp.getWidth(); ++x)
        EXPECT_EQ (0, alphaAt (lamp, x, 0) + alphaAt (lamp, x, lamp.getHeight() - 1));

    // The unlit lens on the panel: red pixels around the lamp's centre.
    const auto lampArea = PanelLayout::lampArea();
    double lensWeight = 0, lensX = 0, lensY = 0;
    for (int y = lampArea.getY() - 8; y < lampArea.getBottom() + 10; ++y)
        for (int x = lampArea.getX() - 7; x < lampArea.getRight() + 10; ++x)
        {
            const auto c = panel.getPixelAt (x, y);
            if (c.getRed() > 40 && c.getRed() > 2 * c.getGreen())
            {
                lensWeight += 1; lensX += x; lensY += y;
            }
        }
    ASSERT_GT (lensWeight, 150);
    EXPECT_NEAR (lampArea.getX() + 23.5, lensX / lensWeight, 0.75);
    EXPECT_NEAR (lampArea.getY() + 23.5, lensY / lensWeight, 0.75);
    EXPECT_NEAR (PanelLayout::lampCentreXPx - 0.5, lensX / lensWeight, 0.75);
    EXPECT_NEAR (PanelLayout::lampCentreYPx - 0.5, lensY / lensWeight, 0.75);
}

TEST (PanelImages, KnobMarkerIsARimWithTwoDotsSymmetricUnderAHalfTurn)
{
    const auto marker = committed ("knob_marker.png");

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (marker.getPixelAt (x, y), marker.getPixelAt (63 - x, 63 - y)) << x << ", " << y;

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float dx = (float) x + 0.5f - 32.0f, dy = (float) y + 0.5f - 32.0f;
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

    // Two 6 x 6 dots centred 16 pixels above and below the centre.
    for (const int top : { 13, 45 })
    {
        for (const auto p : { juce::Point<int> { 31, top + 2 }, { 32, top + 3 }, { 30, top + 1 }, { 33, top + 4 } })
        {
            EXPECT_EQ (255, alphaAt (marker, p.x, p.y)) << p.toString();
            EXPECT_LT (marker.getPixelAt (p.x, p.y).getBrightness(), 0.12f);
        }
        EXPECT_LT (alphaAt (marker, 31, top - 2), 40);
        EXPECT_LT (alphaAt (marker, 31, top + 7), 40);
        EXPECT_LT (alphaAt (marker, 26, top + 2), 40);
    }
}

TEST (PanelImages, KnobFramesAreSilverDiscsThatLookAlike)
{
    const auto knob = committed ("knob.png");
    double frameDifference = 0;

    for (int frame = 0; frame < 3; ++frame)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const float dx = (float) x + 0.5f - 32.0f, dy = (float) y + 0.5f - 32.0f;
                const float r = std::sqrt (dx * dx + dy * dy);
                const auto c = knob.getPixelAt (x, frame * 64 + y);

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
    EXPECT_GT (knob.getPixelAt (32, 32 + 8).getBrightness(), 0.55f);
    EXPECT_LT (frameDifference / (2 * 64 * 64), 0.03);
}

TEST (PanelImages, GlassIsTranslucentWithALightFrame)
{
    const auto glass = committed ("glass.png");
    int maxAlpha = 0;

    for (int y = 0; y < glass.getHeight(); ++y)
        for (int x = 0; x < glass.getWidth(); ++x)
            maxAlpha = juce::jmax (maxAlpha, alphaAt (glass, x, y));

    EXPECT_LE (maxAlpha, 153);
    EXPECT_GT (alphaAt (glass, 300, 0), 3 * alphaAt (glass, 300, 36) + 20);
    EXPECT_GT (glass.getPixelAt (300, 0).getBrightness(), 0.8f);
    EXPECT_GT (alphaAt (glass, 300, 6), alphaAt (glass, 300, 30));   // the streak near the top
    EXPECT_GT (alphaAt (glass, 300, 55), alphaAt (glass, 300, 30));  // the band low down
}

TEST (PanelImages, PanelShowsItsLabelsUnderTheKnobsAndDarkWellsBehindThem)
{
    const auto panel = committed ("panel_on.png");
    for (size_t knob = 0; knob < PanelLayout::knobCount; ++knob)
    {
        const auto bounds = PanelLayout::knobBounds (knob);
        const int cx = bounds.getCentreX();
        int ink = 0;
        for (int y = 222; y <= 235; ++y)
            for (int x = cx - 45; x <= cx + 45; ++x)
                ink += panel.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
        EXPECT_GT (ink, 60) << "label under the knob at " << cx;

        // Only faceplate between the label and the panel's bottom edge.
        for (int x = cx - 45; x <= cx + 45; ++x)
            EXPECT_LT (panel.getPixelAt (x, 237).getBrightness(), 0.4f);

        // The well around the knob is darker than the faceplate beside it.
        const int aboveKnobY = bounds.getCentreY() - 31;
        EXPECT_LT (panel.getPixelAt (cx, aboveKnobY).getBrightness() + 0.05f, panel.getPixelAt (cx + 36, aboveKnobY).getBrightness());
    }

    // The product logo sits inside the logo button's click area, clear of the grille.
    const auto logo = PanelLayout::logoBounds();
    int logoInk = 0;
    for (int y = logo.getY(); y < logo.getBottom(); ++y)
        for (int x = logo.getX(); x < logo.getRight(); ++x)
            logoInk += panel.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (logoInk, 400);
    const auto grille = PanelLayout::grilleArea();
    for (int y = grille.getY(); y < grille.getBottom(); ++y)
        EXPECT_LT (panel.getPixelAt (grille.getRight() + 3, y).getBrightness(), 0.4f);

    // The read-out window is black except for the unlit segments.
    const auto window = PanelLayout::readoutWindow();
    for (int x = window.getX(); x < window.getRight(); x += 7)
        EXPECT_LT (panel.getPixelAt (x, window.getY() + 2).getBrightness(), 0.05f);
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

    for (const auto& wanted : committedImages)
    {
        SCOPED_TRACE (wanted.fileName);
        const auto fresh = loadPng (folder.getFile().getChildFile (wanted.fileName));
        const auto kept = committed (wanted.fileName);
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
