/* shim: strnlen comes from the static part of the C runtime here (src/crt_strings.c), not from
   ucrtbase.dll: mingw-w64's ucrtbase import library, the list of real Windows exports the build
   checks every import against, leaves it out. */
#define strnlen __wine_hdr_strnlen
#include_next <string.h>
#undef strnlen
#ifndef __SHIM_STRING_H
#define __SHIM_STRING_H
#ifdef __cplusplus
extern "C" {
#endif
size_t __cdecl strnlen(const char *, size_t);
#ifdef __cplusplus
}
#endif
#endif
