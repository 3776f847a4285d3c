/* The smallest CLAP host that shows a CLAP file works on Windows: it loads the DLL the way a CLAP
 * host's scanner does, creates the plug-in it describes and runs audio through it, then takes it
 * all down again. The installer's tests run it under Wine on the installed Palvero.clap.
 *
 *   palvero_clap_loader <Palvero.clap> <expected plug-in ID>
 *
 * Prints what it found on standard output and exits with 0, or names the first thing that went
 * wrong on standard error and exits with 1. It makes every call from its one thread, audio
 * included: enough for a plug-in that does not check which thread calls it. */

#include <clap/clap.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

enum
{
    sampleRateHz = 48000,
    blockFrames = 512,
    /* about a second: long enough for the compressor's envelopes to settle on the tone */
    blockCount = 94,
    maxChannels = 8
};

static const double toneHz = 1000.0;
static const double toneAmplitude = 0.25; /* -12 dBFS */
static const double pi = 3.14159265358979323846;

static int failWith(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("palvero_clap_loader: ", stderr);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
    return 1;
}

/* The host's side: no extensions, and nothing to do when the plug-in asks for a restart, a
 * process call or a main-thread callback, since the loader processes and ends on its own. */
static const void* CLAP_ABI hostGetExtension(const clap_host_t* host, const char* extensionId)
{
    (void) host;
    (void) extensionId;
    return NULL;
}

static void CLAP_ABI hostRequest(const clap_host_t* host)
{
    (void) host;
}

static uint32_t CLAP_ABI noInputEvents(const clap_input_events_t* list)
{
    (void) list;
    return 0;
}

static const clap_event_header_t* CLAP_ABI noInputEvent(const clap_input_events_t* list, uint32_t index)
{
    (void) list;
    (void) index;
    return NULL;
}

static bool CLAP_ABI dropOutputEvent(const clap_output_events_t* list, const clap_event_header_t* event)
{
    (void) list;
    (void) event;
    return true;
}

/* The channel count of the plug-in's main port on one side, 0 if it has none. */
static uint32_t mainPortChannels(const clap_plugin_t* plugin, const clap_plugin_audio_ports_t* ports, bool isInput)
{
    uint32_t count = ports->count(plugin, isInput);
    for (uint32_t index = 0; index < count; ++index)
    {
        clap_audio_port_info_t info;
        memset(&info, 0, sizeof info);
        if (ports->get(plugin, index, isInput, &info) && (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0)
            return info.channel_count;
    }
    return 0;
}

/* Runs the tone through the activated plug-in; sets the RMS of the last block in and out. */
static int processTone(const clap_plugin_t* plugin, uint32_t inputChannels, uint32_t outputChannels,
                       double* inputRms, double* outputRms)
{
    static float input[maxChannels][blockFrames];
    static float output[maxChannels][blockFrames];
    float* inputPointers[maxChannels];
    float* outputPointers[maxChannels];
    for (uint32_t channel = 0; channel < maxChannels; ++channel)
    {
        inputPointers[channel] = input[channel];
        outputPointers[channel] = output[channel];
    }

    clap_audio_buffer_t inputBuffer;
    memset(&inputBuffer, 0, sizeof inputBuffer);
    inputBuffer.data32 = inputPointers;
    inputBuffer.channel_count = inputChannels;
    clap_audio_buffer_t outputBuffer;
    memset(&outputBuffer, 0, sizeof outputBuffer);
    outputBuffer.data32 = outputPointers;
    outputBuffer.channel_count = outputChannels;

    const clap_input_events_t inEvents = { NULL, noInputEvents, noInputEvent };
    const clap_output_events_t outEvents = { NULL, dropOutputEvent };

    clap_process_t process;
    memset(&process, 0, sizeof process);
    process.frames_count = blockFrames;
    process.audio_inputs = &inputBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs = &outputBuffer;
    process.audio_outputs_count = 1;
    process.in_events = &inEvents;
    process.out_events = &outEvents;

    for (int block = 0; block < blockCount; ++block)
    {
        int64_t firstFrame = (int64_t) block * blockFrames;
        double inputSquares = 0.0;
        for (uint32_t frame = 0; frame < blockFrames; ++frame)
        {
            double phase = 2.0 * pi * toneHz * (double) (firstFrame + frame) / sampleRateHz;
            float sample = (float) (toneAmplitude * sin(phase));
            for (uint32_t channel = 0; channel < inputChannels; ++channel)
                input[channel][frame] = sample;
            inputSquares += (double) sample * sample * inputChannels;
        }
        for (uint32_t channel = 0; channel < outputChannels; ++channel)
            memset(output[channel], 0, sizeof output[channel]);

        process.steady_time = firstFrame;
        clap_process_status status = plugin->process(plugin, &process);
        if (status == CLAP_PROCESS_ERROR)
            return failWith("process() failed in block %d", block);

        double outputSquares = 0.0;
        for (uint32_t channel = 0; channel < outputChannels; ++channel)
        {
            for (uint32_t frame = 0; frame < blockFrames; ++frame)
            {
                double sample = output[channel][frame];
                if (!isfinite(sample))
                    return failWith("output channel %u, frame %u of block %d is not a number", channel, frame, block);
                outputSquares += sample * sample;
            }
        }
        *inputRms = sqrt(inputSquares / ((double) blockFrames * inputChannels));
        *outputRms = sqrt(outputSquares / ((double) blockFrames * outputChannels));
    }
    return 0;
}

/* Everything after the plug-in is made; the caller destroys it whatever this returns. */
static int runPlugin(const clap_plugin_t* plugin)
{
    if (!plugin->init(plugin))
        return failWith("the plug-in's init() failed");

    const clap_plugin_audio_ports_t* ports = (const clap_plugin_audio_ports_t*) plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS);
    if (ports == NULL)
        return failWith("no %s extension", CLAP_EXT_AUDIO_PORTS);
    uint32_t inputChannels = mainPortChannels(plugin, ports, true);
    uint32_t outputChannels = mainPortChannels(plugin, ports, false);
    if (inputChannels == 0 || outputChannels == 0 || inputChannels > maxChannels || outputChannels > maxChannels)
        return failWith("main audio ports of %u in and %u out channels", inputChannels, outputChannels);

    if (!plugin->activate(plugin, sampleRateHz, 1, blockFrames))
        return failWith("activate() failed");
    int result = 0;
    double inputRms = 0.0;
    double outputRms = 0.0;
    if (!plugin->start_processing(plugin))
    {
        result = failWith("start_processing() failed");
    }
    else
    {
        result = processTone(plugin, inputChannels, outputChannels, &inputRms, &outputRms);
        plugin->stop_processing(plugin);
    }
    plugin->deactivate(plugin);
    if (result != 0)
        return result;

    /* Whatever the knobs' defaults do to a -12 dBFS tone, it comes out as sound: neither
     * silence nor a blow-up. */
    double ratio = outputRms / inputRms;
    printf("audio ports: %u in, %u out; 1 kHz tone at %.3f RMS in, %.3f RMS out\n", inputChannels, outputChannels, inputRms, outputRms);
    if (!(ratio > 0.1 && ratio < 10.0))
        return failWith("the tone came out at %g times its level", ratio);
    return 0;
}

static int loadAndRun(const clap_plugin_entry_t* entry, const char* expectedId)
{
    if (!clap_version_is_compatible(entry->clap_version))
        return failWith("clap_entry has CLAP version %u.%u.%u, which this host (%u.%u.%u) cannot use",
                        entry->clap_version.major, entry->clap_version.minor, entry->clap_version.revision,
                        CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION);
    printf("clap_entry: CLAP %u.%u.%u\n", entry->clap_version.major, entry->clap_version.minor, entry->clap_version.revision);

    const clap_plugin_factory_t* factory = (const clap_plugin_factory_t*) entry->get_factory(CLAP_PLUGIN_FACTORY_ID);
    if (factory == NULL)
        return failWith("no %s", CLAP_PLUGIN_FACTORY_ID);
    uint32_t count = factory->get_plugin_count(factory);
    if (count != 1)
        return failWith("the factory has %u plug-ins, expected one", count);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (descriptor == NULL || descriptor->id == NULL || descriptor->name == NULL)
        return failWith("no descriptor with an ID and a name");
    printf("plug-in: %s, \"%s\" by %s, version %s\n", descriptor->id, descriptor->name,
           descriptor->vendor ? descriptor->vendor : "(none)", descriptor->version ? descriptor->version : "(none)");
    if (strcmp(descriptor->id, expectedId) != 0)
        return failWith("the plug-in's ID is %s, expected %s", descriptor->id, expectedId);

    const clap_host_t host = { CLAP_VERSION_INIT, NULL, "palvero_clap_loader", "Palvero tests", "", "1",
                               hostGetExtension, hostRequest, hostRequest, hostRequest };
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, descriptor->id);
    if (plugin == NULL)
        return failWith("create_plugin(%s) failed", descriptor->id);
    int result = runPlugin(plugin);
    plugin->destroy(plugin);
    return result;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return failWith("usage: palvero_clap_loader <file.clap> <expected plug-in ID>");
    const char* path = argv[1];
    const char* expectedId = argv[2];

    HMODULE module = LoadLibraryA(path);
    if (module == NULL)
        return failWith("LoadLibrary(%s) failed with error %lu", path, GetLastError());
    /* clap_entry is a data export; GetProcAddress hands it back as a function pointer. */
    FARPROC symbol = GetProcAddress(module, "clap_entry");
    if (symbol == NULL)
    {
        FreeLibrary(module);
        return failWith("%s exports no clap_entry", path);
    }
    const clap_plugin_entry_t* entry = (const clap_plugin_entry_t*) (void*) symbol;

    int result = 0;
    if (!entry->init(path))
    {
        result = failWith("clap_entry->init(%s) failed", path);
    }
    else
    {
        result = loadAndRun(entry, expectedId);
        entry->deinit();
    }
    FreeLibrary(module);
    if (result == 0)
        printf("%s: loaded, processed and unloaded\n", path);
    return result;
}
