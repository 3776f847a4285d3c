#pragma once

#include "AcfObject.h"

#include <windows.h>

namespace aaxhost
{
// The window a host gives a plug-in's GUI (AAX_eViewContainer_Type_HWND): a top-level window of
// the host's, which the GUI puts its own window into. It records the size the GUI asks for and
// the parameter mouse events it hands the host (Pro Tools' automation shortcuts).
class HostViewContainer : public AcfObject<AAX_IACFViewContainer_V3>
{
public:
    HostViewContainer();

    HWND window() const { return hostWindow; }
    AAX_Point requestedSize() const { return lastRequestedSize; }
    int numSizeRequests() const { return sizeRequests; }
    int numParameterMouseEvents() const { return mouseEvents; }

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    int32_t GetType() override;
    void* GetPtr() override;
    AAX_Result GetModifiers (uint32_t* outModifiers) override;
    AAX_Result SetViewSize (AAX_Point& size) override;
    AAX_Result HandleParameterMouseDown (AAX_CParamID parameterId, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseDrag (AAX_CParamID parameterId, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseUp (AAX_CParamID parameterId, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseDown (const AAX_CParamID* parameterIds, uint32_t numParameters, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseDrag (const AAX_CParamID* parameterIds, uint32_t numParameters, uint32_t modifiers) override;
    AAX_Result HandleMultipleParametersMouseUp (const AAX_CParamID* parameterIds, uint32_t numParameters, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseEnter (AAX_CParamID parameterId, uint32_t modifiers) override;
    AAX_Result HandleParameterMouseExit (AAX_CParamID parameterId, uint32_t modifiers) override;

protected:
    ~HostViewContainer() override;

private:
    HWND hostWindow = nullptr;
    AAX_Point lastRequestedSize;
    int sizeRequests = 0;
    int mouseEvents = 0;
};
} // namespace aaxhost
