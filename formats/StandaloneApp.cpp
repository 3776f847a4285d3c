#include "formats/StandaloneApp.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The device the framework's JACK support opens first on the running JACK server: the first
// client that has ports, which on a usual set-up is "system", the server's own sound card. Empty
// when no server runs or the JACK library is not installed: the framework loads the library when
// it looks for devices, and asks the server never to be started for the look.
juce::String firstJackDeviceOnRunningServer()
{
    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (jack == nullptr)
        return {};

    jack->scanForDevices();

    for (const bool inputs : { false, true })
    {
        const auto names = jack->getDeviceNames (inputs);

        if (! names.isEmpty())
            return names[juce::jmax (0, jack->getDefaultDeviceIndex (inputs))];
    }

    return {};
}
} // namespace

PalveroStandaloneApp::PalveroStandaloneApp()
{
    // Where the framework's own standalone app keeps them (~/.config/Palvero.settings), so the
    // devices and knob settings of an earlier version are still found.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    settings.setStorageParameters (options);
}

PalveroStandaloneApp::~PalveroStandaloneApp() = default;

const juce::String PalveroStandaloneApp::getApplicationName() { return JucePlugin_Name; }
const juce::String PalveroStandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }
bool PalveroStandaloneApp::moreThanOneInstanceAllowed() { return true; }
void PalveroStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void PalveroStandaloneApp::initialise (const juce::String&)
{
    // First, so that a request to quit that comes while the window and its audio device are
    // still being set up waits for the message loop instead of ending the process there and then.
    quitOnSignal = std::make_unique<QuitOnSignal> ([this] { systemRequestedQuit(); });

    // The framework takes the preferred device only where the settings hold no choice of the
    // user's, or the device chosen cannot be opened; and it matches the name against the kinds of
    // device in its own order, so ALSA would win only with a device of exactly the JACK client's
    // name.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.getUserSettings(),
        false,
        firstJackDeviceOnRunningServer());

    mainWindow->setVisible (true);
}

void PalveroStandaloneApp::shutdown()
{
    quitOnSignal = nullptr;
    mainWindow = nullptr;
    settings.saveIfNeeded();
}

void PalveroStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // A dialog still open (the audio settings, a file chooser) is closed first, and the quit asked
    // again once it has gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

JUCE_CREATE_APPLICATION_DEFINE (PalveroStandaloneApp)
