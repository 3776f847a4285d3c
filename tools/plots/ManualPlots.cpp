/*
 * Turns the results of the Measurements functions into figures, each made of a file name, a
 * rendered image and a plain-text report of the numbers behind it. The figure methods follow one
 * path: run a measurement, hand its data to a LineChart, write the report from the same data, then
 * let renderFigure paint the chart into a new image. They are const and share only the fonts kept
 * by the constructor, so no figure uses another's results and each one measures afresh. The
 * helpers in the unnamed namespace hold what several figures must agree on, such as the colours,
 * the grid of input levels and the interpolation used for quoted values.
 */
#include "tools/plots/ManualPlots.h"

#include "tools/plots/LineChart.h"
#include "tools/plots/Measurements.h"
#include "tools/render/DemoSignal.h"

#include <cmath>
#include <functional>

namespace
{
using Knobs = ProcessorHarness::Knobs;
using Style = LineChart::LineStyle;

// One meaning, one colour, in every figure: Amount from light to dark blue as it grows; the
// other knob's settings in orange and red; the three bands in orange (low), blue (mid) and
// green (side); references in grey.
const juce::Colour amountNoneColour { 0xff86b4e8 };
const juce::Colour amountQuarterColour { 0xff5a95dc };
const juce::Colour amountHalfColour { 0xff1f5fbf };
const juce::Colour amountThreeQuartersColour { 0xff153f86 };
const juce::Colour amountFullColour { 0xff0b1f4d };
const juce::Colour otherKnobLowColour { 0xffe8891c };
const juce::Colour otherKnobHighColour { 0xffc62828 };
// The low and mid band colours repeat the values of otherKnobLowColour and amountHalfColour, so a
// chart that mixed bands with knob settings would show two meanings in one colour. The charts here
// use one group or the other.
const juce::Colour lowBandColour { 0xffe8891c };
const juce::Colour midBandColour { 0xff1f5fbf };
const juce::Colour sideBandColour { 0xff2e9e5b };
const juce::Colour referenceColour { 0xff8a8a8a };
const juce::Colour dryColour { 0xff9e9e9e };
const juce::Colour processedColour { 0xff1f5fbf };

// These limits set both the levels that are measured and the ends of the input-level axis. The
// reports quote levels from -60 to 0, so a narrower range would leave some of them outside the
// curve, where valueAt gives NaN.
constexpr double lowestLevelDb = -60.0;
constexpr double highestLevelDb = 0.0;
constexpr double levelStepDb = 1.0;

std::vector<double> inputLevelsDb()
{
    std::vector<double> levels;

    // The small tolerance keeps the last level in the sweep even if repeated adding lands a hair
    // above it. From -60 to 0 in steps of 1 this gives 61 levels.
    for (double level = lowestLevelDb; level <= highestLevelDb + 1.0e-9; level += levelStepDb)
        levels.push_back (level);

    return levels;
}

// The step must be above zero, or the loop would not end. The range 0 to 1 with step 0.2 gives six
// ticks; such a step has no exact binary form, so the tolerance stops rounding from dropping the
// tick at 1.
std::vector<double> ticksFrom (double first, double last, double step)
{
    std::vector<double> ticks;

    for (double tick = first; tick <= last + 1.0e-9; tick += step)
        ticks.push_back (tick);

    return ticks;
}

// Calls draw once, before returning, so callers may pass a lambda that captures their local charts
// by reference.
juce::Image renderFigure (int heightPx, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, ManualPlots::figureWidthPx, heightPx, true);
    juce::Graphics g (image);
    // A cleared RGB image starts out black, so without this fill the chart would sit on a black
    // background.
    g.fillAll (juce::Colours::white);
    draw (g);
    return image;
}

// The curve's y at x, interpolated between measured points (NaN outside them).
double valueAt (const Measurements::Curve& curve, double x)
{
    for (size_t i = 1; i < curve.size(); ++i)
    {
        const auto& a = curve[i - 1];
        const auto& b = curve[i];

        // Accepts segments that run in either x direction, and the first one that contains x wins.
        // Two points with the same x return the first y, which avoids dividing by zero. Between
        // (-31, -20) and (-30, -19), x = -30.5 gives -20 + 1 * 0.5 / 1 = -19.5. A curve with fewer
        // than two points has no segment and ends in NaN.
        if ((a.x <= x && x <= b.x) || (b.x <= x && x <= a.x))
            return b.x == a.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }

    return std::nan ("");
}

// Only the plus sign is added here, since a negative number brings its own minus. Zero counts as
// positive, so 0 with two decimals reads "+0.00 dB".
juce::String signedDb (double db, int decimals = 1)
{
    return (db >= 0.0 ? "+" : "") + juce::String (db, decimals) + " dB";
}

// One measured level curve and how it was made.
struct LevelCurveSetting
{
    juce::String legendText;
    Knobs knobs;
    juce::Colour colour;
    Style style;
};

// The label mentions the sine because levels are RMS: a sine that peaks at 1 has an RMS of 0.707,
// about -3 dB. The minus sign is built from its code point, which keeps the source text plain
// ASCII.
LineChart::Axis inputLevelAxis()
{
    return { "Input level (dBFS RMS; a full-scale sine is " + juce::String::charToString ((juce::juce_wchar) 0x2212) + "3 dB)",
             lowestLevelDb, highestLevelDb, ticksFrom (lowestLevelDb, highestLevelDb, 6.0), false, {} };
}

// A static-curve figure: the band's tone at every input level, one curve per setting, with the
// unity line for reference and the report's quoted points.
ManualPlots::Figure staticCurveFigure (const ChartFonts& fonts, const juce::String& fileName, const juce::String& title,
                                       const Measurements::BandTone& tone, const std::vector<LevelCurveSetting>& settings)
{
    LineChart chart (title, inputLevelAxis(),
                     { "Output level (dBFS RMS)", lowestLevelDb, 6.0, ticksFrom (lowestLevelDb, 6.0, 6.0), false, {} });
    chart.setLegendCorner (LineChart::LegendCorner::bottomRight);
    chart.addCurve ("Output = input", { { lowestLevelDb, lowestLevelDb }, { 6.0, 6.0 } }, referenceColour, Style::dotted, 1.5f);

    juce::String report;
    report << fileName << ": " << title << "\n"
           << "  output level in dBFS RMS at input levels of -60 / -40 / -30 / -20 / -10 / 0 dBFS RMS\n";

    for (const auto& setting : settings)
    {
        // One sweep feeds both the plotted curve and the report row, so the two cannot disagree.
        const auto sweep = Measurements::staticCurve (tone, setting.knobs, inputLevelsDb());
        chart.addCurve (setting.legendText, sweep.points, setting.colour, setting.style,
                        setting.style == Style::solid ? 2.2f : 2.0f);

        // Padding to 32 characters lines the columns up but does not shorten a longer text. The
        // longest legend in use, "Amount 0.5 (default), Wide 0.3", has 30 characters.
        report << "  " << setting.legendText.paddedRight (' ', 32);

        // These inputs must match, in number and order, the levels named in the report's heading,
        // because nothing else ties the columns to it.
        for (const double input : { -60.0, -40.0, -30.0, -20.0, -10.0, 0.0 })
            report << juce::String (valueAt (sweep.points, input), 2).paddedLeft (' ', 8);

        report << "   (settled to " << juce::String (sweep.largestDriftDb, 3) << " dB)\n";
    }

    return { fileName, renderFigure (ManualPlots::figureHeightPx, [&] (juce::Graphics& g)
                                     { chart.draw (g, { 0.0f, 0.0f, (float) ManualPlots::figureWidthPx, (float) ManualPlots::figureHeightPx }, fonts); }),
             report };
}

// Sets one knob and leaves the others at the defaults of Knobs, as do the two functions below.
// Legend texts such as "Amount 0.5, Bass 1" spell out those defaults by hand, so a changed default
// means changing the texts too.
Knobs withAmount (float amount)
{
    Knobs knobs;
    knobs.amount = amount;
    return knobs;
}

Knobs withBass (float bass)
{
    Knobs knobs;
    knobs.bass = bass;
    return knobs;
}

Knobs withWide (float wide)
{
    Knobs knobs;
    knobs.wide = wide;
    return knobs;
}

// otherKnobText only extends the legend and sets no knob. The caller must pass the text that fits
// the default the other knob really has, such as ", Bass 0".
std::vector<LevelCurveSetting> amountSettings (const juce::String& otherKnobText)
{
    return { { "Amount 0" + otherKnobText, withAmount (0.0f), amountNoneColour, Style::solid },
             { "Amount 0.5 (default)" + otherKnobText, withAmount (0.5f), amountHalfColour, Style::solid },
             { "Amount 1" + otherKnobText, withAmount (1.0f), amountFullColour, Style::solid } };
}

// Shortens tick labels from 1000 Hz up: 500 stays "500" and 20000 becomes "20k". The ticks it is
// used for are whole kilohertz from there on, so no decimals are needed.
juce::String frequencyText (double frequencyHz)
{
    return frequencyHz >= 1000.0 ? juce::String (frequencyHz / 1000.0, 0) + "k" : juce::String (frequencyHz, 0);
}

// Minimum and maximum of both channels of frames [start, end) in columns.
struct WaveformColumns
{
    // The three vectors grow together, one entry per column, which is what
    // LineChart::addFilledRange needs: both edges given at the same x values.
    std::vector<double> seconds, lowest, highest;
};

// Reduces many samples to one vertical extent per column, so that short peaks survive in the
// picture. Four seconds in 1600 columns makes each column 2.5 ms wide. startSeconds must not be
// negative and numColumns must be above zero, as neither is checked.
WaveformColumns waveformColumns (const juce::AudioBuffer<float>& buffer, double startSeconds, double endSeconds, int numColumns)
{
    WaveformColumns columns;
    const double framesPerColumn = (endSeconds - startSeconds) * DemoSignal::sampleRate / numColumns;

    for (int column = 0; column < numColumns; ++column)
    {
        const int first = (int) (startSeconds * DemoSignal::sampleRate + column * framesPerColumn);
        // The end is computed just as the next column computes its start, so neighbouring columns
        // neither overlap nor leave samples out. The limit stops reads past the buffer; a column
        // wholly beyond its end runs no loop and stays at 0.
        const int last = juce::jmin (buffer.getNumSamples(), (int) (startSeconds * DemoSignal::sampleRate + (column + 1) * framesPerColumn));
        // Starting both at 0 makes each column include the zero line: samples between 0.2 and 0.6
        // give a bar from 0 to 0.6, not a floating piece.
        double lowest = 0.0, highest = 0.0;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = first; i < last; ++i)
            {
                lowest = juce::jmin (lowest, (double) buffer.getSample (channel, i));
                highest = juce::jmax (highest, (double) buffer.getSample (channel, i));
            }

        columns.seconds.push_back (startSeconds + (column + 0.5) * (endSeconds - startSeconds) / numColumns);
        columns.lowest.push_back (lowest);
        columns.highest.push_back (highest);
    }

    return columns;
}

// Takes the louder of channels 0 and 1, so the buffer must have at least two channels.
double peakDb (const juce::AudioBuffer<float>& buffer)
{
    return TestSignals::toDb (juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples())));
}

constexpr double demoShownSeconds = 4.0;     // two bars of the demo
constexpr int demoBlockSizeFrames = 64;      // the band gains are read after every block
} // namespace

ManualPlots::ManualPlots (const ChartFonts& chartFonts)
    : fonts (chartFonts)
{
}

ManualPlots::Figure ManualPlots::lowBandCurve() const
{
    // The solid Amount 0.5 curve belongs to both groups: the solid curves vary Amount around it,
    // and the dashed ones added below change only Bass from the same defaults.
    auto settings = amountSettings (", Bass 0");
    settings.push_back ({ "Amount 0.5, Bass 0.5", withBass (0.5f), otherKnobLowColour, Style::dashed });
    settings.push_back ({ "Amount 0.5, Bass 1", withBass (1.0f), otherKnobHighColour, Style::dashed });
    return staticCurveFigure (fonts, "static-curve-low.png", "Low band: 50 Hz tone, same on both channels",
                              Measurements::lowBandTone(), settings);
}

ManualPlots::Figure ManualPlots::midBandCurve() const
{
    // No other knob is varied for this band, so the legend suffix is empty.
    return staticCurveFigure (fonts, "static-curve-mid.png", "Mid band: 1 kHz tone, same on both channels",
                              Measurements::midBandTone(), amountSettings (""));
}

ManualPlots::Figure ManualPlots::sideBandCurve() const
{
    auto settings = amountSettings (", Wide 0.3");
    settings.push_back ({ "Amount 0.5, Wide 0", withWide (0.0f), otherKnobLowColour, Style::dashed });
    settings.push_back ({ "Amount 0.5, Wide 1", withWide (1.0f), otherKnobHighColour, Style::dashed });
    return staticCurveFigure (fonts, "static-curve-side.png", "Side band: 1 kHz tone, opposite polarity on the two channels",
                              Measurements::sideBandTone(), settings);
}

ManualPlots::Figure ManualPlots::gainAgainstLevel() const
{
    LineChart chart ("Overall gain: stereo pink noise, other knobs at their defaults", inputLevelAxis(),
                     { "Gain, output minus input (dB)", -18.0, 12.0, ticksFrom (-18.0, 12.0, 3.0), false, {} });
    chart.setLegendCorner (LineChart::LegendCorner::bottomLeft);
    chart.addCurve ({}, { { lowestLevelDb, 0.0 }, { highestLevelDb, 0.0 } }, referenceColour, Style::dotted, 1.5f);

    const std::vector<LevelCurveSetting> settings {
        { "Amount 0", withAmount (0.0f), amountNoneColour, Style::solid },
        { "Amount 0.25", withAmount (0.25f), amountQuarterColour, Style::solid },
        { "Amount 0.5 (default)", withAmount (0.5f), amountHalfColour, Style::solid },
        { "Amount 0.75", withAmount (0.75f), amountThreeQuartersColour, Style::solid },
        { "Amount 1", withAmount (1.0f), amountFullColour, Style::solid } };

    juce::String report;
    report << "gain-vs-level.png: overall gain (dB) of stereo pink noise at input levels of -60 / -40 / -30 / -20 / -10 / 0 dBFS RMS\n";

    for (const auto& setting : settings)
    {
        // The y values of this sweep are already output minus input, so they go into the chart and
        // the report without subtracting the input level.
        const auto sweep = Measurements::gainAgainstLevel (setting.knobs, inputLevelsDb());
        chart.addCurve (setting.legendText, sweep.points, setting.colour, setting.style, 2.2f);

        report << "  " << setting.legendText.paddedRight (' ', 32);

        for (const double input : { -60.0, -40.0, -30.0, -20.0, -10.0, 0.0 })
            report << juce::String (valueAt (sweep.points, input), 2).paddedLeft (' ', 8);

        report << "\n";
    }

    return { "gain-vs-level.png", renderFigure (figureHeightPx, [&] (juce::Graphics& g)
                                                { chart.draw (g, { 0.0f, 0.0f, (float) figureWidthPx, (float) figureHeightPx }, fonts); }),
             report };
}

ManualPlots::Figure ManualPlots::bandSplit() const
{
    constexpr double lowestHz = 20.0, highestHz = 20000.0;
    constexpr double stepsPerOctave = 12.0;
    std::vector<double> frequencies;

    // Multiplying by 2^(1/12) gives twelve equal steps per octave. The range is just under ten
    // octaves, so the grid has 120 points and ends near 19.3 kHz; the next step, 20480 Hz, lies
    // past the limit.
    for (double f = lowestHz; f <= highestHz * 1.0001; f *= std::pow (2.0, 1.0 / stepsPerOctave))
        frequencies.push_back (f);

    const auto split = Measurements::bandSplit (frequencies);

    LineChart::Axis frequencyAxis { "Frequency (Hz)", lowestHz, highestHz,
                                    { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 }, true, frequencyText };
    LineChart chart ("Band split at 90 Hz: the low band and the rest", frequencyAxis,
                     { "Level relative to the input (dB)", -48.0, 6.0, ticksFrom (-48.0, 6.0, 6.0), false, {} });
    chart.setLegendCorner (LineChart::LegendCorner::bottomLeft);
    chart.addCurve ("Split frequency, 90 Hz", { { 90.0, -48.0 }, { 90.0, 6.0 } }, referenceColour, Style::dotted, 1.5f);
    chart.addCurve ("Low band", split.lowBandDb, lowBandColour, Style::solid, 2.4f);
    chart.addCurve ("The rest (into mid and side)", split.restDb, midBandColour, Style::solid, 2.4f);
    chart.addCurve ("Whole plug-in, " + juce::String::charToString ((juce::juce_wchar) 0x2212) + "60 dBFS tones, Amount 0",
                    split.wholePlugInDb, juce::Colours::black, Style::dashed, 1.6f);

    double largestPlugInDeviationDb = 0.0;
    for (const auto& point : split.wholePlugInDb)
        largestPlugInDeviationDb = juce::jmax (largestPlugInDeviationDb, std::abs (point.y));

    // Needs a curve with at least one point. Of several equal maxima the first is kept, because a
    // later point must be strictly higher to replace it.
    const auto highestPoint = [] (const Measurements::Curve& curve)
    {
        auto highest = curve.front();
        for (const auto& point : curve)
            if (point.y > highest.y)
                highest = point;
        return highest;
    };

    juce::String report;
    report << "band-split.png: level relative to the input (dB) at 20 / 45 / 90 / 180 / 1000 Hz\n";

    // Loops over pointers so that comparing addresses tells which curve this is and picks its
    // label.
    for (const auto* curve : { &split.lowBandDb, &split.restDb })
    {
        report << (curve == &split.lowBandDb ? "  low band                " : "  the rest               ");

        for (const double hz : { 20.0, 45.0, 90.0, 180.0, 1000.0 })
        {
            // Both curves are measured on a twelfth-of-an-octave grid from 20 Hz; interpolate on a log scale.
            Measurements::Curve logCurve;
            for (const auto& point : *curve)
                logCurve.push_back ({ std::log2 (point.x), point.y });

            // The curve and the requested frequency must both be in log2 form here. 45 Hz, for
            // example, falls between grid points near 44.9 and 47.6 Hz.
            report << juce::String (valueAt (logCurve, std::log2 (hz)), 2).paddedLeft (' ', 8);
        }

        report << "\n";
    }

    // Where a curve crosses a level, between measured points on a log-frequency scale.
    const auto frequencyAtLevel = [] (const Measurements::Curve& curve, double levelDb)
    {
        for (size_t i = 1; i < curve.size(); ++i)
        {
            const auto& a = curve[i - 1];
            const auto& b = curve[i];

            // The product is zero or negative when the level lies between the two points or on one
            // of them; the second test avoids dividing by zero on a flat segment. The first
            // crossing from the start of the curve is returned. With -2 dB at 80 Hz and -4 dB at
            // 160 Hz, -3 dB is halfway in log2, so the result is about 113 Hz.
            if ((a.y - levelDb) * (b.y - levelDb) <= 0.0 && a.y != b.y)
                return std::pow (2.0, std::log2 (a.x) + (std::log2 (b.x) - std::log2 (a.x)) * (levelDb - a.y) / (b.y - a.y));
        }

        return std::nan ("");
    };

    report << "  low band down 3 dB at " << juce::String (frequencyAtLevel (split.lowBandDb, -3.0), 1) << " Hz; the rest down 3 dB at "
           << juce::String (frequencyAtLevel (split.restDb, -3.0), 1) << " Hz\n";

    for (const auto* curve : { &split.lowBandDb, &split.restDb })
        report << (curve == &split.lowBandDb ? "  low band" : "  the rest") << " peaks at " << signedDb (highestPoint (*curve).y, 2)
               << " near " << juce::String (highestPoint (*curve).x, 1) << " Hz (measured every twelfth of an octave)\n";
    // The deviation is printed in scientific form because a very small value would show as zero
    // with fixed decimals: 0.00002 reads 2.0e-05.
    report << "  whole plug-in (" << juce::String (Measurements::bandSplitPlugInLevelDb, 0)
           << " dBFS RMS, Amount 0) departs from 0 dB by at most "
           << juce::String::formatted ("%.1e", largestPlugInDeviationDb) << " dB\n";

    return { "band-split.png", renderFigure (figureHeightPx, [&] (juce::Graphics& g)
                                             { chart.draw (g, { 0.0f, 0.0f, (float) figureWidthPx, (float) figureHeightPx }, fonts); }),
             report };
}

ManualPlots::Figure ManualPlots::demoWaveform() const
{
    // Dry and processed audio come from the same run, so the two charts and the two report rows
    // describe the same passage.
    const auto run = Measurements::demo (Knobs(), demoBlockSizeFrames);
    constexpr int numColumns = 1600;
    const auto dry = waveformColumns (run.dry, 0.0, demoShownSeconds, numColumns);
    const auto processed = waveformColumns (run.processed, 0.0, demoShownSeconds, numColumns);

    const LineChart::Axis timeAxis { "Time (s)", 0.0, demoShownSeconds, ticksFrom (0.0, demoShownSeconds, 0.5), false, {} };
    const LineChart::Axis amplitudeAxis { "Amplitude (full scale = 1)", -1.0, 1.0, ticksFrom (-1.0, 1.0, 0.5), false, {} };

    LineChart dryChart ("Built-in demo, first two bars: dry", timeAxis, amplitudeAxis);
    dryChart.hideXAxisText();
    dryChart.setLegendCorner (LineChart::LegendCorner::none);
    dryChart.addFilledRange ({}, dry.seconds, dry.lowest, dry.highest, dryColour);

    LineChart processedChart ("Processed by Palvero at its default settings", timeAxis, amplitudeAxis);
    processedChart.setLegendCorner (LineChart::LegendCorner::none);
    processedChart.addFilledRange ({}, processed.seconds, processed.lowest, processed.highest, processedColour);

    // The report covers the whole demo, while the charts stop at demoShownSeconds, so a quoted
    // peak may lie outside the picture. The crest factor is peak minus RMS in dB: a peak of -1 and
    // an RMS of -16 give 15 dB.
    const auto wholeFrames = run.dry.getNumSamples();
    juce::String report;
    report << "demo-waveform.png: built-in demo (" << juce::String (DemoSignal::lengthSeconds, 0) << " s), default settings\n"
           << "  dry        peak " << juce::String (peakDb (run.dry), 2) << " dBFS, RMS " << juce::String (TestSignals::rmsDb (run.dry, 0, wholeFrames), 2)
           << " dBFS, crest factor " << juce::String (peakDb (run.dry) - TestSignals::rmsDb (run.dry, 0, wholeFrames), 2) << " dB\n"
           << "  processed  peak " << juce::String (peakDb (run.processed), 2) << " dBFS, RMS " << juce::String (TestSignals::rmsDb (run.processed, 0, wholeFrames), 2)
           << " dBFS, crest factor " << juce::String (peakDb (run.processed) - TestSignals::rmsDb (run.processed, 0, wholeFrames), 2) << " dB\n";

    // Multiplying before dividing matters in integer arithmetic, as 46 / 100 alone would be 0. The
    // lower chart takes what remains, so the two heights add up exactly; it needs the larger share
    // because only it shows the x-axis text.
    const int upperHeight = stackedFigureHeightPx * 46 / 100;

    return { "demo-waveform.png", renderFigure (stackedFigureHeightPx, [&] (juce::Graphics& g)
                                                {
                                                    dryChart.draw (g, { 0.0f, 0.0f, (float) figureWidthPx, (float) upperHeight }, fonts);
                                                    processedChart.draw (g, { 0.0f, (float) upperHeight, (float) figureWidthPx,
                                                                              (float) (stackedFigureHeightPx - upperHeight) }, fonts);
                                                }),
             report };
}

ManualPlots::Figure ManualPlots::demoBandGain() const
{
    const auto run = Measurements::demo (Knobs(), demoBlockSizeFrames);

    LineChart chart ("Gain each band applies to the built-in demo, default settings",
                     { "Time (s)", 0.0, demoShownSeconds, ticksFrom (0.0, demoShownSeconds, 0.5), false, {} },
                     { "Band gain (dB)", -10.0, 0.0, ticksFrom (-10.0, 0.0, 2.0), false, {} });
    chart.setLegendCorner (LineChart::LegendCorner::bottomRight);

    const std::array<juce::String, 3> names { "Low band", "Mid band", "Side band" };
    const std::array<juce::Colour, 3> colours { lowBandColour, midBandColour, sideBandColour };

    juce::String report;
    report << "demo-band-gain.png: band gain over the whole demo (" << juce::String (DemoSignal::lengthSeconds, 0)
           << " s), read after every " << demoBlockSizeFrames << "-frame block\n";

    // The index alone links a name and colour to its curve, so bandGainDb must be ordered low,
    // mid, side like the two arrays above.
    for (size_t band = 0; band < names.size(); ++band)
    {
        const auto& curve = run.bandGainDb[band];
        Measurements::Curve shown;
        // Starting at 0 means a band that never falls below 0 dB is reported as "+0.00 dB"
        // deepest.
        double deepestDb = 0.0, sumDb = 0.0;

        for (const auto& point : curve)
        {
            // Only the plotted copy is cut to the shown time; the deepest value and the average
            // below use each point of the demo. The average is a plain mean of the dB values, not
            // of linear gains.
            if (point.x <= demoShownSeconds)
                shown.push_back (point);

            deepestDb = juce::jmin (deepestDb, point.y);
            sumDb += point.y;
        }

        chart.addCurve (names[band], shown, colours[band], Style::solid, 1.8f);
        report << "  " << names[band].paddedRight (' ', 10) << " deepest " << signedDb (deepestDb, 2)
               << ", average " << signedDb (sumDb / (double) curve.size(), 2) << "\n";
    }

    return { "demo-band-gain.png", renderFigure (figureHeightPx, [&] (juce::Graphics& g)
                                                 { chart.draw (g, { 0.0f, 0.0f, (float) figureWidthPx, (float) figureHeightPx }, fonts); }),
             report };
}

ManualPlots::Figure ManualPlots::grLamp() const
{
    constexpr double burstRmsDb = -20.0, burstSeconds = 1.0, totalSeconds = 30.0;
    const std::array<int, 3> blockSizes { 64, 512, 2048 };
    const std::array<juce::Colour, 3> colours { otherKnobLowColour, otherKnobHighColour, amountFullColour };

    LineChart chart ("GR lamp: 1 kHz burst at " + juce::String::charToString ((juce::juce_wchar) 0x2212) + "20 dBFS RMS for 1 s, then silence",
                     { "Time (s)", 0.0, totalSeconds, ticksFrom (0.0, totalSeconds, 2.0), false, {} },
                     { "Lamp brightness (1 = fully lit)", 0.0, 1.1, ticksFrom (0.0, 1.0, 0.2), false, {} });
    chart.setLegendCorner (LineChart::LegendCorner::topRight);

    juce::String report;
    report << "gr-lamp.png: lamp brightness after a 1 s burst; time after the burst until it falls below 0.5 and 0.01\n";

    for (size_t i = 0; i < blockSizes.size(); ++i)
    {
        const auto curve = Measurements::lampAfterBurst (Knobs(), blockSizes[i], burstRmsDb, burstSeconds, totalSeconds);
        chart.addCurve ("Host blocks of " + juce::String (blockSizes[i]) + " frames (48 kHz)", curve, colours[i], Style::solid, 2.0f);

        // NaN stands for "not reached yet", and the loop below replaces it at most once.
        double peak = 0.0, halfSeconds = std::nan (""), dimSeconds = std::nan ("");

        for (const auto& point : curve)
        {
            peak = juce::jmax (peak, point.y);

            // Points up to the end of the burst are skipped, as a lamp still dark at the start
            // would otherwise count as having faded. The isnan test keeps the first point below
            // the threshold, so a point at 1.35 s gives 0.35 s. The time is that of a measured
            // point, without interpolation.
            if (point.x > burstSeconds && std::isnan (halfSeconds) && point.y < 0.5)
                halfSeconds = point.x - burstSeconds;

            if (point.x > burstSeconds && std::isnan (dimSeconds) && point.y < 0.01)
                dimSeconds = point.x - burstSeconds;
        }

        // If the lamp never falls below 0.01 in the measured span, the report says "more than 29",
        // the 30 s total less the 1 s burst.
        report << "  " << juce::String (blockSizes[i]).paddedLeft (' ', 5) << "-frame blocks: peak " << juce::String (peak, 2)
               << ", below 0.5 after " << juce::String (halfSeconds, 2) << " s, below 0.01 after "
               << (std::isnan (dimSeconds) ? "more than " + juce::String (totalSeconds - burstSeconds, 0) : juce::String (dimSeconds, 2)) << " s\n";
    }

    return { "gr-lamp.png", renderFigure (figureHeightPx, [&] (juce::Graphics& g)
                                          { chart.draw (g, { 0.0f, 0.0f, (float) figureWidthPx, (float) figureHeightPx }, fonts); }),
             report };
}

// The braced list runs the calls from left to right, which is also the order of the returned
// figures. A new figure method has to be added here to be part of the set.
std::vector<ManualPlots::Figure> ManualPlots::drawAll() const
{
    return { lowBandCurve(), midBandCurve(), sideBandCurve(), gainAgainstLevel(), bandSplit(), demoWaveform(), demoBandGain(), grLamp() };
}
