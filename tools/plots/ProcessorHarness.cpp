/*
 * Takes one processor from construction to prepared state in the constructor, then feeds it the
 * caller's buffer in slices. The same processor instance serves every process call, so a second
 * call carries on from the state the first one left, and a fresh measurement takes a fresh
 * harness.
 */
#include "tools/plots/ProcessorHarness.h"

namespace
{
void setFromHost (juce::AudioParameterFloat& parameter, float plainValue)
{
    static_cast<juce::AudioProcessorParameter&> (parameter).setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}
} // namespace

ProcessorHarness::ProcessorHarness (const Knobs& knobs, int blockSize)
    : blockSizeFrames (blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setProcessingPrecision (juce::AudioProcessor::singlePrecision);

    // Parameters are set before prepareToPlay, so preparation already sees the knob values of the
    // run.
    static_cast<juce::AudioProcessorParameter*> (processor.enableParam)->setValueNotifyingHost (knobs.enable ? 1.0f : 0.0f);
    setFromHost (*processor.trimParam, knobs.trim);
    setFromHost (*processor.amountParam, knobs.amount);
    setFromHost (*processor.wideParam, knobs.wide);
    setFromHost (*processor.bassParam, knobs.bass);
    setFromHost (*processor.outParam, knobs.out);

    processor.setRateAndBufferSizeDetails (sampleRateHz, blockSizeFrames);
    processor.prepareToPlay (sampleRateHz, blockSizeFrames);
}

void ProcessorHarness::process (juce::AudioBuffer<float>& buffer, const std::function<void (int framesDone)>& afterBlock)
{
    const int numFrames = buffer.getNumSamples();

    for (int start = 0; start < numFrames; start += blockSizeFrames)
    {
        // The last block is shorter when the length is no multiple of the block size: 1200 frames
        // at 512 run as 512, 512 and 176.
        const int size = juce::jmin (blockSizeFrames, numFrames - start);

        // Hosts hand over buffers of exactly the block's length.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, size);

        {
            // Held for processBlock only, so afterBlock runs without the lock.
            const juce::ScopedLock callbackLock (processor.getCallbackLock());
            processor.processBlock (block, midi);
        }

        if (afterBlock)
            afterBlock (start + size);
    }
}
