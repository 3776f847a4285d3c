#pragma once

#include <string>
#include <vector>

#include "Vst2HostView.h"

namespace vst2host
{
// A VST 2 module loaded the way a host loads one (dlopen, or LoadLibrary on Windows) and the
// effects created from its entry point. Every effect it opens is closed when it goes; the module
// itself stays loaded for the life of the process, as in a host that scanned it.
class Vst2Module
{
public:
    // Loads the module at path; on Windows a Unix path (as the test runner under Wine hands in) is
    // read on drive Z:, where Wine shows the Unix root.
    explicit Vst2Module (const std::string& path);
    ~Vst2Module();

    Vst2Module (const Vst2Module&) = delete;
    Vst2Module& operator= (const Vst2Module&) = delete;

    bool isLoaded() const { return entryPoint != nullptr; }
    const std::string& getError() const { return error; }

    // A new effect from the entry point, already sent the open opcode; null if the module made none.
    Effect* openEffect();

    static IntPtr dispatch (Effect*, std::int32_t opcode, std::int32_t index = 0, IntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f);

private:
    static IntPtr hostCallback (Effect*, std::int32_t opcode, std::int32_t, IntPtr, void*, float);

    EntryPoint entryPoint = nullptr;
    std::string error;
    std::vector<Effect*> opened;
};
} // namespace vst2host
