#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "editor/PalveroAudioProcessorEditor.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/common/HostMessageThread.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/common/TestSignals.h"
#include "tools/common/ScopedUpdateServer.h"

// One Palvero instance used by all of a host's threads at once, for a while
// (PALVERO_STRESS_SECONDS, default 10): the audio thread processes blocks in both precisions and is
// re-prepared now and then at other sample rates and block sizes; the message thread opens and
// closes the panel, moves its knobs, paints it and opens its dialogs; one thread saves and
// restores the state as a host's session handling does; one automates every parameter; other
// instances come and go, each asking the loopback server for an update as the first one did.
// Nothing may race (run it under ThreadSanitizer: scripts/test-sanitizers.sh tsan), deadlock or
// crash, the audio stays finite, and once the movers stop, the last state restored is the state.
using namespace std::chrono_literals;

namespace
{
using Values = std::array<float, 6>;

int stressSeconds()
{
    if (const auto* text = std::getenv ("PALVERO_STRESS_SECONDS"))
        return juce::jmax (1, std::atoi (text));
    return 10;
}

Values valuesOf (PalveroAudioProcessor& p)
{
    return { p.enableParam->get() ? 1.0f : 0.0f, p.trimParam->get(), p.amountParam->get(),
             p.wideParam->get(), p.bassParam->get(), p.outParam->get() };
}

juce::Array<juce::AudioProcessorParameter*> parametersOf (PalveroAudioProcessor& p)
{
    return { p.enableParam, p.trimParam, p.amountParam, p.wideParam, p.bassParam, p.outParam };
}

float randomGridValue (std::mt19937& random)
{
    return (float) std::uniform_int_distribution<int> (0, 1000) (random) * 0.001f;
}

struct SavedState
{
    juce::MemoryBlock block;
    Values values;
};

// Blocks saved by other instances at random settings, for the state thread to restore.
std::vector<SavedState> makeSavedStates (int count)
{
    std::mt19937 random (7);
    std::vector<SavedState> states;

    for (int i = 0; i < count; ++i)
    {
        PalveroAudioProcessor source;
        for (auto* parameter : parametersOf (source))
            parameter->setValueNotifyingHost (randomGridValue (random));

        SavedState state;
        source.getStateInformation (state.block);
        state.values = valuesOf (source);
        states.push_back (std::move (state));
    }

    return states;
}

template <typename Sample>
bool processAndCheck (PalveroAudioProcessor& processor, juce::AudioBuffer<Sample>& buffer, int blockIndex, double sampleRateHz)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (channel, n, (Sample) TestSignals::sine (0.5, 70.0 + 40.0 * channel, blockIndex * buffer.getNumSamples() + n, sampleRateHz));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (channel, n)))
                return false;

    return true;
}

// Gives up on the whole process if the test does not end in time: a deadlock must fail the run,
// not hang it.
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
          {
              const auto deadline = std::chrono::steady_clock::now() + limit;
              while (! finished.load())
              {
                  if (std::chrono::steady_clock::now() > deadline)
                  {
                      std::cerr << "concurrency stress: not finished after " << limit.count() << " s (deadlock?)" << std::endl;
                      std::_Exit (3);
                  }
                  std::this_thread::sleep_for (50ms);
              }
          })
    {
    }

    ~Watchdog()
    {
        finished.store (true);
        thread.join();
    }

private:
    std::atomic<bool> finished { false };
    std::thread thread;
};

template <typename ComponentType>
std::vector<ComponentType*> childrenOfType (juce::Component& parent)
{
    std::vector<ComponentType*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.push_back (typed);
    return found;
}
} // namespace

TEST (ConcurrentHost, OneInstanceUnderAllOfAHostsThreadsStaysConsistent)
{
    const auto seconds = stressSeconds();
    const Watchdog watchdog (std::chrono::seconds (seconds + 120));

    LoopbackHttpServer::Answer newerVersion;
    newerVersion.status = 202;
    LoopbackHttpServer server ([newerVersion] (const std::string&) { return newerVersion; }, std::chrono::seconds (seconds + 150));

    // Every instance made during the test asks the loopback server.
    const ScopedUpdateServer redirect { server.address() };

    auto processor = std::make_unique<PalveroAudioProcessor>();
    const auto savedStates = makeSavedStates (16);
    // Windows and dialogs need a display (xvfb-run); without one the panel is painted off screen.
    const bool withWindows = std::getenv ("DISPLAY") != nullptr;

    std::atomic<bool> stopMoving { false }, stopAudio { false }, finishState { false };
    std::atomic<int> blocksProcessed { 0 }, nonFiniteBlocks { 0 }, restores { 0 }, automationMoves { 0 }, instancesMade { 1 + 16 };

    // The host's audio thread. It alone prepares and processes, as hosts do.
    std::thread audio ([&]
    {
        const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
        const int blockSizes[] = { 64, 512, 1024, 33 };
        int block = 0;

        for (int configuration = 0; ! stopAudio.load(); ++configuration)
        {
            const auto rate = rates[configuration % 4];
            const auto size = blockSizes[(configuration / 4) % 4];
            const bool doublePrecision = configuration % 2 == 1;

            processor->releaseResources();
            processor->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
            processor->setRateAndBufferSizeDetails (rate, size);
            processor->prepareToPlay (rate, size);

            juce::AudioBuffer<float> floats (2, size);
            juce::AudioBuffer<double> doubles (2, size);

            for (int i = 0; i < 100 && ! stopAudio.load(); ++i, ++block)
            {
                const bool finite = doublePrecision ? processAndCheck (*processor, doubles, block, rate)
                                                    : processAndCheck (*processor, floats, block, rate);
                if (! finite)
                    ++nonFiniteBlocks;
                ++blocksProcessed;
            }
        }
    });

    // Host automation: gestures and values on every parameter.
    std::thread automation ([&]
    {
        std::mt19937 random (11);
        const auto parameters = parametersOf (*processor);

        while (! stopMoving.load())
        {
            auto* parameter = parameters[std::uniform_int_distribution<int> (0, parameters.size() - 1) (random)];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (randomGridValue (random));
            parameter->endChangeGesture();
            ++automationMoves;
            std::this_thread::sleep_for (std::chrono::microseconds (std::uniform_int_distribution<int> (0, 500) (random)));
        }
    });

    // The host's session handling: save, then restore one of the saved blocks. Its last restore
    // comes after every mover has stopped, with the audio still running and the panel open.
    Values lastRestored {};
    std::thread state ([&]
    {
        std::mt19937 random (13);

        while (! finishState.load())
        {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);

            const auto& chosen = savedStates[(size_t) std::uniform_int_distribution<int> (0, (int) savedStates.size() - 1) (random)];
            processor->setStateInformation (chosen.block.getData(), (int) chosen.block.getSize());
            lastRestored = chosen.values;
            ++restores;

            // Now and then the block just saved goes back, as an undo would.
            if (restores.load() % 7 == 0)
                processor->setStateInformation (saved.getData(), (int) saved.getSize());
        }

        const auto& last = savedStates[3];
        processor->setStateInformation (last.block.getData(), (int) last.block.getSize());
        lastRestored = last.values;
    });

    // Other instances of the plug-in in the same session come and go, each with its update query.
    std::thread otherInstances ([&]
    {
        while (! stopMoving.load())
        {
            PalveroAudioProcessor other;
            ++instancesMade;
            other.setStateInformation (savedStates[1].block.getData(), (int) savedStates[1].block.getSize());
            std::this_thread::sleep_for (20ms);
        }
    });

    // The message thread: the panel opens, its knobs move, it paints, its dialogs open, and it
    // closes again (with a dialog still open, now and then).
    std::mt19937 random (17);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int editorsOpened = 0, dialogsOpened = 0;

    // As every plug-in wrapper does, the processor is told before its panel goes, so that it can
    // make a new one later (JUCE 8 keeps a plain pointer to the open panel until told).
    auto closePanel = [&]
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        onMessageThread ([&]
        {
            if (editor == nullptr)
            {
                editor.reset (processor->createEditorIfNeeded());
                ++editorsOpened;
                if (withWindows)
                    editor->addToDesktop (0);
                editor->setVisible (true);
            }

            for (auto* knob : childrenOfType<juce::Slider> (*editor))
                knob->setValue (randomGridValue (random), juce::sendNotificationSync);

            (void) editor->createComponentSnapshot (editor->getLocalBounds());

            const auto choice = std::uniform_int_distribution<int> (0, 9) (random);

            if (choice == 0 && withWindows)
            {
                // The logo (or the notification button, once the update is known) opens a dialog.
                for (auto* button : childrenOfType<juce::ImageButton> (*editor))
                    if (button->isVisible())
                    {
                        button->triggerClick();
                        ++dialogsOpened;
                        break;
                    }
            }
            else if (choice == 1)
            {
                for (auto* power : childrenOfType<juce::ToggleButton> (*editor))
                    power->triggerClick();
            }
            else if (choice == 2)
            {
                closePanel();
            }
        });

        // The timers of the panel and its dialogs, and asynchronous clicks, run in between.
        std::this_thread::sleep_for (std::chrono::milliseconds (std::uniform_int_distribution<int> (5, 60) (random)));
    }

    stopMoving.store (true);
    automation.join();
    otherInstances.join();

    // The panel stays open, untouched, while the last restore happens and for a few of its timer
    // ticks afterwards; the audio keeps running.
    onMessageThread ([&]
    {
        if (editor == nullptr)
        {
            editor.reset (processor->createEditorIfNeeded());
            ++editorsOpened;
        }
    });

    finishState.store (true);
    state.join();
    std::this_thread::sleep_for (300ms);
    flushMessages();

    const auto finalValues = valuesOf (*processor);
    std::vector<double> knobValues;
    onMessageThread ([&]
    {
        for (auto* knob : childrenOfType<juce::Slider> (*editor))
            knobValues.push_back (knob->getValue());
    });

    stopAudio.store (true);
    audio.join();

    onMessageThread ([&]
    {
        closePanel();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    });
    flushMessages();

    const bool updateSeen = processor->updateAvailable.load();
    processor.reset();

    std::cout << "[ stress   ] " << seconds << " s: " << blocksProcessed.load() << " blocks, " << restores.load() << " restores, "
              << automationMoves.load() << " automation moves, " << editorsOpened << " panels, " << dialogsOpened << " dialogs, "
              << instancesMade.load() << " instances, " << server.requestCount() << " update queries" << std::endl;

    EXPECT_EQ (nonFiniteBlocks.load(), 0);
    EXPECT_GT (blocksProcessed.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (automationMoves.load(), 0);
    EXPECT_GT (editorsOpened, 1);

    EXPECT_EQ (finalValues, lastRestored);
    ASSERT_EQ (knobValues.size(), 5u);
    for (size_t k = 0; k < knobValues.size(); ++k)
        EXPECT_NEAR (knobValues[k], lastRestored[k + 1], 1.0e-6) << "knob " << k;

    // Every instance asked once, and the first one heard of the newer version.
    EXPECT_TRUE (server.waitForRequests ((size_t) instancesMade.load(), 10s));
    EXPECT_EQ (server.requestCount(), (size_t) instancesMade.load());
    EXPECT_TRUE (updateSeen);
}
