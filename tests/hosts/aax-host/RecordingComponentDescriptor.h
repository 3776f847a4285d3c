/*
 * Declares the record of one algorithm component: a flat list of context fields plus the
 * procedures that work on them. The AAX calls fill the private lists and the const accessors
 * expose them by reference, so what a test reads follows later calls, including Clear. Fields of
 * different kinds share one struct, in which the kind decides which members carry a meaning.
 */
#pragma once

#include "AcfObject.h"
#include "RecordingPropertyMap.h"

#include <string>
#include <vector>

namespace aaxhost
{
// One algorithm component as the plug-in describes it (component AAXCompID_AAXComponentDescriptor):
// the fields of its algorithm context, each at its index, in the order they were added, and its
// processing procedures with the property map given to each. The host builds the context of an
// instance from these fields (AlgorithmContext).
class RecordingComponentDescriptor : public AcfObject<AAX_IACFComponentDescriptor_V3>
{
public:
    // Tells which Add call a field came from, and so how the rest of its Field is to be read.
    enum class FieldKind
    {
        reserved,
        audioIn,
        audioOut,
        audioBufferLength,
        sampleRate,
        clock,
        sideChainIn,
        dataInPort,
        privateData,
        dmaInstance,
        midiNode,
        meters,
        temporaryData
    };

    // One slot of the context. The index is unique within a descriptor and never negative, which
    // addField enforces.
    struct Field
    {
        AAX_CFieldIndex index;
        FieldKind kind;
        uint32_t sizeBytes;       // data-in ports, private and temporary data
        // Also holds a reserved field's type and a DMA instance's mode, cast to unsigned; 0 for
        // the remaining kinds.
        uint32_t typeOrOptions;   // the data-in port's type, private data's options, a MIDI node's type
        uint32_t count;           // meters: how many
        std::string name;         // MIDI nodes
    };

    // A native procedure with its companions. Only process is certain to be set: the map and the
    // two other procedures may be null, so check them before use.
    struct NativeProcess
    {
        AAX_CProcessProc process;
        ACFPtr<RecordingPropertyMap> properties;
        AAX_CInstanceInitProc instanceInit;
        AAX_CBackgroundProc background;
    };

    // Kept apart from the fields: it takes no part in the index check and does not appear in
    // fields().
    struct AuxOutputStem
    {
        int32_t stemFormat;
        std::string name;
    };

    static const acfIID& ownIid();

    const std::vector<Field>& fields() const { return addedFields; }
    const std::vector<NativeProcess>& nativeProcesses() const { return native; }
    const std::vector<AuxOutputStem>& auxOutputStems() const { return auxStems; }
    // Counts DSP procedures from either registration form since the last Clear.
    int numOtherProcessProcs() const { return otherProcessProcs; }
    int numClears() const { return clears; }

    // Returns pointers into the field list, not copies, so use them before the descriptor changes
    // again.
    std::vector<const Field*> fieldsOfKind (FieldKind kind) const;

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_Result Clear() override;
    AAX_Result AddReservedField (AAX_CFieldIndex index, uint32_t fieldType) override;
    AAX_Result AddAudioIn (AAX_CFieldIndex index) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex index) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex index) override;
    AAX_Result AddSampleRate (AAX_CFieldIndex index) override;
    AAX_Result AddClock (AAX_CFieldIndex index) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex index) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex index, uint32_t packetSizeBytes, AAX_EDataInPortType portType) override;
    AAX_Result AddAuxOutputStem (AAX_CFieldIndex index, int32_t stemFormat, const char nameUtf8[]) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex index, int32_t dataSizeBytes, uint32_t options) override;
    AAX_Result AddDmaInstance (AAX_CFieldIndex index, AAX_IDma::EMode dmaMode) override;
    AAX_Result AddMIDINode (AAX_CFieldIndex index, AAX_EMIDINodeType nodeType, const char nodeName[], uint32_t channelMask) override;
    AAX_Result AddProcessProc_Native (AAX_CProcessProc processProc, IACFUnknown* properties, AAX_CInstanceInitProc instanceInitProc,
                                      AAX_CBackgroundProc backgroundProc, AAX_CSelector* outProcId) override;
    AAX_Result AddProcessProc_TI (const char dllFileNameUtf8[], const char processProcSymbol[], IACFUnknown* properties,
                                  const char instanceInitProcSymbol[], const char backgroundProcSymbol[], AAX_CSelector* outProcId) override;
    AAX_Result AddMeters (AAX_CFieldIndex index, const AAX_CTypeID* meterIds, const uint32_t meterCount) override;
    AAX_Result AddTemporaryData (AAX_CFieldIndex index, uint32_t dataElementSizeBytes) override;
    AAX_Result AddProcessProc (IACFUnknown* properties, AAX_CSelector* outProcIds, int32_t procIdsSize) override;

private:
    // The single way into addedFields. It takes the field by value so that it can move the name
    // into the list, and refuses a negative or already used index without changing anything.
    AAX_Result addField (Field field);

    std::vector<Field> addedFields;
    // Order matters: an entry's place here, counted from 1, is the id the plug-in was given for
    // it.
    std::vector<NativeProcess> native;
    std::vector<AuxOutputStem> auxStems;
    int otherProcessProcs = 0;
    int clears = 0;
};
} // namespace aaxhost
