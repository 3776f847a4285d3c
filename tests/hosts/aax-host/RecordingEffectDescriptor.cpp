/*
 * Records one effect's description call by call. Components must be this host's own and are
 * refused otherwise, while missing optional texts are stored as empty strings. Everything is
 * appended in call order, and procPtr searches the recorded pairs when a procedure is needed.
 */
#include "RecordingEffectDescriptor.h"

namespace aaxhost
{
const acfIID& RecordingEffectDescriptor::ownIid()
{
    static const acfIID iid { 0x5061e003, 0x7a61, 0x4d31, { 0x9b, 0x11, 0x45, 0x66, 0x66, 0x44, 0x65, 0x73 } };
    return iid;
}

void* RecordingEffectDescriptor::procPtr (AAX_CProcPtrID id) const
{
    // The first match wins: if an id was added twice, the earlier pointer is returned, though
    // procPtrs() shows both.
    for (const auto& [addedId, pointer] : addedProcPtrs)
        if (addedId == id)
            return pointer;

    return nullptr;
}

ACFRESULT ACFMETHODCALLTYPE RecordingEffectDescriptor::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXEffectDescriptorV1 || iid == IID_IAAXEffectDescriptorV2)
        return handOut (static_cast<AAX_IACFEffectDescriptor_V2*> (this), out);

    if (iid == ownIid())
        return handOut (this, out);

    return ACF_E_NOINTERFACE;
}

AAX_Result RecordingEffectDescriptor::AddComponent (IACFUnknown* componentDescriptor)
{
    ACFPtr<RecordingComponentDescriptor> component;
    // The component is shared, not copied, so fields the plug-in adds to it after this call are
    // seen here too.
    component.attach (acquireOwn<RecordingComponentDescriptor> (componentDescriptor));

    // Only components this host made can be run by it.
    if (component.isNull())
    {
        // Counted as well as reported, so a test can see the refusal even if the plug-in drops the
        // result.
        ++refusedComponents;
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    addedComponents.push_back (component);
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddName (const char* plugInName)
{
    if (plugInName == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    addedNames.emplace_back (plugInName);
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddCategory (uint32_t category)
{
    addedCategories.push_back (category);
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddCategoryBypassParameter (uint32_t category, AAX_CParamID parameterId)
{
    // The parameter id is copied into a string, so the caller's text need not outlive the call.
    bypassParameters.emplace_back (category, parameterId != nullptr ? parameterId : "");
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddProcPtr (void* procPtr, AAX_CProcPtrID procId)
{
    // The pair is stored id first, the reverse of the argument order. A null procedure is recorded
    // too, and procPtr then returns null just as for an unknown id.
    addedProcPtrs.emplace_back (procId, procPtr);
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::SetProperties (IACFUnknown* properties)
{
    ACFPtr<RecordingPropertyMap> map;
    map.attach (acquireOwn<RecordingPropertyMap> (properties));
    // Appended even when the map is not recognised, as a null entry, so the list has one entry per
    // call.
    setProperties.push_back (map);
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddResourceInfo (AAX_EResourceType resourceType, const char* info)
{
    addedResources.push_back ({ resourceType, info != nullptr ? info : "" });
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddMeterDescription (AAX_CTypeID meterId, const char* meterName, IACFUnknown*)
{
    // The meter's own property map is not kept, only its id and name.
    addedMeters.push_back ({ meterId, meterName != nullptr ? meterName : "" });
    return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddControlMIDINode (AAX_CTypeID nodeId, AAX_EMIDINodeType nodeType, const char nodeName[], uint32_t)
{
    // The channel mask is the one argument left out of the record.
    addedMidiNodes.push_back ({ nodeId, nodeType, nodeName != nullptr ? nodeName : "" });
    return AAX_SUCCESS;
}
} // namespace aaxhost
