/*
 * Loads a plug-in module, reads its export table straight from the mapped image and calls its ACF
 * entry points by name. A failed load leaves module null and a message in error; lookups then give
 * null, the table stays empty and the ACF calls return ACF_E_NOTIMPL, the same answer as for a
 * module that lacks the function. Callers can therefore use an unloaded module without a crash,
 * but cannot tell the two cases apart by the result alone.
 */
#include "AaxModule.h"

#include "WindowsPath.h"

namespace aaxhost
{
namespace
{
typedef ACFRESULT (ACFAPICALLTYPE* GetSdkVersionProc) (acfUInt64*);
} // namespace

AaxModule::AaxModule (const std::string& path)
{
    const auto windowsPath = windowsPathOf (path);
    module = LoadLibraryA (windowsPath.c_str());

    if (module == nullptr)
        error = "LoadLibrary failed for " + windowsPath + " (error " + std::to_string (GetLastError()) + ")";
}

void* AaxModule::entryPoint (const char* name) const
{
    return module != nullptr ? reinterpret_cast<void*> (GetProcAddress (module, name)) : nullptr;
}

void* AaxModule::entryPointByOrdinal (uint16_t ordinal) const
{
    // MAKEINTRESOURCEA puts the ordinal in the low word of a pointer whose other bits are zero,
    // which is how GetProcAddress tells an ordinal from a name.
    return module != nullptr ? reinterpret_cast<void*> (GetProcAddress (module, MAKEINTRESOURCEA (ordinal))) : nullptr;
}

AaxModule::ExportTable AaxModule::exportTable() const
{
    ExportTable table;

    if (module == nullptr)
        return table;

    // A loaded module's base address is its image: headers, then the export directory at its RVA.
    const auto* base = reinterpret_cast<const unsigned char*> (module);
    const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);

    if (dosHeader->e_magic != IMAGE_DOS_SIGNATURE)
        return table;

    // The 64-bit header layout is assumed, so this reads modules of 64-bit processes; the data
    // directories lie elsewhere in a 32-bit header.
    const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS64*> (base + dosHeader->e_lfanew);
    const auto& directory = ntHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];

    // A module that exports nothing has no directory here, and its table comes back empty.
    if (directory.VirtualAddress == 0 || directory.Size < sizeof (IMAGE_EXPORT_DIRECTORY))
        return table;

    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base + directory.VirtualAddress);
    table.moduleName = reinterpret_cast<const char*> (base + exports->Name);
    table.ordinalBase = exports->Base;
    table.numFunctions = exports->NumberOfFunctions;

    const auto* nameRvas = reinterpret_cast<const DWORD*> (base + exports->AddressOfNames);
    const auto* nameIndices = reinterpret_cast<const WORD*> (base + exports->AddressOfNameOrdinals);

    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    {
        table.names.emplace_back (reinterpret_cast<const char*> (base + nameRvas[i]));
        // The name table holds indices into the function table, not ordinals: with a base of 1,
        // index 6 is ordinal 7.
        table.nameOrdinals.push_back (exports->Base + nameIndices[i]);
    }

    return table;
}

ACFRESULT AaxModule::startup (IACFUnknown* host) const
{
    const auto proc = reinterpret_cast<ACFSTARTUPTYPE> (entryPoint ("ACFStartup"));
    return proc != nullptr ? proc (host) : ACF_E_NOTIMPL;
}

ACFRESULT AaxModule::shutdown (IACFUnknown* host) const
{
    const auto proc = reinterpret_cast<ACFSHUTDOWNTYPE> (entryPoint ("ACFShutdown"));
    return proc != nullptr ? proc (host) : ACF_E_NOTIMPL;
}

ACFRESULT AaxModule::canUnloadNow (IACFUnknown* host) const
{
    const auto proc = reinterpret_cast<ACFCANUNLOADNOWTYPE> (entryPoint ("ACFCanUnloadNow"));
    return proc != nullptr ? proc (host) : ACF_E_NOTIMPL;
}

ACFRESULT AaxModule::sdkVersion (acfUInt64& version) const
{
    const auto proc = reinterpret_cast<GetSdkVersionProc> (entryPoint ("ACFGetSDKVersion"));
    return proc != nullptr ? proc (&version) : ACF_E_NOTIMPL;
}

ACFRESULT AaxModule::registerPlugin (IACFUnknown* host, ACFPtr<RecordingCollection>& description) const
{
    // Cleared first, so that an early return or a failed call does not leave an earlier
    // description in place.
    description = nullptr;
    const auto proc = reinterpret_cast<ACFREGISTERPLUGINTYPE> (entryPoint ("ACFRegisterPlugin"));

    if (proc == nullptr)
        return ACF_E_NOTIMPL;

    IACFPluginDefinition* definition = nullptr;
    const auto result = proc (host, &definition);

    // Checked apart from result, so a definition handed out along with an error code is released
    // too.
    if (definition != nullptr)
    {
        description.attach (acquireOwn<RecordingCollection> (definition));
        // Gives up the reference the plug-in returned. This comes after acquireOwn, which still
        // needs the object alive.
        definition->Release();
    }

    return result;
}
} // namespace aaxhost
