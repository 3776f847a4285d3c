#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/HostedPanelWindow.h"
#include "tests/hosts/PanelOnScreen.h"

#if JUCE_WINDOWS
 #include "tests/common/WindowsHostWindow.h"
#endif

// The built plug-ins' panels in a host's window when the host sets a content scale, as hosts do
// on high-density screens: the framework's hosting passes AudioProcessorEditor::setScaleFactor on
// as each format's own call (VST3 IPlugViewContentScaleSupport::setContentScaleFactor, the LV2
// ui:scaleFactor option, the VST 2 vendor-specific content scale). Checked are the size the host
// sees and what the plug-in painted, read back from the screen: the panel is a child window the
// plug-in makes inside the host's window. Built for Linux and, with the Windows plug-ins, for
// Windows (run under Wine: windows/CMakeLists.txt).
//
// Needs a display (xvfb-run) at least as large as the panel at 200 %, 1400 x 480, with no other
// window over the panel.
namespace
{
using namespace PanelOnScreen;

#if JUCE_WINDOWS
// The host is DPI-aware, as current Windows DAWs are: its windows have the display's DPI.
[[maybe_unused]] const bool dpiAwareHost = (WindowsHostWindow::becomePerMonitorDpiAware(), true);
#endif

// What the panel's background must look like on a screen at a scale, and how far the screen may be
// from it over the background-only area: the mean and (where every pixel is asked to match) the
// largest difference of a colour channel, in 8-bit levels.
struct Expectation
{
    juce::Image picture;
    double meanAllowed;
    std::optional<int> largestAllowed;

    bool isMetBy (const Difference& difference) const
    {
        return difference.mean <= meanAllowed && (! largestAllowed.has_value() || difference.largest <= *largestAllowed);
    }
};

// At 100 % and 200 % every screen pixel has one place in the art: the screen shows it exactly, but
// at 200 % for a level or two of blending along the panel's last column and, after some repaints,
// along the edge of a repainted area (up to 628 pixels seen). Art drawn smoothly resized is off by
// 3.6 levels on average and by up to 90. At other scales pixels fall between the art's, so only
// the likeness to the art smoothly resized is asked for: a panel painted at another size, or not
// filling the window, is far from it.
Expectation expectationAt (float scale)
{
    const auto at100Percent = art ("panel_on.png");

    if (juce::approximatelyEqual (scale, 1.0f))
        return { at100Percent, 0.0, 0 };

    if (juce::approximatelyEqual (scale, 2.0f))
        return { poweredBackgroundAt200Percent(), 0.01, 2 };

    const auto size = (at100Percent.getBounds().toFloat() * scale).toNearestInt();
    return { at100Percent.rescaled (size.getWidth(), size.getHeight(), juce::Graphics::highResamplingQuality), 8.0, std::nullopt };
}

class HostedPanelScale : public ::testing::TestWithParam<const char*>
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
    }

    void TearDown() override { window.reset(); }

    // The panel on the screen shows its background art as expected at scale.
    void expectPaintedAt (float scale)
    {
        const auto expected = expectationAt (scale);
        const auto panel = window->capturedPanel ([&] (const juce::Image& shown)
        {
            return shown.getBounds() == expected.picture.getBounds()
                && expected.isMetBy (differenceOverBackground (shown, expected.picture, scale));
        });
        ASSERT_EQ (panel.getBounds(), expected.picture.getBounds()) << "on the screen at scale " << scale;

        const auto difference = differenceOverBackground (panel, expected.picture, scale);

        if (! expected.isMetBy (difference))
            ADD_FAILURE() << "at scale " << scale << ": " << difference << "; the screen is in "
                          << keepCapture (panel, juce::String (GetParam()) + " at " + juce::String (scale)).getFullPathName();
    }

    BuiltPluginLoader loader { GetParam() };
    BuiltPluginLoader::Instance instance;
    std::unique_ptr<HostedPanelWindow> window;
};
} // namespace

TEST_P (HostedPanelScale, TakesTheSizeOfTheHostsScaleAndComesBack)
{
    struct Case
    {
        float scale;
        int widthPx, heightPx;
    };

    // Up from 100 % to the common desktop settings, and back.
    const Case cases[] = { { 1.0f, 700, 240 }, { 1.5f, 1050, 360 }, { 2.0f, 1400, 480 }, { 1.0f, 700, 240 } };

    for (const auto& testCase : cases)
    {
        // Plain copies: a lambda may not capture structured bindings before C++20.
        const auto scale = testCase.scale;
        const auto widthPx = testCase.widthPx;
        const auto heightPx = testCase.heightPx;
        window->setScale (scale);
        const auto panel = window->capturedPanel ([&] (const juce::Image& shown)
                                                  { return shown.getBounds() == juce::Rectangle<int> (widthPx, heightPx); });

        EXPECT_EQ (window->size(), juce::Rectangle<int> (widthPx, heightPx)) << "host's view at scale " << scale;
        ASSERT_TRUE (panel.isValid()) << "nothing painted on the screen at scale " << scale
                                       << " (the display must be at least 1400 x 480)";
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (widthPx, heightPx)) << "screen area at scale " << scale;
    }
}

TEST_P (HostedPanelScale, PaintsItsBackgroundArtAtTheScreensDensity)
{
    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        window->setScale (scale);
        expectPaintedAt (scale);
    }
}

#if JUCE_WINDOWS
// On Windows the framework's VST 2 client takes its scale from the DPI of the host's window, when
// it is put in the window and every 500 ms after, so it undoes a content scale its host sets in a
// window at 96 DPI; VST3 follows its host's content scale. Under Wine a window's DPI is the
// prefix's display setting (LogPixels in HKCU\Control Panel\Desktop, set by the tests in
// windows/CMakeLists.txt) when the process is DPI-aware.
using HostedPanelWindowDpi = HostedPanelScale;

TEST_P (HostedPanelWindowDpi, TakesTheScaleOfItsWindowsDpi)
{
    constexpr float dotsPerInchAt100Percent = 96.0f;
    const int dotsPerInch = WindowsHostWindow::dotsPerInchOf (window->nativeHandle());
    const float scale = (float) dotsPerInch / dotsPerInchAt100Percent;

    // The display setting the test was started with (windows/CMakeLists.txt), if any.
    if (const char* displaySetting = std::getenv ("PALVERO_DISPLAY_DPI"))
    {
        ASSERT_EQ (dotsPerInch, std::atoi (displaySetting)) << "the host's window does not have the display's DPI";
    }

    const auto expectedSize = (juce::Rectangle<int> (PanelLayout::widthPx, PanelLayout::heightPx).toFloat() * scale).toNearestInt();
    window->capturedPanel ([&] (const juce::Image& shown) { return shown.getBounds() == expectedSize; });
    ASSERT_EQ (window->size(), expectedSize) << "host's view in a window at " << scale * 100.0f << " %";

    window->redrawAfterResize();
    expectPaintedAt (scale);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelScale, ::testing::Values ("VST3"),
                          [] (const auto& info) { return std::string (info.param); });
INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelWindowDpi, ::testing::Values ("VST"),
                          [] (const auto& info) { return std::string (info.param); });
#else
INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelScale, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats;
                              for (const auto& name : BuiltPluginLoader::formatsBuilt())
                                  formats.push_back (name == "VST3" ? "VST3" : name == "LV2" ? "LV2" : "VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
#endif
