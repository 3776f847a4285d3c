#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/hosts/clap-host/ClapHost.h"
#include "tests/hosts/clap-host/ClapModule.h"

// One plug-in instance made from a module's factory with a host of its own, and what a host does
// with it on its main thread: init, its extensions, activation, parameters, state. Processing is
// on an audio thread (ClapProcessing.h). Every call here goes to the main thread by itself.
class ClapInstance
{
public:
    ClapInstance (const ClapModule& module, const std::string& pluginId, ClapHost::Offers offers = {});
    // Deactivates and destroys what is still there, on the main thread.
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    // False (with error()) when the factory made nothing or init failed.
    bool isMade() const { return plugin != nullptr; }
    const std::string& error() const { return failure; }

    const clap_plugin* clapPlugin() const { return plugin; }
    ClapHost& host() { return *hostSide; }
    const ClapHost& host() const { return *hostSide; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    bool activate (double sampleRateHz, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active; }

    // Destroys the plug-in now; the host stays, to be asked what the plug-in left registered.
    void destroy();

    // --- Parameters (clap.params) ---------------------------------------------------------
    std::vector<clap_param_info> parameters() const;
    std::optional<clap_param_info> parameterNamed (const std::string& name) const;
    // The id of the parameter of that name (CLAP_INVALID_ID when there is none).
    clap_id idOf (const std::string& name) const;
    std::optional<double> valueOf (clap_id id) const;
    std::optional<std::string> textFor (clap_id id, double value) const;
    std::optional<double> valueForText (clap_id id, const std::string& text) const;

    // Sets values the way a host restores or changes them while the plug-in does not process:
    // one params.flush with one value event each.
    void setValues (const std::vector<std::pair<clap_id, double>>& values);
    // Sets values by parameter name.
    void setValuesNamed (const std::vector<std::pair<std::string, double>>& values);

    // The cookie the plug-in gave for a parameter, which hosts hand back in its events.
    void* cookieOf (clap_id id) const;

    // --- State (clap.state) ----------------------------------------------------------------
    // The saved state, or nothing when save failed.
    std::optional<std::vector<uint8_t>> saveState() const;
    // Loads state through a stream that hands over at most bytesPerRead at each read.
    bool loadState (const std::vector<uint8_t>& state, size_t bytesPerRead = 1 << 20);

private:
    std::unique_ptr<ClapHost> hostSide;
    const clap_plugin* plugin = nullptr;
    std::string failure;
    bool active = false;

    struct Cookie { clap_id id; void* cookie; };
    std::vector<Cookie> cookies;
};
