#pragma once

#include "AcfObject.h"

#include <mutex>
#include <string>
#include <vector>

namespace aaxhost
{
// The host services a plug-in reaches from ACFStartup on (component AAXCompID_HostServices): its
// trace messages and failed assertions, kept for the tests and echoed to the error stream, as
// Pro Tools writes them to its log. Any thread may call it.
class HostTraceLog : public AcfObject<AAX_IACFHostServices_V3>
{
public:
    std::vector<std::string> traces() const;
    std::vector<std::string> assertionFailures() const;

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    AAX_Result Assert (const char* file, int32_t line, const char* note) override;
    AAX_Result Trace (int32_t priority, const char* message) override;
    AAX_Result StackTrace (int32_t tracePriority, int32_t stackTracePriority, const char* message) override;
    AAX_Result HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) const override;

private:
    void addTrace (int32_t priority, const char* message);
    void addAssertionFailure (const char* file, int32_t line, const char* note) const;

    mutable std::mutex lock;
    std::vector<std::string> traceLines;
    mutable std::vector<std::string> assertionLines;
};
} // namespace aaxhost
