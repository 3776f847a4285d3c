/*
 * Loads a CLAP file, checks its entry and version, and calls init; a step that fails leaves its
 * reason in failure and the later ones are not tried. The destructor undoes just the steps that
 * succeeded, so instances must be gone before their module.
 */
#include "tests/hosts/clap-host/ClapModule.h"

#include "tests/hosts/clap-host/ClapMainThread.h"

#include <cstring>
#include <dlfcn.h>

ClapModule::ClapModule (std::string pathToLoad)
    : file (std::move (pathToLoad))
{
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps two
    // modules from binding to each other's symbols.
    handle = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        failure = "dlopen " + file + ": " + (reason != nullptr ? reason : "failed");
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));

    if (entry == nullptr)
    {
        failure = file + " has no clap_entry";
        return;
    }

    if (! clap_version_is_compatible (entry->clap_version))
    {
        failure = file + " is built on an incompatible CLAP version";
        // Back to null, so isLoaded() is false. The handle stays for the destructor to close.
        entry = nullptr;
        return;
    }

    // Hosts call init and deinit from their main thread.
    initialised = onClapMainThread ([this] { return entry->init (file.c_str()); });

    if (! initialised)
        failure = "clap_entry.init refused " + file;
}

ClapModule::~ClapModule()
{
    // Before dlclose, which may unmap the code deinit runs in, and only after an init that
    // returned true.
    if (initialised)
        onClapMainThread ([this] { entry->deinit(); });

    if (handle != nullptr)
        dlclose (handle);
}

const clap_plugin_factory* ClapModule::pluginFactory() const
{
    // CLAP allows get_factory only after a successful init.
    if (! isLoaded())
        return nullptr;

    return static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

std::vector<const clap_plugin_descriptor*> ClapModule::descriptors() const
{
    std::vector<const clap_plugin_descriptor*> found;

    if (auto* factory = pluginFactory())
        for (uint32_t i = 0, n = factory->get_plugin_count (factory); i < n; ++i)
            found.push_back (factory->get_plugin_descriptor (factory, i));

    return found;
}

bool ClapModule::holdsCode (const void* address) const
{
    Dl_info info {};

    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return false;

    // Both paths are resolved, so that a relative path or a symbolic link to the same file still
    // compares equal. A path that cannot be resolved gives null and counts as no match.
    char* resolvedOwner = realpath (info.dli_fname, nullptr);
    char* resolvedFile = realpath (file.c_str(), nullptr);
    const bool same = resolvedOwner != nullptr && resolvedFile != nullptr && std::strcmp (resolvedOwner, resolvedFile) == 0;
    // realpath allocated both results; free accepts the null of a failed one.
    std::free (resolvedOwner);
    std::free (resolvedFile);
    return same;
}
