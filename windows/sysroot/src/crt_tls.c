/* TLS directory for __declspec(thread)/thread_local (MSVC's tlssup.obj). */
#include <windows.h>
/* Gives the module the TLS directory that the Windows loader reads, whose callback runs the
   dynamic initialisers of thread_local variables when the process or a thread attaches. */
typedef void (__cdecl *_PVFV)(void);
ULONG _tls_index = 0;
#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = 0;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = 0;
/* dynamic initialisers of thread_local variables (clang puts them in .CRT$XDU) */
#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
__declspec(allocate(".CRT$XDA")) _PVFV __xd_a = 0;
__declspec(allocate(".CRT$XDZ")) _PVFV __xd_z = 0;
static void NTAPI __dyn_tls_init(PVOID h, DWORD reason, PVOID r) {
    (void)h; (void)r;
    if (reason != DLL_THREAD_ATTACH && reason != DLL_PROCESS_ATTACH) return;
    /* The linker sorts these sections by the name after the $, so pointers in .CRT$XDU land
       between the two markers; null slots, such as padding, are skipped. */
    for (_PVFV *p = &__xd_a + 1; p < &__xd_z; ++p) if (*p) (*p)();
}
__declspec(allocate(".CRT$XLC")) PIMAGE_TLS_CALLBACK __xl_c = __dyn_tls_init;
#pragma section(".rdata$T", long, read)
/* The callback list starts one past __xl_a because the loader stops at the first null, which
   __xl_z supplies. */
__declspec(allocate(".rdata$T")) const IMAGE_TLS_DIRECTORY64 _tls_used = {
    (ULONGLONG)&_tls_start, (ULONGLONG)&_tls_end, (ULONGLONG)&_tls_index,
    (ULONGLONG)(&__xl_a + 1), 0, 0 };
