#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <functional>

#include "tests/common/ScreenCapture.h"
#include "tests/common/VirtualDesktop.h"
#include "tests/hosts/PanelOnScreen.h"

// The standalone app on a Linux desktop set to a scale. The framework takes a screen's scale on
// Linux only in a standalone app, only on a desktop whose window manager announces a work area,
// and from the desktop's own setting: the Gdk/WindowScalingFactor X setting, Ubuntu's per-screen
// scale, or GNOME's org.gnome.desktop.interface scaling-factor read through gsettings (an
// unset GNOME factor counts as 1, whatever the screen's dots per inch). Here the desktop is GNOME
// with its setting in a settings file of the test's own, and the window manager's announcement is
// made by the test.
namespace
{
using namespace PanelOnScreen;

// The app started on a desktop whose GNOME scaling factor is the one given, with a home folder
// of its own; ended when this goes.
class StandaloneOnDesktop
{
public:
    explicit StandaloneOnDesktop (int gnomeScalingFactor)
    {
        const auto config = home.getChildFile (".config");
        const auto settings = config.getChildFile ("glib-2.0/settings/keyfile");
        settings.create();
        settings.replaceWithText ("[org/gnome/desktop/interface]\nscaling-factor=" + juce::String (gnomeScalingFactor) + "\n");

        app.start ({ "env", "HOME=" + home.getFullPathName(), "XDG_CONFIG_HOME=" + config.getFullPathName(),
                     "GSETTINGS_BACKEND=keyfile", PALVERO_STANDALONE_BINARY },
                   0);
    }

    // Gone from the screen as well before the next app starts, so that the next cannot be taken
    // for this one.
    ~StandaloneOnDesktop()
    {
        constexpr int lookFor = 200;
        constexpr int pauseMs = 50;

        app.kill();
        app.waitForProcessToFinish (lookFor * pauseMs);

        for (int attempt = 0; attempt < lookFor && VirtualDesktop::findWindowTitled ("Palvero") != nullptr; ++attempt)
            juce::Thread::sleep (pauseMs);

        home.deleteRecursively();
    }

    // The app's main window as it is on the screen once it has painted (and passes isExpected,
    // if given: see settledCapture); invalid if it never shows.
    juce::Image capturedWindow (const std::function<bool (const juce::Image&)>& isExpected = {}) const
    {
        constexpr int lookFor = 200;
        constexpr int pauseMs = 50;
        void* window = nullptr;

        for (int attempt = 0; attempt < lookFor && window == nullptr; ++attempt)
        {
            juce::Thread::sleep (pauseMs);
            window = VirtualDesktop::findWindowTitled ("Palvero");
        }

        if (window == nullptr)
            return {};

        return settledCapture ([window]
        {
            const auto size = VirtualDesktop::sizeOf (window);
            return ScreenCapture::windowArea (window, size.width, size.height);
        },
                               isExpected);
    }

private:
    juce::File home { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("palvero-desktop", "") };
    mutable juce::ChildProcess app;
};

// The panel inside the app's window: at the bottom, with the window's frame as wide below it as
// on either side.
juce::Image panelIn (const juce::Image& window, int scale)
{
    const int frame = (window.getWidth() - scale * PanelLayout::widthPx) / 2;
    const int top = window.getHeight() - frame - scale * PanelLayout::heightPx;
    return window.getClippedImage ({ frame, top, scale * PanelLayout::widthPx, scale * PanelLayout::heightPx });
}
} // namespace

TEST (StandaloneScale, FollowsTheDesktopsScalingFactorWithTheWholeWindow)
{
    ASSERT_TRUE (VirtualDesktop::announceWorkArea()) << "no display: run under xvfb-run";

    // A loaded machine can show the window before the panel has painted all of it: the screen
    // is read again until it shows what is expected (or the wait ends, and the checks below say
    // what it showed).
    const auto at100Percent = StandaloneOnDesktop (1).capturedWindow ([&] (const juce::Image& shown)
    {
        return shown.getWidth() >= PanelLayout::widthPx && shown.getHeight() >= PanelLayout::heightPx
               && differenceOverBackground (panelIn (shown, 1), art ("panel_on.png"), 1.0f).largest == 0;
    });
    const auto at200Percent = StandaloneOnDesktop (2).capturedWindow ([&] (const juce::Image& shown)
    {
        if (shown.getBounds() != at100Percent.getBounds() * 2)
            return false;

        const auto difference = differenceOverBackground (panelIn (shown, 2), poweredBackgroundAt200Percent(), 2.0f);
        return difference.mean <= 0.01 && difference.largest <= 2;
    });
    ASSERT_TRUE (at100Percent.isValid() && at200Percent.isValid()) << "the app's window never showed";

    // Title bar, message bar, frame and panel: everything twice as large.
    EXPECT_EQ (at200Percent.getBounds(), at100Percent.getBounds() * 2);

    const auto exact = differenceOverBackground (panelIn (at100Percent, 1), art ("panel_on.png"), 1.0f);

    if (exact.largest != 0)
        ADD_FAILURE() << "at 100 %: " << exact << "; the screen is in " << keepCapture (at100Percent, "standalone at 1").getFullPathName();

    // As hosted at 200 % (tests/hosts/HostedPanelScaleTest.cpp): the art exactly, but for a level
    // or two of blending along the edges of repainted areas.
    const auto doubled = differenceOverBackground (panelIn (at200Percent, 2), poweredBackgroundAt200Percent(), 2.0f);

    if (doubled.mean > 0.01 || doubled.largest > 2)
        ADD_FAILURE() << "at 200 %: " << doubled << "; the screen is in " << keepCapture (at200Percent, "standalone at 2").getFullPathName();
}
