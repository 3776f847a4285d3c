#pragma once

#include "AaxSdk.h"

#include <atomic>

namespace aaxhost
{
// The reference counting every object this host hands a plug-in needs: an ACF interface
// (COM-like) whose object goes when its last reference is released. An object starts with no
// reference; whoever makes one takes the first through QueryInterface, as a component factory does.
//
// Derived classes answer QueryInterface for their interfaces and for ownIid(), the host's private
// identity of its own objects: a host can get its object back from an interface pointer the plug-in
// passes in (a property map given to a component, say) without trusting a cast.
template <typename Interface>
class AcfObject : public Interface
{
public:
    AcfObject() = default;
    AcfObject (const AcfObject&) = delete;
    AcfObject& operator= (const AcfObject&) = delete;

    acfUInt32 ACFMETHODCALLTYPE AddRef() override { return ++references; }

    acfUInt32 ACFMETHODCALLTYPE Release() override
    {
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

protected:
    // Appended after the interface's own slots in the Microsoft ABI, so the plug-in's view of the
    // interface is unchanged.
    virtual ~AcfObject() = default;

    // Hands out this object as the interface asked for, with a reference for the caller.
    template <typename AsInterface>
    ACFRESULT handOut (AsInterface* self, void** out)
    {
        *out = self;
        AddRef();
        return ACF_OK;
    }

private:
    std::atomic<acfUInt32> references { 0 };
};

// The host's own object behind an interface pointer the plug-in hands back, with a reference for
// the caller; null when the pointer is not one of Recorded's (or is null).
template <typename Recorded>
Recorded* acquireOwn (IACFUnknown* unknown)
{
    void* object = nullptr;

    if (unknown == nullptr || unknown->QueryInterface (Recorded::ownIid(), &object) != ACF_OK)
        return nullptr;

    return static_cast<Recorded*> (object);
}
} // namespace aaxhost
