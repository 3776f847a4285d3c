/*
 * Records how a plug-in lays out one algorithm context and which procedures process it. The Add
 * calls for context fields mostly reduce to a Field handed to addField, which guards the indices,
 * while auxiliary stems and procedures go to lists of their own. AddProcessProc unpacks a property
 * map and passes its native procedure on to AddProcessProc_Native, so both forms end in the same
 * list. Clear starts the description over.
 */
#include "RecordingComponentDescriptor.h"

namespace aaxhost
{
const acfIID& RecordingComponentDescriptor::ownIid()
{
    static const acfIID iid { 0x5061e002, 0x7a61, 0x4d31, { 0x9b, 0x11, 0x43, 0x6f, 0x6d, 0x70, 0x44, 0x65 } };
    return iid;
}

std::vector<const RecordingComponentDescriptor::Field*> RecordingComponentDescriptor::fieldsOfKind (FieldKind kind) const
{
    // The pointers lead into addedFields itself, so they hold only until the next field is added
    // or Clear is called. They come in the order the fields were added, not by index.
    std::vector<const Field*> found;

    for (const auto& field : addedFields)
        if (field.kind == kind)
            found.push_back (&field);

    return found;
}

ACFRESULT ACFMETHODCALLTYPE RecordingComponentDescriptor::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXComponentDescriptorV1 || iid == IID_IAAXComponentDescriptorV2
        || iid == IID_IAAXComponentDescriptorV3)
        return handOut (static_cast<AAX_IACFComponentDescriptor_V3*> (this), out);

    // The own id hands out the concrete class, through which the host reaches the recorded fields;
    // the AAX ids above yield the interface pointer their callers expect.
    if (iid == ownIid())
        return handOut (this, out);

    return ACF_E_NOINTERFACE;
}

AAX_Result RecordingComponentDescriptor::addField (Field field)
{
    // A context holds one pointer per field: an index used twice would make two fields share it.
    for (const auto& existing : addedFields)
        if (existing.index == field.index)
            return AAX_ERROR_INVALID_ARGUMENT;

    // Gaps are allowed: indices 0, 1 and 5 are all accepted, in whatever order they come, while -1
    // is refused.
    if (field.index < 0)
        return AAX_ERROR_INVALID_ARGUMENT;

    addedFields.push_back (std::move (field));
    return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::Clear()
{
    // The count of clears survives the clearing, so a test can tell a fresh descriptor from an
    // emptied one.
    ++clears;
    addedFields.clear();
    // Procedure ids derive from the size of this list, so they start again at 1 after a Clear.
    native.clear();
    auxStems.clear();
    otherProcessProcs = 0;
    return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddReservedField (AAX_CFieldIndex index, uint32_t fieldType)
{
    // The initialiser follows the member order of Field: index, kind, size, type or options,
    // count, name. Values that a kind has no use for are 0 or empty.
    return addField ({ index, FieldKind::reserved, 0, fieldType, 0, {} });
}

AAX_Result RecordingComponentDescriptor::AddAudioIn (AAX_CFieldIndex index) { return addField ({ index, FieldKind::audioIn, 0, 0, 0, {} }); }
AAX_Result RecordingComponentDescriptor::AddAudioOut (AAX_CFieldIndex index) { return addField ({ index, FieldKind::audioOut, 0, 0, 0, {} }); }
AAX_Result RecordingComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex index) { return addField ({ index, FieldKind::audioBufferLength, 0, 0, 0, {} }); }
AAX_Result RecordingComponentDescriptor::AddSampleRate (AAX_CFieldIndex index) { return addField ({ index, FieldKind::sampleRate, 0, 0, 0, {} }); }
AAX_Result RecordingComponentDescriptor::AddClock (AAX_CFieldIndex index) { return addField ({ index, FieldKind::clock, 0, 0, 0, {} }); }
AAX_Result RecordingComponentDescriptor::AddSideChainIn (AAX_CFieldIndex index) { return addField ({ index, FieldKind::sideChainIn, 0, 0, 0, {} }); }

AAX_Result RecordingComponentDescriptor::AddDataInPort (AAX_CFieldIndex index, uint32_t packetSizeBytes, AAX_EDataInPortType portType)
{
    return addField ({ index, FieldKind::dataInPort, packetSizeBytes, (uint32_t) portType, 0, {} });
}

AAX_Result RecordingComponentDescriptor::AddAuxOutputStem (AAX_CFieldIndex, int32_t stemFormat, const char nameUtf8[])
{
    // The name is copied, and null becomes an empty string because a std::string must not be built
    // from a null pointer.
    auxStems.push_back ({ stemFormat, nameUtf8 != nullptr ? nameUtf8 : "" });
    return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddPrivateData (AAX_CFieldIndex index, int32_t dataSizeBytes, uint32_t options)
{
    // Checked before the cast to unsigned, which would turn -1 into 4294967295 bytes.
    if (dataSizeBytes < 0)
        return AAX_ERROR_INVALID_ARGUMENT;

    return addField ({ index, FieldKind::privateData, (uint32_t) dataSizeBytes, options, 0, {} });
}

AAX_Result RecordingComponentDescriptor::AddDmaInstance (AAX_CFieldIndex index, AAX_IDma::EMode dmaMode)
{
    return addField ({ index, FieldKind::dmaInstance, 0, (uint32_t) dmaMode, 0, {} });
}

AAX_Result RecordingComponentDescriptor::AddMIDINode (AAX_CFieldIndex index, AAX_EMIDINodeType nodeType, const char nodeName[], uint32_t)
{
    return addField ({ index, FieldKind::midiNode, 0, (uint32_t) nodeType, 0, nodeName != nullptr ? nodeName : "" });
}

AAX_Result RecordingComponentDescriptor::AddProcessProc_Native (AAX_CProcessProc processProc, IACFUnknown* properties,
                                                                AAX_CInstanceInitProc instanceInitProc, AAX_CBackgroundProc backgroundProc,
                                                                AAX_CSelector* outProcId)
{
    if (processProc == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    ACFPtr<RecordingPropertyMap> map;
    map.attach (acquireOwn<RecordingPropertyMap> (properties));

    // A missing map is accepted and stored as null, but a map that is not this host's own is
    // refused, since its recorded values could not be read.
    if (properties != nullptr && map.isNull())
        return AAX_ERROR_INVALID_ARGUMENT;

    native.push_back ({ processProc, map, instanceInitProc, backgroundProc });

    // The id is the position in the list counted from 1: the first procedure gets 1, the second 2.
    // That leaves 0 free to mean no native procedure.
    if (outProcId != nullptr)
        *outProcId = (AAX_CSelector) native.size();

    return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddProcessProc_TI (const char[], const char[], IACFUnknown*, const char[], const char[], AAX_CSelector* outProcId)
{
    // A host without DSP hardware: recorded, never run.
    ++otherProcessProcs;

    if (outProcId != nullptr)
        *outProcId = 0;

    return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddMeters (AAX_CFieldIndex index, const AAX_CTypeID*, const uint32_t meterCount)
{
    // Only the number of meters is kept with the field; their ids are not recorded here.
    return addField ({ index, FieldKind::meters, 0, 0, meterCount, {} });
}

AAX_Result RecordingComponentDescriptor::AddTemporaryData (AAX_CFieldIndex index, uint32_t dataElementSizeBytes)
{
    return addField ({ index, FieldKind::temporaryData, dataElementSizeBytes, 0, 0, {} });
}

AAX_Result RecordingComponentDescriptor::AddProcessProc (IACFUnknown* properties, AAX_CSelector* outProcIds, int32_t procIdsSize)
{
    // The property-map form: the procedures come as pointer-sized properties of the map. Only the
    // native one is for this host; a DSP one is counted and never run.
    ACFPtr<RecordingPropertyMap> map;
    map.attach (acquireOwn<RecordingPropertyMap> (properties));

    if (map.isNull())
        return AAX_ERROR_INVALID_ARGUMENT;

    // GetProperty64 leaves its output alone when a property is absent, so these zeros are what
    // marks a procedure as not given.
    AAX_CPropertyValue64 processProc = 0, instanceInitProc = 0, backgroundProc = 0, dspFile = 0;
    map->GetProperty64 (AAX_eProperty_NativeProcessProc, &processProc);
    map->GetProperty64 (AAX_eProperty_NativeInstanceInitProc, &instanceInitProc);
    map->GetProperty64 (AAX_eProperty_NativeBackgroundProc, &backgroundProc);

    // Tested by presence, not by value, and independently of the native procedure: a map that
    // names both adds to the counter and to the native list.
    if (map->GetProperty64 (AAX_eProperty_TIDLLFileName, &dspFile) != 0)
        ++otherProcessProcs;

    AAX_CSelector nativeId = 0;

    if (processProc != 0)
    {
        // The original properties pointer goes along, so the stored procedure keeps the same map
        // the values were read from.
        const auto result = AddProcessProc_Native (reinterpret_cast<AAX_CProcessProc> (processProc), properties,
                                                   reinterpret_cast<AAX_CInstanceInitProc> (instanceInitProc),
                                                   reinterpret_cast<AAX_CBackgroundProc> (backgroundProc), &nativeId);

        if (result != AAX_SUCCESS)
            return result;
    }

    // Two entries are written or none, so the array needs room for both. With a first native
    // procedure it receives 1 and 0; with only a DSP one, 0 and 0.
    if (outProcIds != nullptr && procIdsSize > 1)
    {
        outProcIds[0] = nativeId;
        outProcIds[1] = 0;
    }

    return AAX_SUCCESS;
}
} // namespace aaxhost
