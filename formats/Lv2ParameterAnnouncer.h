#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace juce
{
class AudioProcessor;
class AudioProcessorParameter;
class RangedAudioParameter;
} // namespace juce

// Tells the host the value every parameter of one LV2 instance holds, as patch:Set messages on
// the instance's output atom port.
//
// Why: the framework's LV2 client offers the parameters as patch:writable properties and sends a
// patch:Set only when a parameter changes on the plug-in's side. A host's generic controls for
// properties start at zero and learn a value only from such a message, and hosts ask for the
// values with a patch:Get (Qtractor after the instance is made and after it restores a state,
// Ardour when its generic editor opens), which the framework ignores. So a control the user never
// touched showed 0 where the plug-in held its default. This class answers every patch:Get, and
// announces every value unasked at the first run after the instance is made or activated and
// after a state restore.
//
// It sits around the framework's run(): beforeRun() reads the host's input sequence and
// afterRun() appends the answers to the sequence the framework has written. Both are real-time
// safe: nothing is allocated, locked or logged in them.
class Lv2ParameterAnnouncer
{
public:
    // Made on the host's instantiation thread, for the processor the framework's instance holds.
    // pluginUri is the plug-in's URI; each parameter's property is "<pluginUri>:<parameter ID>",
    // as the framework names it in the bundle's description.
    Lv2ParameterAnnouncer (juce::AudioProcessor& processor, const LV2_URID_Map& map, const char* pluginUri);

    // The host connecting a port (the framework's own connect_port has already been called).
    void connect (uint32_t port, void* data) noexcept;

    // Every value is told at the next run. Called from the host's instantiation thread (state
    // restore, activate), never at the same time as run().
    void announceEverything() noexcept;

    void beforeRun() noexcept;
    void afterRun() noexcept;

    // Passed to the processor factory the framework's LV2 client calls, so that the instance the
    // framework makes can be paired with the processor it holds. Both run on the thread that
    // instantiates the plug-in, one right after the other.
    static void rememberProcessorJustMade (juce::AudioProcessor* processor) noexcept;
    static juce::AudioProcessor* takeProcessorJustMade() noexcept;

private:
    struct Parameter
    {
        juce::AudioProcessorParameter* parameter;
        juce::RangedAudioParameter* ranged;
        LV2_URID property;
    };

    void askedFor (const LV2_Atom_Object& request) noexcept;
    float plainValueOf (const Parameter& parameter) const noexcept;

    std::vector<Parameter> parameters;
    // Audio thread only: which parameters are still to be told. A value stays here when the
    // host's output buffer is full, and goes out at the next run.
    std::vector<char> toTell;
    std::atomic<bool> everythingAsked { true };

    uint32_t inputPort = 0, outputPort = 0;
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* output = nullptr;
    // The host gives the output buffer's capacity in its size field before each run; the
    // framework overwrites that field with what it wrote.
    uint32_t outputCapacityBytes = 0;

    LV2_URID pluginUrid, atomObject, atomBlank, atomUrid, atomFloat, atomSequence;
    LV2_URID patchGet, patchSet, patchSubject, patchProperty, patchValue;
};
