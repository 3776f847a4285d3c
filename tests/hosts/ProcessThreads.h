#pragma once

// The threads of the running process as Windows lists them (a Toolhelp snapshot), for the tests
// that open and close a plug-in's panel in the test process: a thread left behind by each panel
// shows in the count.
namespace ProcessThreads
{
// How many threads the process has now; -1 when Windows gives no list.
int count();
} // namespace ProcessThreads
