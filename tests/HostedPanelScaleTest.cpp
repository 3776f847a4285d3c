#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "tests/BuiltPluginLoader.h"
#include "tests/HostMessageThread.h"
#include "tests/PanelOnScreen.h"
#include "tests/ScreenCapture.h"

// The built plug-ins' panels in a host's window when the host sets a content scale, as hosts do
// on high-density screens: the framework's hosting passes AudioProcessorEditor::setScaleFactor on
// as each format's own call (VST3 IPlugViewContentScaleSupport::setContentScaleFactor, the LV2
// ui:scaleFactor option, the VST 2 vendor-specific content scale). Checked are the size the host
// sees and what the plug-in painted, read back from the X server's screen: the panel is a child
// window the plug-in makes inside the host's window.
//
// Needs a display (xvfb-run) at least as large as the panel at 200 %, 1400 x 480, with no other
// window over the panel.
namespace
{
using namespace PanelOnScreen;

// The panel of one instance open in a window of the host's at the top-left of the screen, as a
// DAW shows a plug-in's panel.
class HostWindow
{
public:
    explicit HostWindow (juce::AudioPluginInstance& instance)
    {
        onMessageThread ([&]
        {
            editor.reset (instance.createEditorIfNeeded());

            if (editor != nullptr)
            {
                editor->setTopLeftPosition (0, 0);
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
        });
    }

    // Closed as a careful host closes it: off the screen first, then the message loop runs what
    // the window system still had queued for the window (the framework's X11 embedding queues
    // calls holding a raw pointer to itself), then the panel goes.
    ~HostWindow()
    {
        if (editor == nullptr)
            return;

        onMessageThread ([&]
        {
            editor->setVisible (false);
            editor->removeFromDesktop();
        });

        for (int round = 0; round < 3; ++round)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            flushMessages();
        }

        onMessageThread ([&] { editor.reset(); });
    }

    bool isOpen() const { return editor != nullptr; }

    // What a host does when the screen's density or the user's zoom changes.
    void setScale (float scale)
    {
        onMessageThread ([&] { editor->setScaleFactor (scale); });
    }

    // The panel's size as the host sees it, in the host's logical pixels.
    juce::Rectangle<int> size() const
    {
        return onMessageThread ([&] { return editor->getLocalBounds(); });
    }

    // What is on the screen in the panel's area, in physical pixels, once the plug-in has painted
    // it at its current size (the plug-in paints on its own message loop); once it passes
    // isExpected, if given (see settledCapture).
    juce::Image capturedPanel (const std::function<bool (const juce::Image&)>& isExpected = {}) const
    {
        void* window = nullptr;
        juce::Rectangle<int> physicalArea;

        onMessageThread ([&]
        {
            if (auto* peer = editor->getPeer())
            {
                window = peer->getNativeHandle();
                physicalArea = (editor->getLocalBounds().toFloat() * (float) peer->getPlatformScaleFactor()).toNearestInt();
            }
        });

        return settledCapture ([&] { return ScreenCapture::windowArea (window, physicalArea.getWidth(), physicalArea.getHeight()); },
                               isExpected);
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class HostedPanelScale : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no display: run under xvfb-run";

        juce::String error;
        instance = loader.instantiate (48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;

        window = std::make_unique<HostWindow> (*instance);
        ASSERT_TRUE (window->isOpen());
    }

    void TearDown() override { window.reset(); }

    BuiltPluginLoader loader { GetParam() };
    BuiltPluginLoader::Instance instance;
    std::unique_ptr<HostWindow> window;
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

    for (const auto& [scale, widthPx, heightPx] : cases)
    {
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
    const auto at100Percent = art ("panel_on.png");

    struct Case
    {
        float scale;
        juce::Image expected;
        // How far the screen may be from expected over the background-only area, as the mean and
        // (where every pixel is asked to match) the largest difference of a colour channel, in
        // 8-bit levels.
        double meanAllowed;
        std::optional<int> largestAllowed;
    };

    // At 100 % and 200 % every screen pixel has one place in the art: the screen shows it exactly,
    // but at 200 % for a level or two of blending along the panel's last column and, after some
    // repaints, along the edge of a repainted area (up to 628 pixels seen). Art drawn smoothly
    // resized is off by 3.6 levels on average and by up to 90. At 150 % pixels fall between the
    // art's, so only the likeness to the art smoothly resized is asked for: a panel painted at
    // another size, or not filling the window, is far from it.
    const Case cases[] = {
        { 1.0f, at100Percent, 0.0, 0 },
        { 2.0f, poweredBackgroundAt200Percent(), 0.01, 2 },
        { 1.5f, at100Percent.rescaled (1050, 360, juce::Graphics::highResamplingQuality), 8.0, std::nullopt },
    };

    for (const auto& [scale, expected, meanAllowed, largestAllowed] : cases)
    {
        const auto isCloseEnough = [&] (const Difference& difference)
        {
            return difference.mean <= meanAllowed && (! largestAllowed.has_value() || difference.largest <= *largestAllowed);
        };

        window->setScale (scale);
        const auto panel = window->capturedPanel ([&] (const juce::Image& shown)
        {
            return shown.getBounds() == expected.getBounds() && isCloseEnough (differenceOverBackground (shown, expected, scale));
        });
        ASSERT_EQ (panel.getBounds(), expected.getBounds()) << "on the screen at scale " << scale;

        const auto difference = differenceOverBackground (panel, expected, scale);

        if (! isCloseEnough (difference))
            ADD_FAILURE() << "at scale " << scale << ": " << difference << "; the screen is in "
                          << keepCapture (panel, juce::String (GetParam()) + " at " + juce::String (scale)).getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelScale, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats;
                              for (const auto& name : BuiltPluginLoader::formatsBuilt())
                                  formats.push_back (name == "VST3" ? "VST3" : name == "LV2" ? "LV2" : "VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
