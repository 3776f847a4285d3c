#pragma once

#include "AaxSdk.h"
#include "RecordingCollection.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace aaxhost
{
// An AAX module (the DLL inside a .aaxplugin bundle, Contents/x64/<name>.aaxplugin) loaded the way
// a host loads one, with its ACF entry points and its export table as the loader sees them. The
// module stays loaded for the life of the process, as in a host that scanned it.
class AaxModule
{
public:
    struct ExportTable
    {
        std::string moduleName;             // the name the linker wrote into the export directory
        uint32_t ordinalBase = 0;
        uint32_t numFunctions = 0;
        std::vector<std::string> names;     // in the table's (sorted) order
        std::vector<uint32_t> nameOrdinals; // the ordinal of each name, base included
    };

    // A Unix path (as the test runner under Wine hands in) is read on drive Z:, where Wine shows
    // the Unix root.
    explicit AaxModule (const std::string& path);

    AaxModule (const AaxModule&) = delete;
    AaxModule& operator= (const AaxModule&) = delete;

    bool isLoaded() const { return module != nullptr; }
    const std::string& getError() const { return error; }
    HMODULE handle() const { return module; }

    void* entryPoint (const char* name) const;
    void* entryPointByOrdinal (uint16_t ordinal) const;
    ExportTable exportTable() const;

    ACFRESULT startup (IACFUnknown* host) const;
    ACFRESULT shutdown (IACFUnknown* host) const;
    ACFRESULT canUnloadNow (IACFUnknown* host) const;
    ACFRESULT sdkVersion (acfUInt64& version) const;

    // ACFRegisterPlugin with the host's factory; the plug-in's definition comes back as the
    // collection this host made for it (null if it handed back none, or not the host's).
    ACFRESULT registerPlugin (IACFUnknown* host, ACFPtr<RecordingCollection>& description) const;

private:
    HMODULE module = nullptr;
    std::string error;
};
} // namespace aaxhost
