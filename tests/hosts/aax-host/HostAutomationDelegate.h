#pragma once

#include "AcfObject.h"

#include <map>
#include <string>
#include <vector>

namespace aaxhost
{
// The host's automation side of one instance, as the plug-in reaches it from its controller
// (IID_IAAXAutomationDelegateV1). A plug-in asks the host to set a parameter (PostSetValueRequest)
// instead of setting it itself; the host answers later with UpdateParameterNormalizedValue, as Pro
// Tools does between audio cycles. Requests wait here until the instance delivers them.
class HostAutomationDelegate : public AcfObject<AAX_IACFAutomationDelegate>
{
public:
    struct SetValueRequest
    {
        std::string parameterId;
        double normalizedValue;
    };

    // Parameters the plug-in registered, in its order.
    const std::vector<std::string>& registeredParameters() const { return registered; }

    // The requests so far, oldest first; taking them empties the queue.
    std::vector<SetValueRequest> takeSetValueRequests();

    // Every set request the plug-in made since the instance began, delivered or not.
    const std::vector<SetValueRequest>& allSetValueRequests() const { return everyRequest; }

    // The last value the plug-in reported for a parameter (PostCurrentValue); negative if none.
    double lastPostedValue (const std::string& parameterId) const;

    int numTouches (const std::string& parameterId) const;
    int numReleases (const std::string& parameterId) const;

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_Result RegisterParameter (AAX_CParamID parameterId) override;
    AAX_Result UnregisterParameter (AAX_CParamID parameterId) override;
    AAX_Result PostSetValueRequest (AAX_CParamID parameterId, double normalizedValue) const override;
    AAX_Result PostCurrentValue (AAX_CParamID parameterId, double normalizedValue) const override;
    AAX_Result PostTouchRequest (AAX_CParamID parameterId) override;
    AAX_Result PostReleaseRequest (AAX_CParamID parameterId) override;
    AAX_Result GetTouchState (AAX_CParamID parameterId, AAX_CBoolean* outTouched) override;

private:
    std::vector<std::string> registered;
    // The interface's posting methods are const; the host's record of them is not.
    mutable std::vector<SetValueRequest> pending, everyRequest;
    mutable std::map<std::string, double> postedValues;
    std::map<std::string, int> touches, releases;
};
} // namespace aaxhost
