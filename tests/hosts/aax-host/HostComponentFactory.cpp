/*
 * Creates the objects a plug-in describes itself with, and hands out the host's trace log as its
 * host services. CreateComponent picks the class by component ID and leaves it to that object's
 * QueryInterface whether the requested interface exists. Descriptors, collections and property
 * maps are new for each call, while the log is one object shared by all callers. The remaining
 * lookup methods clear their result and report that they have nothing.
 */
#include "HostComponentFactory.h"

#include "RecordingCollection.h"
#include "RecordingComponentDescriptor.h"
#include "RecordingEffectDescriptor.h"
#include "RecordingPropertyMap.h"

namespace aaxhost
{
namespace
{
// A new object of the host's, handed out as the interface asked for, or deleted when it has none.
template <typename Object>
ACFRESULT makeObject (Object* object, const acfIID& iid, void** out)
{
    // The holder lets go on return, so after that the object lives by the reference QueryInterface
    // gave the caller.
    ACFPtr<Object> holder (object);
    return holder->QueryInterface (iid, out);
}
} // namespace

HostComponentFactory::HostComponentFactory()
    : log (new HostTraceLog())
{
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IACFComponentFactory)
        return handOut (static_cast<IACFComponentFactory*> (this), out);

    return ACF_E_NOINTERFACE;
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::CreateComponent (const acfUID& componentId, IACFUnknown* outer, const acfIID& iid, void** out)
{
    if (out == nullptr)
        return ACF_E_POINTER;

    *out = nullptr;

    // Aggregation would make the new object part of an outer one; these objects stand on their
    // own.
    if (outer != nullptr)
        return ACF_CLASS_E_NOAGGREGATION;

    if (componentId == AAXCompID_AAXCollection)
        return makeObject (new RecordingCollection(), iid, out);

    if (componentId == AAXCompID_AAXEffectDescriptor)
        return makeObject (new RecordingEffectDescriptor(), iid, out);

    if (componentId == AAXCompID_AAXComponentDescriptor)
        return makeObject (new RecordingComponentDescriptor(), iid, out);

    if (componentId == AAXCompID_AAXPropertyMap)
        return makeObject (new RecordingPropertyMap(), iid, out);

    // The factory's own log rather than a new one, so that traceLog sees what the plug-in writes.
    if (componentId == AAXCompID_HostServices)
        return log->QueryInterface (iid, out);

    // Only unknown IDs get here, once per request. A known component asked for an interface it
    // lacks is not listed.
    refused.push_back (componentId);
    return ACF_E_CLASSNOTREG;
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::CreateInstance (const acfCLSID&, IACFUnknown*, const acfIID&, void** out)
{
    // Clearing the result keeps a caller that ignores the error from using a stale pointer.
    if (out != nullptr)
        *out = nullptr;

    return ACF_E_CLASSNOTREG;
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::GetClassFactory (const acfCLSID&, const acfIID&, void** out)
{
    if (out != nullptr)
        *out = nullptr;

    return ACF_E_CLASSNOTREG;
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::FindDefinition (const acfUID&, const acfIID&, IACFDefinition** definition)
{
    if (definition != nullptr)
        *definition = nullptr;

    return ACF_E_UNKNOWNDEFINITION;
}

ACFRESULT ACFMETHODCALLTYPE HostComponentFactory::EnumDefinitions (const acfUID&, IACFEnumDefinitions** enumerator)
{
    if (enumerator != nullptr)
        *enumerator = nullptr;

    return ACF_E_NOTIMPL;
}
} // namespace aaxhost
