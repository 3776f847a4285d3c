#pragma once

#include <juce_core/juce_core.h>

// The folders the framework's LV2 hosting finds bundles in, for the test hosts.
//
// The framework searches the user's and the system's LV2 folders (~/.lv2, /usr/lib/lv2,
// /usr/local/lib/lv2) as soon as its LV2 hosting is made, before any folder it is asked to scan,
// and lilv keeps a plug-in from the first bundle it finds. On a machine where Palvero is
// installed the tests would load the installed copy and never the build. The test hosts are
// linked with lilv's option setter wrapped (-Wl,--wrap=lilv_world_set_option,
// cmake/PalveroTestHosting.cmake): while folders are set here, every LV2 search path the
// framework gives lilv is replaced with them.
namespace Lv2SearchPath
{
// From now on the framework's LV2 hosting searches these folders, in this order, and no other.
void searchOnly (const juce::StringArray& folders);
} // namespace Lv2SearchPath
