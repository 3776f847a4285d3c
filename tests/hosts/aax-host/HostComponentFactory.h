#pragma once

#include "AcfObject.h"
#include "HostTraceLog.h"

#include <vector>

namespace aaxhost
{
// The host object a plug-in gets in ACFStartup and ACFRegisterPlugin: the factory of the objects it
// describes itself with (collection, effect and component descriptors, property maps) and of the
// host services. It offers nothing else: no description host (so no feature queries, such as
// which stem formats the host supports) and no host definition (no host version).
class HostComponentFactory : public AcfObject<IACFComponentFactory>
{
public:
    HostComponentFactory();

    HostTraceLog& traceLog() { return *log; }

    // Component identifiers the plug-in asked for that this host does not make.
    const std::vector<acfUID>& refusedComponents() const { return refused; }

    ACFRESULT ACFMETHODCALLTYPE QueryInterface (const acfIID& iid, void** out) override;

    ACFRESULT ACFMETHODCALLTYPE CreateComponent (const acfUID& componentId, IACFUnknown* outer, const acfIID& iid, void** out) override;
    ACFRESULT ACFMETHODCALLTYPE CreateInstance (const acfCLSID& classId, IACFUnknown* outer, const acfIID& iid, void** out) override;
    ACFRESULT ACFMETHODCALLTYPE GetClassFactory (const acfCLSID& classId, const acfIID& iid, void** out) override;
    ACFRESULT ACFMETHODCALLTYPE FindDefinition (const acfUID& uid, const acfIID& iid, IACFDefinition** definition) override;
    ACFRESULT ACFMETHODCALLTYPE EnumDefinitions (const acfUID& componentTypeId, IACFEnumDefinitions** enumerator) override;

private:
    ACFPtr<HostTraceLog> log;
    std::vector<acfUID> refused;
};
} // namespace aaxhost
