#pragma once

#include <clap/clap.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "tests/hosts/clap-host/ClapEvents.h"
#include "tests/hosts/clap-host/ClapInstance.h"

// Audio through a plug-in instance as a host's audio thread runs it: activated on the main thread,
// start_processing, one process call per block with the block's parameter events at their frames,
// stop_processing, deactivated again.

// Runs fn on a thread of its own that the host tells the plug-in is an audio thread, and waits.
inline void onClapAudioThread (const std::function<void()>& fn)
{
    std::thread audio ([&fn]
    {
        const ClapHost::AudioThreadScope audioThread;
        fn();
    });
    audio.join();
}

template <typename Sample>
using Channels = std::vector<std::vector<Sample>>;

// One main input and one main output port of the same channel count, with buffers and event lists
// set aside for blocks of up to maxFrames: processing allocates nothing. In-place processing hands
// the plug-in the same buffers for input and output, as hosts may for a port's in-place pair.
template <typename Sample>
class ClapBlockProcessor
{
    static_assert (std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);

public:
    ClapBlockProcessor (ClapInstance& instanceToRun, uint32_t numChannels, uint32_t maxFramesPerBlock,
                        size_t maxEventsPerBlock = 1024, bool inPlace = false)
        : instance (instanceToRun), channels (numChannels), maxFrames (maxFramesPerBlock),
          in (numChannels, std::vector<Sample> (maxFramesPerBlock)),
          out (inPlace ? 0 : numChannels, std::vector<Sample> (maxFramesPerBlock)),
          events (maxEventsPerBlock), outEvents (maxEventsPerBlock)
    {
        for (uint32_t c = 0; c < channels; ++c)
        {
            inPointers.push_back (in[c].data());
            outPointers.push_back (inPlace ? in[c].data() : out[c].data());
        }

        inBuffer = describe (inPointers);
        outBuffer = describe (outPointers);
    }

    Sample* input (uint32_t channel) { return inPointers[channel]; }
    const Sample* output (uint32_t channel) const { return outPointers[channel]; }
    uint32_t maxFramesPerBlock() const { return maxFrames; }

    // An event for the next block, at its frame time; events go in time order.
    void addParamValue (uint32_t time, clap_id id, double value)
    {
        events.addParamValue (time, id, instance.cookieOf (id), value);
    }

    // Audio thread.
    bool start() { return instance.clapPlugin()->start_processing (instance.clapPlugin()); }
    void stop() { instance.clapPlugin()->stop_processing (instance.clapPlugin()); }

    // Audio thread: one block of frames (up to the maximum) with the events added since the last.
    clap_process_status process (uint32_t frames)
    {
        clap_process process {};
        process.steady_time = steadyTime;
        process.frames_count = frames;
        process.transport = nullptr;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = events.list();
        process.out_events = outEvents.list();

        const auto* plugin = instance.clapPlugin();
        const auto status = plugin->process (plugin, &process);
        steadyTime += frames;
        events.clear();
        return status;
    }

    const ClapOutputEvents& outputEvents() const { return outEvents; }
    size_t droppedEvents() const { return events.droppedEvents(); }

private:
    clap_audio_buffer describe (std::vector<Sample*>& pointers)
    {
        clap_audio_buffer buffer {};
        buffer.channel_count = channels;
        buffer.latency = 0;
        buffer.constant_mask = 0;

        if constexpr (std::is_same_v<Sample, float>)
            buffer.data32 = pointers.data();
        else
            buffer.data64 = pointers.data();

        return buffer;
    }

    ClapInstance& instance;
    uint32_t channels, maxFrames;
    Channels<Sample> in, out;
    std::vector<Sample*> inPointers, outPointers;
    clap_audio_buffer inBuffer {}, outBuffer {};
    ClapInputEvents events;
    ClapOutputEvents outEvents;
    int64_t steadyTime = 0;
};

// A parameter's new value from a frame of the programme on.
struct ClapParamChange
{
    int64_t frame;
    clap_id id;
    double value;
};

// Where the host cuts the programme into blocks: every blockSize frames, and also at each of
// extraCuts (frames from the start), as a host does that cuts its blocks at automation points.
struct ClapBlocks
{
    uint32_t blockSize = 512;
    std::vector<int64_t> extraCuts {};
};

template <typename Sample>
struct ClapProgrammeRun
{
    Channels<Sample> output;
    std::string failure;   // empty when every call succeeded
};

// The whole programme through the instance: activated at the rate for blocks up to blockSize,
// processed on an audio thread block by block with each change at its frame, deactivated.
template <typename Sample>
ClapProgrammeRun<Sample> processProgramme (ClapInstance& instance, const Channels<Sample>& input, double sampleRateHz,
                                           const ClapBlocks& blocks, std::vector<ClapParamChange> changes = {},
                                           bool inPlace = false)
{
    ClapProgrammeRun<Sample> run;
    const auto numChannels = (uint32_t) input.size();
    const auto frames = numChannels > 0 ? (int64_t) input[0].size() : 0;
    run.output.assign (numChannels, std::vector<Sample> ((size_t) frames));

    std::vector<int64_t> cuts;
    for (int64_t frame = 0; frame < frames; frame += blocks.blockSize)
        cuts.push_back (frame);
    for (const auto cut : blocks.extraCuts)
        if (cut > 0 && cut < frames)
            cuts.push_back (cut);
    cuts.push_back (frames);
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());

    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });

    if (! instance.activate (sampleRateHz, 1, blocks.blockSize))
    {
        run.failure = "activate failed";
        return run;
    }

    ClapBlockProcessor<Sample> processor (instance, numChannels, blocks.blockSize, changes.size() + 1, inPlace);

    onClapAudioThread ([&]
    {
        if (! processor.start())
        {
            run.failure = "start_processing failed";
            return;
        }

        size_t nextChange = 0;

        for (size_t b = 0; b + 1 < cuts.size(); ++b)
        {
            const auto start = cuts[b];
            const auto length = (uint32_t) (cuts[b + 1] - start);

            for (uint32_t c = 0; c < numChannels; ++c)
                std::copy_n (input[c].begin() + start, length, processor.input (c));

            for (; nextChange < changes.size() && changes[nextChange].frame < start + length; ++nextChange)
                processor.addParamValue ((uint32_t) std::max<int64_t> (0, changes[nextChange].frame - start),
                                         changes[nextChange].id, changes[nextChange].value);

            const auto status = processor.process (length);

            if (status == CLAP_PROCESS_ERROR && run.failure.empty())
                run.failure = "process failed at frame " + std::to_string (start);

            for (uint32_t c = 0; c < numChannels; ++c)
                std::copy_n (processor.output (c), length, run.output[c].begin() + start);
        }

        processor.stop();
    });

    instance.deactivate();
    return run;
}
