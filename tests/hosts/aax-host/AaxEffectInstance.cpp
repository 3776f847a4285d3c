/*
 * Plays the host for one effect instance: the constructor makes and initialises the data model,
 * builds the algorithm context and resets its private data, stopping at the first failure with a
 * message in problem. After that, parameter changes, chunk restores and audio blocks all go
 * through deliverHostUpdates, which carries values from the controller's request queue to the data
 * model and the resulting packets to the algorithm. The controller is the state shared by both
 * sides. If construction stopped before the data model existed, only parameterIds and process
 * check for it; the other calls need an instance that got further.
 */
#include "AaxEffectInstance.h"

#include "HostString.h"

#include <algorithm>
#include <cstring>

namespace aaxhost
{
namespace
{
int channelsOf (AAX_EStemFormat stemFormat)
{
    return (int) AAX_STEM_FORMAT_CHANNEL_COUNT (stemFormat);
}

// Both formats have to match within the same process; a mono input in one and a stereo output in
// another do not count. A process without properties is passed over.
bool declaresStemFormats (const RecordingComponentDescriptor& component, AAX_EStemFormat input, AAX_EStemFormat output)
{
    for (const auto& process : component.nativeProcesses())
        if (! process.properties.isNull()
            && process.properties.inArg()->value (AAX_eProperty_InputStemFormat) == (AAX_CPropertyValue) input
            && process.properties.inArg()->value (AAX_eProperty_OutputStemFormat) == (AAX_CPropertyValue) output)
            return true;

    return false;
}
} // namespace

AaxEffectInstance::AaxEffectInstance (const RecordingEffectDescriptor& effect, const std::string& effectId, AAX_EStemFormat inputStemFormat,
                                      AAX_EStemFormat outputStemFormat, AAX_CSampleRate sampleRateHz, int maxBlockFrames)
    : hostController (new HostController (effectId, sampleRateHz, inputStemFormat, outputStemFormat)),
      numInputs (channelsOf (inputStemFormat)),
      numOutputs (channelsOf (outputStemFormat))
{
    // The search runs to the end, so the last of several matching components is kept. Finding none
    // is reported only after Initialize, which leaves an initialised data model whose parameters
    // can still be read.
    for (const auto& candidate : effect.components())
        if (declaresStemFormats (*candidate.inArg(), inputStemFormat, outputStemFormat))
            runComponent = candidate.inArg();

    const auto create = reinterpret_cast<AAXCreateObjectProc> (effect.procPtr (kAAX_ProcPtrID_Create_EffectParameters));

    if (create == nullptr)
    {
        problem = "the effect registered no Create_EffectParameters procedure";
        return;
    }

    IACFUnknown* made = create();

    if (made == nullptr || made->QueryInterface (IID_IAAXEffectParametersV1, reinterpret_cast<void**> (data.outArg())) != ACF_OK)
    {
        problem = "Create_EffectParameters made no object with the effect parameters interface";
        return;
    }

    // The controller gets the data model before Initialize gets the controller, so a call back to
    // the controller from inside Initialize comes when it is already set.
    hostController->setEffectParameters (data.inArg());
    initialized = data->Initialize (static_cast<AAX_IACFController_V5*> (hostController.inArg()));

    if (initialized != AAX_SUCCESS)
    {
        problem = "Initialize returned " + std::to_string (initialized);
        return;
    }

    if (runComponent == nullptr)
    {
        problem = "no component was declared for these stem formats";
        return;
    }

    algorithm = std::make_unique<AlgorithmContext> (*runComponent, numInputs, numOutputs, sampleRateHz, maxBlockFrames);

    if (! algorithm->error().empty())
    {
        problem = algorithm->error();
        return;
    }

    // Private data is reset after the context exists and before the first packets are delivered,
    // so the algorithm starts from reset state.
    if (const auto reset = algorithm->resetPrivateData (*data); reset != AAX_SUCCESS)
    {
        problem = "ResetFieldData returned " + std::to_string (reset);
        return;
    }

    // Initialize may already have posted packets or asked for values. Delivering them here means
    // the first block starts with the start-up settings, and a packet that no port takes counts as
    // a failed start.
    if (const auto undelivered = deliverHostUpdates(); undelivered > 0)
        problem = std::to_string (undelivered) + " packet(s) posted at start-up went to no data-in port";
}

AaxEffectInstance::~AaxEffectInstance()
{
    // Runs when the data model object was made, even if its Initialize failed. The controller lets
    // go of it first, so it no longer refers to a data model that is shutting down. The members,
    // the algorithm among them, are destroyed only after this body.
    if (! data.isNull())
    {
        hostController->setEffectParameters (nullptr);
        data->Uninitialize();
    }
}

std::vector<std::string> AaxEffectInstance::parameterIds()
{
    std::vector<std::string> ids;
    int32_t count = 0;

    if (data.isNull() || data->GetNumberOfParameters (&count) != AAX_SUCCESS)
        return ids;

    for (int32_t index = 0; index < count; ++index)
    {
        HostString id;
        data->GetParameterIDFromIndex (index, &id);
        ids.push_back (id.str());
    }

    return ids;
}

std::string AaxEffectInstance::parameterName (const std::string& id)
{
    HostString name;
    data->GetParameterName (id.c_str(), &name);
    return name.str();
}

std::string AaxEffectInstance::masterBypassId()
{
    HostString id;
    data->GetMasterBypassParameter (&id);
    return id.str();
}

double AaxEffectInstance::normalizedValue (const std::string& id)
{
    // Normalised values run from 0 to 1, so a returned -1 shows that the data model wrote nothing,
    // for instance for an unknown id.
    double value = -1.0;
    data->GetParameterNormalizedValue (id.c_str(), &value);
    return value;
}

double AaxEffectInstance::defaultNormalizedValue (const std::string& id)
{
    double value = -1.0;
    data->GetParameterDefaultNormalizedValue (id.c_str(), &value);
    return value;
}

AAX_Result AaxEffectInstance::setNormalizedValue (const std::string& id, double value)
{
    const auto result = data->SetParameterNormalizedValue (id.c_str(), value);
    // Delivered whatever the result was; the caller gets the data model's answer, not the count of
    // undelivered packets.
    deliverHostUpdates();
    return result;
}

int AaxEffectInstance::deliverHostUpdates()
{
    // Each answer may bring new requests (a parameter that moves another): answer until quiet,
    // with a bound against a data model that never settles.
    for (int round = 0; round < 16; ++round)
    {
        // For example, if answering A makes the data model ask for B, round 0 answers A, round 1
        // answers B, and round 2 finds no requests and stops.
        const auto requests = hostController->automation().takeSetValueRequests();

        if (requests.empty())
            break;

        for (const auto& request : requests)
            data->UpdateParameterNormalizedValue (request.parameterId.c_str(), request.normalizedValue, AAX_eUpdateSource_Unspecified);
    }

    // Must follow the value updates and precede takePackets: the coefficients are made from the
    // new values, and the packets posted here are collected just below.
    data->GenerateCoefficients();

    int undelivered = 0;

    // Without an algorithm each packet counts as undelivered, so an instance that stopped early
    // can still be called.
    for (const auto& packet : hostController->takePackets())
        undelivered += (algorithm != nullptr && algorithm->deliver (packet)) ? 0 : 1;

    return undelivered;
}

std::vector<AAX_CTypeID> AaxEffectInstance::chunkIds()
{
    std::vector<AAX_CTypeID> ids;
    int32_t count = 0;

    if (data->GetNumberOfChunks (&count) != AAX_SUCCESS)
        return ids;

    for (int32_t index = 0; index < count; ++index)
    {
        AAX_CTypeID id = 0;

        // An index whose id cannot be read is left out, so the list may be shorter than count.
        if (data->GetChunkIDFromIndex (index, &id) == AAX_SUCCESS)
            ids.push_back (id);
    }

    return ids;
}

AaxEffectInstance::Chunk AaxEffectInstance::saveChunk (AAX_CTypeID id)
{
    Chunk chunk;
    uint32_t sizeBytes = 0;
    chunk.result = data->GetChunkSize (id, &sizeBytes);

    if (chunk.result != AAX_SUCCESS)
        return chunk;

    // The header and as many data bytes as the plug-in said; it writes past fData[1] by design.
    std::vector<char> block (sizeof (AAX_SPlugInChunkHeader) + sizeBytes, 0);
    auto* header = reinterpret_cast<AAX_SPlugInChunk*> (block.data());
    header->fSize = (int32_t) sizeBytes;
    header->fChunkID = id;
    chunk.result = data->GetChunk (id, header);

    if (chunk.result != AAX_SUCCESS)
        return chunk;

    // The plug-in may use less than it announced but not more, as the copy below reads fSize bytes
    // from the block. With 100 bytes announced, 80 gives a chunk of 80 bytes, while 120 or a
    // negative size is turned down.
    if (header->fSize < 0 || (uint32_t) header->fSize > sizeBytes)
    {
        chunk.result = AAX_ERROR_INCORRECT_CHUNK_SIZE;
        return chunk;
    }

    chunk.version = header->fVersion;
    // The length is bounded by the field, as a name that fills it has no terminating zero.
    chunk.name.assign (reinterpret_cast<const char*> (header->fName), strnlen (reinterpret_cast<const char*> (header->fName), sizeof (header->fName)));
    chunk.data.assign (header->fData, header->fData + header->fSize);
    return chunk;
}

AAX_Result AaxEffectInstance::restoreChunk (AAX_CTypeID id, const Chunk& chunk)
{
    std::vector<char> block (sizeof (AAX_SPlugInChunkHeader) + chunk.data.size(), 0);
    auto* header = reinterpret_cast<AAX_SPlugInChunk*> (block.data());
    header->fSize = (int32_t) chunk.data.size();
    header->fVersion = chunk.version;
    header->fChunkID = id;
    // A longer name is cut to one byte less than the field; the block was zeroed, so the last byte
    // stays as the terminator.
    std::memcpy (header->fName, chunk.name.data(), std::min (chunk.name.size(), sizeof (header->fName) - 1));
    std::copy (chunk.data.begin(), chunk.data.end(), header->fData);

    const auto result = data->SetChunk (id, header);
    // Restoring may change many parameters, so their requests and packets are passed on before
    // returning.
    deliverHostUpdates();
    return result;
}

std::vector<std::vector<float>> AaxEffectInstance::process (const std::vector<std::vector<float>>& input, int blockFrames)
{
    // The empty check also protects input.front() below, which an effect with no input channels
    // would otherwise reach.
    if (algorithm == nullptr || ! problem.empty() || input.empty() || input.size() != (size_t) numInputs)
        return {};

    const size_t numFrames = input.front().size();

    for (const auto& channel : input)
        if (channel.size() != numFrames)
            return {};

    std::vector<std::vector<float>> output ((size_t) numOutputs, std::vector<float> (numFrames, 0.0f));

    // Blocks never exceed what the context was built for: 2500 frames with blockFrames 2048 and a
    // limit of 1024 run as 1024, 1024 and 452. blockFrames must be above zero, as the loop
    // advances by it.
    blockFrames = std::min (blockFrames, algorithm->maxBlockFrames());
    std::vector<const float*> ins (input.size());
    std::vector<float*> outs (output.size());

    for (size_t start = 0; start < numFrames; start += (size_t) blockFrames)
    {
        const auto frames = (int) std::min ((size_t) blockFrames, numFrames - start);

        // The pointers move along the whole buffers, so each block is read and written in place
        // without copying.
        for (size_t channel = 0; channel < input.size(); ++channel)
            ins[channel] = input[channel].data() + start;

        for (size_t channel = 0; channel < output.size(); ++channel)
            outs[channel] = output[channel].data() + start;

        deliverHostUpdates();
        algorithm->process (ins.data(), outs.data(), frames);
    }

    return output;
}
} // namespace aaxhost
