/*
 * Takes one plug-in instance through its CLAP life, from creation and init to activation and
 * destruction, with parameters and state in between. Calls into the plug-in are wrapped in
 * onClapMainThread, so a caller on another thread blocks until the main thread has done the work.
 * The plugin pointer is null when making it failed and after destroy(); extension() then gives
 * null too, which is how the queries end empty instead of reaching a plug-in that is gone. Two
 * small memory streams carry state between byte vectors and the plug-in.
 */
#include "tests/hosts/clap-host/ClapInstance.h"

#include "tests/hosts/clap-host/ClapEvents.h"

#include <algorithm>
#include <cstring>

namespace
{
// Collects what the plug-in writes, taking each write whole. The stream's ctx is this object's own
// address, so use it where it was made: the stream of a copy would still write into the first
// object.
struct MemoryOutput
{
    std::vector<uint8_t> bytes;

    clap_ostream stream { this, [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryOutput*> (s->ctx);
        const auto* data = static_cast<const uint8_t*> (buffer);
        self.bytes.insert (self.bytes.end(), data, data + size);
        return (int64_t) size;
    } };
};

// Hands out a byte vector in pieces. It only refers to the vector, which must outlive it, and like
// MemoryOutput it must not be copied, since ctx points to the object itself.
struct MemoryInput
{
    const std::vector<uint8_t>& bytes;
    size_t bytesPerRead;
    size_t position = 0;

    clap_istream stream { this, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryInput*> (s->ctx);
        // The smallest of the plug-in's buffer, the limit per read and what is left. With 10
        // bytes, a limit of 4 and a buffer of 64, the reads give 4, 4, 2 and then 0, which means
        // end of stream.
        const auto n = std::min<uint64_t> ({ size, self.bytesPerRead, self.bytes.size() - self.position });
        std::memcpy (buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return (int64_t) n;
    } };
};
} // namespace

ClapInstance::ClapInstance (const ClapModule& module, const std::string& pluginId, ClapHost::Offers offers)
    : hostSide (std::make_unique<ClapHost> (offers))
{
    onClapMainThread ([&]
    {
        const auto* factory = module.pluginFactory();

        if (factory == nullptr)
        {
            // The module's own error, when it has one, says why there is no factory.
            failure = "no plug-in factory in " + module.path() + (module.error().empty() ? "" : ": " + module.error());
            return;
        }

        plugin = factory->create_plugin (factory, hostSide->clapHost(), pluginId.c_str());

        if (plugin == nullptr)
        {
            failure = "the factory made no " + pluginId;
            return;
        }

        // Attached before init, because a plug-in may already call its host from there, for
        // example to register a timer.
        hostSide->attach (plugin);

        // CLAP wants an instance destroyed even when its init failed. Setting plugin back to null
        // makes isMade() false and leaves the destructor nothing to do.
        if (! plugin->init (plugin))
        {
            failure = "init failed";
            hostSide->attach (nullptr);
            plugin->destroy (plugin);
            plugin = nullptr;
            return;
        }

        // The cookies are gathered once, so that setValues can put them in its events without
        // listing the parameters again.
        if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
            for (uint32_t i = 0, n = params->count (plugin); i < n; ++i)
            {
                clap_param_info info {};
                if (params->get_info (plugin, i, &info))
                    cookies.push_back ({ info.id, info.cookie });
            }
    });
}

ClapInstance::~ClapInstance()
{
    destroy();
}

// Can be called more than once: a second call, or the destructor after it, finds plugin null and
// returns.
void ClapInstance::destroy()
{
    onClapMainThread ([this]
    {
        if (plugin == nullptr)
            return;

        // CLAP allows destroy only on a deactivated instance, so this comes first.
        if (active)
            plugin->deactivate (plugin);

        active = false;
        hostSide->attach (nullptr);
        plugin->destroy (plugin);
        plugin = nullptr;
    });
}

bool ClapInstance::activate (double sampleRateHz, uint32_t minFrames, uint32_t maxFrames)
{
    return onClapMainThread ([&]
    {
        // False also when the instance is already active; the running activation and its sample
        // rate and block limits then stay as they are.
        if (plugin == nullptr || active)
            return false;

        active = plugin->activate (plugin, sampleRateHz, minFrames, maxFrames);
        return active;
    });
}

void ClapInstance::deactivate()
{
    onClapMainThread ([this]
    {
        // Does nothing on an instance that is not active, so it may be called without asking
        // isActive() first.
        if (plugin != nullptr && active)
            plugin->deactivate (plugin);

        active = false;
    });
}

std::vector<clap_param_info> ClapInstance::parameters() const
{
    return onClapMainThread ([this]
    {
        std::vector<clap_param_info> infos;

        if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
            for (uint32_t i = 0, n = params->count (plugin); i < n; ++i)
            {
                // Zeroed for each index, so nothing of the previous parameter is carried over. An
                // index the plug-in refuses is left out, so positions in the result need not be
                // the plug-in's indices.
                clap_param_info info {};
                if (params->get_info (plugin, i, &info))
                    infos.push_back (info);
            }

        return infos;
    });
}

std::optional<clap_param_info> ClapInstance::parameterNamed (const std::string& name) const
{
    // Exact, case-sensitive match; of two parameters with one name the first listed wins. The
    // whole list is asked for again at each call.
    for (const auto& info : parameters())
        if (name == info.name)
            return info;

    return std::nullopt;
}

clap_id ClapInstance::idOf (const std::string& name) const
{
    const auto info = parameterNamed (name);
    return info ? info->id : CLAP_INVALID_ID;
}

std::optional<double> ClapInstance::valueOf (clap_id id) const
{
    return onClapMainThread ([&]() -> std::optional<double>
    {
        double value = 0.0;
        const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

        // Nothing when there is no plug-in, no params extension or no such value, so a real 0.0
        // can be told from a failure.
        if (params == nullptr || ! params->get_value (plugin, id, &value))
            return std::nullopt;

        return value;
    });
}

std::optional<std::string> ClapInstance::textFor (clap_id id, double value) const
{
    return onClapMainThread ([&]() -> std::optional<std::string>
    {
        char text[CLAP_NAME_SIZE] {};
        const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

        if (params == nullptr || ! params->value_to_text (plugin, id, value, text, sizeof (text)))
            return std::nullopt;

        // The length is bounded by the buffer, so text that fills it without a terminating zero is
        // not read past its end.
        return std::string (text, strnlen (text, sizeof (text)));
    });
}

std::optional<double> ClapInstance::valueForText (clap_id id, const std::string& text) const
{
    return onClapMainThread ([&]() -> std::optional<double>
    {
        double value = 0.0;
        const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

        // The plug-in does the parsing; text it refuses gives nothing, not 0.0.
        if (params == nullptr || ! params->text_to_value (plugin, id, text.c_str(), &value))
            return std::nullopt;

        return value;
    });
}

void* ClapInstance::cookieOf (clap_id id) const
{
    for (const auto& c : cookies)
        if (c.id == id)
            return c.cookie;

    // Null is a valid cookie in CLAP: the plug-in then finds the parameter by its id.
    return nullptr;
}

// The events are put together on the calling thread and only the flush goes to the main thread.
// All have time 0 and keep the order of values, so for an id given twice the later value comes
// last. What the plug-in sends back in out is dropped.
void ClapInstance::setValues (const std::vector<std::pair<clap_id, double>>& values)
{
    ClapInputEvents in (values.size());
    ClapOutputEvents out (64);

    for (const auto& [id, value] : values)
        in.addParamValue (0, id, cookieOf (id), value);

    onClapMainThread ([&]
    {
        if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
            params->flush (plugin, in.list(), out.list());
    });
}

void ClapInstance::setValuesNamed (const std::vector<std::pair<std::string, double>>& values)
{
    std::vector<std::pair<clap_id, double>> byId;

    // A name that is not found becomes CLAP_INVALID_ID and still makes an event.
    for (const auto& [name, value] : values)
        byId.emplace_back (idOf (name), value);

    setValues (byId);
}

std::optional<std::vector<uint8_t>> ClapInstance::saveState() const
{
    return onClapMainThread ([this]() -> std::optional<std::vector<uint8_t>>
    {
        MemoryOutput output;
        const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);

        // When save reports failure, the bytes written so far are dropped with the stream, so a
        // partial state is not returned.
        if (state == nullptr || ! state->save (plugin, &output.stream))
            return std::nullopt;

        return output.bytes;
    });
}

bool ClapInstance::loadState (const std::vector<uint8_t>& bytes, size_t bytesPerRead)
{
    return onClapMainThread ([&]
    {
        // At least one byte per read: a limit of 0 would make the first read return 0, which the
        // plug-in would take for the end of the state.
        MemoryInput input { bytes, std::max<size_t> (1, bytesPerRead) };
        const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
        return state != nullptr && state->load (plugin, &input.stream);
    });
}
