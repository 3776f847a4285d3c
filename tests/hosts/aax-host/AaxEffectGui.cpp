/*
 * Drives a plug-in's GUI object through the calls a host makes: construction creates and
 * initialises it, attachTo and detach pass it a view container or null, and destruction
 * uninitialises it. A construction step that fails leaves its message in problem, so error() must
 * be empty before the other calls, which use gui unchecked.
 */
#include "AaxEffectGui.h"

namespace aaxhost
{
AaxEffectGui::AaxEffectGui (const RecordingEffectDescriptor& effect, AaxEffectInstance& instance)
{
    const auto create = reinterpret_cast<AAXCreateObjectProc> (effect.procPtr (kAAX_ProcPtrID_Create_EffectGUI));

    if (create == nullptr)
    {
        problem = "the effect registered no Create_EffectGUI procedure";
        return;
    }

    IACFUnknown* made = create();

    if (made == nullptr || made->QueryInterface (IID_IAAXEffectGUIV1, reinterpret_cast<void**> (gui.outArg())) != ACF_OK)
    {
        problem = "Create_EffectGUI made no object with the effect GUI interface";
        return;
    }

    const auto result = gui->Initialize (static_cast<AAX_IACFController_V5*> (&instance.controller()));
    // Set even when Initialize fails, so the destructor still calls Uninitialize; it stays false
    // when there is no object to call.
    initialized = true;

    if (result != AAX_SUCCESS)
        problem = "Initialize returned " + std::to_string (result);
}

AaxEffectGui::~AaxEffectGui()
{
    if (initialized)
        gui->Uninitialize();
}

AAX_Result AaxEffectGui::attachTo (HostViewContainer& container)
{
    return gui->SetViewContainer (static_cast<AAX_IACFViewContainer_V3*> (&container));
}

AAX_Result AaxEffectGui::detach()
{
    return gui->SetViewContainer (nullptr);
}

AAX_Result AaxEffectGui::viewSize (AAX_Point& size) const
{
    return gui.inArg()->GetViewSize (&size);
}
} // namespace aaxhost
