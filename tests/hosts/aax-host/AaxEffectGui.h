#pragma once

#include "AaxEffectInstance.h"
#include "HostViewContainer.h"
#include "RecordingEffectDescriptor.h"

#include <string>

namespace aaxhost
{
// An instance's GUI as Pro Tools opens one: made through the effect's Create_EffectGUI procedure,
// initialised with the instance's controller (through which it finds the instance's data model),
// then given a view container to put its window in, and later taken out of it again.
class AaxEffectGui
{
public:
    AaxEffectGui (const RecordingEffectDescriptor& effect, AaxEffectInstance& instance);
    ~AaxEffectGui();

    AaxEffectGui (const AaxEffectGui&) = delete;
    AaxEffectGui& operator= (const AaxEffectGui&) = delete;

    // Empty once the GUI is initialised; otherwise where it stopped.
    const std::string& error() const { return problem; }

    AAX_Result attachTo (HostViewContainer& container);
    AAX_Result detach();
    AAX_Result viewSize (AAX_Point& size) const;

private:
    std::string problem;
    ACFPtr<AAX_IACFEffectGUI> gui;
    bool initialized = false;
};
} // namespace aaxhost
