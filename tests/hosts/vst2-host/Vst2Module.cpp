/*
 * Loads a plug-in module by path, looks up its entry point and drives the effects that entry point
 * makes. loadSymbol yields the address or null, and openEffect calls it with hostCallback, records
 * the effect and then sends open. The destructor sends close to every recorded effect. The library
 * handle is not kept, so nothing here unloads the module.
 */
#include "Vst2Module.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace vst2host
{
namespace
{
void* loadSymbol (const std::string& path, const char* name, std::string& error)
{
#if defined(_WIN32)
    std::string windowsPath = path;

    // Must come before the slashes are turned, as it looks for a forward one: /tmp/a.dll becomes
    // Z:/tmp/a.dll, then Z:\tmp\a.dll.
    if (! windowsPath.empty() && windowsPath.front() == '/')
        windowsPath = "Z:" + windowsPath;

    for (auto& c : windowsPath)
        if (c == '/')
            c = '\\';

    auto* module = LoadLibraryA (windowsPath.c_str());

    if (module == nullptr)
    {
        error = "LoadLibrary failed for " + windowsPath + " (error " + std::to_string (GetLastError()) + ")";
        return nullptr;
    }

    auto* symbol = reinterpret_cast<void*> (GetProcAddress (module, name));
#else
    auto* module = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
    {
        error = dlerror();
        return nullptr;
    }

    auto* symbol = dlsym (module, name);
#endif

    if (symbol == nullptr)
        error = std::string (name) + " is not exported by " + path;

    return symbol;
}
} // namespace

Vst2Module::Vst2Module (const std::string& path)
    : entryPoint (reinterpret_cast<EntryPoint> (loadSymbol (path, "VSTPluginMain", error)))
{
}

Vst2Module::~Vst2Module()
{
    for (auto* effect : opened)
        dispatch (effect, op::close);
}

Effect* Vst2Module::openEffect()
{
    if (entryPoint == nullptr)
        return nullptr;

    // A plug-in may call back for the host version before this returns, so hostCallback uses
    // neither the effect nor the module object.
    auto* effect = entryPoint (hostCallback);

    if (effect != nullptr)
    {
        opened.push_back (effect);
        dispatch (effect, op::open);
    }

    return effect;
}

IntPtr Vst2Module::dispatch (Effect* effect, std::int32_t opcode, std::int32_t index, IntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

// A host with no transport, no automation recording and no capabilities beyond its version: the
// plug-in has to work with the least a host offers.
IntPtr Vst2Module::hostCallback (Effect*, std::int32_t opcode, std::int32_t, IntPtr, void*, float)
{
    return opcode == hostOp::version ? interfaceVersion : 0;
}
} // namespace vst2host
