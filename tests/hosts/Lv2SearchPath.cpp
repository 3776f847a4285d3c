/*
 * Swaps the value of lilv's search path option for folders held in one locked string. searchOnly
 * stores them and the wrapped setter reads them at each call, so they must be set before the
 * framework's LV2 hosting is made.
 */
#include "tests/hosts/Lv2SearchPath.h"

#include <mutex>
#include <string>

// lilv's C interface, as far as the wrapper needs it.
extern "C"
{
struct LilvWorldImpl;
struct LilvNodeImpl;

LilvNodeImpl* lilv_new_string (LilvWorldImpl* world, const char* text);
void lilv_node_free (LilvNodeImpl* node);
void __real_lilv_world_set_option (LilvWorldImpl* world, const char* uri, const LilvNodeImpl* value);
void __wrap_lilv_world_set_option (LilvWorldImpl* world, const char* uri, const LilvNodeImpl* value);
}

namespace
{
constexpr const char* lilvSearchPathOption = "http://drobilla.net/ns/lilv#lv2-path";

std::mutex searchPathLock;
std::string searchPath;
} // namespace

namespace Lv2SearchPath
{
void searchOnly (const juce::StringArray& folders)
{
    const std::lock_guard<std::mutex> lock (searchPathLock);
    // "/a" and "/b" become "/a:/b"; no folders give an empty string, which lets the caller's own
    // value through again.
    searchPath = folders.joinIntoString (":").toStdString();
}
} // namespace Lv2SearchPath

extern "C" void __wrap_lilv_world_set_option (LilvWorldImpl* world, const char* uri, const LilvNodeImpl* value)
{
    // Copied out so the lock is not held while lilv runs.
    std::string replacement;
    {
        const std::lock_guard<std::mutex> lock (searchPathLock);
        replacement = searchPath;
    }

    if (replacement.empty() || std::string (uri) != lilvSearchPathOption)
    {
        __real_lilv_world_set_option (world, uri, value);
        return;
    }

    auto* node = lilv_new_string (world, replacement.c_str());
    __real_lilv_world_set_option (world, uri, node);
    // The node was created here, so it is released here, after the setter has used it.
    lilv_node_free (node);
}
