#pragma once

#include "AaxSdk.h"

#include <string>

namespace aaxhost
{
// The string object a host passes where the plug-in writes text back (parameter names, IDs,
// value strings): AAX_IString over a std::string.
class HostString : public AAX_IString
{
public:
    HostString() = default;
    explicit HostString (std::string initialText) : text (std::move (initialText)) {}

    const std::string& str() const { return text; }

    uint32_t Length() const override { return (uint32_t) text.size(); }
    uint32_t MaxLength() const override { return maxLengthBytes; }
    const char* Get() const override { return text.c_str(); }
    void Set (const char* newText) override { text = newText != nullptr ? newText : ""; }
    AAX_IString& operator= (const AAX_IString& other) override;
    AAX_IString& operator= (const char* newText) override;

    // Longer than any name or value string a plug-in has reason to write.
    static constexpr uint32_t maxLengthBytes = 1u << 16;

private:
    std::string text;
};
} // namespace aaxhost
