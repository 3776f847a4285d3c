#include "PanelArt.h"

#include "editor/PanelLayout.h"
#include "tools/common/DejaVuTypefaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

using namespace PanelLayout;

namespace
{
//==============================================================================
// Where the connector and headphone jack sit below the lamp; nothing in the editor lines up
// with them.
constexpr float rightColumnXPx = lampCentreXPx;
constexpr float connectorCentreYPx = 146.0f;
constexpr float jackCentreYPx = 192.0f;

//==============================================================================
// Seven-segment digit in the coordinates of one 46 x 71 glyph frame: an upright digit
// sheared to lean right, segments inside x 6..40 and y 13..57.
namespace Digit
{
constexpr float top = 13.0f;
constexpr float bottom = 58.0f;
constexpr float left = 9.0f;
constexpr float right = 34.5f;
constexpr float thickness = 5.0f;
constexpr float gap = 0.7f;
constexpr float slant = 0.13f;            // horizontal lean per pixel of height
constexpr float slantCentreY = 35.5f;

const juce::Rectangle<float> pointDot { 9.0f, 52.0f, 6.0f, 6.0f };
} // namespace Digit

juce::Point<float> leaned (float x, float y)
{
    return { x + Digit::slant * (Digit::slantCentreY - y), y };
}

// One bevel-ended segment between two corner points of the digit.
void addSegment (juce::Path& path, juce::Point<float> from, juce::Point<float> to)
{
    const auto direction = (to - from) / from.getDistanceFrom (to);
    const juce::Point<float> normal { -direction.y, direction.x };
    const float half = Digit::thickness * 0.5f;

    const auto tipA = from + direction * Digit::gap;
    const auto tipB = to - direction * Digit::gap;
    const auto innerA = from + direction * (Digit::gap + half);
    const auto innerB = to - direction * (Digit::gap + half);

    const std::array<juce::Point<float>, 6> corners { tipA, innerA + normal * half, innerB + normal * half,
                                                      tipB, innerB - normal * half, innerA - normal * half };

    auto first = leaned (corners[0].x, corners[0].y);
    path.startNewSubPath (first);

    for (size_t i = 1; i < corners.size(); ++i)
        path.lineTo (leaned (corners[i].x, corners[i].y));

    path.closeSubPath();
}

enum Segment { segA = 1, segB = 2, segC = 4, segD = 8, segE = 16, segF = 32, segG = 64 };

constexpr std::array<int, 10> digitSegments {
    segA | segB | segC | segD | segE | segF,
    segB | segC,
    segA | segB | segG | segE | segD,
    segA | segB | segG | segC | segD,
    segF | segG | segB | segC,
    segA | segF | segG | segC | segD,
    segA | segF | segG | segE | segD | segC,
    segA | segB | segC,
    segA | segB | segC | segD | segE | segF | segG,
    segA | segB | segC | segD | segF | segG
};

juce::Path digitPath (int segments)
{
    const float half = Digit::thickness * 0.5f;
    const float xL = Digit::left + half, xR = Digit::right - half;
    const float yT = Digit::top + half, yM = Digit::slantCentreY, yB = Digit::bottom - half;

    juce::Path path;
    if (segments & segA) addSegment (path, { xL, yT }, { xR, yT });
    if (segments & segB) addSegment (path, { xR, yT }, { xR, yM });
    if (segments & segC) addSegment (path, { xR, yM }, { xR, yB });
    if (segments & segD) addSegment (path, { xL, yB }, { xR, yB });
    if (segments & segE) addSegment (path, { xL, yM }, { xL, yB });
    if (segments & segF) addSegment (path, { xL, yT }, { xL, yM });
    if (segments & segG) addSegment (path, { xL, yM }, { xR, yM });
    return path;
}

juce::Path pointPath()
{
    juce::Path path;
    path.addRoundedRectangle (Digit::pointDot, 1.8f);
    return path;
}

//==============================================================================
// Small raster helpers: a float plane, deterministic noise, blur and supersampled shading.
struct Plane
{
    Plane (int w, int h) : width (w), height (h), values ((size_t) (w * h), 0.0f) {}

    float& at (int x, int y) { return values[(size_t) (y * width + x)]; }
    float at (int x, int y) const { return values[(size_t) (y * width + x)]; }

    float sample (int x, int y) const
    {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : at (x, y);
    }

    int width, height;
    std::vector<float> values;
};

// How much of each pixel the path covers: the path is in panel units (placed by transform) and the
// plane has scale x scale pixels per panel pixel of the width x height area.
Plane coverageOf (const juce::Path& path, int width, int height, int scale, juce::AffineTransform transform = {})
{
    if (scale != 1)
        transform = transform.scaled ((float) scale);

    juce::Image mask (juce::Image::SingleChannel, width * scale, height * scale, true, juce::SoftwareImageType());
    {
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

void blur (Plane& plane, float sigma)
{
    const int radius = (int) std::ceil (sigma * 3.0f);
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;

    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));

    for (auto& k : kernel)
        k /= sum;

    Plane temporary (plane.width, plane.height);

    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
        {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * plane.sample (x + i, y);
            temporary.at (x, y) = acc;
        }

    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
        {
            float acc = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * temporary.sample (x, y + i);
            plane.at (x, y) = acc;
        }
}

// Repeatable white noise in -1..1.
float noise (int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t) x * 374761393u + (uint32_t) y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffffu) / (float) 0xffffffu * 2.0f - 1.0f;
}

// Smooth 1-D noise, for radial and angular texture.
float smoothNoise (float t, uint32_t seed)
{
    const int i = (int) std::floor (t);
    const float f = t - (float) i;
    const float s = f * f * (3.0f - 2.0f * f);
    return noise (i, 0, seed) * (1.0f - s) + noise (i + 1, 0, seed) * s;
}

float smoothStep (float edge0, float edge1, float x)
{
    const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Premultiplied colour, 0..1.
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;

    static Rgba opaque (float red, float green, float blue) { return { red, green, blue, 1.0f }; }
    static Rgba grey (float level, float alpha = 1.0f) { return { level * alpha, level * alpha, level * alpha, alpha }; }
    static Rgba of (juce::Colour c, float alpha = 1.0f)
    {
        const float a = c.getFloatAlpha() * alpha;
        return { c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a };
    }

    Rgba over (Rgba below) const
    {
        const float k = 1.0f - a;
        return { r + below.r * k, g + below.g * k, b + below.b * k, a + below.a * k };
    }

    Rgba scaled (float k) const { return { r * k, g * k, b * k, a * k }; }
};

juce::Colour toColour (Rgba c)
{
    if (c.a <= 0.0f)
        return juce::Colours::transparentBlack;

    const float a = juce::jmin (1.0f, c.a);
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.r / c.a), juce::jlimit (0.0f, 1.0f, c.g / c.a),
                                        juce::jlimit (0.0f, 1.0f, c.b / c.a), a);
}

juce::Rectangle<int> inPixels (juce::Rectangle<int> panelArea, int scale)
{
    return { panelArea.getX() * scale, panelArea.getY() * scale, panelArea.getWidth() * scale, panelArea.getHeight() * scale };
}

// Shades every pixel of area (in panel units) with ss x ss samples of shader(x, y) and lays the
// result over what the image holds. The shader is asked in panel units whatever the image's
// scale (pixels per panel pixel), so the same shader draws every resolution.
template <typename Shader>
void shade (juce::Image& image, int scale, juce::Rectangle<int> area, int ss, Shader&& shader)
{
    area = inPixels (area, scale).getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx)
                {
                    const auto s = shader (((float) x + ((float) sx + 0.5f) / (float) ss) / (float) scale,
                                           ((float) y + ((float) sy + 0.5f) / (float) ss) / (float) scale);
                    sum.r += s.r; sum.g += s.g; sum.b += s.b; sum.a += s.a;
                }

            const auto mean = sum.scaled (1.0f / (float) (ss * ss));

            if (mean.a > 0.0f)
                data.setPixelColour (x, y, data.getPixelColour (x, y).overlaidWith (toColour (mean)));
        }
}

// A transparent image of width x height panel pixels at scale pixels per panel pixel.
juce::Image newImage (int width, int height, int scale)
{
    return juce::Image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
}

// Lets a Graphics draw in panel units on an image of any scale.
void drawInPanelUnits (juce::Graphics& g, int scale)
{
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}

//==============================================================================
// Chrome reflects a studio's surroundings: a bright soft box above, darker floor below.
float chromeReflection (float angle, float phase)
{
    const float lightAngle = -juce::MathConstants<float>::halfPi - 0.5f;
    return 0.52f + 0.30f * std::cos (angle - lightAngle) + 0.13f * std::cos (2.0f * angle + 0.9f + phase)
           + 0.06f * std::cos (5.0f * angle - 0.3f + phase);
}

Rgba chromeRing (float dx, float dy, float inner, float outer, float phase)
{
    const float r = std::sqrt (dx * dx + dy * dy);

    if (r < inner || r > outer)
        return {};

    const float across = (r - inner) / (outer - inner);
    float level = chromeReflection (std::atan2 (dy, dx), phase);
    level *= 0.85f + 0.25f * std::sin (across * juce::MathConstants<float>::pi);
    level = juce::jlimit (0.08f, 1.0f, level);
    return Rgba::opaque (level * 0.96f, level * 0.97f, level);
}
} // namespace

//==============================================================================
PanelArt::PanelArt()
{
    sans = DejaVuTypefaces::load ("DejaVuSans.ttf", problem);
    sansBold = DejaVuTypefaces::load ("DejaVuSans-Bold.ttf", problem);
    sansCondensedBold = DejaVuTypefaces::load ("DejaVuSansCondensed-Bold.ttf", problem);
}

bool PanelArt::isReady() const { return problem.isEmpty(); }
juce::String PanelArt::getProblem() const { return problem; }

juce::Font PanelArt::fontWithCapHeight (const juce::Typeface::Ptr& typeface, float capHeightPx) const
{
   #if JUCE_MAJOR_VERSION >= 8
    const juce::Font reference (juce::FontOptions (typeface).withHeight (100.0f));
   #else
    const juce::Font reference = juce::Font (typeface).withHeight (100.0f);
   #endif

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (reference, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);

    return reference.withHeight (100.0f * capHeightPx / outline.getBounds().getHeight());
}

void PanelArt::drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text, float centreX,
                          float baselineY, juce::Colour colour) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);

    const float x = std::round (centreX - outline.getBounds().getCentreX());
    g.setColour (colour);
    g.fillPath (outline, juce::AffineTransform::translation (x, baselineY));
}

//==============================================================================
void PanelArt::drawFaceplate (juce::Image& image, int scale) const
{
    // Brushed graphite aluminium: long horizontal grain, lit from the top left. The grain is
    // drawn on the image's own pixels with streaks of the same length in panel units; a streak
    // spread over more pixels averages more noise, so its depth is raised to keep the contrast.
    const int width = widthPx * scale, height = heightPx * scale;
    const int streakLengthPx = 16 * scale;
    const float streakDepth = std::sqrt ((float) scale);
    Plane grain (width, height);

    for (int y = 0; y < height; ++y)
    {
        std::vector<float> row ((size_t) (width + 4 * streakLengthPx));
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = noise ((int) i, y, 11);

        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<float> smoothed (row.size(), 0.0f);
            float acc = 0.0f;
            for (size_t i = 0; i < row.size(); ++i)
            {
                acc += row[i];
                if (i >= (size_t) streakLengthPx)
                    acc -= row[i - (size_t) streakLengthPx];
                smoothed[i] = acc / (float) streakLengthPx;
            }
            row = smoothed;
        }

        const float rowShade = noise (y, 0, 12) * 0.35f;
        for (int x = 0; x < width; ++x)
            grain.at (x, y) = row[(size_t) (x + 2 * streakLengthPx)] * 2.6f * streakDepth + rowShade + noise (x, y, 13) * 0.22f;
    }

    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x / (float) width, fy = (float) y / (float) height;
            const float light = 1.0f + 0.07f * (1.0f - fy) - 0.05f * fy * fy + 0.03f * (0.5f - fx)
                                - 0.05f * std::pow (std::abs (fx - 0.45f) * 2.0f, 4.0f);
            const float level = (51.0f + 2.8f * grain.at (x, y)) * light;
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (level / 255.0f, (level + 1.0f) / 255.0f,
                                                                    (level + 4.0f) / 255.0f, 1.0f));
        }

    // Machined edges of the faceplate, each a panel pixel wide: two bevels along the top and the
    // bottom, one down each side.
    const auto brighten = [&data] (int x, int y, float amount) { data.setPixelColour (x, y, data.getPixelColour (x, y).brighter (amount)); };
    const auto darken = [&data] (int x, int y, float amount) { data.setPixelColour (x, y, data.getPixelColour (x, y).darker (amount)); };

    for (int x = 0; x < width; ++x)
        for (int k = 0; k < scale; ++k)
        {
            brighten (x, k, 0.55f);
            brighten (x, scale + k, 0.18f);
            darken (x, height - 1 - k, 0.9f);
            darken (x, height - 1 - scale - k, 0.3f);
        }

    for (int y = scale; y < height - scale; ++y)
        for (int k = 0; k < scale; ++k)
        {
            brighten (k, y, 0.3f);
            darken (width - 1 - k, y, 0.6f);
        }
}

void PanelArt::drawReadoutWindow (juce::Image& image, int scale) const
{
    // A recess milled into the faceplate: shadowed at the top, catching light at the bottom.
    const juce::Rectangle<float> recess { 7.0f, 70.0f, 611.0f, 81.0f };

    shade (image, scale, recess.getSmallestIntegerContainer().expanded (2), 3, [&] (float x, float y) -> Rgba
    {
        const float dl = x - recess.getX(), dr = recess.getRight() - x;
        const float dt = y - recess.getY(), db = recess.getBottom() - y;
        const float inside = juce::jmin (juce::jmin (dl, dr), juce::jmin (dt, db));

        if (inside < 0.0f)
            return inside > -1.5f && dt > 0.0f && db > -1.5f && y > recess.getBottom() - 1.0f
                       ? Rgba::grey (1.0f, 0.10f) : Rgba {};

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

    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    g.setColour (juce::Colour (28, 28, 30));
    g.fillRect (glassArea());
    g.setColour (juce::Colour (5, 4, 4));
    g.fillRect (readoutWindow());

    // Unlit segments, exactly where the lit glyphs fall.
    g.setColour (juce::Colour (51, 30, 25));
    const auto eight = digitPath (digitSegments[8]);

    for (size_t i = 0; i < readoutXPx.size(); ++i)
    {
        const bool isOut = (i == readoutXPx.size() - 1);
        const std::array<int, 3> cells { 0, cellPitchPx, isOut ? outLastDigitXPx : 2 * cellPitchPx };

        for (const int cellX : cells)
            g.fillPath (eight, juce::AffineTransform::translation ((float) (readoutXPx[i] + cellX), (float) readoutYPx));

        if (isOut)
            g.fillPath (pointPath(), juce::AffineTransform::translation ((float) (readoutXPx[i] + outPointXPx), (float) readoutYPx));
    }
}

void PanelArt::drawKnobWells (juce::Image& image, int scale) const
{
    for (const int x : knobXPx)
    {
        const float cx = (float) x + knobSizePx * 0.5f, cy = (float) knobYPx + knobSizePx * 0.5f;
        constexpr float wellRadius = 33.0f;

        shade (image, scale, { x - 6, knobYPx - 6, knobSizePx + 12, knobSizePx + 12 }, 4, [=] (float px, float py) -> Rgba
        {
            const float dx = px - cx, dy = py - cy;
            const float r = std::sqrt (dx * dx + dy * dy);

            if (r > wellRadius + 1.2f)
                return {};

            if (r > wellRadius)
                return Rgba::grey (dy > 0.0f ? 0.75f : 0.0f, 0.10f + 0.25f * std::abs (dy) / r);

            // Floor of the well with the knob's soft shadow, darker towards the top wall.
            const float shadowR = std::sqrt (dx * dx + (dy - 2.5f) * (dy - 2.5f));
            const float shadow = 1.0f - 0.55f * smoothStep (31.5f, 27.0f, shadowR);
            float level = (0.125f + 0.03f * dy / wellRadius) * shadow;

            // The lower wall catches the light.
            if (r > wellRadius - 2.0f)
                level += (dy > 0.0f ? 0.16f : -0.03f) * std::abs (dy) / r * smoothStep (wellRadius - 2.0f, wellRadius, r);

            return Rgba::opaque (level, level, level * 1.05f);
        });
    }
}

void PanelArt::drawRightColumn (juce::Image& image, int scale) const
{
    // GR lamp: a dark red lens in a chrome bezel.
    shade (image, scale, juce::Rectangle<int> (630, 66, 52, 52), 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - lampCentreXPx, dy = y - lampCentreYPx;
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 14.6f)
            return {};
        if (r > 13.4f)
            return Rgba::grey (0.0f, 0.55f);   // shadow ring around the bezel

        if (r > 9.0f)
            return chromeRing (dx, dy, 9.0f, 13.4f, 0.0f);

        // Domed lens: deep red, a darker rim and one soft reflection of the studio light.
        const float depth = r / 9.0f;
        Rgba lens = Rgba::opaque (0.36f - 0.16f * depth * depth, 0.035f, 0.03f);
        const float hx = dx + 3.2f, hy = dy + 3.6f;
        const float highlight = std::exp (-(hx * hx + hy * hy * 1.6f) / 4.0f) * 0.75f;
        lens = Rgba::grey (1.0f, highlight).over (lens);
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

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (flange.translated (0.0f, 1.2f).expanded (0.6f), 2.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (178, 180, 184), cx, flange.getY(),
                                                 juce::Colour (104, 106, 110), cx, flange.getBottom(), false));
        g.fillRoundedRectangle (flange, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.drawHorizontalLine ((int) flange.getY(), flange.getX() + 2.0f, flange.getRight() - 2.0f);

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
        const float local = std::fmod (angle + juce::MathConstants<float>::twoPi + sector * 0.5f, sector) - sector * 0.5f;
        const float flatDistance = r * std::cos (local);

        if (flatDistance > 12.0f)
            return flatDistance < 13.3f && dy > -4.0f ? Rgba::grey (0.0f, 0.40f) : Rgba {};

        if (r < 4.3f)
            return Rgba::opaque (0.015f, 0.015f, 0.018f);
        if (r < 5.1f)
            return Rgba::grey (0.10f + 0.25f * juce::jmax (0.0f, dy / r));
        if (r < 8.6f)
        {
            const float thread = 0.5f + 0.5f * std::sin (r * 5.5f);
            auto ring = chromeRing (dx, dy, 5.1f, 8.6f, 1.2f);
            return ring.scaled (0.8f + 0.2f * thread).over (Rgba::grey (0.0f));
        }

        // The nut's flat faces each take the light differently.
        const float face = std::round ((angle + juce::MathConstants<float>::pi) / sector);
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
        const float slotAngle = 0.35f + 0.9f * (float) i;

        shade (image, scale, juce::Rectangle<int> ((int) centre.x - 7, (int) centre.y - 7, 14, 14), 4, [=] (float x, float y) -> Rgba
        {
            const float dx = x - centre.x, dy = y - centre.y;
            const float r = std::sqrt (dx * dx + dy * dy);

            if (r > 5.6f)
                return {};
            if (r > 4.6f)
                return Rgba::grey (0.0f, 0.35f);

            const float u = dx * std::cos (slotAngle) + dy * std::sin (slotAngle);
            const float v = -dx * std::sin (slotAngle) + dy * std::cos (slotAngle);
            const bool inSlot = (std::abs (u) < 0.75f && std::abs (v) < 3.0f) || (std::abs (v) < 0.75f && std::abs (u) < 3.0f);

            if (inSlot)
                return Rgba::grey (0.07f);

            const float level = 0.58f - 0.22f * (dx + dy) / 6.5f - 0.1f * (r / 4.6f) * (r / 4.6f);
            return Rgba::opaque (level * 0.97f, level * 0.98f, level);
        });
    }
}

void PanelArt::drawLabels (juce::Image& image, int scale) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    const juce::Colour ink (226, 224, 217);
    const auto labelFont = fontWithCapHeight (sansCondensedBold, 9.0f).withExtraKerningFactor (0.06f);
    const std::array<const char*, 5> names { "TRIM (dB)", "AMOUNT (%)", "WIDE (%)", "BASS (%)", "OUT (dB)" };

    for (size_t i = 0; i < names.size(); ++i)
        drawLabel (g, labelFont, names[i], (float) knobXPx[i] + knobSizePx * 0.5f, 233.0f, ink);

    const auto smallFont = fontWithCapHeight (sansCondensedBold, 8.0f).withExtraKerningFactor (0.08f);
    drawLabel (g, smallFont, "PHONES", rightColumnXPx, 219.0f, ink);
    drawLabel (g, smallFont, "GR", lampCentreXPx, 120.0f, ink);
    drawLabel (g, smallFont, "EXT", rightColumnXPx, 170.0f, ink);

    // A printed rule setting the connector column apart.
    g.setColour (juce::Colour (96, 97, 101));
    g.fillRect (621, 82, 1, 140);
}

void PanelArt::drawProductLogo (juce::Image& image, int scale) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    const float centreX = 570.0f;

    const auto wordmark = fontWithCapHeight (sansBold, 21.0f).withExtraKerningFactor (0.20f);
    drawLabel (g, wordmark, "PALVERO", centreX, 40.0f, juce::Colour (238, 236, 230));

    g.setColour (juce::Colour (212, 64, 36));
    g.fillRect (494, 46, 152, 2);

    const auto tagline = fontWithCapHeight (sansCondensedBold, 6.5f).withExtraKerningFactor (0.16f);
    drawLabel (g, tagline, "STEREO GLUE COMPRESSOR", centreX, 60.0f, juce::Colour (168, 168, 170));
}

void PanelArt::drawPowerKey (juce::Image& image, int scale, bool powered) const
{
    juce::Graphics g (image);
    drawInPanelUnits (g, scale);
    const auto key = powerKeyBounds().toFloat();

    // The key sits in a dark square opening; the same in both power states.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (key.expanded (2.0f), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawHorizontalLine (powerKeyBounds().getBottom() + 2, key.getX() - 1.0f, key.getRight() + 1.0f);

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
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillPath (bolt, juce::AffineTransform::translation (0.0f, 0.8f));
        g.setColour (juce::Colour (58, 26, 8));
        g.fillPath (bolt);
    }
}

void PanelArt::drawGrille (juce::Image& image, int scale, bool powered) const
{
    const int w = grilleArea().getWidth(), h = grilleArea().getHeight();

    // The maker's logo on a diffuser behind the grille.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (fontWithCapHeight (sansBold, 22.0f).withExtraKerningFactor (0.10f), "KORVEN-SONA", 0.0f, 0.0f);
    juce::Path logo;
    glyphs.createPath (logo);
    const auto bounds = logo.getBounds();
    const auto logoPlacement = juce::AffineTransform::translation (std::round ((float) w * 0.5f - bounds.getCentreX()),
                                                                   std::round ((float) h * 0.5f + 11.0f));
    const auto letters = coverageOf (logo, w, h, scale, logoPlacement);
    auto nearGlow = letters;
    blur (nearGlow, 2.5f * (float) scale);
    auto wideGlow = letters;
    blur (wideGlow, 9.0f * (float) scale);

    // Light behind the grille, per image pixel of the grille's area.
    auto behind = [&] (int gx, int gy) -> Rgba
    {
        const float core = letters.at (gx, gy), nearLight = nearGlow.at (gx, gy), wideLight = wideGlow.at (gx, gy);

        if (! powered)
        {
            const float level = 0.03f + 0.07f * core;
            return Rgba::opaque (level, level, level * 1.05f);
        }

        const float r = 0.07f + 1.00f * core + 0.55f * nearLight + 0.45f * wideLight;
        const float gr = 0.012f + 0.36f * core + 0.10f * nearLight + 0.03f * wideLight;
        const float b = 0.010f + 0.25f * core + 0.05f * nearLight;
        return Rgba::opaque (juce::jmin (1.0f, r), juce::jmin (1.0f, gr), juce::jmin (1.0f, b));
    };

    // Perforated steel: holes on a hexagonal grid, a solid rim along the window's edge.
    constexpr float pitch = 3.6f;
    const float rowPitch = pitch * 0.8660254f;
    constexpr float holeRadius = 1.22f;

    auto holeAt = [=] (float x, float y) -> float
    {
        if (x < 1.6f || y < 1.6f || x > (float) w - 1.6f || y > (float) h - 1.6f)
            return -1.0f;

        const float row = std::round ((y - 3.0f) / rowPitch);
        const float offset = (((int) row) % 2 == 0) ? 0.0f : pitch * 0.5f;
        const float column = std::round ((x - 2.5f - offset) / pitch);
        const float hx = x - (2.5f + offset + column * pitch), hy = y - (3.0f + row * rowPitch);
        return std::sqrt (hx * hx + hy * hy);
    };

    shade (image, scale, grilleArea(), 4, [&] (float px, float py) -> Rgba
    {
        const float x = px - (float) grilleArea().getX(), y = py - (float) grilleArea().getY();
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
        if (powered)
            plate = Rgba::opaque (0.55f, 0.03f, 0.02f).scaled (0.18f * wideGlow.at (gx, gy) + 0.02f).over (plate);
        return plate;
    });
}

//==============================================================================
juce::Image PanelArt::panel (bool powered, int scale) const
{
    auto image = newImage (widthPx, heightPx, scale);

    drawFaceplate (image, scale);

    {
        // The grille sits in a milled opening whose edges are the same in both power states.
        juce::Graphics g (image);
        drawInPanelUnits (g, scale);
        const auto opening = grilleArea().expanded (2);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillRect (opening);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRect (opening.getX(), opening.getBottom() - 1, opening.getWidth(), 1);
        g.fillRect (opening.getRight() - 1, opening.getY(), 1, opening.getHeight());
    }

    drawReadoutWindow (image, scale);
    drawKnobWells (image, scale);
    drawRightColumn (image, scale);
    drawLabels (image, scale);
    drawProductLogo (image, scale);
    drawPowerKey (image, scale, powered);
    drawGrille (image, scale, powered);

    return image.convertedToFormat (juce::Image::RGB);
}

juce::Image PanelArt::glass (int scale) const
{
    constexpr int w = 603, h = 73;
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

namespace
{
// A lit glyph: the segments in orange-red with a hot core, over a soft glow.
juce::Image litGlyph (const juce::Path& shape, int width, int height, int scale)
{
    const auto segments = coverageOf (shape, width, height, scale);
    auto core = segments;
    blur (core, 0.9f * (float) scale);
    auto nearGlow = segments;
    blur (nearGlow, 1.6f * (float) scale);
    auto wideGlow = segments;
    blur (wideGlow, 4.5f * (float) scale);

    auto image = newImage (width, height, scale);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    const auto segmentColour = Rgba::opaque (222.0f / 255.0f, 70.0f / 255.0f, 40.0f / 255.0f);
    const auto hotColour = Rgba::opaque (240.0f / 255.0f, 96.0f / 255.0f, 60.0f / 255.0f);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float m = segments.at (x, y);
            const float hot = smoothStep (0.80f, 0.98f, core.at (x, y));
            const Rgba lit { segmentColour.r + (hotColour.r - segmentColour.r) * hot,
                             segmentColour.g + (hotColour.g - segmentColour.g) * hot,
                             segmentColour.b + (hotColour.b - segmentColour.b) * hot, 1.0f };
            const float glowAlpha = juce::jmin (1.0f, 0.45f * nearGlow.at (x, y) + 0.32f * wideGlow.at (x, y));
            const auto glow = Rgba::of (juce::Colour (232, 58, 28), glowAlpha);
            const auto pixel = lit.scaled (m).over (glow);
            data.setPixelColour (x, y, toColour (pixel));
        }

    return image;
}
} // namespace

juce::Image PanelArt::digits (int scale) const
{
    auto image = newImage (glyphWidthPx, glyphHeightPx * digitFrames, scale);
    juce::Graphics g (image);

    for (int d = 0; d < digitFrames; ++d)
        g.drawImageAt (litGlyph (digitPath (digitSegments[(size_t) d]), glyphWidthPx, glyphHeightPx, scale), 0,
                       d * glyphHeightPx * scale);

    return image;
}

juce::Image PanelArt::minus (int scale) const
{
    // Drawn three pixels into a read-out, it lights the middle segment of the first digit.
    auto middle = digitPath (segG);
    middle.applyTransform (juce::AffineTransform::translation (-3.0f, 0.0f));
    return litGlyph (middle, 33, glyphHeightPx, scale);
}

juce::Image PanelArt::point (int scale) const
{
    return litGlyph (pointPath(), 21, glyphHeightPx, scale);
}

juce::Image PanelArt::grLamp (int scale) const
{
    constexpr int w = 48, h = 47;
    constexpr float cx = 24.0f, cy = 24.0f;   // pixel (23.5, 23.5) in pixel-index terms
    auto image = newImage (w, h, scale);

    shade (image, scale, { 0, 0, w, h }, 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 21.0f)
            return {};

        const float alpha = r < 6.5f ? 1.0f : std::exp (-std::pow ((r - 6.5f) / 6.2f, 2.0f)) * (1.0f - smoothStep (19.0f, 21.0f, r));
        const float heat = 1.0f - smoothStep (1.5f, 8.5f, r);
        const float red = 1.0f;
        const float green = 0.20f + 0.74f * heat;
        const float blue = 0.13f + 0.76f * heat * heat;
        return Rgba::opaque (red, green, blue).scaled (alpha);
    });

    return image;
}

juce::Image PanelArt::knob (int scale) const
{
    constexpr int frames = 3;
    auto image = newImage (knobSizePx, knobSizePx * frames, scale);

    for (int frame = 0; frame < frames; ++frame)
    {
        const auto seed = (uint32_t) (41 + frame);
        const float top = (float) (frame * knobSizePx);

        shade (image, scale, { 0, frame * knobSizePx, knobSizePx, knobSizePx }, 4, [=] (float x, float y) -> Rgba
        {
            const float dx = x - 32.0f, dy = y - (top + 32.0f);
            const float r = std::sqrt (dx * dx + dy * dy);
            const float angle = std::atan2 (dy, dx);

            if (r > 29.0f)
                return {};

            constexpr float faceRadius = 20.5f;
            float level;

            if (r <= faceRadius)
            {
                // Spun aluminium top: fine concentric grain, and the bright streak that spun
                // metal shows towards the light.
                const float grain = 0.030f * smoothNoise (r * 3.1f, seed) + 0.012f * smoothNoise (r * 9.0f, seed + 7);
                const float towardsLight = std::abs (std::cos (angle + juce::MathConstants<float>::halfPi));
                level = 0.70f + grain + 0.16f * std::pow (towardsLight, 7.0f) - 0.06f * dy / faceRadius
                        - 0.05f * (r / faceRadius) * (r / faceRadius);

                if (r > faceRadius - 0.9f)
                    level = level * 0.68f;
            }
            else
            {
                // Polished chrome skirt.
                level = chromeReflection (angle, 0.3f * (float) frame);
                const float across = (r - faceRadius) / (29.0f - faceRadius);
                level *= 0.78f + 0.32f * std::sin (juce::jmin (1.0f, across * 1.3f) * juce::MathConstants<float>::pi);
                if (r < faceRadius + 1.0f)
                    level = juce::jmax (level, 0.84f - 0.22f * dy / r);
                if (r > 28.2f)
                    level *= 0.6f;
            }

            level = juce::jlimit (0.05f, 1.0f, level);
            return Rgba::opaque (level * 0.955f, level * 0.965f, level * 0.985f);
        });
    }

    return image;
}

juce::Image PanelArt::knobMarker (int scale) const
{
    constexpr int size = 64;
    constexpr float centre = 32.0f;
    auto image = newImage (size, size, scale);

    shade (image, scale, { 0, 0, size, size }, 4, [] (float x, float y) -> Rgba
    {
        const float dx = x - centre, dy = y - centre;
        const float r = std::sqrt (dx * dx + dy * dy);

        if (r > 30.7f)
            return {};
        if (r >= 27.6f)
            return Rgba::opaque (0.07f, 0.07f, 0.075f);

        for (const float dotY : { -16.0f, 16.0f })
        {
            const float ddy = dy - dotY;
            if (dx * dx + ddy * ddy <= 9.0f)
                return Rgba::opaque (0.06f, 0.06f, 0.065f);
        }

        return Rgba::grey (0.88f, (19.0f - 8.0f * r / 27.6f) / 255.0f);
    });

    // Make the half-turn symmetry exact, whatever the rasteriser's rounding.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int sizeInPixels = image.getWidth();

    for (int y = 0; y < sizeInPixels; ++y)
        for (int x = 0; x < sizeInPixels; ++x)
        {
            auto* a = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            auto* b = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (sizeInPixels - 1 - x, sizeInPixels - 1 - y));

            if (a < b)
            {
                const auto average = [] (juce::uint8 p, juce::uint8 q) { return (juce::uint8) (((int) p + (int) q + 1) / 2); };
                juce::PixelARGB mean;
                mean.setARGB (average (a->getAlpha(), b->getAlpha()), average (a->getRed(), b->getRed()),
                              average (a->getGreen(), b->getGreen()), average (a->getBlue(), b->getBlue()));
                *a = mean;
                *b = mean;
            }
        }

    return image;
}

std::vector<PanelArt::NamedImage> PanelArt::renderAll() const
{
    std::vector<NamedImage> images;

    for (const int scale : { 1, 2 })
    {
        // The 2x set is drawn for screens with twice the pixels, under the 1x names with "_2x".
        const juce::String suffix = scale == 1 ? ".png" : "_2x.png";
        images.push_back ({ "panel_on" + suffix, panel (true, scale) });
        images.push_back ({ "panel_off" + suffix, panel (false, scale) });
        images.push_back ({ "glass" + suffix, glass (scale) });
        images.push_back ({ "digits" + suffix, digits (scale) });
        images.push_back ({ "minus" + suffix, minus (scale) });
        images.push_back ({ "point" + suffix, point (scale) });
        images.push_back ({ "gr_lamp" + suffix, grLamp (scale) });
        images.push_back ({ "knob" + suffix, knob (scale) });
        images.push_back ({ "knob_marker" + suffix, knobMarker (scale) });
    }

    return images;
}
