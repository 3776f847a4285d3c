#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "editor/PanelLayout.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/WindowsHostWindow.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/HostedPanelWindow.h"
#include "tests/hosts/PanelOnScreen.h"

// What the built panel repaints in a host's window on Windows, seen on the screen: nothing while
// nothing changes, and for a change the parts that changed and nothing else, soon after (the
// panel polls its parameters every 50 ms), showing there what a full repaint shows.
//
// How a repaint is seen: the screen over the panel is first covered with a colour the panel never
// shows, without asking any window to repaint (WindowsHostWindow::coverWithColour). What the
// panel paints afterwards replaces the colour; what it leaves alone keeps it.
//
// Windows only (run under Wine: windows/PanelTests.cmake); the same behaviour is checked on the
// framework's own repaint areas on Linux (tests/editor/PanelRepaintTest.cpp).
namespace
{
constexpr uint32_t coverRgb = 0xff00feu;
constexpr auto panelTick = std::chrono::milliseconds (50);
constexpr int idleTicksWatched = 10;

using Areas = std::vector<juce::Rectangle<int>>;

juce::Rectangle<int> wholePanel()
{
    return { 0, 0, PanelLayout::widthPx, PanelLayout::heightPx };
}

bool isCovered (const juce::Image& screen, int x, int y)
{
    return (screen.getPixelAt (x, y).getARGB() & 0x00ffffffu) == coverRgb;
}

// The physical pixels of screen that areas (in panel pixels) take, for a panel shown physicalScale
// times its size.
juce::RectangleList<int> physicalAreas (const Areas& areas, int physicalScale)
{
    juce::RectangleList<int> list;

    for (const auto& area : areas)
        list.add (area * physicalScale);

    return list;
}

struct Repainted
{
    int coveredInside = 0;    // pixels of the changed areas still showing the cover
    int paintedOutside = 0;   // pixels outside them no longer showing it
    juce::Rectangle<int> paintedOutsideBounds;
};

Repainted whatWasRepainted (const juce::Image& screen, const juce::RectangleList<int>& changed)
{
    Repainted result;

    for (int y = 0; y < screen.getHeight(); ++y)
        for (int x = 0; x < screen.getWidth(); ++x)
        {
            const bool covered = isCovered (screen, x, y);

            if (changed.containsPoint ({ x, y }))
            {
                result.coveredInside += covered ? 1 : 0;
            }
            else if (! covered)
            {
                ++result.paintedOutside;
                result.paintedOutsideBounds = result.paintedOutsideBounds.isEmpty()
                                                ? juce::Rectangle<int> (x, y, 1, 1)
                                                : result.paintedOutsideBounds.getUnion ({ x, y, 1, 1 });
            }
        }

    return result;
}

class HostedPanelRepaint : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";

        juce::String error;
        instance = loader.instantiate (48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;

        window = std::make_unique<HostedPanelWindow> (*instance);
        ASSERT_TRUE (window->isOpen());

        window->setScale ((float) physicalScale());
        const auto expectedSize = wholePanel() * physicalScale();
        ASSERT_EQ (window->capturedPanel ([&] (const juce::Image& shown) { return shown.getBounds() == expectedSize; }).getBounds(),
                   expectedSize);
    }

    void TearDown() override { window.reset(); }

    int physicalScale() const { return GetParam(); }

    void setParameter (const char* name, float value)
    {
        onMessageThread ([&]
        {
            if (auto* parameter = BuiltPluginLoader::parameterNamed (*instance, name))
                parameter->setValueNotifyingHost (value);
            else
                ADD_FAILURE() << "no parameter " << name;
        });
    }

    // Covers the panel on the screen, once whatever it was painting has reached the screen.
    void coverPanel()
    {
        window->capturedPanel();
        const auto hostWindow = window->nativeHandle();
        onMessageThread ([&] { WindowsHostWindow::coverWithColour (hostWindow, coverRgb); });
    }

    // What the screen shows once the change has been painted in every one of the areas, or after
    // the time settledCapture allows.
    juce::Image screenOnceRepainted (const juce::RectangleList<int>& areas)
    {
        return window->capturedPanel ([&] (const juce::Image& shown) { return whatWasRepainted (shown, areas).coveredInside == 0; });
    }

    // What the panel shows painted afresh as a whole.
    juce::Image fullRepaint()
    {
        window->redrawAfterResize();
        return screenOnceRepainted (juce::RectangleList<int> (wholePanel() * physicalScale()));
    }

    BuiltPluginLoader loader { "VST3" };
    BuiltPluginLoader::Instance instance;
    std::unique_ptr<HostedPanelWindow> window;
};
} // namespace

TEST_P (HostedPanelRepaint, AnIdlePanelRepaintsNothing)
{
    coverPanel();
    std::this_thread::sleep_for (panelTick * idleTicksWatched);

    const auto shown = window->capturedPanel();
    const auto repainted = whatWasRepainted (shown, {});
    EXPECT_EQ (repainted.paintedOutside, 0) << "repainted in " << idleTicksWatched << " ticks with nothing changed: "
                                            << repainted.paintedOutsideBounds.toString() << " (physical pixels)";
}

TEST_P (HostedPanelRepaint, PaintsWhatAChangeChangedAndNothingElse)
{
    struct Case
    {
        const char* description;
        std::function<void()> change;
        Areas changed;
    };

    const Case cases[] = {
        { "Amount turned by the host", [&] { setParameter ("Amount", 0.77f); }, { PanelLayout::readoutArea (1), PanelLayout::knobBounds (1) } },
        { "Trim and Bass at once", [&] { setParameter ("Trim", 0.4f); setParameter ("Bass", 0.4f); },
          { PanelLayout::readoutArea (0), PanelLayout::knobBounds (0), PanelLayout::readoutArea (3), PanelLayout::knobBounds (3) } },
        { "Power off", [&] { setParameter ("Enable", 0.0f); }, { wholePanel() } },
        { "Power on", [&] { setParameter ("Enable", 1.0f); }, { wholePanel() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto changed = physicalAreas (c.changed, physicalScale());

        coverPanel();
        ASSERT_EQ (whatWasRepainted (window->capturedPanel(), {}).paintedOutside, 0) << "the cover did not reach the screen";

        c.change();
        const auto shown = screenOnceRepainted (changed);
        const auto repainted = whatWasRepainted (shown, changed);

        EXPECT_EQ (repainted.coveredInside, 0) << "the change did not reach the screen everywhere it shows";
        EXPECT_EQ (repainted.paintedOutside, 0) << "repainted beyond what changed: " << repainted.paintedOutsideBounds.toString()
                                                << " (physical pixels)";

        // A level or two: a knob's turned marker is drawn resampled, and came out one level
        // apart in one pixel at 1x between a repaint of its area and a full repaint. A stale or
        // missing part is off by far more.
        constexpr int levelsAllowed = 2;
        const auto full = fullRepaint();
        const auto difference = PanelOnScreen::differenceWhere (shown, full, [&] (int x, int y) { return changed.containsPoint ({ x, y }); });
        EXPECT_LE (difference.largest, levelsAllowed) << "the repainted areas differ from a full repaint in " << difference.differingPixels
                                                      << " pixels, by up to " << difference.largest << " at " << difference.largestAt.toString()
                                                      << " (physical pixels); the screens are in "
                                                      << PanelOnScreen::keepCapture (shown, juce::String (c.description) + " repainted").getFullPathName()
                                                      << " and " << PanelOnScreen::keepCapture (full, juce::String (c.description) + " in full").getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (VST3, HostedPanelRepaint, ::testing::Values (1, 2),
                          [] (const auto& info) { return "At" + std::to_string (info.param) + "x"; });
