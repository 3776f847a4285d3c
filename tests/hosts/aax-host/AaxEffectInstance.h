#pragma once

#include "AlgorithmContext.h"
#include "HostController.h"
#include "RecordingEffectDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace aaxhost
{
// One instance of a described effect on a native track, driven the way Pro Tools drives one: its
// data model made through the effect's Create_EffectParameters procedure and initialised with a
// controller of the host's (sample rate, stem formats), the algorithm context of the component
// for those stem formats built from its field registrations, private data reset by the data model,
// and every parameter change taken through the host: the data model asks the host to set a value,
// the host answers with UpdateParameterNormalizedValue, then GenerateCoefficients, and the packets
// the data model posts reach the algorithm before the next block.
class AaxEffectInstance
{
public:
    struct Chunk
    {
        AAX_Result result = AAX_ERROR_NULL_OBJECT;
        int32_t version = 0;
        std::string name;
        std::vector<char> data;
    };

    AaxEffectInstance (const RecordingEffectDescriptor& effect, const std::string& effectId, AAX_EStemFormat inputStemFormat,
                       AAX_EStemFormat outputStemFormat, AAX_CSampleRate sampleRateHz, int maxBlockFrames = 1024);
    ~AaxEffectInstance();

    AaxEffectInstance (const AaxEffectInstance&) = delete;
    AaxEffectInstance& operator= (const AaxEffectInstance&) = delete;

    // Empty once the instance is ready to process; otherwise where it stopped.
    const std::string& error() const { return problem; }
    AAX_Result initializeResult() const { return initialized; }

    // The component this instance runs: the one declared for its stem formats (null if none).
    const RecordingComponentDescriptor* component() const { return runComponent; }

    AAX_IACFEffectParameters& parameters() { return *data; }
    IACFUnknown* parametersUnknown() { return data; }
    HostController& controller() { return *hostController; }
    const AlgorithmContext* context() const { return algorithm.get(); }

    std::vector<std::string> parameterIds();
    std::string parameterName (const std::string& id);
    std::string masterBypassId();
    double normalizedValue (const std::string& id);
    double defaultNormalizedValue (const std::string& id);

    // Sets a parameter as a host's control surface or automation would, then lets the change
    // reach the algorithm (deliverHostUpdates).
    AAX_Result setNormalizedValue (const std::string& id, double value);

    // What a host does between audio cycles: answers the data model's set-value requests, has it
    // generate coefficients, delivers the posted packets to the algorithm's ports. Returns the
    // number of packets no port took.
    int deliverHostUpdates();

    std::vector<AAX_CTypeID> chunkIds();
    Chunk saveChunk (AAX_CTypeID id);
    AAX_Result restoreChunk (AAX_CTypeID id, const Chunk& chunk);

    // Runs channels (one vector each, as many as the input stem has) through the algorithm in
    // blocks of blockFrames, separate output buffers, host updates delivered before every block.
    // Nothing comes back for another number of channels or an instance that could not start.
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input, int blockFrames);

private:
    std::string problem;
    AAX_Result initialized = AAX_ERROR_NOT_INITIALIZED;
    const RecordingComponentDescriptor* runComponent = nullptr;
    ACFPtr<HostController> hostController;
    ACFPtr<AAX_IACFEffectParameters> data;
    std::unique_ptr<AlgorithmContext> algorithm;
    const int numInputs, numOutputs;
};
} // namespace aaxhost
