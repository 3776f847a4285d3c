#pragma once

#include "AcfObject.h"
#include "RecordingEffectDescriptor.h"
#include "RecordingPropertyMap.h"

#include <string>
#include <vector>

namespace aaxhost
{
// What a plug-in describes of itself in ACFRegisterPlugin (component AAXCompID_AAXCollection): its
// effects under their identifiers, the manufacturer, the package's names and version, each call as
// it came. Handed back to the host as the plug-in's definition (IACFPluginDefinition).
class RecordingCollection : public AcfObject<AAX_IACFCollection>
{
public:
    struct Effect
    {
        std::string id;
        ACFPtr<RecordingEffectDescriptor> descriptor;
    };

    static const acfIID& ownIid();

    const std::vector<Effect>& effects() const { return addedEffects; }
    const std::vector<std::string>& manufacturerNames() const { return manufacturers; }
    const std::vector<std::string>& packageNames() const { return packages; }
    const std::vector<uint32_t>& packageVersions() const { return versions; }
    const std::vector<ACFPtr<RecordingPropertyMap>>& properties() const { return setProperties; }
    int numRefusedEffects() const { return refusedEffects; }

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    // IACFDefinition, IACFPluginDefinition: the ACF attributes a plug-in may define; AAX plug-ins
    // describe themselves through the calls below instead.
    ACFRESULT ACFMETHODCALLTYPE DefineAttribute (const acfUID& attributeId, const acfUID& typeId, const void* data, acfUInt32 sizeBytes) override;
    ACFRESULT ACFMETHODCALLTYPE GetAttributeInfo (const acfUID& attributeId, acfUID* typeId, acfUInt32* sizeBytes) override;
    ACFRESULT ACFMETHODCALLTYPE CopyAttribute (const acfUID& attributeId, const acfUID& typeId, void* data, acfUInt32 sizeBytes) override;
    ACFRESULT ACFMETHODCALLTYPE InitializePlugin (const acfUID& uid, acfUInt32 majorVersion, acfUInt32 minorVersion, const acfWChar* name,
                                                  const acfUID& vendorId, const acfWChar* vendorName, acfUInt32 componentCount,
                                                  acfBool cacheDefinition) override;

    AAX_Result AddEffect (const char* effectId, IACFUnknown* effectDescriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (uint32_t version) override;
    AAX_Result SetProperties (IACFUnknown* properties) override;

private:
    std::vector<Effect> addedEffects;
    std::vector<std::string> manufacturers;
    std::vector<std::string> packages;
    std::vector<uint32_t> versions;
    std::vector<ACFPtr<RecordingPropertyMap>> setProperties;
    int refusedEffects = 0;
};
} // namespace aaxhost
