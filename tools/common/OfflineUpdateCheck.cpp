// Linked into every tool, test and benchmark executable (never into the plug-ins): from the start
// of the process, processors ask nobody whether a newer version exists. Their update thread is
// still started and joined exactly as in the plug-in, but it ends at once with no update, so no
// tool run, development run or CI job ever reaches the maker's site, and no instance waits for a
// network attempt (the framework spends at least 100 ms on even a refused loopback connection).
// Tests of the update check point instances at a loopback server with their own ScopedUpdateServer.

#include "tools/common/ScopedUpdateServer.h"

namespace
{
const ScopedUpdateServer askNobody { "" };
} // namespace
