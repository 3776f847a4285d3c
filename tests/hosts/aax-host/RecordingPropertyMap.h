#pragma once

#include "AcfObject.h"

#include <map>
#include <optional>
#include <vector>

namespace aaxhost
{
// A property map as the host makes one for the plug-in (component AAXCompID_AAXPropertyMap). Keeps
// the values, as the plug-in may read them back, and every addition in the order it came: the
// order a plug-in declares its properties in is part of what it shows a host.
class RecordingPropertyMap : public AcfObject<AAX_IACFPropertyMap_V3>
{
public:
    struct Addition
    {
        AAX_EProperty property;
        AAX_CPropertyValue64 value;
        bool isPointerSized;
    };

    static const acfIID& ownIid();

    const std::vector<Addition>& additions() const { return added; }
    std::optional<AAX_CPropertyValue> value (AAX_EProperty property) const;
    int numRemovals() const { return removals; }

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_CBoolean GetProperty (AAX_EProperty property, AAX_CPropertyValue* outValue) const override;
    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;
    AAX_Result RemoveProperty (AAX_EProperty property) override;

    AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad* ids, uint32_t numIds) override;
    AAX_CBoolean GetPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad** outIds, uint32_t* outNumIds) const override;

    AAX_CBoolean GetProperty64 (AAX_EProperty property, AAX_CPropertyValue64* outValue) const override;
    AAX_Result AddProperty64 (AAX_EProperty property, AAX_CPropertyValue64 value) override;

private:
    std::vector<Addition> added;
    std::map<AAX_EProperty, AAX_CPropertyValue> values;
    std::map<AAX_EProperty, AAX_CPropertyValue64> pointerSizedValues;
    std::map<AAX_EProperty, std::vector<AAX_SPlugInIdentifierTriad>> idArrays;
    int removals = 0;
};
} // namespace aaxhost
