// The LV2 entry points a host looks up in libPalvero.so. The framework's LV2 client defines its
// own two under other names (cmake/PalveroFormats.cmake renames them); these stand in front.
//
// Why: users end up with two copies of the bundle installed (the package in /usr/lib/lv2 beside a
// build of their own or an old copy in ~/.lv2). A lilv-based host that sees both takes the
// plug-in's binary from one copy and the panel's binary from the other, and hands the panel the
// instance the first copy made. The framework's panel code takes any instance it is handed for
// one of its own: from a different build it reads the wrong layout, and even from an identical
// one it starts its timer thread inside the copy the host unloads when the panel closes, and
// the process crashes.
//
// So each copy keeps a register of the instances it made, and a panel is always made by the copy
// that made its instance: when the host hands this copy's panel an instance of another loaded
// copy, that copy makes the panel, and this copy only passes the host's calls through. When no
// loaded copy claims the instance (a build from before this register), no panel is made: the
// host shows none rather than crashing.
//
// Around the framework's run, each instance also tells the host the values its parameters hold
// (formats/Lv2ParameterAnnouncer.h says why).

#include "formats/Lv2AnnouncerTable.h"
#include "formats/Lv2ParameterAnnouncer.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* palvero_framework_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* palvero_framework_lv2ui_descriptor (uint32_t index);

// Asked by the other loaded copies: the framework's panel descriptor of this copy when this copy
// made instance, null otherwise. Every copy from this one on exports it under this name.
extern "C" __attribute__ ((visibility ("default")))
const LV2UI_Descriptor* palvero_lv2ui_descriptor_for_instance (LV2_Handle instance);

namespace
{
// Instances are made and destroyed on the host's instantiation threads, never on its audio
// thread, so a lock is fine here.
std::mutex instancesLock;
std::vector<LV2_Handle> instancesMadeHere;

bool madeHere (LV2_Handle instance)
{
    const std::lock_guard<std::mutex> lock (instancesLock);
    return std::find (instancesMadeHere.begin(), instancesMadeHere.end(), instance) != instancesMadeHere.end();
}

Lv2AnnouncerTable announcers;

const LV2_Descriptor& frameworkPlugin() { return *palvero_framework_lv2_descriptor (0); }
const LV2UI_Descriptor& frameworkPanel() { return *palvero_framework_lv2ui_descriptor (0); }

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

LV2_Handle instantiatePlugin (const LV2_Descriptor*, double sampleRateHz, const char* bundlePath, const LV2_Feature* const* features)
{
    Lv2ParameterAnnouncer::takeProcessorJustMade();
    auto* instance = frameworkPlugin().instantiate (&frameworkPlugin(), sampleRateHz, bundlePath, features);
    auto* processor = Lv2ParameterAnnouncer::takeProcessorJustMade();

    if (instance != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (instancesLock);
            instancesMadeHere.push_back (instance);
        }

        const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));

        if (processor != nullptr && map != nullptr)
            announcers.add (instance, std::make_unique<Lv2ParameterAnnouncer> (*processor, *map, frameworkPlugin().URI));
    }

    return instance;
}

void cleanupPlugin (LV2_Handle instance)
{
    {
        const std::lock_guard<std::mutex> lock (instancesLock);
        instancesMadeHere.erase (std::remove (instancesMadeHere.begin(), instancesMadeHere.end(), instance), instancesMadeHere.end());
    }

    announcers.remove (instance);
    frameworkPlugin().cleanup (instance);
}

void connectPluginPort (LV2_Handle instance, uint32_t port, void* data)
{
    frameworkPlugin().connect_port (instance, port, data);

    if (auto* announcer = announcers.find (instance))
        announcer->connect (port, data);
}

void activatePlugin (LV2_Handle instance)
{
    if (frameworkPlugin().activate != nullptr)
        frameworkPlugin().activate (instance);

    if (auto* announcer = announcers.find (instance))
        announcer->announceEverything();
}

void runPlugin (LV2_Handle instance, uint32_t numFrames)
{
    auto* announcer = announcers.find (instance);

    if (announcer != nullptr)
        announcer->beforeRun();

    frameworkPlugin().run (instance, numFrames);

    if (announcer != nullptr)
        announcer->afterRun();
}

const LV2_State_Interface* frameworkState()
{
    if (frameworkPlugin().extension_data == nullptr)
        return nullptr;

    return static_cast<const LV2_State_Interface*> (frameworkPlugin().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                            uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState()->save (instance, store, handle, flags, features);
}

// A restored state changes the values without the framework telling the host the ones that came
// back unchanged, and hosts that ask afterwards (Qtractor) do so with a patch:Get: every value is
// told at the next run either way.
LV2_State_Status restoreState (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t flags, const LV2_Feature* const* features)
{
    const auto status = frameworkState()->restore (instance, retrieve, handle, flags, features);

    if (auto* announcer = announcers.find (instance))
        announcer->announceEverything();

    return status;
}

const void* pluginExtensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return frameworkState() != nullptr ? &state : nullptr;

    return frameworkPlugin().extension_data != nullptr ? frameworkPlugin().extension_data (uri) : nullptr;
}

// A panel as the host holds it: the descriptor of the copy that made it, that copy's handle, and
// the reference that keeps that copy loaded while the panel lives (null for this copy's own).
struct Panel
{
    const LV2UI_Descriptor* maker;
    LV2UI_Handle handle;
    void* makerLibrary;
};

struct PanelMaker
{
    const LV2UI_Descriptor* descriptor = nullptr;
    void* library = nullptr;
    std::string bundlePath;
};

int collectLoadedObject (dl_phdr_info* info, size_t, void* names)
{
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*> (names)->emplace_back (info->dlpi_name);

    return 0;
}

std::string bundleFolderOf (const std::string& libraryPath)
{
    const auto slash = libraryPath.rfind ('/');
    return slash == std::string::npos ? std::string() : libraryPath.substr (0, slash + 1);
}

// The loaded copy that made instance, asked through the function every copy exports. The loader
// lock is held during dl_iterate_phdr, so the names are gathered first and opened afterwards.
PanelMaker findCopyThatMade (LV2_Handle instance)
{
    std::vector<std::string> loaded;
    dl_iterate_phdr (collectLoadedObject, &loaded);

    for (const auto& path : loaded)
    {
        auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

        if (library == nullptr)
            continue;

        using Query = const LV2UI_Descriptor* (*) (LV2_Handle);
        auto* query = reinterpret_cast<Query> (dlsym (library, "palvero_lv2ui_descriptor_for_instance"));

        if (query != nullptr && query != &palvero_lv2ui_descriptor_for_instance)
            if (const auto* descriptor = query (instance))
                return { descriptor, library, bundleFolderOf (path) };

        dlclose (library);
    }

    return {};
}

LV2UI_Handle instantiatePanel (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                               LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                               LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* instance = const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI));

    // Without the instance, or with one of this copy's, the panel is this copy's own.
    PanelMaker maker;
    if (instance == nullptr || madeHere (instance))
        maker = { &frameworkPanel(), nullptr, bundlePath != nullptr ? bundlePath : "" };
    else
        maker = findCopyThatMade (instance);

    if (maker.descriptor == nullptr)
        return nullptr;

    auto* handle = maker.descriptor->instantiate (maker.descriptor, pluginUri, maker.bundlePath.c_str(),
                                                  writeFunction, controller, widget, features);

    if (handle == nullptr)
    {
        if (maker.library != nullptr)
            dlclose (maker.library);

        return nullptr;
    }

    return new Panel { maker.descriptor, handle, maker.library };
}

void cleanupPanel (LV2UI_Handle ui)
{
    auto* panel = static_cast<Panel*> (ui);

    if (panel == nullptr)
        return;

    panel->maker->cleanup (panel->handle);

    if (panel->makerLibrary != nullptr)
        dlclose (panel->makerLibrary);

    delete panel;
}

// A host may go on calling a panel it could not make (a null handle): nothing happens then.
void panelPortEvent (LV2UI_Handle ui, uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    auto* panel = static_cast<Panel*> (ui);

    if (panel != nullptr && panel->maker->port_event != nullptr)
        panel->maker->port_event (panel->handle, portIndex, bufferSize, format, buffer);
}

template <typename Interface>
const Interface* makersInterface (const Panel& panel, const char* uri)
{
    if (panel.maker->extension_data == nullptr)
        return nullptr;

    return static_cast<const Interface*> (panel.maker->extension_data (uri));
}

int panelIdle (LV2UI_Handle ui)
{
    if (ui == nullptr)
        return 1;

    auto& panel = *static_cast<Panel*> (ui);
    const auto* idle = makersInterface<LV2UI_Idle_Interface> (panel, LV2_UI__idleInterface);
    return idle != nullptr ? idle->idle (panel.handle) : 0;
}

int panelResize (LV2UI_Feature_Handle ui, int width, int height)
{
    if (ui == nullptr)
        return 1;

    auto& panel = *static_cast<Panel*> (ui);
    const auto* resize = makersInterface<LV2UI_Resize> (panel, LV2_UI__resize);
    return resize != nullptr ? resize->ui_resize (panel.handle, width, height) : 1;
}

uint32_t panelGetOptions (LV2_Handle ui, LV2_Options_Option* options)
{
    if (ui == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;

    auto& panel = *static_cast<Panel*> (ui);
    const auto* interface = makersInterface<LV2_Options_Interface> (panel, LV2_OPTIONS__interface);
    return interface != nullptr ? interface->get (panel.handle, options) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
}

uint32_t panelSetOptions (LV2_Handle ui, const LV2_Options_Option* options)
{
    if (ui == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;

    auto& panel = *static_cast<Panel*> (ui);
    const auto* interface = makersInterface<LV2_Options_Interface> (panel, LV2_OPTIONS__interface);
    return interface != nullptr ? interface->set (panel.handle, options) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
}

// The host's calls through the panel's interfaces reach the maker's with the maker's handle. Only
// the interfaces the framework's panel offers are offered.
const void* panelExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { panelIdle };
    static const LV2UI_Resize resize { nullptr, panelResize };
    static const LV2_Options_Interface options { panelGetOptions, panelSetOptions };

    if (frameworkPanel().extension_data == nullptr || frameworkPanel().extension_data (uri) == nullptr)
        return nullptr;

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0) return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0) return &options;
    return nullptr;
}
} // namespace

extern "C" const LV2UI_Descriptor* palvero_lv2ui_descriptor_for_instance (LV2_Handle instance)
{
    return madeHere (instance) ? &frameworkPanel() : nullptr;
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (palvero_framework_lv2_descriptor (index) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto withRegister = frameworkPlugin();
        withRegister.instantiate = instantiatePlugin;
        withRegister.cleanup = cleanupPlugin;
        withRegister.connect_port = connectPluginPort;
        withRegister.activate = activatePlugin;
        withRegister.run = runPlugin;
        withRegister.extension_data = pluginExtensionData;
        return withRegister;
    }();

    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (palvero_framework_lv2ui_descriptor (index) == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = []
    {
        auto passingThrough = frameworkPanel();
        passingThrough.instantiate = instantiatePanel;
        passingThrough.cleanup = cleanupPanel;
        passingThrough.port_event = panelPortEvent;
        passingThrough.extension_data = panelExtensionData;
        return passingThrough;
    }();

    return &descriptor;
}
