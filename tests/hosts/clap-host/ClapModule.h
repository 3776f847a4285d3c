#pragma once

#include <clap/clap.h>

#include <string>
#include <vector>

// One CLAP module (a .clap file) loaded the way a CLAP host loads it: dlopen with its symbols kept
// to itself, clap_entry's init with the module's path, the plug-in factory, and deinit and dlclose
// when it goes. Two modules from two paths are two copies in the process, each whole.
class ClapModule
{
public:
    explicit ClapModule (std::string pathToLoad);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    // False (with error()) when the file would not load, has no clap_entry, or init refused.
    bool isLoaded() const { return entry != nullptr && initialised; }
    const std::string& error() const { return failure; }
    const std::string& path() const { return file; }

    const clap_plugin_entry* pluginEntry() const { return entry; }
    const clap_plugin_factory* pluginFactory() const;
    std::vector<const clap_plugin_descriptor*> descriptors() const;

    // True when code at address belongs to this module's file, as the loader mapped it.
    bool holdsCode (const void* address) const;

private:
    std::string file, failure;
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    bool initialised = false;
};
