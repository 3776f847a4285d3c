/*
 * Records what a plug-in asks of the host's automation, so that the host can act on it later. A
 * set request goes into two lists: one that takeSetValueRequests empties, and one that keeps the
 * whole history. Touches and releases are only counted, and GetTouchState works out the state from
 * the two counts. Nothing here calls back into the plug-in.
 */
#include "HostAutomationDelegate.h"

#include <algorithm>

namespace aaxhost
{
namespace
{
// Building a std::string from a null pointer is undefined, so null becomes the empty ID.
std::string idOf (AAX_CParamID parameterId)
{
    return parameterId != nullptr ? parameterId : "";
}

int countOf (const std::map<std::string, int>& counts, const std::string& parameterId)
{
    // Uses find because the map is const and a lookup should not add an entry.
    const auto found = counts.find (parameterId);
    return found != counts.end() ? found->second : 0;
}
} // namespace

std::vector<HostAutomationDelegate::SetValueRequest> HostAutomationDelegate::takeSetValueRequests()
{
    std::vector<SetValueRequest> taken;
    // The swap leaves pending empty, so requests posted while the caller works through these wait
    // for the next call.
    taken.swap (pending);
    return taken;
}

double HostAutomationDelegate::lastPostedValue (const std::string& parameterId) const
{
    const auto found = postedValues.find (parameterId);
    return found != postedValues.end() ? found->second : -1.0;
}

int HostAutomationDelegate::numTouches (const std::string& parameterId) const { return countOf (touches, parameterId); }
int HostAutomationDelegate::numReleases (const std::string& parameterId) const { return countOf (releases, parameterId); }

ACFRESULT ACFMETHODCALLTYPE HostAutomationDelegate::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXAutomationDelegateV1)
        return handOut (static_cast<AAX_IACFAutomationDelegate*> (this), out);

    return ACF_E_NOINTERFACE;
}

AAX_Result HostAutomationDelegate::RegisterParameter (AAX_CParamID parameterId)
{
    if (parameterId == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // Registering an ID twice lists it twice.
    registered.push_back (parameterId);
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::UnregisterParameter (AAX_CParamID parameterId)
{
    // Removes every entry with this ID; an unknown ID is not an error.
    registered.erase (std::remove (registered.begin(), registered.end(), idOf (parameterId)), registered.end());
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::PostSetValueRequest (AAX_CParamID parameterId, double normalizedValue) const
{
    pending.push_back ({ idOf (parameterId), normalizedValue });
    everyRequest.push_back ({ idOf (parameterId), normalizedValue });
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::PostCurrentValue (AAX_CParamID parameterId, double normalizedValue) const
{
    postedValues[idOf (parameterId)] = normalizedValue;
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::PostTouchRequest (AAX_CParamID parameterId)
{
    ++touches[idOf (parameterId)];
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::PostReleaseRequest (AAX_CParamID parameterId)
{
    ++releases[idOf (parameterId)];
    return AAX_SUCCESS;
}

AAX_Result HostAutomationDelegate::GetTouchState (AAX_CParamID parameterId, AAX_CBoolean* outTouched)
{
    if (outTouched == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // Touched means more touches than releases: 2 and 1 give 1, 2 and 2 give 0, and an ID never
    // seen gives 0.
    const auto id = idOf (parameterId);
    *outTouched = countOf (touches, id) > countOf (releases, id) ? 1 : 0;
    return AAX_SUCCESS;
}
} // namespace aaxhost
