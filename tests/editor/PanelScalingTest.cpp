// The panel on screens with more physical pixels than panel pixels: drawn from the
// double-resolution art, pixel for pixel at twice the panel's size, closely at one and a half,
// with only what changed repainted and the double set left undecoded where nothing needs it.

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "PanelScreen.h"
#include "editor/PanelLayout.h"

#include <functional>

namespace
{
constexpr int doubled = 2;

struct Glyph
{
    char c;
    int x;   // inside the read-out, in panel pixels
};

// What the panel should show, in panel terms: the power state, the lamp's opacity, the five knob
// positions and the glyphs each read-out lights.
struct PanelState
{
    bool powered;
    float lampOpacity;
    std::array<float, 5> knobs;
    std::array<std::vector<Glyph>, 5> readouts;
};

juce::Rectangle<int> timesTwo (juce::Rectangle<int> area)
{
    return area * doubled;
}

// The double-resolution art composed by hand the way the 1x art is: the background, each
// read-out's glyphs into a read-out image laid on the panel, the lamp at its opacity, the glass,
// then the knobs (face frame and marker turned about the knob's centre).
juce::Image composeDoubleArt (const PanelState& state)
{
    auto expected = panel::copyOf (state.powered ? panel::x2::panelOn() : panel::x2::panelOff());
    juce::Graphics g (expected);

    if (state.powered)
    {
        const auto digits = panel::x2::digits();
        const int w = digits.getWidth(), h = digits.getHeight() / PanelLayout::digitFrames;

        for (size_t i = 0; i < state.readouts.size(); ++i)
        {
            juce::Image readout (juce::Image::ARGB, (PanelLayout::readoutCells[i] + 1) * w, h, true);
            {
                juce::Graphics r (readout);
                for (const auto& glyph : state.readouts[i])
                {
                    const int x = glyph.x * doubled;
                    if (glyph.c == '-')
                        r.drawImageAt (panel::x2::minus(), x, 0);
                    else if (glyph.c == '.')
                        r.drawImageAt (panel::x2::point(), x, 0);
                    else
                        r.drawImage (digits, x, 0, w, h, 0, (glyph.c - '0') * h, w, h);
                }
            }
            g.drawImageAt (readout, PanelLayout::readoutXPx[i] * doubled, PanelLayout::readoutYPx * doubled);
        }

        g.setOpacity (state.lampOpacity);
        g.drawImageAt (panel::x2::lamp(), PanelLayout::lampArea().getX() * doubled, PanelLayout::lampArea().getY() * doubled);
        g.setOpacity (1.0f);
    }

    g.drawImageAt (panel::x2::glass(), PanelLayout::glassArea().getX() * doubled, PanelLayout::glassArea().getY() * doubled);

    const auto face = panel::x2::knob(), marker = panel::x2::marker();
    const int frame = face.getHeight() / 3;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (size_t i = 0; i < state.knobs.size(); ++i)
    {
        const auto knob = timesTwo (PanelLayout::knobBounds (i));
        const int frameIndex = ((int) state.knobs[i]) % 3;
        g.drawImage (face, knob.getX(), knob.getY(), face.getWidth(), frame, 0, frameIndex * frame, face.getWidth(), frame);

        const float radians = (float) ((double) state.knobs[i] * 360.0) * 3.1415927f / 180.0f;
        g.drawImageTransformed (marker, juce::AffineTransform::rotation (radians, (float) marker.getWidth() * 0.5f,
                                                                         (float) marker.getHeight() * 0.5f)
                                            .translated ((float) knob.getX(), (float) knob.getY()));
    }

    return expected;
}

void setPlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void showState (PalveroAudioProcessor& processor, InspectableEditor& editor, const PanelState& state, double meter)
{
    processor.enableParam->setValueNotifyingHost (state.powered ? 1.0f : 0.0f);
    const std::array<juce::AudioParameterFloat*, 5> knobs { processor.trimParam, processor.amountParam, processor.wideParam,
                                                            processor.bassParam, processor.outParam };
    for (size_t i = 0; i < knobs.size(); ++i)
        setPlainValue (knobs[i], state.knobs[i]);

    processor.meterValue = meter;
    editor.timerCallback();
}

struct Setting
{
    const char* description;
    PanelState state;
    double meter;
};

// Between them the settings light every digit, the minus and the point, and the lamp dark, at half
// and full glow.
const Setting settings[] = {
    { "defaults, lamp dark", { true, 0.0f, { 1.0f, 0.5f, 0.3f, 0.0f, 0.5f },
      { { { { '0', 68 } }, { { '5', 34 }, { '0', 68 } }, { { '3', 34 }, { '0', 68 } }, { { '0', 68 } },
          { { '0', 34 }, { '.', 62 }, { '0', 72 } } } } }, 0.0 },
    { "every knob elsewhere, lamp at half", { true, 0.5f, { 0.0f, 1.0f, 0.789f, 0.946f, 0.042f },
      { { { { '-', 3 }, { '1', 34 }, { '2', 68 } }, { { '1', 0 }, { '0', 34 }, { '0', 68 } }, { { '7', 34 }, { '8', 68 } },
          { { '9', 34 }, { '4', 68 } }, { { '-', 3 }, { '5', 34 }, { '.', 62 }, { '5', 72 } } } } }, 0.5 },
    { "quarter turns and sixes, lamp full", { true, 1.0f, { 0.5f, 0.665f, 0.05f, 0.25f, 0.75f },
      { { { { '-', 3 }, { '6', 68 } }, { { '6', 34 }, { '6', 68 } }, { { '5', 68 } }, { { '2', 34 }, { '5', 68 } },
          { { '3', 34 }, { '.', 62 }, { '0', 72 } } } } }, 1.0 },
    { "power off with the meter full", { false, 0.0f, { 0.5f, 0.5f, 0.3f, 0.0f, 0.5f }, {} }, 1.0 },
};

// Largest channel difference and the share of pixels that differ at all.
struct Difference
{
    int largest = 0;
    double differingShare = 0.0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int largest = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()));
            d.largest = juce::jmax (d.largest, largest);
            differing += largest > 0 ? 1 : 0;
        }
    d.differingShare = differing / (double) (a.getWidth() * a.getHeight());
    return d;
}

juce::Rectangle<int> wholePanel()
{
    return { 0, 0, PanelLayout::widthPx, PanelLayout::heightPx };
}

bool isCached (const char* resource)
{
    // The framework's image cache keys images from memory by their data's address.
    return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) resource).isValid();
}

const char* const doubleSet[] = { BinaryData::panel_on_2x_png, BinaryData::panel_off_2x_png, BinaryData::glass_2x_png,
                                  BinaryData::digits_2x_png,   BinaryData::minus_2x_png,     BinaryData::point_2x_png,
                                  BinaryData::gr_lamp_2x_png,  BinaryData::knob_2x_png,      BinaryData::knob_marker_2x_png };

class PanelScaling : public ::testing::Test
{
protected:
    PalveroAudioProcessor processor;
};
} // namespace

TEST_F (PanelScaling, AtTwiceThePanelsPixelsEveryPixelIsOneOfTheDoubleArt)
{
    InspectableEditor editor (processor);

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.description);
        showState (processor, editor, setting.state, setting.meter);

        const auto shown = editor.snapshotAt ((float) doubled);
        ASSERT_EQ (juce::Rectangle<int> (0, 0, 1400, 480), shown.getBounds());

        // The read-outs, lamp, glass and backgrounds are copied one for one. The knobs' markers
        // are resampled while they turn, by a transform that reaches the same rotation through
        // the panel's scale: a level or two on a few edge pixels (measured: at most 1 with JUCE 7
        // and 2 with JUCE 8, on under 0.04 % of the pixels), nowhere else.
        const auto expected = composeDoubleArt (setting.state);
        juce::Image outsideKnobs = shown.createCopy(), expectedOutsideKnobs = expected.createCopy();
        for (size_t i = 0; i < PanelLayout::knobCount; ++i)
        {
            const auto knob = timesTwo (PanelLayout::knobBounds (i));
            outsideKnobs.clear (knob);
            expectedOutsideKnobs.clear (knob);
        }

        EXPECT_EQ (0, compare (outsideKnobs, expectedOutsideKnobs).largest);

        const auto everywhere = compare (shown, expected);
        EXPECT_LE (everywhere.largest, 2);
        EXPECT_LT (everywhere.differingShare, 0.001);
    }
}

TEST_F (PanelScaling, AtOneAndAHalfThePanelIsTheDoubleArtResampled)
{
    InspectableEditor editor (processor);

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.description);
        showState (processor, editor, setting.state, setting.meter);

        const auto shown = editor.snapshotAt (1.5f);
        ASSERT_EQ (juce::Rectangle<int> (0, 0, 1050, 360), shown.getBounds());

        juce::Image expected (juce::Image::ARGB, 1050, 360, true);
        {
            juce::Graphics g (expected);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImageTransformed (composeDoubleArt (setting.state), juce::AffineTransform::scale (0.75f));
        }

        // Each layer is resampled on its own where the reference resamples the finished picture,
        // which differs where a layer's edge falls between physical pixels (measured: mean 0.04 to
        // 0.09 levels, at most 31). The single-resolution art scaled up by one and a half is off
        // by a mean of about 3.9.
        const auto area = expected.getBounds().reduced (2);
        EXPECT_LT (panel::meanDifference (shown, expected, area), 0.25);
        EXPECT_LE (panel::largestDifference (shown, expected, area), 40);
    }
}

TEST_F (PanelScaling, APanelShownAtTheOwnScaleNeverDecodesTheDoubleArt)
{
    // Whatever ran before in this process leaves nothing the cache must keep.
    juce::ImageCache::releaseUnusedImages();
    for (const auto* resource : doubleSet)
        ASSERT_FALSE (isCached (resource));

    InspectableEditor editor (processor);
    showState (processor, editor, settings[1].state, settings[1].meter);
    editor.snapshot();

    for (const auto* resource : doubleSet)
        EXPECT_FALSE (isCached (resource));

    editor.snapshotAt ((float) doubled);

    for (const auto* resource : { BinaryData::panel_on_2x_png, BinaryData::glass_2x_png, BinaryData::digits_2x_png,
                                  BinaryData::minus_2x_png, BinaryData::point_2x_png, BinaryData::gr_lamp_2x_png,
                                  BinaryData::knob_2x_png, BinaryData::knob_marker_2x_png })
        EXPECT_TRUE (isCached (resource));
}

TEST_F (PanelScaling, AtTwiceThePixelsOnlyWhatChangedIsRepaintedAndTheScreenMatchesAFullRepaint)
{
    InspectableEditor editor (processor);
    PanelScreen screen (editor, doubled);

    processor.meterValue = 0.4;
    editor.timerCallback();
    EXPECT_EQ (wholePanel(), screen.frame().getBounds());

    for (int tick = 0; tick < 10; ++tick)
    {
        editor.timerCallback();
        ASSERT_TRUE (screen.frame().isEmpty()) << "tick " << tick;
    }

    struct Case
    {
        const char* description;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> mayPaint;
    };

    const Case cases[] = {
        { "Amount turned", [&] { setPlainValue (processor.amountParam, 0.77f); },
          { PanelLayout::readoutArea (1), PanelLayout::knobBounds (1) } },
        { "Out turned negative", [&] { setPlainValue (processor.outParam, 0.042f); },
          { PanelLayout::readoutArea (4), PanelLayout::knobBounds (4) } },
        { "Lamp brighter", [&] { processor.meterValue = 0.9; }, { PanelLayout::lampArea() } },
        { "Power off", [&] { processor.enableParam->setValueNotifyingHost (0.0f); }, { wholePanel() } },
        { "Power on", [&] { processor.enableParam->setValueNotifyingHost (1.0f); }, { wholePanel() } },
        { "Nothing changed", [] {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.change();
        editor.timerCallback();
        const auto painted = screen.frame();

        EXPECT_EQ (0, compare (screen.shown(), screen.fullRepaint()).largest);

        juce::RectangleList<int> outside (painted);
        for (const auto& area : c.mayPaint)
            outside.subtract (area);

        EXPECT_TRUE (outside.isEmpty()) << "painted beyond what changed: " << outside.getBounds().toString();
        EXPECT_EQ (c.mayPaint.empty(), painted.isEmpty());
    }
}
