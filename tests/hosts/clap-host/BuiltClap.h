#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/clap-host/ClapInstance.h"
#include "tests/hosts/clap-host/ClapModule.h"

// The Palvero.clap this build made, as the CLAP tests load it: one module for the whole test
// program, as a host keeps a module loaded while it has instances of it, and instances of it whose
// host is checked, when they go, for any complaint the plug-in logged about the host or itself.
namespace BuiltClap
{
inline const std::string pluginId = "com.korvensona.Palvero";

inline ClapModule& module()
{
    static ClapModule loaded (PALVERO_CLAP_BINARY);
    return loaded;
}

struct DestroyAndCheck
{
    void operator() (ClapInstance* instance) const
    {
        instance->destroy();
        EXPECT_EQ (instance->host().misbehaviour(), std::vector<std::string> {}) << "the plug-in logged about the host";
        delete instance;
    }
};

using Instance = std::unique_ptr<ClapInstance, DestroyAndCheck>;

// An instance of Palvero from the module (null, with a failure, when none is made).
inline Instance instantiate (ClapModule& from = module(), ClapHost::Offers offers = {})
{
    Instance instance (new ClapInstance (from, pluginId, offers));

    if (! instance->isMade())
    {
        ADD_FAILURE() << "no Palvero from " << from.path() << ": " << instance->error() << " " << from.error();
        return nullptr;
    }

    return instance;
}
} // namespace BuiltClap
