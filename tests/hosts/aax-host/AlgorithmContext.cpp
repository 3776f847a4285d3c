/*
 * Builds the table of field pointers that a component's native process procedure reads, and runs
 * that procedure block by block. The constructor gets storage for each registered field from
 * storageFor; resetPrivateData and deliver later write into that same storage, and process
 * refreshes the channel pointers and block length before each run. The table holds raw addresses
 * of members and of vector contents, so those vectors must not be resized after construction. Once
 * problem is set, process does nothing.
 */
#include "AlgorithmContext.h"

#include <algorithm>
#include <cstring>

namespace aaxhost
{
namespace
{
const char* nameOf (RecordingComponentDescriptor::FieldKind kind)
{
    using Kind = RecordingComponentDescriptor::FieldKind;

    switch (kind)
    {
        case Kind::reserved:          return "a reserved field";
        case Kind::audioIn:           return "audio in";
        case Kind::audioOut:          return "audio out";
        case Kind::audioBufferLength: return "the buffer length";
        case Kind::sampleRate:        return "the sample rate";
        case Kind::clock:             return "the clock";
        case Kind::sideChainIn:       return "the side-chain input";
        case Kind::dataInPort:        return "a data-in port";
        case Kind::privateData:       return "private data";
        case Kind::dmaInstance:       return "a DMA instance";
        case Kind::midiNode:          return "a MIDI node";
        case Kind::meters:            return "meter taps";
        case Kind::temporaryData:     return "temporary data";
    }

    return "an unknown field";
}
} // namespace

// Allocates the scratch buffers and field storage up front, so process needs no allocation of its
// own. On failure it sets problem and returns early, possibly with the table part filled.
AlgorithmContext::AlgorithmContext (const RecordingComponentDescriptor& component, int numInputChannels, int numOutputChannels,
                                    AAX_CSampleRate sampleRateHz, int maxBlockFrames)
    : maxFrames (maxBlockFrames),
      inputScratch ((size_t) numInputChannels, std::vector<float> ((size_t) maxBlockFrames)),
      inputChannels ((size_t) numInputChannels, nullptr),
      outputChannels ((size_t) numOutputChannels, nullptr),
      sampleRate (sampleRateHz)
{
    if (component.nativeProcesses().size() != 1)
    {
        problem = "the component has " + std::to_string (component.nativeProcesses().size()) + " native process procedures, not one";
        return;
    }

    processProc = component.nativeProcesses().front().process;

    // Starting at -1 gives a component without fields an empty table (-1 + 1 = 0 slots). Fields at
    // 0, 1 and 4 give 5 slots, with 2 and 3 left null.
    AAX_CFieldIndex highestIndex = -1;

    for (const auto& field : component.fields())
        highestIndex = std::max (highestIndex, field.index);

    fieldPointers.assign ((size_t) (highestIndex + 1), nullptr);

    for (const auto& field : component.fields())
    {
        fieldPointers[(size_t) field.index] = storageFor (field);

        if (fieldPointers[(size_t) field.index] == nullptr)
        {
            problem = std::string ("this host cannot give the algorithm ") + nameOf (field.kind) + " (field "
                      + std::to_string (field.index) + ")";
            return;
        }
    }
}

// Returns the address to put in the field's slot. Null means the host has nothing of that kind,
// which the constructor turns into an error.
void* AlgorithmContext::storageFor (const RecordingComponentDescriptor::Field& field)
{
    using Kind = RecordingComponentDescriptor::FieldKind;

    switch (field.kind)
    {
        // The pointer array is handed out while its entries are still null; process fills them in
        // for each block.
        case Kind::audioIn:           return inputChannels.data();
        case Kind::audioOut:          return outputChannels.data();
        case Kind::audioBufferLength: return &bufferLengthFrames;
        case Kind::sampleRate:        return &sampleRate;
        case Kind::clock:             return &clockFrames;
        case Kind::sideChainIn:       return &sideChainChannel;

        case Kind::dataInPort:
        {
            auto& port = ports[field.index];
            // Zeroed, so the algorithm reads zero bytes until the first packet arrives.
            port.assign (field.sizeBytes, 0);
            return port.data();
        }

        case Kind::privateData:
        {
            auto& block = privateBlocks[field.index];
            // Rounds up to whole 8-byte words and adds one: 12 bytes give (12 + 7) / 8 + 1 = 3
            // words. The extra word keeps the block non-empty for size 0, so its address is not
            // null.
            block.assign ((field.sizeBytes + sizeof (uint64_t) - 1) / sizeof (uint64_t) + 1, 0);
            // The block is larger than the field, so the registered size is kept for
            // ResetFieldData.
            privateSizes[field.index] = field.sizeBytes;
            return block.data();
        }

        case Kind::meters:
            meterValues.assign (field.count, 0.0f);
            // Set after assign, which may move the values. The field holds a pointer to the
            // values, hence the address of meterTaps below.
            meterTaps = meterValues.data();
            return &meterTaps;

        case Kind::reserved:
        case Kind::dmaInstance:
        case Kind::midiNode:
        case Kind::temporaryData:
            break;
    }

    return nullptr;
}

AAX_Result AlgorithmContext::resetPrivateData (const AAX_IACFEffectParameters& parameters)
{
    // Stops at the first failure and returns it; later blocks keep what they held.
    for (auto& [index, block] : privateBlocks)
    {
        const auto result = parameters.ResetFieldData (index, block.data(), privateSizes[index]);

        if (result != AAX_SUCCESS)
            return result;
    }

    return AAX_SUCCESS;
}

bool AlgorithmContext::deliver (const HostController::Packet& packet)
{
    const auto port = ports.find (packet.field);

    if (port == ports.end() || packet.payload.size() > port->second.size())
        return false;

    // Copies in place, so the address in the table stays valid. A 4-byte packet for an 8-byte port
    // replaces the first 4 bytes and leaves the rest; a 12-byte one was refused above.
    std::copy (packet.payload.begin(), packet.payload.end(), port->second.begin());
    return true;
}

const std::vector<char>* AlgorithmContext::portContent (AAX_CFieldIndex field) const
{
    const auto port = ports.find (field);
    return port != ports.end() ? &port->second : nullptr;
}

void AlgorithmContext::process (const float* const* inputs, float* const* outputs, int numFrames)
{
    // A block over maxFrames would overrun the scratch buffers. Returning here leaves the outputs
    // and the clock untouched.
    if (processProc == nullptr || ! problem.empty() || numFrames <= 0 || numFrames > maxFrames)
        return;

    // The algorithm gets buffers of the host's: what it does to its inputs stays there.
    for (size_t channel = 0; channel < inputChannels.size(); ++channel)
    {
        std::memcpy (inputScratch[channel].data(), inputs[channel], sizeof (float) * (size_t) numFrames);
        inputChannels[channel] = inputScratch[channel].data();
    }

    // Outputs are not buffered: the algorithm writes straight into the caller's channels.
    for (size_t channel = 0; channel < outputChannels.size(); ++channel)
        outputChannels[channel] = outputs[channel];

    bufferLengthFrames = numFrames;

    // The procedure takes a begin and end pair over context pointers; one entry means one
    // instance.
    void* instances[] = { fieldPointers.data() };
    processProc (instances, instances + 1);

    // Advanced after the run, so blocks of 512 see the clock at 0, 512, 1024.
    clockFrames += (AAX_CTimestamp) numFrames;
}
} // namespace aaxhost
