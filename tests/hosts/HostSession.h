#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/common/BufferChecks.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/TestSignals.h"
#include "tests/hosts/BuiltPluginLoader.h"
#include "tests/hosts/HostedPanelClosing.h"

// What a DAW's session does to a built plug-in, shared by the stress tests: instances on a
// message loop of their own, audio on a thread of its own, panels in windows.

inline constexpr double quietLevel = 1.0e-3;

inline void fillQuiet (juce::AudioBuffer<float>& buffer, int64_t firstFrame, double sampleRateHz)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (channel, n, (float) TestSignals::sine (quietLevel, channel == 0 ? 440.0 : 660.0, firstFrame + n, sampleRateHz));
}

// Runs fn on a thread of its own, as a host's audio thread, and waits for it.
inline void onAudioThread (const std::function<void()>& fn)
{
    std::thread audio (fn);
    audio.join();
}

inline bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

// Hosts stop and prepare a plug-in from their message thread, never while it processes: the
// framework's LV2 host, for one, may make the plug-in (and its panel) anew in prepareToPlay.
inline void prepare (juce::AudioPluginInstance& instance, double sampleRateHz, int blockSize)
{
    onMessageThread ([&]
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRateHz, blockSize);
    });
}

// One instance through what a session does to it: its panel shown in a window (when asked, and
// with a display: xvfb-run) while it is prepared and runs 20 blocks of audio on a thread of its
// own, the panel's timer ticking on the message loop meanwhile; then everything closed again.
// whilePanelIsOpen runs with the panel shown.
inline void runInstance (juce::AudioPluginInstance& instance, bool showPanel,
                         const std::function<void()>& whilePanelIsOpen = {})
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (showPanel && haveDisplay())
    {
        onMessageThread ([&]
        {
            editor.reset (instance.createEditorIfNeeded());
            if (editor != nullptr)
            {
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
        });
        ASSERT_NE (editor, nullptr) << "made no panel";

        if (whilePanelIsOpen)
            whilePanelIsOpen();
    }

    bool finite = true;
    prepare (instance, 44100.0, 256);
    onAudioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 20; ++block)
        {
            fillQuiet (buffer, block * 256, 44100.0);
            instance.processBlock (buffer, midi);
            finite = finite && isFinite (buffer);
            if (editor != nullptr)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    onMessageThread ([&] { instance.releaseResources(); });

    EXPECT_TRUE (finite);
    closeHostedPanel (editor);
}

// Instances made, run (above) and destroyed one after another, every third with its panel shown;
// whilePanelIsOpen is given the instance's number.
inline void runSessionOfInstances (BuiltPluginLoader& loader, int instances,
                                   const std::function<void (int)>& whilePanelIsOpen = {})
{
    for (int i = 0; i < instances; ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i));

        juce::String error;
        auto instance = loader.instantiate (44100.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;

        runInstance (*instance, i % 3 == 0, [&] { if (whilePanelIsOpen) whilePanelIsOpen (i); });

        if (::testing::Test::HasFatalFailure())
            return;
    }
}
