/*
 * Takes the place of the C library's allocation and lock functions, passing each call through
 * note() before the real implementation. note() counts and records only on a thread that has
 * switched counting on, in storage shared by all threads. Allocator calls go on through glibc's
 * __libc_ entry points, which need no lookup; lock calls go on through next(), which finds the
 * real function by name. Results are read after beginCounting(), the code under test and
 * endCounting().
 */
#include "tests/hosts/realtime/RealtimeProbe.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>

// glibc's own entry points of its allocator, which these definitions forward to.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
}

namespace
{
// Plain thread-locals of the initial-exec model: reading them never calls into the allocator.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;
// Set while the probe itself is at work, so that allocations or locks made by backtrace are
// forwarded without being noted; otherwise note() could re-enter itself.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool insideProbe = false;

// Indexed by Kind's value: allocation 0, deallocation 1, lock 2.
std::atomic<std::size_t> counts[3];
std::atomic<std::size_t> numEvents { 0 };
// Fixed static storage, because a growing container would allocate from inside malloc.
RealtimeProbe::Event recorded[RealtimeProbe::maxEvents];

std::atomic<bool> sawOwnCall { false };

void note (RealtimeProbe::Kind kind, const char* function)
{
    if (! counting || insideProbe)
        return;

    insideProbe = true;
    counts[(int) kind].fetch_add (1);

    // Gives each call its own slot even when several threads count at once. The number keeps
    // rising when the array is full: index 65536 is counted but stores no event.
    const auto index = numEvents.fetch_add (1);
    if (index < RealtimeProbe::maxEvents)
    {
        auto& event = recorded[index];
        event.kind = kind;
        event.function = function;
        event.numFrames = backtrace (event.frames, (int) std::size (event.frames));
    }

    insideProbe = false;
}

// The C library's own lock functions, looked up on first use. The loader's lookup takes only its
// own internal locks, never these functions, so it cannot come back here.
template <typename Function>
Function next (std::atomic<void*>& slot, const char* name)
{
    // Threads racing on an empty slot look up the same name and store the same pointer, so no lock
    // is needed.
    auto* function = slot.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        // RTLD_NEXT searches only the objects after this one; finding the definition below instead
        // would recurse without end.
        function = dlsym (RTLD_NEXT, name);
        slot.store (function, std::memory_order_release);
    }

    return reinterpret_cast<Function> (function);
}

std::atomic<void*> mutexLock, mutexTryLock, mutexTimedLock, readLock, writeLock, spinLock, semWait, semTimedWait;
} // namespace

void RealtimeProbe::beginCounting()
{
    // The first backtrace loads the unwinder: do it before anything is counted.
    void* warmUp[4];
    backtrace (warmUp, 4);

    for (auto& c : counts)
        c.store (0);
    numEvents.store (0);
    // Comes last so that the warm-up is not counted. The flag belongs to this thread, but the
    // totals just cleared are shared: a second thread starting to count wipes the first one's
    // results.
    counting = true;
}

void RealtimeProbe::endCounting()
{
    counting = false;
}

std::size_t RealtimeProbe::count (Kind kind)
{
    return counts[(int) kind].load();
}

std::size_t RealtimeProbe::numCounted()
{
    return numEvents.load();
}

std::vector<RealtimeProbe::Event> RealtimeProbe::events()
{
    // Stops at what was stored, while numCounted() may be higher. The copy allocates, so on a
    // thread still counting it is noted too.
    const auto n = std::min (numEvents.load(), maxEvents);
    return std::vector<Event> (recorded, recorded + n);
}

bool RealtimeProbe::isIntercepting()
{
    // Cleared first, since an allocation made by backtrace inside note() sets it as well.
    sawOwnCall = false;
    // The volatile pointer keeps the compiler from removing the malloc and free as an unused pair.
    void* (*volatile allocate) (size_t) = &malloc;
    insideProbe = true;   // nothing to record: only whether this library's malloc ran
    auto* block = allocate (16);
    insideProbe = false;
    free (block);
    return sawOwnCall.load();
}

extern "C"
{
void* malloc (size_t size)
{
    if (insideProbe)
        sawOwnCall = true;
    note (RealtimeProbe::Kind::allocation, "malloc");
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "calloc");
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "realloc");
    return __libc_realloc (block, size);
}

void free (void* block)
{
    if (block != nullptr)
        note (RealtimeProbe::Kind::deallocation, "free");
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "memalign");
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "aligned_alloc");
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "posix_memalign");

    // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16, so 24 is
    // refused, while 32 & 31 is 0. A refused call is still noted and leaves *result alone.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}

void* valloc (size_t size)
{
    note (RealtimeProbe::Kind::allocation, "valloc");
    return __libc_valloc (size);
}

void* reallocarray (void* block, size_t count, size_t size)
{
    note (RealtimeProbe::Kind::allocation, "reallocarray");

    // Dividing finds the overflow without causing it: with 64-bit size_t, size 16 and count 2^60
    // exceed the limit of 2^60 - 1, where the product would wrap to 0. The old block stays
    // allocated.
    if (size != 0 && count > (size_t) -1 / size)
    {
        errno = ENOMEM;
        return nullptr;
    }

    return __libc_realloc (block, count * size);
}

void* pvalloc (size_t size)
{
    note (RealtimeProbe::Kind::allocation, "pvalloc");
    return __libc_pvalloc (size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    note (RealtimeProbe::Kind::lock, "pthread_mutex_lock");
    return next<int (*) (pthread_mutex_t*)> (mutexLock, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    // Noted before the attempt, so a try that finds the mutex taken counts too.
    note (RealtimeProbe::Kind::lock, "pthread_mutex_trylock");
    return next<int (*) (pthread_mutex_t*)> (mutexTryLock, "pthread_mutex_trylock") (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* deadline)
{
    note (RealtimeProbe::Kind::lock, "pthread_mutex_timedlock");
    return next<int (*) (pthread_mutex_t*, const timespec*)> (mutexTimedLock, "pthread_mutex_timedlock") (mutex, deadline);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    note (RealtimeProbe::Kind::lock, "pthread_rwlock_rdlock");
    return next<int (*) (pthread_rwlock_t*)> (readLock, "pthread_rwlock_rdlock") (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    note (RealtimeProbe::Kind::lock, "pthread_rwlock_wrlock");
    return next<int (*) (pthread_rwlock_t*)> (writeLock, "pthread_rwlock_wrlock") (lock);
}

int pthread_spin_lock (pthread_spinlock_t* lock)
{
    note (RealtimeProbe::Kind::lock, "pthread_spin_lock");
    return next<int (*) (pthread_spinlock_t*)> (spinLock, "pthread_spin_lock") (lock);
}

int sem_wait (sem_t* semaphore)
{
    note (RealtimeProbe::Kind::lock, "sem_wait");
    return next<int (*) (sem_t*)> (semWait, "sem_wait") (semaphore);
}

int sem_timedwait (sem_t* semaphore, const timespec* deadline)
{
    note (RealtimeProbe::Kind::lock, "sem_timedwait");
    return next<int (*) (sem_t*, const timespec*)> (semTimedWait, "sem_timedwait") (semaphore, deadline);
}
}
