/*
 * Records one thread's system calls by holding each until a second thread has seen it. The watched
 * thread installs a seccomp filter on itself and publishes the notification descriptor in
 * listener; the supervising thread, started by the constructor, waits for it, then receives,
 * records and releases the calls. The record is shared under callsLock, the descriptor and flags
 * as atomics.
 */
#include "tests/hosts/realtime/SystemCallWatch.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// supervisor is declared last in the class, so the members its thread reads are constructed before
// it starts.
SystemCallWatch::SystemCallWatch (std::function<std::size_t()> contextToNote)
    : context (std::move (contextToNote)),
      supervisor ([this] { supervise(); })
{
}

SystemCallWatch::~SystemCallWatch()
{
    finish();
}

bool SystemCallWatch::watchThisThread()
{
    // Every system call of this thread (and of threads it would start) goes to the supervisor.
    sock_filter program[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    // On x86-64 the jump skips one instruction and lands on USER_NOTIF; any other architecture
    // falls through to ALLOW.
    sock_fprog filter { (unsigned short) (sizeof (program) / sizeof (program[0])), program };

    // A filter may be installed without privileges once the thread can gain none.
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    {
        failure = std::string ("PR_SET_NO_NEW_PRIVS: ") + std::strerror (errno);
        return false;
    }

    const auto fd = (int) syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);

    if (fd < 0)
    {
        failure = std::string ("seccomp user notification: ") + std::strerror (errno);
        return false;
    }

    // From here on each system call of this thread waits for the supervisor, which is polling
    // for this store (a wake-up call would itself wait for it).
    listener.store (fd);
    return true;
}

void SystemCallWatch::supervise()
{
    while (listener.load() < 0)
    {
        // Lets the thread end when no filter was ever installed.
        if (finishing.load())
            return;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    const int fd = listener.load();

    for (;;)
    {
        pollfd waiting { fd, POLLIN, 0 };
        const auto ready = poll (&waiting, 1, 20);

        if (ready > 0 && (waiting.revents & POLLIN) != 0)
        {
            seccomp_notif request;
            // The kernel refuses a request buffer that is not zeroed.
            std::memset (&request, 0, sizeof (request));

            if (ioctl (fd, SECCOMP_IOCTL_NOTIF_RECV, &request) == 0)
            {
                if (counting.load())
                {
                    const std::lock_guard<std::mutex> hold (callsLock);
                    // The watched thread is still held in its call, so context() sees the state it
                    // had on making it. context() must not wait for that thread, or both hang.
                    noted.push_back ({ request.data.nr, request.data.instruction_pointer, context ? context() : 0 });
                }

                seccomp_notif_resp response;
                std::memset (&response, 0, sizeof (response));
                response.id = request.id;
                // CONTINUE requires the response's error and val to be zero, which the memset
                // provides.
                response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                ioctl (fd, SECCOMP_IOCTL_NOTIF_SEND, &response);
            }

            // Polls again before looking at finishing, so calls already waiting are answered
            // first; the 20 ms timeout lets a quiet loop notice the flag.
            continue;
        }

        // No watched thread left, or told to stop once it has ended.
        if ((ready > 0 && (waiting.revents & (POLLHUP | POLLERR)) != 0) || (ready == 0 && finishing.load()))
            break;
    }

    // With the descriptor closed, a thread still under the filter would get ENOSYS from its system
    // calls, so it has to end first.
    close (fd);
}

void SystemCallWatch::finish()
{
    finishing.store (true);

    // Makes a repeated call do nothing, such as the destructor's after an explicit finish().
    if (supervisor.joinable())
        supervisor.join();
}

std::vector<SystemCallWatch::Call> SystemCallWatch::calls() const
{
    const std::lock_guard<std::mutex> hold (callsLock);
    return noted;
}

std::string SystemCallWatch::nameOf (int number)
{
    switch (number)
    {
        case SYS_read: return "read";
        case SYS_write: return "write";
        case SYS_openat: return "openat";
        case SYS_close: return "close";
        case SYS_mmap: return "mmap";
        case SYS_munmap: return "munmap";
        case SYS_mprotect: return "mprotect";
        case SYS_brk: return "brk";
        case SYS_madvise: return "madvise";
        case SYS_futex: return "futex";
        case SYS_sched_yield: return "sched_yield";
        case SYS_nanosleep: return "nanosleep";
        case SYS_clock_nanosleep: return "clock_nanosleep";
        case SYS_clock_gettime: return "clock_gettime";
        case SYS_gettid: return "gettid";
        case SYS_getpid: return "getpid";
        case SYS_ioctl: return "ioctl";
        case SYS_poll: return "poll";
        case SYS_rt_sigprocmask: return "rt_sigprocmask";
        case SYS_sched_getaffinity: return "sched_getaffinity";
        // A number not listed stays readable: 999 gives "system call 999".
        default: return "system call " + std::to_string (number);
    }
}
