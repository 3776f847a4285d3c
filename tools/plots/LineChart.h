#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

#include "tools/plots/ChartFonts.h"

// One chart: a title, two labelled axes with ticks and grid, curves and filled ranges, and a
// legend. It draws itself into any rectangle of a Graphics context, so a figure may stack several.
class LineChart
{
public:
    struct Axis
    {
        juce::String label;
        double minimum = 0.0;
        double maximum = 1.0;
        std::vector<double> ticks;
        bool logarithmic = false;
        std::function<juce::String (double)> tickText; // plain number when empty
    };

    enum class LineStyle { solid, dashed, dotted };
    enum class LegendCorner { topLeft, topRight, bottomLeft, bottomRight, none };

    LineChart (juce::String title, Axis xAxis, Axis yAxis);

    // Points with a coordinate that is not finite break the line there.
    void addCurve (const juce::String& legendText, std::vector<juce::Point<double>> points, juce::Colour colour,
                   LineStyle style = LineStyle::solid, float thicknessPx = 2.0f);

    // The area between lower and upper, both given at the same x values.
    void addFilledRange (const juce::String& legendText, std::vector<double> x, std::vector<double> lower,
                         std::vector<double> upper, juce::Colour colour);

    void setLegendCorner (LegendCorner corner) { legendCorner = corner; }

    // Leaves the x-axis tick labels and label out (for a chart stacked above another).
    void hideXAxisText() { showXAxisText = false; }

    void draw (juce::Graphics& g, juce::Rectangle<float> area, const ChartFonts& fonts) const;

private:
    struct Curve
    {
        juce::String legendText;
        std::vector<juce::Point<double>> points;
        juce::Colour colour;
        LineStyle style;
        float thicknessPx;
    };

    struct FilledRange
    {
        juce::String legendText;
        std::vector<double> x, lower, upper;
        juce::Colour colour;
    };

    float toScreenX (double x, juce::Rectangle<float> plotArea) const;
    float toScreenY (double y, juce::Rectangle<float> plotArea) const;
    static double axisPosition (const Axis& axis, double value);
    static juce::String tickLabel (const Axis& axis, double value);

    void drawGridAndTicks (juce::Graphics& g, juce::Rectangle<float> plotArea, const ChartFonts& fonts) const;
    void drawCurve (juce::Graphics& g, const Curve& curve, juce::Rectangle<float> plotArea) const;
    void drawFilledRange (juce::Graphics& g, const FilledRange& range, juce::Rectangle<float> plotArea) const;
    void drawLegend (juce::Graphics& g, juce::Rectangle<float> plotArea, const ChartFonts& fonts) const;
    static void strokeStyled (juce::Graphics& g, const juce::Path& path, LineStyle style, float thicknessPx);

    juce::String title;
    Axis xAxis, yAxis;
    std::vector<Curve> curves;
    std::vector<FilledRange> filledRanges;
    LegendCorner legendCorner = LegendCorner::topLeft;
    bool showXAxisText = true;
};
