#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

#include "tests/common/HostMessageThread.h"
#include "tests/common/ScreenCapture.h"
#include "tests/hosts/HostedPanelClosing.h"
#include "tests/hosts/PanelOnScreen.h"

#if JUCE_WINDOWS
 #include "tests/common/WindowsHostWindow.h"
#endif

// The panel of one instance open in a window of the host's at the top-left of the screen, as a
// DAW shows a plug-in's panel: the framework's hosting makes the host's window, the plug-in puts
// its own window inside it. Everything that touches the panel runs on the host's message thread
// (tests/common/HostMessageThread.h); the test reads the screen from outside.
class HostedPanelWindow
{
public:
    explicit HostedPanelWindow (juce::AudioPluginInstance& instance)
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

    // Closed as a careful host closes it (tests/hosts/HostedPanelClosing.h).
    ~HostedPanelWindow() { closeHostedPanel (editor); }

    HostedPanelWindow (const HostedPanelWindow&) = delete;
    HostedPanelWindow& operator= (const HostedPanelWindow&) = delete;

    bool isOpen() const { return editor != nullptr; }

    // What a host does when the screen's density or the user's zoom changes.
    void setScale (float scale)
    {
        onMessageThread ([&] { editor->setScaleFactor (scale); });
        redrawAfterResize();
    }

    // Under Wine the part of a resized host window that was there before keeps its old picture,
    // whatever the plug-in paints there, until the host's window is redrawn: the host redraws it
    // after a resize, so that the screen shows what the plug-in painted.
    void redrawAfterResize()
    {
       #if JUCE_WINDOWS
        const auto hostWindow = nativeHandle();
        onMessageThread ([&] { WindowsHostWindow::redrawWithEverythingInIt (hostWindow); });
       #endif
    }

    // The host's window the panel is in.
    void* nativeHandle() const
    {
        return onMessageThread ([&]() -> void* { return editor->getPeer() != nullptr ? editor->getPeer()->getNativeHandle() : nullptr; });
    }

    // The panel's size as the host sees it, in the host's logical pixels.
    juce::Rectangle<int> size() const
    {
        return onMessageThread ([&] { return editor->getLocalBounds(); });
    }

    // What is on the screen in the panel's area, in physical pixels, once the plug-in has painted
    // it at its current size (the plug-in paints on its own message loop, and may resize itself);
    // once it passes isExpected, if given (see PanelOnScreen::settledCapture).
    juce::Image capturedPanel (const std::function<bool (const juce::Image&)>& isExpected = {}) const
    {
        return PanelOnScreen::settledCapture ([this] { return screenNow(); }, isExpected);
    }

private:
    // What is on the screen in the panel's area now, in physical pixels.
    ScreenCapture::Pixels screenNow() const
    {
        void* hostWindow = nullptr;
        juce::Rectangle<int> physicalArea;

        onMessageThread ([&]
        {
            if (auto* peer = editor->getPeer())
            {
                hostWindow = peer->getNativeHandle();
                physicalArea = (editor->getLocalBounds().toFloat() * (float) peer->getPlatformScaleFactor()).toNearestInt();
            }
        });

        return ScreenCapture::windowArea (hostWindow, physicalArea.getWidth(), physicalArea.getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
