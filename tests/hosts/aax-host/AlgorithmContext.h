#pragma once

#include "HostController.h"
#include "RecordingComponentDescriptor.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace aaxhost
{
// The algorithm context of one instance, laid out as its component's field registrations say: one
// pointer per field index (AAX_FIELD_INDEX counts pointer-sized slots), each pointing at what the
// field holds (the audio channel pointer arrays, the block length, a data-in port's last packet, a
// private data block). Indices nothing was registered at stay null. The host runs the component's
// native process procedure on it, one instance at a time, as a native Pro Tools host does.
class AlgorithmContext
{
public:
    AlgorithmContext (const RecordingComponentDescriptor& component, int numInputChannels, int numOutputChannels,
                      AAX_CSampleRate sampleRateHz, int maxBlockFrames);

    AlgorithmContext (const AlgorithmContext&) = delete;
    AlgorithmContext& operator= (const AlgorithmContext&) = delete;

    // Empty when the context could be built; otherwise what this host cannot give the component.
    const std::string& error() const { return problem; }

    // Has the data model initialise every private data field, in index order, as a host does when
    // an instance starts (AAX_IACFEffectParameters::ResetFieldData).
    AAX_Result resetPrivateData (const AAX_IACFEffectParameters& parameters);

    // Puts a packet the data model posted into its data-in port, where the next block reads it.
    // False when no port of that size is at the packet's field.
    bool deliver (const HostController::Packet& packet);

    // A data-in port's bytes as the algorithm sees them; null when there is no port at field.
    const std::vector<char>* portContent (AAX_CFieldIndex field) const;

    // Runs the process procedure over one block of numFrames (at most maxBlockFrames) from inputs
    // into outputs, with as many channels as the context was built for.
    void process (const float* const* inputs, float* const* outputs, int numFrames);

    int maxBlockFrames() const { return maxFrames; }

private:
    void* storageFor (const RecordingComponentDescriptor::Field& field);

    AAX_CProcessProc processProc = nullptr;
    const int maxFrames;
    std::string problem;

    std::vector<void*> fieldPointers;
    std::vector<std::vector<float>> inputScratch;
    std::vector<float*> inputChannels, outputChannels;
    int32_t bufferLengthFrames = 0;
    AAX_CSampleRate sampleRate;
    AAX_CTimestamp clockFrames = 0;
    int32_t sideChainChannel = 0; // none connected
    std::vector<float> meterValues;
    float* meterTaps = nullptr;

    // Private data blocks and data-in ports, by field index; 8-byte aligned.
    std::map<AAX_CFieldIndex, std::vector<uint64_t>> privateBlocks;
    std::map<AAX_CFieldIndex, uint32_t> privateSizes;
    std::map<AAX_CFieldIndex, std::vector<char>> ports;
};
} // namespace aaxhost
