#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace aaxhost
{
// Counts the HTTP requests a loaded module opens through WinINet, the way the framework's Windows
// networking makes them: its import-table entries for InternetConnectW and HttpOpenRequestW are
// pointed at counting functions that pass every call on unchanged. Only calls made from that
// module are seen, from any of its threads; a module that finds these functions at run time
// instead of importing them would go unseen (installIn then reports it).
class WinInetRequestCounter
{
public:
    struct Connection
    {
        std::string server;
        unsigned port;
    };

    struct Request
    {
        std::string verb;
        std::string object; // path and query
        uint32_t flags;     // INTERNET_FLAG_*
    };

    // The one counter of the process, patched into module's imports on the first call. False if
    // the module does not import both functions from WININET.dll.
    static bool installIn (HMODULE module);

    static std::vector<Connection> connections();
    static std::vector<Request> requests();

private:
    WinInetRequestCounter() = delete;

    static void* __stdcall countedInternetConnect (void* session, const wchar_t* server, unsigned short port, const wchar_t* user,
                                                   const wchar_t* password, unsigned long service, unsigned long flags, uintptr_t context);
    static void* __stdcall countedHttpOpenRequest (void* connection, const wchar_t* verb, const wchar_t* object, const wchar_t* version,
                                                   const wchar_t* referrer, const wchar_t** acceptTypes, unsigned long flags, uintptr_t context);

    static std::mutex lock;
    static std::vector<Connection> madeConnections;
    static std::vector<Request> openedRequests;
    static void* originalInternetConnect;
    static void* originalHttpOpenRequest;
};
} // namespace aaxhost
