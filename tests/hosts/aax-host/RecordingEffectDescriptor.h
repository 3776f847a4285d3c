/*
 * Declares the record of one effect, which ties together its components, its procedures and its
 * descriptive data. The plug-in writes through the AAX calls, and the host and tests read through
 * const accessors that return references to the live lists. Components and property maps are held
 * by counted pointers, so they stay alive as long as the effect does.
 */
#pragma once

#include "AcfObject.h"
#include "RecordingComponentDescriptor.h"
#include "RecordingPropertyMap.h"

#include <string>
#include <utility>
#include <vector>

namespace aaxhost
{
// One effect as the plug-in describes it (component AAXCompID_AAXEffectDescriptor): its names,
// categories, the procedures that make its data model and GUI, its algorithm components, meters,
// resources and properties, each as it was added.
class RecordingEffectDescriptor : public AcfObject<AAX_IACFEffectDescriptor_V2>
{
public:
    // The name is the descriptor's own copy and is empty if the plug-in gave none.
    struct Meter
    {
        AAX_CTypeID id;
        std::string name;
    };

    // The text given for one resource type. Nothing merges entries, so the same type may occur
    // more than once.
    struct Resource
    {
        AAX_EResourceType type;
        std::string info;
    };

    struct ControlMidiNode
    {
        AAX_CTypeID id;
        AAX_EMIDINodeType type;
        std::string name;
    };

    // Identifies this concrete class in QueryInterface, so that the collection can recognise its
    // own descriptors in AddEffect.
    static const acfIID& ownIid();

    const std::vector<ACFPtr<RecordingComponentDescriptor>>& components() const { return addedComponents; }
    const std::vector<std::string>& names() const { return addedNames; }
    const std::vector<uint32_t>& categories() const { return addedCategories; }
    const std::vector<std::pair<uint32_t, std::string>>& categoryBypassParameters() const { return bypassParameters; }
    // Lists every pair as it was added, repeats and null pointers included; procPtr gives just the
    // first for an id.
    const std::vector<std::pair<AAX_CProcPtrID, void*>>& procPtrs() const { return addedProcPtrs; }
    // Entries can be null, where SetProperties was given something other than this host's own map.
    const std::vector<ACFPtr<RecordingPropertyMap>>& properties() const { return setProperties; }
    const std::vector<Resource>& resources() const { return addedResources; }
    const std::vector<Meter>& meters() const { return addedMeters; }
    const std::vector<ControlMidiNode>& controlMidiNodes() const { return addedMidiNodes; }
    int numRefusedComponents() const { return refusedComponents; }

    // The procedure added under id, null if none (or if it was added as null).
    void* procPtr (AAX_CProcPtrID id) const;

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_Result AddComponent (IACFUnknown* componentDescriptor) override;
    AAX_Result AddName (const char* plugInName) override;
    AAX_Result AddCategory (uint32_t category) override;
    AAX_Result AddCategoryBypassParameter (uint32_t category, AAX_CParamID parameterId) override;
    AAX_Result AddProcPtr (void* procPtr, AAX_CProcPtrID procId) override;
    AAX_Result SetProperties (IACFUnknown* properties) override;
    AAX_Result AddResourceInfo (AAX_EResourceType resourceType, const char* info) override;
    AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* meterName, IACFUnknown* properties) override;
    AAX_Result AddControlMIDINode (AAX_CTypeID nodeId, AAX_EMIDINodeType nodeType, const char nodeName[], uint32_t channelMask) override;

private:
    // Never holds null, since AddComponent refuses a component it does not recognise.
    std::vector<ACFPtr<RecordingComponentDescriptor>> addedComponents;
    std::vector<std::string> addedNames;
    std::vector<uint32_t> addedCategories;
    std::vector<std::pair<uint32_t, std::string>> bypassParameters;
    std::vector<std::pair<AAX_CProcPtrID, void*>> addedProcPtrs;
    std::vector<ACFPtr<RecordingPropertyMap>> setProperties;
    std::vector<Resource> addedResources;
    std::vector<Meter> addedMeters;
    std::vector<ControlMidiNode> addedMidiNodes;
    // Goes up with each refused component and is not reset by any call.
    int refusedComponents = 0;
};
} // namespace aaxhost
