#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "processor/GlueEngine.h"

// One Palvero instance as hosts see it: two buses, six automatable parameters and the glue
// engine run sample by sample on the host's audio thread.
class PalveroAudioProcessor : public juce::AudioProcessor
{
public:
    PalveroAudioProcessor();
    ~PalveroAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Read by the editor. The parameter objects belong to the framework.
    juce::AudioParameterBool* enableParam = nullptr;
    juce::AudioParameterFloat* trimParam = nullptr;
    juce::AudioParameterFloat* amountParam = nullptr;
    juce::AudioParameterFloat* wideParam = nullptr;
    juce::AudioParameterFloat* bassParam = nullptr;
    juce::AudioParameterFloat* outParam = nullptr;

    // Gain-reduction meter, 0..1 in normal use: written once per block by the audio thread,
    // read by the editor.
    std::atomic<double> meterValue { 0.0 };

    // Per-block fall multiplier of the meter, set for the sample rate in prepareToPlay.
    double meterReleaseCoef = 0.0;

    std::unique_ptr<GlueEngine> engine;

    std::atomic<bool> backgroundStarted { false };
    std::thread updateThread;
    std::atomic<bool> updateAvailable { false };

    // The five knobs' parameters, in the panel's and the saved state's order.
    std::array<juce::AudioParameterFloat*, 5> knobParameters() const;

    static constexpr double bandSplitHz = 90.0;
    static constexpr double bandSplitQ = 0.8;
    static constexpr double meterFallMs = 40.0;

private:
    void startBackgroundTasks();
    void checkForUpdate();
    static juce::String chooseUpdateServer();
    void updateMeter();

    // The audio path for either precision: single-precision frames are widened a chunk at a time
    // into the stack, processed in double precision and rounded back.
    template <typename Sample>
    void processAudio (juce::AudioBuffer<Sample>& buffer);

    // Scheme and host the update query goes to, fixed when the instance is made. The update
    // thread reads it, so it never changes afterwards.
    const juce::String updateServer { chooseUpdateServer() };

    // Null in the plug-in. Only the class below (tools/common/ScopedUpdateServer.h) sets it:
    // instances made in tool and test processes ask a server on the loopback interface, or
    // nobody, instead of the maker's site.
    static inline std::atomic<const char*> updateServerOverride { nullptr };
    friend class ScopedUpdateServer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PalveroAudioProcessor)
};
