/*
 * Draws a line chart with filled ranges, a grid, tick labels and a legend into a given rectangle.
 * Curves and ranges are collected first in data units, and nothing is converted until draw(),
 * which derives the plot area and passes it to each drawing step. Both axes go through
 * axisPosition(), so linear and logarithmic scales share all the drawing code. The order of the
 * steps in draw() decides what covers what.
 */
#include "tools/plots/LineChart.h"

#include <cmath>

namespace
{
constexpr float titleHeightPx = 17.0f;
constexpr float axisLabelHeightPx = 14.0f;
constexpr float tickLabelHeightPx = 12.5f;
constexpr float legendTextHeightPx = 13.0f;

// Room around the plot area for the title, the tick labels and the axis labels.
constexpr float titleBandPx = 30.0f;
// Holds the tick labels, which start 46 pixels left of the plot, and the turned y label, which
// reaches 68 pixels out.
constexpr float leftMarginPx = 70.0f;
constexpr float rightMarginPx = 20.0f;
// Tick labels take 4 to 20 pixels below the plot and the x label 24 to 44, so a smaller margin
// would push text out of the chart's area.
constexpr float bottomMarginPx = 50.0f;
constexpr float bottomMarginWithoutTextPx = 10.0f;

constexpr float legendSwatchWidthPx = 30.0f;
constexpr float legendRowHeightPx = 19.0f;
constexpr float legendPaddingPx = 8.0f;
constexpr float legendInsetPx = 10.0f;

const juce::Colour inkColour { 0xff202020 };
const juce::Colour gridColour { 0xffe3e3e3 };
const juce::Colour frameColour { 0xff808080 };
} // namespace

LineChart::LineChart (juce::String chartTitle, Axis x, Axis y)
    : title (std::move (chartTitle)), xAxis (std::move (x)), yAxis (std::move (y))
{
}

// Curves are drawn in the order they were added, later ones on top. An empty legend text keeps a
// curve out of the legend.
void LineChart::addCurve (const juce::String& legendText, std::vector<juce::Point<double>> points, juce::Colour colour,
                          LineStyle style, float thicknessPx)
{
    curves.push_back ({ legendText, std::move (points), colour, style, thicknessPx });
}

// The three vectors run in parallel and must be equally long: drawing loops over x and uses the
// same index in lower and upper unchecked. The values must be finite too, as gaps are handled for
// curves only.
void LineChart::addFilledRange (const juce::String& legendText, std::vector<double> x, std::vector<double> lower,
                                std::vector<double> upper, juce::Colour colour)
{
    filledRanges.push_back ({ legendText, std::move (x), std::move (lower), std::move (upper), colour });
}

// Gives the value's place along the axis, 0 at the minimum and 1 at the maximum. Values outside
// the range are not clamped, so a curve leaves the plot at its true slope and the clip region cuts
// it off. Minimum and maximum must differ.
double LineChart::axisPosition (const Axis& axis, double value)
{
    // Equal ratios take equal lengths: on an axis from 20 to 20000, 200 lies at (2.301 - 1.301) /
    // 3, a third of the way. The limits and all values must be above zero.
    if (axis.logarithmic)
        return (std::log10 (value) - std::log10 (axis.minimum)) / (std::log10 (axis.maximum) - std::log10 (axis.minimum));

    return (value - axis.minimum) / (axis.maximum - axis.minimum);
}

float LineChart::toScreenX (double x, juce::Rectangle<float> plotArea) const
{
    return plotArea.getX() + (float) axisPosition (xAxis, x) * plotArea.getWidth();
}

float LineChart::toScreenY (double y, juce::Rectangle<float> plotArea) const
{
    // Screen y grows downwards, so the distance is taken from the bottom: 2.5 on a 0 to 10 axis
    // lies a quarter of the height above it.
    return plotArea.getBottom() - (float) axisPosition (yAxis, y) * plotArea.getHeight();
}

juce::String LineChart::tickLabel (const Axis& axis, double value)
{
    // The axis's own formatter replaces everything below, including the change of minus sign.
    if (axis.tickText)
        return axis.tickText (value);

    // Whole numbers without decimals; a minus sign rather than a hyphen.
    const bool whole = std::abs (value - std::round (value)) < 1.0e-9;
    // The small tolerance lets a tick such as 3.0000000000000004, left by repeated adding, print
    // as 3. Other values get one decimal, so finer steps need tickText.
    auto text = whole ? juce::String ((int) std::round (value)) : juce::String (value, 1);
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}

void LineChart::draw (juce::Graphics& g, juce::Rectangle<float> area, const ChartFonts& fonts) const
{
    // With x text, an 800 x 400 area leaves a plot of 710 x 320; without it the height is 360. The
    // width does not depend on showXAxisText, so charts of equal width keep their x axes aligned
    // when stacked.
    const auto plotArea = juce::Rectangle<float>::leftTopRightBottom (
        area.getX() + leftMarginPx, area.getY() + titleBandPx, area.getRight() - rightMarginPx,
        area.getBottom() - (showXAxisText ? bottomMarginPx : bottomMarginWithoutTextPx));

    g.setColour (inkColour);
    g.setFont (fonts.bold (titleHeightPx));
    // A title too long for the plot's width is cut short with an ellipsis.
    g.drawText (title, juce::Rectangle<float> (plotArea.getX(), area.getY() + 4.0f, plotArea.getWidth(), titleBandPx - 8.0f),
                juce::Justification::centredLeft, true);

    // Comes first so the data covers the grid, and before the clip because the labels lie outside
    // the plot.
    drawGridAndTicks (g, plotArea, fonts);

    {
        // The clip ends with this block; the frame and legend after it are drawn unclipped.
        juce::Graphics::ScopedSaveState clipToPlot (g);
        g.reduceClipRegion (plotArea.toNearestIntEdges());

        // Ranges go below the curves, so a curve running through a filled area stays visible.
        for (const auto& range : filledRanges)
            drawFilledRange (g, range, plotArea);

        for (const auto& curve : curves)
            drawCurve (g, curve, plotArea);
    }

    // Drawn after the data, so curves cut off at the plot's edge do not cover the frame.
    g.setColour (frameColour);
    g.drawRect (plotArea, 1.0f);

    drawLegend (g, plotArea, fonts);
}

void LineChart::drawGridAndTicks (juce::Graphics& g, juce::Rectangle<float> plotArea, const ChartFonts& fonts) const
{
    g.setFont (fonts.regular (tickLabelHeightPx));

    // Ticks are not checked against the axis range, and no clip is active here, so one outside the
    // range would be drawn beyond the plot.
    for (const double tick : xAxis.ticks)
    {
        const float x = toScreenX (tick, plotArea);
        g.setColour (gridColour);
        // The line takes a whole pixel column, hence the rounding; the label below keeps the exact
        // position.
        g.drawVerticalLine (juce::roundToInt (x), plotArea.getY(), plotArea.getBottom());

        if (showXAxisText)
        {
            g.setColour (inkColour);
            // A 60-pixel box starting 30 to the left centres the text on the tick.
            g.drawText (tickLabel (xAxis, tick), juce::Rectangle<float> (x - 30.0f, plotArea.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centredTop, false);
        }
    }

    for (const double tick : yAxis.ticks)
    {
        const float y = toScreenY (tick, plotArea);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), plotArea.getX(), plotArea.getRight());
        g.setColour (inkColour);
        // The box ends 6 pixels short of the plot, and right alignment lines the numbers up along
        // that edge.
        g.drawText (tickLabel (yAxis, tick), juce::Rectangle<float> (plotArea.getX() - 46.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight, false);
    }

    g.setColour (inkColour);
    g.setFont (fonts.regular (axisLabelHeightPx));

    if (showXAxisText)
        g.drawText (xAxis.label, juce::Rectangle<float> (plotArea.getX(), plotArea.getBottom() + 24.0f, plotArea.getWidth(), 20.0f),
                    juce::Justification::centred, false);

    // The y label reads upwards along the left edge.
    const float labelCentreX = plotArea.getX() - 58.0f;
    const float labelCentreY = plotArea.getCentreY();
    // The rotation lasts until the end of the method, so anything added after this point would be
    // turned as well.
    juce::Graphics::ScopedSaveState rotated (g);
    // A negative angle turns anticlockwise in JUCE, where y points down.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, labelCentreX, labelCentreY));
    // Laid out as a horizontal box as long as the plot is high; turning it about its own centre
    // stands it along the plot's left side.
    g.drawText (yAxis.label, juce::Rectangle<float> (labelCentreX - plotArea.getHeight() * 0.5f, labelCentreY - 10.0f,
                                                     plotArea.getHeight(), 20.0f),
                juce::Justification::centred, false);
}

// Shared by the curves and the legend's swatches, so both show the same dash pattern.
void LineChart::strokeStyled (juce::Graphics& g, const juce::Path& path, LineStyle style, float thicknessPx)
{
    // Butt ends stop each dash at its exact length; longer caps would eat into the gaps.
    const juce::PathStrokeType stroke (thicknessPx, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    if (style == LineStyle::solid)
    {
        g.strokePath (path, stroke);
        return;
    }

    // Pairs of drawn and skipped length in pixels: 8 and 5 for dashed, 2 and 4 for the remaining
    // style. They do not grow with the line's thickness.
    const float dashLengths[] = { style == LineStyle::dashed ? 8.0f : 2.0f, style == LineStyle::dashed ? 5.0f : 4.0f };
    juce::Path dashed;
    // The result is already the outline of the dashes at full thickness, so it is filled, not
    // stroked again.
    stroke.createDashedStroke (dashed, path, dashLengths, 2);
    g.fillPath (dashed);
}

// Turns the points into one path with a separate sub-path for each unbroken run, then strokes it
// in one go.
void LineChart::drawCurve (juce::Graphics& g, const Curve& curve, juce::Rectangle<float> plotArea) const
{
    juce::Path path;
    bool penDown = false;

    for (const auto& point : curve.points)
    {
        // A NaN or infinite coordinate marks a gap: with points 1, 2, NaN, 4, 5 the curve becomes
        // two pieces, 1 to 2 and 4 to 5. The test sees data values, not screen positions, so it
        // does not catch a zero on a logarithmic axis.
        if (! std::isfinite (point.x) || ! std::isfinite (point.y))
        {
            penDown = false;
            continue;
        }

        const juce::Point<float> screen { toScreenX (point.x, plotArea), toScreenY (point.y, plotArea) };

        if (penDown)
            path.lineTo (screen);
        else
            path.startNewSubPath (screen);

        penDown = true;
    }

    g.setColour (curve.colour);
    strokeStyled (g, path, curve.style, curve.thicknessPx);
}

void LineChart::drawFilledRange (juce::Graphics& g, const FilledRange& range, juce::Rectangle<float> plotArea) const
{
    // Calling front() on an empty vector is undefined, so an empty range has to leave here.
    if (range.x.empty())
        return;

    juce::Path outline;
    // The outline follows the upper edge from first to last point, then returns along the lower
    // edge, which makes one closed shape.
    outline.startNewSubPath (toScreenX (range.x.front(), plotArea), toScreenY (range.upper.front(), plotArea));

    for (size_t i = 1; i < range.x.size(); ++i)
        outline.lineTo (toScreenX (range.x[i], plotArea), toScreenY (range.upper[i], plotArea));

    // Testing before decrementing lets an unsigned index reach 0 and stop: three points are
    // visited as 2, 1, 0.
    for (size_t i = range.x.size(); i-- > 0;)
        outline.lineTo (toScreenX (range.x[i], plotArea), toScreenY (range.lower[i], plotArea));

    outline.closeSubPath();
    g.setColour (range.colour);
    g.fillPath (outline);

    // A hairline edge keeps columns narrower than a pixel visible.
    g.strokePath (outline, juce::PathStrokeType (0.6f));
}

void LineChart::drawLegend (juce::Graphics& g, juce::Rectangle<float> plotArea, const ChartFonts& fonts) const
{
    if (legendCorner == LegendCorner::none)
        return;

    // Puts ranges and curves into one form, so measuring and drawing need a single loop each.
    // Thickness is not used for filled entries.
    struct Entry
    {
        juce::String text;
        juce::Colour colour;
        LineStyle style;
        float thicknessPx;
        bool filled;
    };

    // Filled ranges are listed before curves, each group in the order it was added.
    std::vector<Entry> entries;

    for (const auto& range : filledRanges)
        if (range.legendText.isNotEmpty())
            entries.push_back ({ range.legendText, range.colour, LineStyle::solid, 0.0f, true });

    for (const auto& curve : curves)
        if (curve.legendText.isNotEmpty())
            entries.push_back ({ curve.legendText, curve.colour, curve.style, curve.thicknessPx, false });

    // Without any legend text there would only be an empty box.
    if (entries.empty())
        return;

    // The same font measures and draws the text, otherwise the box would not fit it.
    const auto font = fonts.regular (legendTextHeightPx);
    float widestTextPx = 0.0f;

    for (const auto& entry : entries)
    {
        // Measured through a glyph arrangement: the font's own width query differs between framework versions.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, entry.text, 0.0f, 0.0f);
        widestTextPx = juce::jmax (widestTextPx, glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    // Three paddings: before the swatch, between swatch and text, and after the text. A widest
    // text of 100 pixels gives 24 + 30 + 100 = 154, and three rows give a height of 16 + 57 = 73.
    const float width = legendPaddingPx * 3.0f + legendSwatchWidthPx + widestTextPx;
    const float height = legendPaddingPx * 2.0f + legendRowHeightPx * (float) entries.size();
    const bool left = legendCorner == LegendCorner::topLeft || legendCorner == LegendCorner::bottomLeft;
    const bool top = legendCorner == LegendCorner::topLeft || legendCorner == LegendCorner::topRight;
    // Right and bottom corners subtract the box's own size, so the inset from the frame is 10
    // pixels in every corner.
    const juce::Rectangle<float> box (left ? plotArea.getX() + legendInsetPx : plotArea.getRight() - legendInsetPx - width,
                                      top ? plotArea.getY() + legendInsetPx : plotArea.getBottom() - legendInsetPx - height,
                                      width, height);

    // Slightly see-through, so data under the legend still shows faintly.
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.fillRect (box);
    g.setColour (frameColour);
    g.drawRect (box, 1.0f);
    g.setFont (font);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // Rows start below the top padding, one row height apart; swatch and text are both centred
        // on the row's middle.
        const float rowY = box.getY() + legendPaddingPx + legendRowHeightPx * (float) i;
        const float swatchX = box.getX() + legendPaddingPx;
        const float midY = rowY + legendRowHeightPx * 0.5f;

        g.setColour (entry.colour);

        if (entry.filled)
        {
            g.fillRect (juce::Rectangle<float> (swatchX, midY - 5.0f, legendSwatchWidthPx, 10.0f));
        }
        else
        {
            juce::Path swatch;
            swatch.startNewSubPath (swatchX, midY);
            swatch.lineTo (swatchX + legendSwatchWidthPx, midY);
            // Uses the curve's own style and thickness, so the swatch looks like the line it
            // names.
            strokeStyled (g, swatch, entry.style, entry.thicknessPx);
        }

        g.setColour (inkColour);
        // The 4 spare pixels beyond the measured width guard against rounding and still fit in the
        // 8-pixel right padding.
        g.drawText (entry.text, juce::Rectangle<float> (swatchX + legendSwatchWidthPx + legendPaddingPx, rowY, widestTextPx + 4.0f, legendRowHeightPx),
                    juce::Justification::centredLeft, false);
    }
}
