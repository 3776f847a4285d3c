/*
 * Paints the whole faceplate as layers on one image, from the bare metal up to the grille. Soft or
 * metallic parts are computed point by point through shade(), while flat shapes and lettering go
 * through a Graphics scaled to panel units. Coordinates are therefore panel pixels, except in the
 * metal's grain and the light behind the grille, which work on image pixels and multiply their
 * lengths by the scale. Only the power key and the grille look at the power state, so the two
 * backgrounds agree everywhere else.
 */
#include "PanelBackground.h"

#include "Chrome.h"
#include "Plane.h"
#include "PanelRaster.h"
#include "SevenSegment.h"
#include "editor/PanelLayout.h"

#include <array>
#include <cmath>

using namespace PanelLayout;
using namespace PanelRaster;

namespace
{
// Where the connector and headphone jack sit below the lamp; nothing in the editor lines up
// with them.
constexpr float rightColumnXPx = lampCentreXPx;
// The flange, shell and standoffs are placed from this centre, but the "EXT" label above has a
// baseline of its own, 170, and has to be moved separately.
constexpr float connectorCentreYPx = 146.0f;
// The socket's shading area is written out as y 176 to 208 around this centre, and the "PHONES"
// baseline as 219. Moving the jack means changing those as well, or the socket is cut off.
constexpr float jackCentreYPx = 192.0f;

// A font whose capitals are capHeightPx tall, so labels keep their size whatever the font's metrics.
juce::Font fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeightPx)
{
   #if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 builds fonts from FontOptions; earlier versions take the typeface directly.
    const juce::Font reference (juce::FontOptions (typeface).withHeight (100.0f));
   #else
    const juce::Font reference = juce::Font (typeface).withHeight (100.0f);
   #endif

    // Measures the outline of a capital H at height 100 and scales in proportion: if H came out 73
    // tall, 9 px capitals would need a font height of about 12.3. The face must have an H with an
    // outline, since its height is the divisor.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (reference, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);

    return reference.withHeight (100.0f * capHeightPx / outline.getBounds().getHeight());
}

// Text centred on centreX, on a whole panel pixel so every scale places it alike.
void drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text, float centreX, float baselineY,
                juce::Colour colour)
{
    // Laying the text out as a path gives the bounds of the ink itself, so the side bearings and
    // the extra kerning after the last letter don't push the label off centre.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);

    // With ink centred at 30.3 and a target of 66, the shift of 35.7 becomes 36. The baseline
    // isn't rounded, so callers pass whole numbers.
    const float x = std::round (centreX - outline.getBounds().getCentreX());
    g.setColour (colour);
    g.fillPath (outline, juce::AffineTransform::translation (x, baselineY));
}
} // namespace

//==============================================================================
PanelBackground::PanelBackground (const Typefaces& typefacesToUse, int scaleToUse)
    : typefaces (typefacesToUse), scale (scaleToUse)
{
}

juce::Image PanelBackground::draw (bool powered) const
{
    auto image = newImage (widthPx, heightPx, scale);

    // Has to come first: it sets each pixel outright instead of blending, and would wipe out
    // anything painted before it.
    drawFaceplate (image);

    {
        // The grille sits in a milled opening whose edges are the same in both power states.
        juce::Graphics g (image);
        drawInPanelUnits (g, scale);
        // Two pixels larger than the grille on each side. The grille is painted over the middle
        // later, which leaves this as a narrow frame.
        const auto opening = grilleArea().expanded (2);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillRect (opening);
        // Light comes from the top left, so the edges facing it, at the bottom and the right, are
        // the ones that shine.
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRect (opening.getX(), opening.getBottom() - 1, opening.getWidth(), 1);
        g.fillRect (opening.getRight() - 1, opening.getY(), 1, opening.getHeight());
    }

    drawReadoutWindow (image);
    drawKnobWells (image);
    drawRightColumn (image);
    drawLabels (image);
    drawProductLogo (image);
    drawPowerKey (image, powered);
    drawGrille (image, powered);

    // The faceplate made each pixel opaque, so dropping the alpha channel loses nothing.
    return image.convertedToFormat (juce::Image::RGB);
}

void PanelBackground::drawFaceplate (juce::Image& image) const
{
    // Brushed graphite aluminium: long horizontal grain, lit from the top left. The grain is
    // drawn on the image's own pixels with streaks of the same length in panel units; a streak
    // spread over more pixels averages more noise, so its depth is raised to keep the contrast.
    const int width = widthPx * scale, height = heightPx * scale;
    const int streakLengthPx = 16 * scale;
    // The spread of an average shrinks with the square root of the number of samples: at 2x a
    // streak averages twice as many, so the depth is raised by 1.41.
    const float streakDepth = std::sqrt ((float) scale);
    Plane grain (width, height);

    for (int y = 0; y < height; ++y)
    {
        // The extra length gives the running averages room to fill before the part that is used.
        // At 1x a streak is 16, the second pass has complete windows from index 30, and reading
        // starts at 32.
        std::vector<float> row ((size_t) (width + 4 * streakLengthPx));
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = noise ((int) i, y, 11);

        // Averaging twice weights the middle of a streak more than its ends, so streaks fade in
        // and out instead of starting abruptly.
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<float> smoothed (row.size(), 0.0f);
            float acc = 0.0f;
            for (size_t i = 0; i < row.size(); ++i)
            {
                // A running sum: the new value enters and the one a streak length back leaves, so
                // the work doesn't grow with the streak's length.
                acc += row[i];
                if (i >= (size_t) streakLengthPx)
                    acc -= row[i - (size_t) streakLengthPx];
                // The divisor is the full length even while the window is still filling, which
                // makes the first values too weak; they lie in the margin that is skipped.
                smoothed[i] = acc / (float) streakLengthPx;
            }
            row = smoothed;
        }

        // One value for the whole row, which adds faint lines running the full width of the panel.
        const float rowShade = noise (y, 0, 12) * 0.35f;
        for (int x = 0; x < width; ++x)
            grain.at (x, y) = row[(size_t) (x + 2 * streakLengthPx)] * 2.6f * streakDepth + rowShade + noise (x, y, 13) * 0.22f;
    }

    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Positions as fractions of the panel keep the lighting the same at each scale.
            const float fx = (float) x / (float) width, fy = (float) y / (float) height;
            // Vertically the factor falls from 1.07 at the top to 0.95 at the bottom. The fourth
            // power leaves the middle almost untouched and takes off about 0.03 at the left edge
            // and 0.07 at the right.
            const float light = 1.0f + 0.07f * (1.0f - fy) - 0.05f * fy * fy + 0.03f * (0.5f - fx)
                                - 0.05f * std::pow (std::abs (fx - 0.45f) * 2.0f, 4.0f);
            // Worked out in 0 to 255 units around a dark grey of 51; the small additions to green
            // and blue below give the metal a cool tint.
            const float level = (51.0f + 2.8f * grain.at (x, y)) * light;
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (level / 255.0f, (level + 1.0f) / 255.0f,
                                                                    (level + 4.0f) / 255.0f, 1.0f));
        }

    // Machined edges of the faceplate, each a panel pixel wide: two bevels along the top and the
    // bottom, one down each side.
    const auto brighten = [&data] (int x, int y, float amount) { data.setPixelColour (x, y, data.getPixelColour (x, y).brighter (amount)); };
    const auto darken = [&data] (int x, int y, float amount) { data.setPixelColour (x, y, data.getPixelColour (x, y).darker (amount)); };

    // At 2x the strong bevel covers rows 0 and 1 and the weak one rows 2 and 3, with the bottom
    // mirrored.
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < scale; ++k)
        {
            brighten (x, k, 0.55f);
            brighten (x, scale + k, 0.18f);
            darken (x, height - 1 - k, 0.9f);
            darken (x, height - 1 - scale - k, 0.3f);
        }

    // Leaves out the outermost panel pixel at the top and bottom, so the corners keep the strong
    // bevels drawn above.
    for (int y = scale; y < height - scale; ++y)
        for (int k = 0; k < scale; ++k)
        {
            brighten (k, y, 0.3f);
            darken (width - 1 - k, y, 0.6f);
        }
}

void PanelBackground::drawReadoutWindow (juce::Image& image) const
{
    // A recess milled into the faceplate: shadowed at the top, catching light at the bottom.
    const juce::Rectangle<float> recess { 7.0f, 70.0f, 611.0f, 81.0f };

    // The area is 2 px larger than the recess so that the highlight outside its lower edge isn't
    // cut off.
    shade (image, scale, recess.getSmallestIntegerContainer().expanded (2), 3, [&] (float x, float y) -> Rgba
    {
        const float dl = x - recess.getX(), dr = recess.getRight() - x;
        const float dt = y - recess.getY(), db = recess.getBottom() - y;
        // Distance to the nearest edge, negative outside the recess.
        const float inside = juce::jmin (juce::jmin (dl, dr), juce::jmin (dt, db));

        if (inside < 0.0f)
            return inside > -1.5f && dt > 0.0f && db > -1.5f && y > recess.getBottom() - 1.0f
                       ? Rgba::grey (1.0f, 0.10f) : Rgba {};

        // The nearest edge decides which wall a point belongs to, so the walls meet in mitred
        // corners: 1 px from the left and 3 px from the top is the left wall. On a tie the order
        // of the tests decides, top before bottom before left.
        if (inside < 4.0f)
        {
            // The sloped walls: the top wall faces down into shadow, the bottom wall faces the light.
            if (dt <= inside + 0.001f) return Rgba::grey (0.02f, 0.72f);
            if (db <= inside + 0.001f) return Rgba::grey (0.55f, 0.35f);
            if (dl <= inside + 0.001f) return Rgba::grey (0.03f, 0.55f);
            return Rgba::grey (0.40f, 0.25f);
        }

        return Rgba::grey (0.05f, 0.85f);
    });

    // The flat glass and window are filled over the shaded floor, and the unlit segments go on top
    // of them.
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    g.setColour (juce::Colour (28, 28, 30));
    g.fillRect (glassArea());
    g.setColour (juce::Colour (5, 4, 4));
    g.fillRect (readoutWindow());

    // Unlit segments, exactly where the lit glyphs fall.
    g.setColour (juce::Colour (51, 30, 25));
    // An 8 uses all seven segments, so one shape serves for each unlit digit.
    const auto eight = SevenSegment::digit (8);

    for (size_t i = 0; i < readoutXPx.size(); ++i)
    {
        // The last read-out has a decimal point before its final digit, so that digit has its own
        // offset instead of two cell pitches.
        const bool isOut = (i == readoutXPx.size() - 1);
        const std::array<int, 3> cells { 0, cellPitchPx, isOut ? outLastDigitXPx : 2 * cellPitchPx };

        for (const int cellX : cells)
            g.fillPath (eight, juce::AffineTransform::translation ((float) (readoutXPx[i] + cellX), (float) readoutYPx));

        if (isOut)
            g.fillPath (SevenSegment::decimalPoint(), juce::AffineTransform::translation ((float) (readoutXPx[i] + outPointXPx), (float) readoutYPx));
    }
}

void PanelBackground::drawKnobWells (juce::Image& image) const
{
    for (const int x : knobXPx)
    {
        // The well shares its centre with the 64-pixel square in which the knob is drawn.
        const float cx = (float) x + knobSizePx * 0.5f, cy = (float) knobYPx + knobSizePx * 0.5f;
        constexpr float wellRadius = 33.0f;

        // The 6 px margin makes the area reach 38 px from the centre, enough for the well and its
        // lip, which end at 34.2.
        shade (image, scale, { x - 6, knobYPx - 6, knobSizePx + 12, knobSizePx + 12 }, 4, [=] (float px, float py) -> Rgba
        {
            const float dx = px - cx, dy = py - cy;
            const float r = std::sqrt (dx * dx + dy * dy);

            if (r > wellRadius + 1.2f)
                return {};

            // The lip is a thin ring, dark above the centre and light below it. Its alpha grows
            // from 0.10 at the sides to 0.35 at the very top and bottom.
            if (r > wellRadius)
                return Rgba::grey (dy > 0.0f ? 0.75f : 0.0f, 0.10f + 0.25f * std::abs (dy) / r);

            // Floor of the well with the knob's soft shadow, darker towards the top wall.
            const float shadowR = std::sqrt (dx * dx + (dy - 2.5f) * (dy - 2.5f));
            // The shadow's centre lies 2.5 px below the well's, as light from above would cast it,
            // and at its deepest it takes away 55 percent of the floor's brightness.
            const float shadow = 1.0f - 0.55f * smoothStep (31.5f, 27.0f, shadowR);
            float level = (0.125f + 0.03f * dy / wellRadius) * shadow;

            // The lower wall catches the light.
            if (r > wellRadius - 2.0f)
                level += (dy > 0.0f ? 0.16f : -0.03f) * std::abs (dy) / r * smoothStep (wellRadius - 2.0f, wellRadius, r);

            // A little more blue keeps the dark floor as cool as the metal around it.
            return Rgba::opaque (level, level, level * 1.05f);
        });
    }
}

void PanelBackground::drawRightColumn (juce::Image& image) const
{
    // GR lamp: a dark red lens in a chrome bezel.
    shade (image, scale, juce::Rectangle<int> (630, 66, 52, 52), 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - lampCentreXPx, dy = y - lampCentreYPx;
        const float r = std::sqrt (dx * dx + dy * dy);

        // The tests run from the outside inwards, so each one can rely on the radius being below
        // the previous limit.
        if (r > 14.6f)
            return {};
        if (r > 13.4f)
            return Rgba::grey (0.0f, 0.55f);   // shadow ring around the bezel

        if (r > 9.0f)
            return Chrome::ring (dx, dy, 9.0f, 13.4f, 0.0f);

        // Domed lens: deep red, a darker rim and one soft reflection of the studio light.
        const float depth = r / 9.0f;
        Rgba lens = Rgba::opaque (0.36f - 0.16f * depth * depth, 0.035f, 0.03f);
        // The reflection's centre is up and to the left of the lens's, towards the light; the
        // factor 1.6 squeezes it vertically into an ellipse.
        const float hx = dx + 3.2f, hy = dy + 3.6f;
        const float highlight = std::exp (-(hx * hx + hy * hy * 1.6f) / 4.0f) * 0.75f;
        lens = Rgba::grey (1.0f, highlight).over (lens);
        // Darkening the rim after adding the reflection dims both together, so the reflection
        // can't brighten the edge.
        if (r > 8.2f)
            lens = Rgba::grey (0.0f, 0.5f).over (lens);
        return lens;
    });

    // Nine-pin connector: a steel flange with two hex standoffs around a chrome D shell.
    {
        juce::Graphics g (image);
        drawInPanelUnits (g, scale);
        const float cx = rightColumnXPx, cy = connectorCentreYPx;
        const juce::Rectangle<float> flange (cx - 29.0f, cy - 10.0f, 58.0f, 20.0f);

        // A slightly larger dark copy, moved 1.2 px down, shows around the flange as its shadow.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (flange.translated (0.0f, 1.2f).expanded (0.6f), 2.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (178, 180, 184), cx, flange.getY(),
                                                 juce::Colour (104, 106, 110), cx, flange.getBottom(), false));
        g.fillRoundedRectangle (flange, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.drawHorizontalLine ((int) flange.getY(), flange.getX() + 2.0f, flange.getRight() - 2.0f);

        // Builds a box whose lower side is shorter by bottomInset at both ends, then rounds the
        // corners. The smaller boxes below pass smaller insets, so the nested outlines keep a
        // similar slope.
        auto dShell = [] (juce::Rectangle<float> box, float bottomInset)
        {
            juce::Path p;
            p.startNewSubPath (box.getX(), box.getY());
            p.lineTo (box.getRight(), box.getY());
            p.lineTo (box.getRight() - bottomInset, box.getBottom());
            p.lineTo (box.getX() + bottomInset, box.getBottom());
            p.closeSubPath();
            return p.createPathWithRoundedCorners (2.2f);
        };

        // Three fills from large to small: a dark outline, the chrome and the black inside. Each
        // leaves a border of the one before, so their order matters.
        const juce::Rectangle<float> shell (cx - 16.0f, cy - 7.0f, 32.0f, 14.0f);
        g.setColour (juce::Colour (40, 41, 43));
        g.fillPath (dShell (shell.expanded (1.0f), 3.6f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (232, 234, 238), cx, shell.getY(),
                                                 juce::Colour (120, 122, 126), cx, shell.getBottom(), false));
        g.fillPath (dShell (shell, 3.4f));
        g.setColour (juce::Colour (16, 16, 18));
        g.fillPath (dShell (shell.reduced (2.0f), 2.8f));

        for (int i = 0; i < 9; ++i)
        {
            const bool topRow = i < 5;
            const float px = cx + (topRow ? (float) (i - 2) * 5.4f : (float) (i - 5) * 5.4f - 8.1f + 5.4f);
            const float py = cy + (topRow ? -2.2f : 2.4f);
            g.setColour (juce::Colour (70, 70, 74));
            g.fillEllipse (px - 1.3f, py - 1.3f, 2.6f, 2.6f);
            g.setColour (juce::Colour (6, 6, 6));
            g.fillEllipse (px - 0.7f, py - 0.7f, 1.4f, 1.4f);
        }

        for (const float side : { -1.0f, 1.0f })
        {
            // At 23 px from the centre and with a radius of 4.2, the standoffs end at 27.2, inside
            // the flange's half width of 29.
            const float sx = cx + side * 23.0f;
            juce::Path hex;
            hex.addPolygon ({ sx, cy }, 6, 4.2f, 0.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (220, 222, 226), sx, cy - 4.0f,
                                                     juce::Colour (90, 92, 96), sx, cy + 4.0f, false));
            g.fillPath (hex);
            g.setColour (juce::Colour (20, 20, 22));
            g.fillEllipse (sx - 1.7f, cy - 1.7f, 3.4f, 3.4f);
        }
    }

    // Headphone socket: chrome nut and threaded barrel around a black hole.
    shade (image, scale, juce::Rectangle<int> (640, 176, 32, 32), 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - rightColumnXPx, dy = y - jackCentreYPx;
        const float r = std::sqrt (dx * dx + dy * dy);
        const float angle = std::atan2 (dy, dx);

        // Hexagonal nut: distance to the nearest flat.
        const float sector = juce::MathConstants<float>::pi / 3.0f;
        // The angle from the middle of the nearest flat, between -30 and 30 degrees. The full turn
        // is added because fmod keeps the sign of a negative angle. For 50 degrees: 50 + 360 + 30
        // = 440, which leaves 20, and minus 30 gives -10, measured from the flat at 60.
        const float local = std::fmod (angle + juce::MathConstants<float>::twoPi + sector * 0.5f, sector) - sector * 0.5f;
        // Limiting this distance instead of the radius gives a hexagon: flats at 12 px, corners at
        // about 13.9.
        const float flatDistance = r * std::cos (local);

        // Outside the nut a shadow 1.3 px wide remains, left out towards the top, where the light
        // comes from.
        if (flatDistance > 12.0f)
            return flatDistance < 13.3f && dy > -4.0f ? Rgba::grey (0.0f, 0.40f) : Rgba {};

        if (r < 4.3f)
            return Rgba::opaque (0.015f, 0.015f, 0.018f);
        // The inner lip brightens in its lower half, from 0.10 to 0.35 at the very bottom.
        if (r < 5.1f)
            return Rgba::grey (0.10f + 0.25f * juce::jmax (0.0f, dy / r));
        if (r < 8.6f)
        {
            // The sine repeats about every 1.1 px, which puts three turns of thread between 5.1
            // and 8.6 px.
            const float thread = 0.5f + 0.5f * std::sin (r * 5.5f);
            auto ring = Chrome::ring (dx, dy, 5.1f, 8.6f, 1.2f);
            // Scaling makes the ring partly transparent, so black is put behind it to keep the
            // faceplate from showing through.
            return ring.scaled (0.8f + 0.2f * thread).over (Rgba::grey (0.0f));
        }

        // The nut's flat faces each take the light differently.
        const float face = std::round ((angle + juce::MathConstants<float>::pi) / sector);
        // Face 2 comes out brightest at about 0.78 and face 5, opposite, darkest at about 0.22,
        // before the fine ripple.
        const float level = 0.50f + 0.28f * std::cos (face * sector - juce::MathConstants<float>::pi * 0.5f - 0.4f)
                            + 0.05f * std::sin (r * 2.0f);
        return flatDistance > 11.4f ? Rgba::grey (level * 0.55f) : Rgba::opaque (level * 0.97f, level * 0.98f, level);
    });

    // Panel screws in the four corners.
    const std::array<juce::Point<float>, 4> screws { juce::Point<float> { 10.0f, 10.0f }, { 690.0f, 10.0f },
                                                     { 10.0f, 230.0f }, { 690.0f, 230.0f } };

    for (size_t i = 0; i < screws.size(); ++i)
    {
        const auto centre = screws[i];
        // Each screw is turned 0.9 radians further than the one before, so the four don't look
        // copied.
        const float slotAngle = 0.35f + 0.9f * (float) i;

        shade (image, scale, juce::Rectangle<int> ((int) centre.x - 7, (int) centre.y - 7, 14, 14), 4, [=] (float x, float y) -> Rgba
        {
            const float dx = x - centre.x, dy = y - centre.y;
            const float r = std::sqrt (dx * dx + dy * dy);

            if (r > 5.6f)
                return {};
            if (r > 4.6f)
                return Rgba::grey (0.0f, 0.35f);

            // Turns the point into the slot's own axes, where the cross is simply two bars, each 6
            // px long and 1.5 px wide.
            const float u = dx * std::cos (slotAngle) + dy * std::sin (slotAngle);
            const float v = -dx * std::sin (slotAngle) + dy * std::cos (slotAngle);
            const bool inSlot = (std::abs (u) < 0.75f && std::abs (v) < 3.0f) || (std::abs (v) < 0.75f && std::abs (u) < 3.0f);

            if (inSlot)
                return Rgba::grey (0.07f);

            // The sum of dx and dy is negative towards the top left, so that side is lighter; the
            // last term darkens the head towards its edge.
            const float level = 0.58f - 0.22f * (dx + dy) / 6.5f - 0.1f * (r / 4.6f) * (r / 4.6f);
            return Rgba::opaque (level * 0.97f, level * 0.98f, level);
        });
    }
}

void PanelBackground::drawLabels (juce::Image& image) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    const juce::Colour ink (226, 224, 217);
    const auto labelFont = fontWithCapHeight (typefaces.condensedBold, 9.0f).withExtraKerningFactor (0.06f);
    // In the same order as knobXPx: a name and its knob are matched by index alone.
    const std::array<const char*, 5> names { "TRIM (dB)", "AMOUNT (%)", "WIDE (%)", "BASS (%)", "OUT (dB)" };

    for (size_t i = 0; i < names.size(); ++i)
        drawLabel (g, labelFont, names[i], (float) knobXPx[i] + knobSizePx * 0.5f, 233.0f, ink);

    const auto smallFont = fontWithCapHeight (typefaces.condensedBold, 8.0f).withExtraKerningFactor (0.08f);
    drawLabel (g, smallFont, "PHONES", rightColumnXPx, 219.0f, ink);
    drawLabel (g, smallFont, "GR", lampCentreXPx, 120.0f, ink);
    drawLabel (g, smallFont, "EXT", rightColumnXPx, 170.0f, ink);

    // A printed rule setting the connector column apart.
    g.setColour (juce::Colour (96, 97, 101));
    g.fillRect (621, 82, 1, 140);
}

void PanelBackground::drawProductLogo (juce::Image& image) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    // The red rule's position is written separately: 494 plus half of 152 is this centre, so the
    // two have to be moved together.
    const float centreX = 570.0f;

    const auto wordmark = fontWithCapHeight (typefaces.bold, 21.0f).withExtraKerningFactor (0.20f);
    drawLabel (g, wordmark, "PALVERO", centreX, 40.0f, juce::Colour (238, 236, 230));

    g.setColour (juce::Colour (212, 64, 36));
    g.fillRect (494, 46, 152, 2);

    const auto tagline = fontWithCapHeight (typefaces.condensedBold, 6.5f).withExtraKerningFactor (0.16f);
    drawLabel (g, tagline, "STEREO GLUE COMPRESSOR", centreX, 60.0f, juce::Colour (168, 168, 170));
}

void PanelBackground::drawPowerKey (juce::Image& image, bool powered) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    const auto key = powerKeyBounds().toFloat();

    // The key sits in a dark square opening; the same in both power states.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (key.expanded (2.0f), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawHorizontalLine (powerKeyBounds().getBottom() + 2, key.getX() - 1.0f, key.getRight() + 1.0f);

    // From here on the colours depend on the power state. The clip keeps them inside
    // poweredArea(), while the opening above, the same in both states, may extend past it.
    g.reduceClipRegion (poweredArea());

    const juce::Colour topColour = powered ? juce::Colour (255, 168, 64) : juce::Colour (122, 58, 20);
    const juce::Colour bottomColour = powered ? juce::Colour (242, 112, 18) : juce::Colour (86, 38, 12);
    g.setGradientFill (juce::ColourGradient (topColour, key.getCentreX(), key.getY(), bottomColour,
                                             key.getCentreX(), key.getBottom(), false));
    g.fillRoundedRectangle (key, 3.5f);

    if (powered)
    {
        // Light from the lamp behind the key.
        g.setGradientFill (juce::ColourGradient (juce::Colour (255, 226, 160).withAlpha (0.55f), key.getCentreX(),
                                                 key.getCentreY(), juce::Colour (255, 200, 120).withAlpha (0.0f),
                                                 key.getRight(), key.getCentreY(), true));
        g.fillRoundedRectangle (key, 3.5f);
    }

    g.setColour (juce::Colours::white.withAlpha (powered ? 0.5f : 0.18f));
    g.drawHorizontalLine (powerKeyBounds().getY(), key.getX() + 3.0f, key.getRight() - 3.0f);
    g.setColour (juce::Colours::black.withAlpha (powered ? 0.25f : 0.45f));
    g.drawRoundedRectangle (key.reduced (0.5f), 3.5f, 1.0f);

    // The points are measured from the key's top left corner and moved into place afterwards, so
    // the symbol follows the key.
    juce::Path bolt;
    bolt.startNewSubPath (18.0f, 5.0f);
    bolt.lineTo (24.5f, 5.0f);
    bolt.lineTo (19.8f, 14.2f);
    bolt.lineTo (25.0f, 14.2f);
    bolt.lineTo (13.0f, 29.5f);
    bolt.lineTo (16.4f, 18.6f);
    bolt.lineTo (10.5f, 18.6f);
    bolt.closeSubPath();
    bolt.applyTransform (juce::AffineTransform::translation (key.getX(), key.getY()));

    if (powered)
    {
        g.setColour (juce::Colour (255, 250, 232));
        g.fillPath (bolt);
    }
    else
    {
        // A faint light copy 0.8 px lower shows along the dark symbol's lower edges and makes it
        // look engraved.
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillPath (bolt, juce::AffineTransform::translation (0.0f, 0.8f));
        g.setColour (juce::Colour (58, 26, 8));
        g.fillPath (bolt);
    }
}

void PanelBackground::drawGrille (juce::Image& image, bool powered) const
{
    const int w = grilleArea().getWidth(), h = grilleArea().getHeight();

    // The maker's logo on a diffuser behind the grille.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (fontWithCapHeight (typefaces.bold, 22.0f).withExtraKerningFactor (0.10f), "KORVEN-SONA", 0.0f, 0.0f);
    juce::Path logo;
    glyphs.createPath (logo);
    const auto bounds = logo.getBounds();
    // Half the capitals' height of 22 is 11, so a baseline 11 px below the middle centres the
    // letters vertically. Both shifts are rounded to whole panel pixels, which places the logo
    // alike at each scale.
    const auto logoPlacement = juce::AffineTransform::translation (std::round ((float) w * 0.5f - bounds.getCentreX()),
                                                                   std::round ((float) h * 0.5f + 11.0f));
    const auto letters = Plane::coverageOf (logo, w, h, scale, logoPlacement);
    // The blurs work on copies because the sharp letters are still needed for the core. Their
    // radii are multiplied by the scale since these planes hold image pixels.
    auto nearGlow = letters;
    nearGlow.blur (2.5f * (float) scale);
    auto wideGlow = letters;
    wideGlow.blur (9.0f * (float) scale);

    // Light behind the grille, per image pixel of the grille's area.
    auto behind = [&] (int gx, int gy) -> Rgba
    {
        const float core = letters.at (gx, gy), nearLight = nearGlow.at (gx, gy), wideLight = wideGlow.at (gx, gy);

        if (! powered)
        {
            // Without power the glows are left out and the letters are just slightly lighter than
            // the diffuser, 0.10 against 0.03.
            const float level = 0.03f + 0.07f * core;
            return Rgba::opaque (level, level, level * 1.05f);
        }

        // The terms may add up to more than 1, so they are limited below. Inside a letter red
        // saturates while green stays near 0.5 and blue near 0.3; further out the wide glow is
        // almost purely red.
        const float r = 0.07f + 1.00f * core + 0.55f * nearLight + 0.45f * wideLight;
        const float gr = 0.012f + 0.36f * core + 0.10f * nearLight + 0.03f * wideLight;
        const float b = 0.010f + 0.25f * core + 0.05f * nearLight;
        return Rgba::opaque (juce::jmin (1.0f, r), juce::jmin (1.0f, gr), juce::jmin (1.0f, b));
    };

    // Perforated steel: holes on a hexagonal grid, a solid rim along the window's edge.
    constexpr float pitch = 3.6f;
    // The factor is half the square root of 3. With alternate rows shifted by half a pitch, it
    // puts a hole's six neighbours at the same distance.
    const float rowPitch = pitch * 0.8660254f;
    constexpr float holeRadius = 1.22f;

    auto holeAt = [=] (float x, float y) -> float
    {
        // A negative distance means solid rim; the callers test for it before comparing with the
        // hole's radius.
        if (x < 1.6f || y < 1.6f || x > (float) w - 1.6f || y > (float) h - 1.6f)
            return -1.0f;

        // Finding the nearest row and then the nearest column in it is enough for a hole: its
        // radius of 1.22 is less than half the row pitch, about 1.56. For x = 6, y = 3 this gives
        // row 0 and column 1, centred at 6.1, so the point is 0.1 from the middle.
        const float row = std::round ((y - 3.0f) / rowPitch);
        const float offset = (((int) row) % 2 == 0) ? 0.0f : pitch * 0.5f;
        const float column = std::round ((x - 2.5f - offset) / pitch);
        const float hx = x - (2.5f + offset + column * pitch), hy = y - (3.0f + row * rowPitch);
        return std::sqrt (hx * hx + hy * hy);
    };

    shade (image, scale, grilleArea(), 4, [&] (float px, float py) -> Rgba
    {
        const float x = px - (float) grilleArea().getX(), y = py - (float) grilleArea().getY();
        // The glow planes are indexed in image pixels from the grille's corner; the limits keep a
        // point on the far edge from reading past the last one.
        const int gx = juce::jlimit (0, letters.width - 1, (int) (x * (float) scale));
        const int gy = juce::jlimit (0, letters.height - 1, (int) (y * (float) scale));
        const float d = holeAt (x, y);

        if (d >= 0.0f && d < holeRadius)
            return behind (gx, gy);

        // The plate: black-painted steel, the lower lip of each hole catching a little light,
        // and, when lit, a red cast from the light coming through.
        float level = 0.115f + 0.012f * noise (gx, gy, 31) - 0.02f * y / (float) h;
        if (d >= 0.0f && d < holeRadius + 0.55f)
            level += 0.05f;

        Rgba plate = Rgba::opaque (level, level, level * 1.06f);
        // The red cast covers at least 2 percent of the plate and rises to 20 percent where the
        // wide glow is full.
        if (powered)
            plate = Rgba::opaque (0.55f, 0.03f, 0.02f).scaled (0.18f * wideGlow.at (gx, gy) + 0.02f).over (plate);
        return plate;
    });
}
