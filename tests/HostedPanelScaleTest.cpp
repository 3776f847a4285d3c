#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
    // it at its current size: the screen is read until it stops changing (the plug-in paints on its
    // own message loop and polls its parameters every 50 ms). An invalid image if nothing but the
    // host's black ever shows.
    juce::Image capturedPanel() const
    {
        constexpr auto settleTime = std::chrono::milliseconds (60);
        constexpr int unchangedReadsWanted = 3;
        constexpr int readsAllowed = 150;

        const auto [window, physicalSize] = onMessageThread ([&]
        {
            auto* peer = editor->getPeer();
            const auto scale = peer != nullptr ? (float) peer->getPlatformScaleFactor() : 1.0f;
            return std::make_pair (peer != nullptr ? peer->getNativeHandle() : nullptr,
                                   (editor->getLocalBounds().toFloat() * scale).toNearestInt());
        });

        ScreenCapture::Pixels previous;
        int unchanged = 0;

        for (int read = 0; read < readsAllowed; ++read)
        {
            std::this_thread::sleep_for (settleTime);
            auto pixels = ScreenCapture::windowArea (window, physicalSize.getWidth(), physicalSize.getHeight());

            const bool painted = std::any_of (pixels.rgb.begin(), pixels.rgb.end(), [] (uint32_t p) { return p != 0; });
            unchanged = painted && pixels.rgb == previous.rgb ? unchanged + 1 : 0;

            if (unchanged + 1 >= unchangedReadsWanted)
                return PanelOnScreen::toImage (pixels);

            previous = std::move (pixels);
        }

        return {};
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
        const auto panel = window->capturedPanel();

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
    // but for one level of blending in the panel's last column at 200 %. At 150 % pixels fall
    // between the art's, so only the likeness to the art smoothly resized is asked for: a panel
    // painted at another size, or not filling the window, is far from it.
    const Case cases[] = {
        { 1.0f, at100Percent, 0.0, 0 },
        { 2.0f, poweredBackgroundAt200Percent(), 0.01, 1 },
        { 1.5f, at100Percent.rescaled (1050, 360, juce::Graphics::highResamplingQuality), 8.0, std::nullopt },
    };

    for (const auto& [scale, expected, meanAllowed, largestAllowed] : cases)
    {
        window->setScale (scale);
        const auto panel = window->capturedPanel();
        ASSERT_EQ (panel.getBounds(), expected.getBounds()) << "on the screen at scale " << scale;

        const auto difference = differenceOverBackground (panel, expected, scale);
        EXPECT_LE (difference.mean, meanAllowed) << "at scale " << scale << ": " << difference;
        if (largestAllowed.has_value())
        {
            EXPECT_LE (difference.largest, *largestAllowed) << "at scale " << scale << ": " << difference;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugins, HostedPanelScale, ::testing::ValuesIn ([] {
                              std::vector<const char*> formats;
                              for (const auto& name : BuiltPluginLoader::formatsBuilt())
                                  formats.push_back (name == "VST3" ? "VST3" : name == "LV2" ? "LV2" : "VST");
                              return formats;
                          }()),
                          [] (const auto& info) { return std::string (info.param); });
