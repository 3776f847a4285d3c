/*
 * Stores a plug-in's properties in separate tables for plain values, pointer-sized values and
 * identifier arrays, and keeps a log of the values added. A property is found only by the getter
 * that matches the call that added it. The getters return 1 when found and 0 otherwise, leaving
 * the outputs untouched on 0.
 */
#include "RecordingPropertyMap.h"

namespace aaxhost
{
const acfIID& RecordingPropertyMap::ownIid()
{
    static const acfIID iid { 0x5061e001, 0x7a61, 0x4d31, { 0x9b, 0x11, 0x50, 0x72, 0x6f, 0x70, 0x4d, 0x61 } };
    return iid;
}

// An optional sets a property that was never added apart from one whose value is 0.
std::optional<AAX_CPropertyValue> RecordingPropertyMap::value (AAX_EProperty property) const
{
    const auto found = values.find (property);

    if (found == values.end())
        return std::nullopt;

    return found->second;
}

ACFRESULT ACFMETHODCALLTYPE RecordingPropertyMap::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXPropertyMapV1 || iid == IID_IAAXPropertyMapV2 || iid == IID_IAAXPropertyMapV3)
        return handOut (static_cast<AAX_IACFPropertyMap_V3*> (this), out);

    if (iid == ownIid())
        return handOut (this, out);

    return ACF_E_NOINTERFACE;
}

AAX_CBoolean RecordingPropertyMap::GetProperty (AAX_EProperty property, AAX_CPropertyValue* outValue) const
{
    const auto found = value (property);

    if (! found.has_value() || outValue == nullptr)
        return 0;

    *outValue = *found;
    return 1;
}

AAX_Result RecordingPropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue newValue)
{
    // The log keeps each call while the table keeps the latest value: adding 2 and then 3 logs two
    // entries, but value() gives 3. The last member marks a pointer-sized value.
    added.push_back ({ property, newValue, false });
    values[property] = newValue;
    return AAX_SUCCESS;
}

AAX_Result RecordingPropertyMap::RemoveProperty (AAX_EProperty property)
{
    // Counts calls, even for a property that was not there. The log of added values is left as it
    // was.
    ++removals;
    values.erase (property);
    pointerSizedValues.erase (property);
    return AAX_SUCCESS;
}

AAX_Result RecordingPropertyMap::AddPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad* ids, uint32_t numIds)
{
    if (ids == nullptr && numIds > 0)
        return AAX_ERROR_NULL_ARGUMENT;

    // The identifiers are copied and replace an earlier array for the property. Null with a count
    // of 0 is allowed and stores an empty array.
    idArrays[property].assign (ids, ids + numIds);
    return AAX_SUCCESS;
}

AAX_CBoolean RecordingPropertyMap::GetPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad** outIds, uint32_t* outNumIds) const
{
    const auto found = idArrays.find (property);

    // An empty array still counts as found, with a count of 0. The pointer handed out leads into
    // the map's own storage, so it holds until the array is set again.
    if (found == idArrays.end() || outIds == nullptr || outNumIds == nullptr)
        return 0;

    *outIds = found->second.data();
    *outNumIds = (uint32_t) found->second.size();
    return 1;
}

AAX_CBoolean RecordingPropertyMap::GetProperty64 (AAX_EProperty property, AAX_CPropertyValue64* outValue) const
{
    const auto found = pointerSizedValues.find (property);

    // AddProcessProc relies on a missing property leaving its preset 0 in place.
    if (found == pointerSizedValues.end() || outValue == nullptr)
        return 0;

    *outValue = found->second;
    return 1;
}

AAX_Result RecordingPropertyMap::AddProperty64 (AAX_EProperty property, AAX_CPropertyValue64 newValue)
{
    added.push_back ({ property, newValue, true });
    pointerSizedValues[property] = newValue;
    return AAX_SUCCESS;
}
} // namespace aaxhost
