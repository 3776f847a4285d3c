/*
 * Answers a plug-in's controller calls from fixed values and from what the plug-in itself has
 * sent. Effect ID, sample rate and stem formats are set at construction and stay the same;
 * latency, packets and notifications are stored for the host to read. Packets wait from PostPacket
 * until takePackets; passing them on to an algorithm context is up to the caller. Getters that
 * have an answer refuse a null result pointer, while calls for meter values, cycle counts and MIDI
 * return AAX_ERROR_UNIMPLEMENTED.
 */
#include "HostController.h"

#include <cstring>
#include <utility>

namespace aaxhost
{
// Each controller creates its own automation delegate, so requests of different instances do not
// mix.
HostController::HostController (std::string effectIdentifier, AAX_CSampleRate sampleRateHz, AAX_EStemFormat inputStemFormat,
                                AAX_EStemFormat outputStemFormat)
    : effectId (std::move (effectIdentifier)), sampleRate (sampleRateHz), inputStem (inputStemFormat), outputStem (outputStemFormat), automationDelegate (new HostAutomationDelegate())
{
}

std::vector<HostController::Packet> HostController::takePackets()
{
    std::vector<Packet> taken;
    // Leaves the queue empty, so a packet is handed out only once.
    taken.swap (packets);
    return taken;
}

ACFRESULT ACFMETHODCALLTYPE HostController::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    // Each controller version extends the one before it, so one V5 pointer serves all five IDs.
    if (iid == IID_IACFUnknown || iid == IID_IAAXControllerV1 || iid == IID_IAAXControllerV2 || iid == IID_IAAXControllerV3
        || iid == IID_IAAXControllerV4 || iid == IID_IAAXControllerV5)
        return handOut (static_cast<AAX_IACFController_V5*> (this), out);

    // The delegate is a separate object, so it answers for itself.
    if (iid == IID_IAAXAutomationDelegateV1)
        return automationDelegate->QueryInterface (iid, out);

    // The GUI reaches the instance's data model through its controller.
    if (iid == IID_IAAXEffectParametersV1 && effectParameters != nullptr)
        return effectParameters->QueryInterface (iid, out);

    // Also the answer for the parameters interface as long as setEffectParameters has not supplied
    // an object.
    return ACF_E_NOINTERFACE;
}

AAX_Result HostController::GetEffectID (AAX_IString* outEffectId) const
{
    if (outEffectId == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // The pointer is into effectId, which is const and lives as long as the controller.
    outEffectId->Set (effectId.c_str());
    return AAX_SUCCESS;
}

AAX_Result HostController::GetSampleRate (AAX_CSampleRate* outSampleRate) const
{
    if (outSampleRate == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outSampleRate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat (AAX_EStemFormat* outStemFormat) const
{
    if (outStemFormat == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outStemFormat = inputStem;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat (AAX_EStemFormat* outStemFormat) const
{
    if (outStemFormat == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outStemFormat = outputStem;
    return AAX_SUCCESS;
}

// Reports what SetSignalLatency last stored, or 0 before the first call.
AAX_Result HostController::GetSignalLatency (int32_t* outSamples) const
{
    if (outSamples == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outSamples = latencySamples;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetCycleCount (AAX_EProperty, AAX_CPropertyValue* outNumCycles) const
{
    // Written although the call fails, so a caller that ignores the result still reads a defined
    // value.
    if (outNumCycles != nullptr)
        *outNumCycles = 0;

    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result HostController::GetTODLocation (AAX_CTimeOfDay* outLocation) const
{
    if (outLocation == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outLocation = 0;
    return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency (int32_t numSamples)
{
    latencySamples = numSamples;
    return AAX_SUCCESS;
}

// Accepts the counts without keeping them; GetCycleCount stays unimplemented afterwards.
AAX_Result HostController::SetCycleCount (AAX_EProperty*, AAX_CPropertyValue*, int32_t)
{
    return AAX_SUCCESS;
}

AAX_Result HostController::PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t payloadSize)
{
    // Null is allowed with size 0, which queues an empty packet.
    if (payload == nullptr && payloadSize > 0)
        return AAX_ERROR_NULL_ARGUMENT;

    // The packet owns a copy of the bytes, so the plug-in may reuse its buffer after the call.
    Packet packet { field, std::vector<char> (payloadSize) };

    // With size 0 the payload may be null, which memcpy must not be given even for zero bytes.
    if (payloadSize > 0)
        std::memcpy (packet.payload.data(), payload, payloadSize);

    // The field is not checked here. A packet for a field without a port is queued all the same,
    // and AlgorithmContext::deliver returns false for it.
    packets.push_back (std::move (packet));
    return AAX_SUCCESS;
}

// The meter calls leave their result pointers unwritten, so callers have to check the returned
// code.
AAX_Result HostController::GetCurrentMeterValue (AAX_CTypeID, float*) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostController::GetMeterPeakValue (AAX_CTypeID, float*) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostController::ClearMeterPeakValue (AAX_CTypeID) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostController::GetMeterClipped (AAX_CTypeID, AAX_CBoolean*) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result HostController::ClearMeterClipped (AAX_CTypeID) const { return AAX_ERROR_UNIMPLEMENTED; }

// Unlike the meter value calls this one succeeds: having no meters is a valid count of 0.
AAX_Result HostController::GetMeterCount (uint32_t* outMeterCount) const
{
    if (outMeterCount == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outMeterCount = 0;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetNextMIDIPacket (AAX_CFieldIndex*, AAX_CMidiPacket*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result HostController::SendNotification (AAX_CTypeID notificationType, const void*, uint32_t)
{
    // Keeps only the type, in order and with repeats; the data that came with it is dropped.
    notifications.push_back (notificationType);
    return AAX_SUCCESS;
}

// Stays 0 whatever was passed to SetSignalLatency.
AAX_Result HostController::GetHybridSignalLatency (int32_t* outSamples) const
{
    if (outSamples == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outSamples = 0;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetCurrentAutomationTimestamp (AAX_CTransportCounter* outTimestamp) const
{
    if (outTimestamp == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outTimestamp = 0;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetHostName (AAX_IString* outHostName) const
{
    if (outHostName == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    outHostName->Set (hostName);
    return AAX_SUCCESS;
}

// Native matches AlgorithmContext, which runs the component's native process procedure.
AAX_Result HostController::GetPlugInTargetPlatform (AAX_CTargetPlatform* outTargetPlatform) const
{
    if (outTargetPlatform == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outTargetPlatform = kAAX_eTargetPlatform_Native;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetIsAudioSuite (AAX_CBoolean* outIsAudioSuite) const
{
    if (outIsAudioSuite == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outIsAudioSuite = 0;
    return AAX_SUCCESS;
}

AAX_Result HostController::GetInstanceGroupID (AAX_CInstanceGroupID* outGroupId) const
{
    if (outGroupId == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outGroupId = 0;
    return AAX_SUCCESS;
}

// Succeeds without storing the subscriber or taking a reference to it, so SendNotification has
// nobody to pass a notification on to.
AAX_Result HostController::RegisterForNotification (AAX_CTypeID, const IACFUnknown*)
{
    return AAX_SUCCESS;
}

// Every controller reports the same ID, so it cannot be used to tell two instances apart.
AAX_Result HostController::GetInstanceID (AAX_CInstanceID* outInstanceId) const
{
    if (outInstanceId == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *outInstanceId = 1;
    return AAX_SUCCESS;
}
} // namespace aaxhost
