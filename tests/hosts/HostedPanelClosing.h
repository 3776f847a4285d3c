#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/common/HostMessageThread.h"

// Closes a built plug-in's panel as a careful host does: off the screen first, then the message
// loop runs what the window system still had queued for the window, then the panel goes. The
// framework's X11 embedding of a plug-in's window (JUCE 7.0.5) queues calls on the message loop
// that hold a raw pointer to itself when the window is configured; deleting it with such a call
// still queued lets the call run on freed memory.
inline void closeHostedPanel (std::unique_ptr<juce::AudioProcessorEditor>& editor)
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
