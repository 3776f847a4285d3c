/*
 * Collects the trace messages and assertion failures a plug-in reports, and prints each to
 * standard error as it comes. The interface methods lead to addTrace and addAssertionFailure,
 * which build the line and append it under the mutex. Readers get copies made under the same
 * mutex, so they can read while other threads go on logging.
 */
#include "HostTraceLog.h"

#include <iostream>

namespace aaxhost
{
std::vector<std::string> HostTraceLog::traces() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The copy is made before the guard unlocks.
    return traceLines;
}

std::vector<std::string> HostTraceLog::assertionFailures() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return assertionLines;
}

ACFRESULT ACFMETHODCALLTYPE HostTraceLog::QueryInterface (const acfIID& iid, void** out)
{
    *out = nullptr;

    if (iid == IID_IACFUnknown || iid == IID_IAAXHostServicesV1 || iid == IID_IAAXHostServicesV2 || iid == IID_IAAXHostServicesV3)
        return handOut (static_cast<AAX_IACFHostServices_V3*> (this), out);

    return ACF_E_NOINTERFACE;
}

AAX_Result HostTraceLog::Assert (const char* file, int32_t line, const char* note)
{
    addAssertionFailure (file, line, note);
    return AAX_SUCCESS;
}

AAX_Result HostTraceLog::Trace (int32_t priority, const char* message)
{
    addTrace (priority, message);
    return AAX_SUCCESS;
}

// Recorded as an ordinary trace; no call stack is captured.
AAX_Result HostTraceLog::StackTrace (int32_t tracePriority, int32_t, const char* message)
{
    addTrace (tracePriority, message);
    return AAX_SUCCESS;
}

AAX_Result HostTraceLog::HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t) const
{
    addAssertionFailure (file, line, note);
    return AAX_SUCCESS;
}

void HostTraceLog::addTrace (int32_t priority, const char* message)
{
    const std::string text = "[plug-in trace " + std::to_string (priority) + "] " + (message != nullptr ? message : "");
    // Printed before locking, so slow output does not hold up readers. Lines from several threads
    // may therefore appear in another order than in the list.
    std::cerr << text << std::endl;

    const std::lock_guard<std::mutex> guard (lock);
    traceLines.push_back (text);
}

void HostTraceLog::addAssertionFailure (const char* file, int32_t line, const char* note) const
{
    const std::string text = std::string ("[plug-in assertion] ") + (file != nullptr ? file : "?") + ":" + std::to_string (line)
                             + " " + (note != nullptr ? note : "");
    std::cerr << text << std::endl;

    const std::lock_guard<std::mutex> guard (lock);
    assertionLines.push_back (text);
}
} // namespace aaxhost
