#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "tools/plots/ChartFonts.h"

// The user manual's figures: each one measured on the processor, drawn as a chart, and reported
// as text with the figures the manual quotes.
class ManualPlots
{
public:
    struct Figure
    {
        juce::String fileName;
        juce::Image image;
        juce::String report; // lines of measured values, each ending in a newline
    };

    static constexpr int figureWidthPx = 900;
    static constexpr int figureHeightPx = 500;
    static constexpr int stackedFigureHeightPx = 560;

    explicit ManualPlots (const ChartFonts& fonts);

    Figure lowBandCurve() const;
    Figure midBandCurve() const;
    Figure sideBandCurve() const;
    Figure gainAgainstLevel() const;
    Figure bandSplit() const;
    Figure demoWaveform() const;
    Figure demoBandGain() const;
    Figure grLamp() const;

    // All of the above, in that order.
    std::vector<Figure> drawAll() const;

private:
    const ChartFonts& fonts;
};
