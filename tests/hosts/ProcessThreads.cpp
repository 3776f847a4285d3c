/*
 * Walks a snapshot of every thread in the system and counts those whose owner is the calling
 * process.
 */
#include "tests/hosts/ProcessThreads.h"

#include <windows.h>

#include <tlhelp32.h>

int ProcessThreads::count()
{
    HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;

    THREADENTRY32 entry {};
    // Thread32First fails unless dwSize is set, which would leave the count at 0.
    entry.dwSize = sizeof (entry);
    const auto process = GetCurrentProcessId();
    int threads = 0;

    for (BOOL listed = Thread32First (snapshot, &entry); listed; listed = Thread32Next (snapshot, &entry))
        threads += entry.th32OwnerProcessID == process ? 1 : 0;

    CloseHandle (snapshot);
    return threads;
}
