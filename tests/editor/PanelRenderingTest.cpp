// What the front panel shows: read-outs, lamp, knobs and power state, compared with the
// committed artwork composed by hand.

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "editor/PanelLayout.h"

namespace
{
using PanelLayout::glassArea;
using PanelLayout::lampArea;
using PanelLayout::readoutArea;
using PanelLayout::readoutXPx;
using PanelLayout::readoutYPx;

// Read-outs in panel order.
enum Readout : size_t { trim, amount, wide, bass, out };

// One character that should be lit, with its horizontal offset from the left edge of its read-out.
// In the cases below, whole digits sit at 0, 34 and 68.
struct Glyph
{
    char c;
    int x;   // inside the read-out
};

// The background, then glyphs at the read-out's x + glyph x, then the glass.
juce::Image expectedPanel (Readout readout, std::initializer_list<Glyph> glyphs)
{
    // A juce::Image shares its pixels when copied by value, so a real copy is needed: drawing on
    // the shared background would spoil it for every later comparison.
    auto expected = panel::copyOf (panel::panelOn());
    juce::Graphics g (expected);

    for (const auto& glyph : glyphs)
        panel::drawGlyphAt (g, glyph.c, readoutXPx[readout] + glyph.x, readoutYPx);

    // Drawn last because the glass lies over the glyphs and tints them. With an empty glyph list
    // this gives the lit panel with a dark read-out.
    g.drawImageAt (panel::glass(), glassArea().getX(), glassArea().getY());
    return expected;
}

// Changes the parameter only. An editor that already exists picks the value up at its next
// timerCallback, which the tests call themselves.
void setPlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Holds just the processor. Each test builds its own editor, because some must set the parameters
// first to see what a new editor starts with. No window is opened; the panel is examined through
// snapshots.
class PanelRendering : public ::testing::Test
{
protected:
    PalveroAudioProcessor processor;
};
} // namespace

TEST_F (PanelRendering, ReadoutsLightTheirGlyphsAtTheirCells)
{
    struct Case
    {
        const char* description;
        juce::AudioParameterFloat* PalveroAudioProcessor::*parameter;
        float value;
        Readout readout;
        // Cells without an entry are expected to be dark, so leading zeros would fail: Amount 5
        // lists only the 5 at offset 68.
        std::initializer_list<Glyph> glyphs;
    };

    // Trim shows 12 * value - 12, cut to whole digits: 0.958 gives -0.504, shown as -0, where
    // rounding would give -1. Out shows 12 * value - 6, rounded to tenths: 0.042 gives -5.496,
    // shown as -5.5. A positive Out value has no sign glyph, so +6.0 lights only 6, point and 0.
    const Case cases[] = {
        { "Amount 100", &PalveroAudioProcessor::amountParam, 1.0f, amount, { { '1', 0 }, { '0', 34 }, { '0', 68 } } },
        { "Amount 5", &PalveroAudioProcessor::amountParam, 0.05f, amount, { { '5', 68 } } },
        { "Wide 30", &PalveroAudioProcessor::wideParam, 0.3f, wide, { { '3', 34 }, { '0', 68 } } },
        { "Bass 0", &PalveroAudioProcessor::bassParam, 0.0f, bass, { { '0', 68 } } },
        { "Trim -6", &PalveroAudioProcessor::trimParam, 0.5f, trim, { { '-', 3 }, { '6', 68 } } },
        { "Trim -0.5", &PalveroAudioProcessor::trimParam, 0.958f, trim, { { '-', 3 }, { '0', 68 } } },
        { "Trim 0", &PalveroAudioProcessor::trimParam, 1.0f, trim, { { '0', 68 } } },
        { "Trim -12", &PalveroAudioProcessor::trimParam, 0.0f, trim, { { '-', 3 }, { '1', 34 }, { '2', 68 } } },
        { "Out 0.0", &PalveroAudioProcessor::outParam, 0.5f, out, { { '0', 34 }, { '.', 62 }, { '0', 72 } } },
        { "Out -5.5", &PalveroAudioProcessor::outParam, 0.042f, out, { { '-', 3 }, { '5', 34 }, { '.', 62 }, { '5', 72 } } },
        { "Out +6.0", &PalveroAudioProcessor::outParam, 1.0f, out, { { '6', 34 }, { '.', 62 }, { '0', 72 } } },
    };

    // One editor serves all cases, so each also checks that a read-out drops the glyphs of its
    // previous value.
    InspectableEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        setPlainValue (processor.*(c.parameter), c.value);
        editor.timerCallback();

        const auto shown = editor.snapshot();
        const auto expected = expectedPanel (c.readout, c.glyphs);

        // Only this read-out is compared: the expected image has no glyphs in the others, which
        // show defaults or values from earlier cases.
        EXPECT_LE (panel::largestDifference (shown, expected, readoutArea (c.readout)), 3);
    }
}

TEST_F (PanelRendering, ReadoutsShowTheProcessorsValuesFromTheFirstPaint)
{
    // Both values differ from the defaults, so an editor that started from defaults and waited for
    // a tick would show the wrong digits.
    setPlainValue (processor.amountParam, 1.0f);
    setPlainValue (processor.outParam, 0.042f);

    InspectableEditor editor (processor);   // no timer tick yet
    const auto shown = editor.snapshot();

    EXPECT_LE (panel::largestDifference (shown, expectedPanel (amount, { { '1', 0 }, { '0', 34 }, { '0', 68 } }), readoutArea (amount)), 3);
    EXPECT_LE (panel::largestDifference (shown, expectedPanel (out, { { '-', 3 }, { '5', 34 }, { '.', 62 }, { '5', 72 } }), readoutArea (out)), 3);
}

TEST_F (PanelRendering, PowerOffShowsTheDarkPanelWithBlankReadoutsAndNoLamp)
{
    // A full meter would light the lamp brightly if the power were on, so a dark lamp here is due
    // to the power switch alone.
    processor.meterValue = 1.0;
    processor.enableParam->setValueNotifyingHost (0.0f);

    InspectableEditor editor (processor);
    editor.timerCallback();
    const auto shown = editor.snapshot();

    // The expected picture has the glass but no glyphs: with the power off the read-outs are
    // blank, not zero.
    auto expected = panel::copyOf (panel::panelOff());
    juce::Graphics g (expected);
    g.drawImageAt (panel::glass(), glassArea().getX(), glassArea().getY());

    const juce::Rectangle<int> aboveTheReadouts { 0, 0, PanelLayout::widthPx, glassArea().getY() };
    EXPECT_LE (panel::largestDifference (shown, expected, glassArea()), 2);
    EXPECT_LE (panel::largestDifference (shown, expected, lampArea()), 2);
    EXPECT_LE (panel::largestDifference (shown, expected, aboveTheReadouts), 2);   // power key and grille dark

    // Power back on: the lit panel and the read-outs return.
    processor.meterValue = 0.0;
    processor.enableParam->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    const auto lit = editor.snapshot();
    // The meter was set back to zero above because the plain lit background contains no lamp glow.
    EXPECT_LE (panel::largestDifference (lit, panel::panelOn(), aboveTheReadouts), 2);
    // A lower bound this time: the glass area must differ strongly from the dark picture, which
    // shows that the read-outs are lit again.
    EXPECT_GT (panel::largestDifference (lit, expected, glassArea()), 100);
}

TEST_F (PanelRendering, LampGlowFollowsTheMeter)
{
    InspectableEditor editor (processor);
    editor.timerCallback();

    // Composes the lit panel with the lamp image blended over it. At opacity 0 the result is
    // simply the background.
    auto withLamp = [] (float opacity)
    {
        auto expected = panel::copyOf (panel::panelOn());
        juce::Graphics g (expected);
        g.setOpacity (opacity);
        g.drawImageAt (panel::lamp(), lampArea().getX(), lampArea().getY());
        return expected;
    };

    // The meter is limited to 0 to 1 before it becomes an opacity: -5 shows as 0 and 3 as 1. NaN
    // needs its own case because every ordered comparison with it is false; it must leave the lamp
    // dark.
    struct Case { double meter; float opacityShown; };
    const Case cases[] = { { 0.0, 0.0f }, { -5.0, 0.0f }, { 0.5, 0.5f }, { 1.0, 1.0f }, { 3.0, 1.0f }, { std::nan (""), 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meter);
        processor.meterValue = c.meter;
        // No timer tick comes between setting the meter and this snapshot, so painting itself has
        // to use the current meter value.
        const auto shown = editor.snapshot();
        EXPECT_LE (panel::largestDifference (shown, withLamp (c.opacityShown), lampArea()), 2);
    }

    // Half the meter is visibly dimmer than a full one, and brighter than none.
    processor.meterValue = 0.5;
    const auto half = editor.snapshot();
    // The mean over the lamp area is used, so that a few stray pixels cannot make two pictures
    // count as different.
    EXPECT_GT (panel::meanDifference (half, withLamp (1.0f), lampArea()), 5.0);
    EXPECT_GT (panel::meanDifference (half, withLamp (0.0f), lampArea()), 5.0);
}

TEST_F (PanelRendering, KnobMarkerTurnsOnceOverTheRangeAndTheTopUsesTheSecondFrame)
{
    InspectableEditor editor (processor);
    const auto trimKnob = PanelLayout::knobBounds (0);

    // Coordinates are relative to the knob's top left corner. A brightness below 0.2 counts as
    // part of a marker dot.
    auto darkAt = [&] (const juce::Image& shown, int x, int y)
    { return shown.getPixelAt (trimKnob.getX() + x, trimKnob.getY() + y).getBrightness() < 0.2f; };

    // The marker has two opposite dots, so half a turn swaps them and looks upright again: 0, 0.5
    // and 1 are upright, while 0.25 and 0.75 lie sideways.
    struct Case { float value; bool dotsUpright; };
    const Case cases[] = { { 0.0f, true }, { 0.25f, false }, { 0.5f, true }, { 0.75f, false }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        setPlainValue (processor.trimParam, c.value);
        editor.timerCallback();
        const auto shown = editor.snapshot();

        // Dots 16 pixels from the centre: above and below when upright, left and right after a
        // quarter turn.
        EXPECT_EQ (c.dotsUpright, darkAt (shown, 31, 15) && darkAt (shown, 32, 48));
        // These samples are the upright ones turned by 90 degrees about the knob's centre at 31.5,
        // 31.5: (31, 15) moves to (48, 31) and (32, 48) to (15, 32).
        EXPECT_EQ (! c.dotsUpright, darkAt (shown, 15, 32) && darkAt (shown, 48, 31));
    }

    // Which knob frame is drawn: frame 0 below the top of the range, frame 1 at the top.
    auto expectedKnob = [&] (int frame)
    {
        auto expected = panel::copyOf (panel::panelOn());
        juce::Graphics g (expected);
        // The knob frames are stacked vertically, 64 pixels each, so frame 1 is read from y = 64.
        g.drawImage (panel::knob(), trimKnob.getX(), trimKnob.getY(), 64, 64, 0, frame * 64, 64, 64);
        // Drawn without rotation, which suits both uses below: value 0 is no turn and value 1 is a
        // complete one.
        g.drawImageAt (panel::marker(), trimKnob.getX(), trimKnob.getY());
        return expected;
    };

    // The middle 36 by 36 pixels, starting 14 in from each edge, which takes in the marker dots
    // and leaves out the knob's rim.
    const juce::Rectangle<int> face = trimKnob.withSizeKeepingCentre (36, 36);

    setPlainValue (processor.trimParam, 0.0f);
    editor.timerCallback();
    auto shown = editor.snapshot();
    // The snapshot only has to be closer to one frame than to the other, so small drawing
    // differences common to both do not matter.
    EXPECT_LT (panel::meanDifference (shown, expectedKnob (0), face), panel::meanDifference (shown, expectedKnob (1), face));

    setPlainValue (processor.trimParam, 1.0f);
    editor.timerCallback();
    shown = editor.snapshot();
    EXPECT_LT (panel::meanDifference (shown, expectedKnob (1), face), panel::meanDifference (shown, expectedKnob (0), face));
}

TEST_F (PanelRendering, OnlyTheReadoutWhoseValueChangedIsRenderedAgain)
{
    InspectableEditor editor (processor);
    editor.timerCallback();
    // The picture is not used; painting once fills the read-out cache examined next.
    editor.snapshot();

    // The cache keys in panel order, so the second one is Amount. The last key ends in 4 where the
    // others end in 3, and its image is wider.
    const juce::StringArray keys { "17_75_3", "134_75_3", "252_75_3", "370_75_3", "489_75_4" };
    for (const auto& key : keys)
        ASSERT_TRUE (editor.readoutImages.contains (key) && editor.readoutValues.contains (key)) << key;
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 184, 71), editor.readoutImages["17_75_3"].getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 230, 71), editor.readoutImages["489_75_4"].getBounds());

    // Paint a mark into every cached image: a read-out that is not rendered again keeps it.
    for (const auto& key : keys)
    {
        // This copy still refers to the cached pixels, so clearing its corner marks the image
        // inside the cache.
        auto image = editor.readoutImages[key];
        image.clear ({ 0, 0, 2, 2 }, juce::Colours::lime);
    }

    // Only Amount changes. The tick refreshes every display value, so the other four images must
    // survive because their values are the same as before.
    setPlainValue (processor.amountParam, 0.77f);
    editor.timerCallback();
    const auto shown = editor.snapshot();

    auto marked = [&] (Readout readout)
    {
        const auto c = shown.getPixelAt (readoutXPx[readout], readoutYPx);   // under the glass's faint sheen
        // Mostly green rather than exactly lime, to allow for the tint of the glass over the mark.
        return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60;
    };
    EXPECT_TRUE (marked (trim));
    EXPECT_FALSE (marked (amount));
    EXPECT_TRUE (marked (wide));
    EXPECT_TRUE (marked (bass));
    EXPECT_TRUE (marked (out));
    // The cache remembers the unrounded value, computed in float as the parameter times 100, not
    // the digits on show.
    EXPECT_DOUBLE_EQ ((double) (processor.amountParam->get() * 100.0f), editor.readoutValues["134_75_3"]);
    EXPECT_LE (panel::largestDifference (shown, expectedPanel (amount, { { '7', 34 }, { '7', 68 } }), readoutArea (amount).withTrimmedLeft (2)), 3);
}

TEST_F (PanelRendering, ValuesThatCannotBeShownLeaveTheirReadoutDark)
{
    InspectableEditor editor (processor);
    const auto blank = expectedPanel (trim, {});
    const auto trimReadout = readoutArea (trim);

    // -99.9 is itself on the dark side of the threshold. NaN and the infinities have no digits to
    // show, and must not disturb the painting of the other read-outs.
    for (const double value : { -99.9, -150.0, std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        SCOPED_TRACE (value);
        // Written straight into the editor, as no parameter setting reaches these values. No timer
        // tick may follow, since it would load the processor's value again.
        editor.trimDisplay = value;
        const auto shown = editor.snapshot();
        EXPECT_LE (panel::largestDifference (shown, blank, trimReadout), 2);
        // The others still draw: Amount shows 50.
        EXPECT_LE (panel::largestDifference (shown, expectedPanel (amount, { { '5', 34 }, { '0', 68 } }), readoutArea (amount)), 3);
    }

    // Just above the threshold a value shows again (as whole digits, cut to three cells).
    editor.trimDisplay = -99.8;
    // The fraction is cut off rather than rounded: -99.8 shows as -99, with the minus sign in the
    // first cell.
    EXPECT_LE (panel::largestDifference (editor.snapshot(), expectedPanel (trim, { { '-', 3 }, { '9', 34 }, { '9', 68 } }), trimReadout), 3);
    editor.amountDisplay = 12345.0;
    // Too many digits keep the leading ones: 12345 shows as 123.
    EXPECT_LE (panel::largestDifference (editor.snapshot(), expectedPanel (amount, { { '1', 0 }, { '2', 34 }, { '3', 68 } }),
                                         readoutArea (amount)), 3);
}
