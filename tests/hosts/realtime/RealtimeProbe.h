#pragma once

#include <cstddef>
#include <vector>

// Counts what a thread does that a real-time audio thread must not: heap allocations and frees
// (malloc, calloc, realloc, free and the aligned forms, which operator new and delete go through)
// and lock operations (pthread mutex, rwlock and spin locks, semaphore waits).
//
// The library defines those C library functions itself and forwards each call to the C library,
// so a program linked against it sees every call made anywhere in the process, plug-ins loaded
// later included. Only calls made by a thread between beginCounting and endCounting are counted;
// each is kept with the call stack it came from, so a report can say whose code made it.
class RealtimeProbe
{
public:
    enum class Kind { allocation, deallocation, lock };

    struct Event
    {
        Kind kind;
        const char* function;          // the C library function called
        int numFrames = 0;
        void* frames[32] {};
    };

    // Starts counting the calls this thread makes, after clearing earlier counts.
    static void beginCounting();
    // Stops counting on this thread.
    static void endCounting();

    static std::size_t count (Kind kind);
    // How many calls have been counted so far (the index the next one will get).
    static std::size_t numCounted();
    // The calls counted, with their call stacks (the first maxEvents of them).
    static std::vector<Event> events();

    // True when this process's calls really arrive here: another allocator (a sanitizer's
    // runtime, for example) may take the C library's place first.
    static bool isIntercepting();

    static constexpr std::size_t maxEvents = 1 << 16;
};
