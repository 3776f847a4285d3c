// What the panel repaints on its timer: nothing while nothing changes, and every change on the
// screen after one tick, the screen then matching a full repaint pixel for pixel.

#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "PanelScreen.h"
#include "editor/PanelLayout.h"

#include <functional>

namespace
{
// Counts the pixels whose colour or alpha differs. The loops follow the bounds of a alone, so both
// images must have the same size: extra pixels in a larger b would go uncompared.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

// Parameters take values normalised to 0..1, so the plain value goes through the parameter's own
// range first.
void setPlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::Rectangle<int> wholePanel()
{
    return { 0, 0, PanelLayout::widthPx, PanelLayout::heightPx };
}

class PanelRepaint : public ::testing::Test
{
protected:
    // The order of these members matters: the editor is built on the processor and the screen on
    // the editor. Destruction runs in reverse, so the screen takes its repaint recorder off the
    // editor while the editor still exists.
    PalveroAudioProcessor processor;
    InspectableEditor editor { processor };
    PanelScreen screen { editor };
};
} // namespace

TEST_F (PanelRepaint, AnIdlePanelRepaintsNothingAfterItsFirstFrame)
{
    processor.meterValue = 0.4;
    editor.timerCallback();
    // The screen asks for a full repaint when it is constructed, which is why the first frame
    // covers the whole panel.
    EXPECT_EQ (wholePanel(), screen.frame().getBounds());

    for (int tick = 0; tick < 40; ++tick)
    {
        editor.timerCallback();
        ASSERT_TRUE (screen.frame().isEmpty()) << "tick " << tick;
    }

    // The idle ticks painted nothing, so a change that went unannounced would show here as a
    // difference between the kept pixels and a fresh painting.
    EXPECT_EQ (0, differingPixels (screen.shown(), screen.fullRepaint()));
}

TEST_F (PanelRepaint, EveryChangeReachesTheScreenWithinOneTickAndOnlyWhatChangedIsPainted)
{
    struct Case
    {
        const char* description;
        std::function<void (PalveroAudioProcessor&, InspectableEditor&)> change;
        // An upper limit: painting only part of these areas passes.
        std::vector<juce::Rectangle<int>> mayPaint;   // empty: nothing may be painted
    };

    auto button = [] (InspectableEditor& e, const char* name) { return dynamic_cast<juce::Button*> (e.childNamed (name)); };

    // The cases share one processor and editor, so each starts from the state the one before it
    // left, and their order matters. In steps of 1/255 the lamp goes from 102 to 103, which must
    // repaint, then to 103.3, which must not.
    const Case cases[] = {
        { "Amount turned by the host", [] (auto& p, auto&) { setPlainValue (p.amountParam, 0.77f); },
          { PanelLayout::readoutArea (1), PanelLayout::knobBounds (1) } },
        { "Out turned negative", [] (auto& p, auto&) { setPlainValue (p.outParam, 0.042f); },
          { PanelLayout::readoutArea (4), PanelLayout::knobBounds (4) } },
        { "Trim and Bass at once", [] (auto& p, auto&) { setPlainValue (p.trimParam, 0.4f); setPlainValue (p.bassParam, 0.4f); },
          { PanelLayout::readoutArea (0), PanelLayout::knobBounds (0), PanelLayout::readoutArea (3), PanelLayout::knobBounds (3) } },
        { "Wide turned by the user", [] (auto&, auto& e) { dynamic_cast<juce::Slider&> (*e.childNamed ("Wide")).setValue (0.9); },
          { PanelLayout::readoutArea (2), PanelLayout::knobBounds (2) } },
        { "Lamp lights", [] (auto& p, auto&) { p.meterValue = 0.4; }, { PanelLayout::lampArea() } },
        { "Lamp one visible step brighter", [] (auto& p, auto&) { p.meterValue = 0.4 + 1.0 / 255.0; }, { PanelLayout::lampArea() } },
        { "Lamp moves less than a visible step", [] (auto& p, auto&) { p.meterValue = 0.4 + 1.3 / 255.0; }, {} },
        { "Lamp full and beyond", [] (auto& p, auto&) { p.meterValue = 3.0; }, { PanelLayout::lampArea() } },
        { "Lamp not a number", [] (auto& p, auto&) { p.meterValue = std::nan (""); }, { PanelLayout::lampArea() } },
        { "Update available", [] (auto& p, auto&) { p.updateAvailable = true; }, { PanelLayout::notificationBounds() } },
        { "Power off by the host", [] (auto& p, auto&) { p.meterValue = 0.8; p.enableParam->setValueNotifyingHost (0.0f); }, { wholePanel() } },
        { "Lamp moves while off", [] (auto& p, auto&) { p.meterValue = 0.2; }, {} },
        { "Knob turned while off", [] (auto& p, auto&) { setPlainValue (p.amountParam, 0.1f); }, { PanelLayout::knobBounds (1) } },
        { "Power on by the user", [&] (auto&, auto& e) { button (e, "Enable")->setToggleState (true, juce::sendNotificationSync); },
          { wholePanel() } },
        { "Update gone", [] (auto& p, auto&) { p.updateAvailable = false; }, { PanelLayout::notificationBounds() } },
        { "Nothing changed", [] (auto&, auto&) {}, {} },
    };

    // Uses up the initial whole-panel repaint, which would otherwise count against the first case.
    editor.timerCallback();
    screen.frame();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        c.change (processor, editor);
        editor.timerCallback();
        // Fetching the frame also empties the recorded region, so the next case sees only its own
        // repaints.
        const auto painted = screen.frame();

        EXPECT_EQ (0, differingPixels (screen.shown(), screen.fullRepaint()));

        // Whatever is left of the painted region after removing the permitted areas was painted
        // needlessly.
        juce::RectangleList<int> outside (painted);
        for (const auto& area : c.mayPaint)
            outside.subtract (area);

        EXPECT_TRUE (outside.isEmpty()) << "painted beyond what changed: " << outside.getBounds().toString();
        // Something must be painted exactly when the case lists an area. A listed area that was
        // wrongly skipped is caught by the pixel comparison above.
        EXPECT_EQ (c.mayPaint.empty(), painted.isEmpty());
    }
}
