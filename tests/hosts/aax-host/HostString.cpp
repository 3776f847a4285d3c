/*
 * Routes both assignment operators through Set, so null text becomes an empty string.
 */
#include "HostString.h"

namespace aaxhost
{
AAX_IString& HostString::operator= (const AAX_IString& other)
{
    Set (other.Get());
    return *this;
}

AAX_IString& HostString::operator= (const char* newText)
{
    Set (newText);
    return *this;
}
} // namespace aaxhost
