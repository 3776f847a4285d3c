/* Two C runtime functions linked into every module instead of imported from ucrtbase.dll, which
   exports both: mingw-w64's ucrtbase import library, from which the build checks that every import
   exists on real Windows, does not list them (its own runtime supplies them), so importing them
   would leave two imports nothing here can confirm. */
#include <stddef.h>
#include <wchar.h>
#include <stdlib.h>

size_t __cdecl strnlen(const char *text, size_t maxLength)
{
    size_t length = 0;
    while (length < maxLength && text[length] != '\0')
        ++length;
    return length;
}

/* long double is double in the Microsoft ABI */
long double __cdecl wcstold(const wchar_t *text, wchar_t **end)
{
    return wcstod(text, end);
}
