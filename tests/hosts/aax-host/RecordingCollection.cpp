/*
 * Stands in for the host's collection object and keeps what a plug-in registers, so that tests can
 * inspect it. Names, versions, effects and property maps are appended to lists and never
 * overwritten, so a repeated call shows up as a second entry. Effects and maps must be objects of
 * this host's own classes, which acquireOwn establishes.
 */
#include "RecordingCollection.h"

namespace aaxhost
{
const acfIID& RecordingCollection::ownIid()
{
    // This id stands for the concrete class, not an interface. It must differ from those of the
    // other recording classes (here in the first number), or a pointer could be taken for the
    // wrong type.
    static const acfIID iid { 0x5061e004, 0x7a61, 0x4d31, { 0x9b, 0x11, 0x43, 0x6f, 0x6c, 0x6c, 0x65, 0x63 } };
    return iid;
}

ACFRESULT ACFMETHODCALLTYPE RecordingCollection::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IACFDefinition || iid == IID_IACFPluginDefinition || iid == IID_IAAXCollectionV1)
        return handOut (static_cast<AAX_IACFCollection*> (this), out);

    if (iid == ownIid())
        return handOut (this, out);

    return ACF_E_NOINTERFACE;
}

ACFRESULT ACFMETHODCALLTYPE RecordingCollection::DefineAttribute (const acfUID&, const acfUID&, const void*, acfUInt32)
{
    return ACF_E_NOTIMPL;
}

ACFRESULT ACFMETHODCALLTYPE RecordingCollection::GetAttributeInfo (const acfUID&, acfUID*, acfUInt32*)
{
    // DefineAttribute stores nothing, so no attribute can be found here; the out parameters stay
    // unwritten.
    return ACF_E_ATTRIBUTEUNDEFINED;
}

ACFRESULT ACFMETHODCALLTYPE RecordingCollection::CopyAttribute (const acfUID&, const acfUID&, void*, acfUInt32)
{
    return ACF_E_ATTRIBUTEUNDEFINED;
}

ACFRESULT ACFMETHODCALLTYPE RecordingCollection::InitializePlugin (const acfUID&, acfUInt32, acfUInt32, const acfWChar*, const acfUID&,
                                                                    const acfWChar*, acfUInt32, acfBool)
{
    return ACF_E_NOTIMPL;
}

AAX_Result RecordingCollection::AddEffect (const char* effectId, IACFUnknown* effectDescriptor)
{
    ACFPtr<RecordingEffectDescriptor> descriptor;
    descriptor.attach (acquireOwn<RecordingEffectDescriptor> (effectDescriptor));

    // Either fault refuses the whole effect and is counted, so a test can notice it even if the
    // plug-in ignores the error.
    if (effectId == nullptr || descriptor.isNull())
    {
        ++refusedEffects;
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    addedEffects.push_back ({ effectId, descriptor });
    return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetManufacturerName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    manufacturers.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result RecordingCollection::AddPackageName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    packages.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetPackageVersion (uint32_t version)
{
    versions.push_back (version);
    return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetProperties (IACFUnknown* properties)
{
    ACFPtr<RecordingPropertyMap> map;
    map.attach (acquireOwn<RecordingPropertyMap> (properties));
    // An unrecognised map is stored as a null entry, which keeps one entry per call; readers must
    // check for null.
    setProperties.push_back (map);
    return AAX_SUCCESS;
}
} // namespace aaxhost
