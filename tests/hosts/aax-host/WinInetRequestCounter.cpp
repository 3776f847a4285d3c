/*
 * Records the connections and requests one module makes through WinINet by swapping two slots of
 * its import table. installIn has patchImport find each slot, save the address it held and put a
 * counting function there. From then on a call from the module lands in that function, which
 * appends an entry under the lock and then calls the saved address with the same arguments.
 * connections and requests hand out what has been gathered so far. The lock, the two lists and the
 * two saved addresses are static, so the whole process shares one set.
 */
#include "WinInetRequestCounter.h"

#include <cstring>

namespace aaxhost
{
namespace
{
// The saved addresses are plain void pointers, so these types alone fix how they are called:
// parameters and calling convention must match the WinINet functions exactly.
typedef void* (__stdcall* InternetConnectProc) (void*, const wchar_t*, unsigned short, const wchar_t*, const wchar_t*, unsigned long,
                                                  unsigned long, uintptr_t);
typedef void* (__stdcall* HttpOpenRequestProc) (void*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t**,
                                                  unsigned long, uintptr_t);

// Null becomes an empty string, so a request opened without a verb is recorded with an empty one.
std::string utf8Of (const wchar_t* text)
{
    if (text == nullptr)
        return {};

    // With length -1 the size includes the terminating zero: "GET" gives 4, so the string is made
    // 3 long. A failed conversion gives 0 and ends as an empty string.
    const int sizeBytes = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted ((size_t) (sizeBytes > 0 ? sizeBytes - 1 : 0), '\0');

    // The second call writes the terminator too, onto the zero that std::string already keeps
    // behind its last character.
    if (sizeBytes > 1)
        WideCharToMultiByte (CP_UTF8, 0, text, -1, converted.data(), sizeBytes, nullptr, nullptr);

    return converted;
}

// Points module's import of dllName!functionName at replacement; the address it held before comes
// back in original. False when the module imports no such function by name.
bool patchImport (HMODULE module, const char* dllName, const char* functionName, void* replacement, void*& original)
{
    // A module handle is the address its image is mapped at, and every offset in the headers
    // counts from there. The 64-bit header types require a 64-bit module.
    auto* base = reinterpret_cast<unsigned char*> (module);
    const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS64*> (base + dosHeader->e_lfanew);
    const auto& directory = ntHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];

    if (directory.VirtualAddress == 0)
        return false;

    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + directory.VirtualAddress); descriptor->Name != 0; ++descriptor)
    {
        // DLL names compare without regard to case, function names exactly. Without
        // OriginalFirstThunk there are no names left to search, as the loader has overwritten the
        // other table with addresses.
        if (_stricmp (reinterpret_cast<const char*> (base + descriptor->Name), dllName) != 0 || descriptor->OriginalFirstThunk == 0)
            continue;

        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*> (base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*> (base + descriptor->FirstThunk);

        // Both tables run in parallel: entry n of names tells which function slot n calls, so they
        // must advance together, also past skipped entries.
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            // An import by ordinal carries a number in place of a name offset, so it must be
            // skipped before the offset is followed.
            if (IMAGE_SNAP_BY_ORDINAL64 (names->u1.Ordinal))
                continue;

            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);

            if (std::strcmp (reinterpret_cast<const char*> (byName->Name), functionName) != 0)
                continue;

            DWORD oldProtection = 0;

            // The loader may have left the import table read-only; writing without this would
            // fault.
            if (! VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), PAGE_READWRITE, &oldProtection))
                return false;

            // Saved before the slot changes, so the replacement has somewhere to pass a call on to
            // as soon as it can be reached.
            original = reinterpret_cast<void*> (slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONGLONG> (replacement);
            VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), oldProtection, &oldProtection);
            return true;
        }
    }

    return false;
}
} // namespace

std::mutex WinInetRequestCounter::lock;
std::vector<WinInetRequestCounter::Connection> WinInetRequestCounter::madeConnections;
std::vector<WinInetRequestCounter::Request> WinInetRequestCounter::openedRequests;
void* WinInetRequestCounter::originalInternetConnect = nullptr;
void* WinInetRequestCounter::originalHttpOpenRequest = nullptr;

bool WinInetRequestCounter::installIn (HMODULE module)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Once both addresses are saved, later calls return true without looking at module, even if it
    // is another one or null.
    if (originalInternetConnect != nullptr && originalHttpOpenRequest != nullptr)
        return true;

    return module != nullptr
        && patchImport (module, "WININET.dll", "InternetConnectW", reinterpret_cast<void*> (&countedInternetConnect), originalInternetConnect)
        && patchImport (module, "WININET.dll", "HttpOpenRequestW", reinterpret_cast<void*> (&countedHttpOpenRequest), originalHttpOpenRequest);
}

std::vector<WinInetRequestCounter::Connection> WinInetRequestCounter::connections()
{
    // The copy is made while the lock is held, so a test can walk it while the module's threads go
    // on recording.
    const std::lock_guard<std::mutex> guard (lock);
    return madeConnections;
}

std::vector<WinInetRequestCounter::Request> WinInetRequestCounter::requests()
{
    const std::lock_guard<std::mutex> guard (lock);
    return openedRequests;
}

void* __stdcall WinInetRequestCounter::countedInternetConnect (void* session, const wchar_t* server, unsigned short port, const wchar_t* user,
                                                               const wchar_t* password, unsigned long service, unsigned long flags, uintptr_t context)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        madeConnections.push_back ({ utf8Of (server), port });
    }

    // The lock is released by now, so a slow connect does not hold up other threads, and a call
    // that comes back through the hook cannot deadlock.
    return reinterpret_cast<InternetConnectProc> (originalInternetConnect) (session, server, port, user, password, service, flags, context);
}

void* __stdcall WinInetRequestCounter::countedHttpOpenRequest (void* connection, const wchar_t* verb, const wchar_t* object, const wchar_t* version,
                                                               const wchar_t* referrer, const wchar_t** acceptTypes, unsigned long flags, uintptr_t context)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        openedRequests.push_back ({ utf8Of (verb), utf8Of (object), (uint32_t) flags });
    }

    return reinterpret_cast<HttpOpenRequestProc> (originalHttpOpenRequest) (connection, verb, object, version, referrer, acceptTypes, flags, context);
}
} // namespace aaxhost
