#pragma once

#include "AcfObject.h"
#include "HostAutomationDelegate.h"

#include <string>
#include <vector>

namespace aaxhost
{
// The controller of one instance: what the plug-in's data model asks the host (sample rate, stem
// formats, whether it runs in AudioSuite) and how it reaches its algorithm (PostPacket to a
// data-in port). Passed to Initialize of the effect's parameters and of its GUI; it also hands out
// the instance's automation delegate and, to the GUI, the instance's parameters object.
//
// It offers no transport (tempo, position, play state), no page tables, no meters and no MIDI: the
// plug-in's calls for them fail as in a host without them.
class HostController : public AcfObject<AAX_IACFController_V5>
{
public:
    struct Packet
    {
        AAX_CFieldIndex field;
        std::vector<char> payload;
    };

    HostController (std::string effectIdentifier, AAX_CSampleRate sampleRateHz, AAX_EStemFormat inputStemFormat,
                    AAX_EStemFormat outputStemFormat);

    HostAutomationDelegate& automation() { return *automationDelegate; }

    // The instance's parameters object, as the GUI gets it from the controller; not owned.
    void setEffectParameters (IACFUnknown* parameters) { effectParameters = parameters; }

    // The packets the plug-in posted since the last call, oldest first.
    std::vector<Packet> takePackets();

    int32_t signalLatencySamples() const { return latencySamples; }
    const std::vector<AAX_CTypeID>& notificationsSent() const { return notifications; }

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_Result GetEffectID (AAX_IString* outEffectId) const override;
    AAX_Result GetSampleRate (AAX_CSampleRate* outSampleRate) const override;
    AAX_Result GetInputStemFormat (AAX_EStemFormat* outStemFormat) const override;
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* outStemFormat) const override;
    AAX_Result GetSignalLatency (int32_t* outSamples) const override;
    AAX_Result GetCycleCount (AAX_EProperty whichCycleCount, AAX_CPropertyValue* outNumCycles) const override;
    AAX_Result GetTODLocation (AAX_CTimeOfDay* outLocation) const override;
    AAX_Result SetSignalLatency (int32_t numSamples) override;
    AAX_Result SetCycleCount (AAX_EProperty* whichCycleCounts, AAX_CPropertyValue* values, int32_t numValues) override;
    AAX_Result PostPacket (AAX_CFieldIndex field, const void* payload, uint32_t payloadSize) override;
    AAX_Result GetCurrentMeterValue (AAX_CTypeID meterId, float* outValue) const override;
    AAX_Result GetMeterPeakValue (AAX_CTypeID meterId, float* outValue) const override;
    AAX_Result ClearMeterPeakValue (AAX_CTypeID meterId) const override;
    AAX_Result GetMeterClipped (AAX_CTypeID meterId, AAX_CBoolean* outClipped) const override;
    AAX_Result ClearMeterClipped (AAX_CTypeID meterId) const override;
    AAX_Result GetMeterCount (uint32_t* outMeterCount) const override;
    AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* outPort, AAX_CMidiPacket* outPacket) override;

    AAX_Result SendNotification (AAX_CTypeID notificationType, const void* data, uint32_t dataSize) override;
    AAX_Result GetHybridSignalLatency (int32_t* outSamples) const override;
    AAX_Result GetCurrentAutomationTimestamp (AAX_CTransportCounter* outTimestamp) const override;
    AAX_Result GetHostName (AAX_IString* outHostName) const override;

    AAX_Result GetPlugInTargetPlatform (AAX_CTargetPlatform* outTargetPlatform) const override;
    AAX_Result GetIsAudioSuite (AAX_CBoolean* outIsAudioSuite) const override;

    AAX_Result GetInstanceGroupID (AAX_CInstanceGroupID* outGroupId) const override;

    AAX_Result RegisterForNotification (AAX_CTypeID notificationType, const IACFUnknown* subscriber) override;
    AAX_Result GetInstanceID (AAX_CInstanceID* outInstanceId) const override;

    static constexpr const char* hostName = "Palvero AAX test host";

private:
    const std::string effectId;
    const AAX_CSampleRate sampleRate;
    const AAX_EStemFormat inputStem, outputStem;
    ACFPtr<HostAutomationDelegate> automationDelegate;
    IACFUnknown* effectParameters = nullptr;
    std::vector<Packet> packets;
    std::vector<AAX_CTypeID> notifications;
    int32_t latencySamples = 0;
};
} // namespace aaxhost
