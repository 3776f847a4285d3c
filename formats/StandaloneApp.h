#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "formats/QuitOnSignal.h"

namespace juce
{
class StandaloneFilterWindow;
} // namespace juce

// The Linux standalone app: the framework's standalone window and settings, with one choice made
// differently when the user has made none. The framework opens the first kind of audio device
// that lists any devices, which on Linux is ALSA whenever the machine has a sound card, even where
// a JACK server already holds that card and every other audio program is wired through JACK. Here,
// when a JACK server is running, the app starts on it; a device the user chose in the settings
// window is kept in the app's settings file by the framework and opened in preference to either,
// as before.
class PalveroStandaloneApp : public juce::JUCEApplication
{
public:
    PalveroStandaloneApp();
    ~PalveroStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitOnSignal> quitOnSignal;
};
