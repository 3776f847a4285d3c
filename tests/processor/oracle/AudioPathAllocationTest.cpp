// The audio path makes no heap allocation once it is running: after prepareToPlay and the first
// block (which makes the loudness window), any number of blocks of any size, with knob changes,
// in single or double precision, stereo or mono, allocate nothing; blocks larger than the prepared
// size, which some hosts send, included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

#include "processor/GlueEngine.h"
#include "processor/PalveroAudioProcessor.h"
#include "tests/processor/oracle/TestProgramme.h"

namespace
{
// Counts the allocations of the thread that switched counting on, and of no other thread.
thread_local bool countingThisThread = false;
thread_local long allocationsThisThread = 0;

// Shared by all the replaced operators below. The request is counted before memory is asked for,
// so one that fails counts too. Failure comes back as null, and each operator decides whether to
// throw or pass it on. An alignment of 0 means no special demand.
void* allocate (std::size_t size, std::size_t alignment)
{
    if (countingThisThread)
        ++allocationsThisThread;

    // malloc may return null for zero bytes, which would look like a failure, whereas operator new
    // has to return a real pointer.
    const std::size_t bytes = size == 0 ? 1 : size;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
    void* memory = alignment <= alignof (std::max_align_t) ? std::malloc (bytes)
                                                            : std::aligned_alloc (alignment, (bytes + alignment - 1) / alignment * alignment);
    return memory;
}

// Counts for as long as it lives. Read count() before it goes out of scope, and don't nest two on
// one thread: the inner one would zero the outer one's count and switch counting off when it ends.
struct CountAllocations
{
    CountAllocations() { allocationsThisThread = 0; countingThisThread = true; }
    ~CountAllocations() { countingThisThread = false; }
    long count() const { return allocationsThisThread; }
};
} // namespace

// Replaces the global operator for the whole program this is linked into, so allocations made
// inside the processor and the standard library pass through here as well.
void* operator new (std::size_t size)
{
    if (void* memory = allocate (size, 0))
        return memory;
    throw std::bad_alloc();
}

// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }

// Chosen by the compiler for types that need more than the default alignment; without it their
// allocations would go uncounted.
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (void* memory = allocate (size, (std::size_t) alignment))
        return memory;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// Memory from malloc and from aligned_alloc may both be given to free, so every form of delete can
// ignore size and alignment. These must stay paired with the operators above.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

TEST (AudioPathAllocations, SteadyStateProcessingAllocatesNothing)
{
    const double sampleRate = 48000.0;
    const int preparedBlockSize = 512;
    const auto material = TestProgramme::make (TestProgramme::Kind::musicMix, sampleRate, 48000, 3);
    // The last size, 2000, is well beyond the 512 the processor is prepared for. Over 120 blocks
    // each size comes up at least 17 times.
    const int blockSizes[] = { 512, 1, 64, 100, 333, 511, 2000 };
    const int numBlockSizes = (int) std::size (blockSizes);
    // The buffers are made once at this size, and shorter blocks use the front part of them.
    const int largestBlockSize = *std::max_element (std::begin (blockSizes), std::end (blockSizes));

    for (const bool mono : { false, true })
        for (const bool doublePrecision : { false, true })
        {
            PalveroAudioProcessor processor;

            if (mono)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::mono());
                ASSERT_TRUE (processor.setBusesLayout (layout));
            }

            if (doublePrecision)
                processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);

            // prepareToPlay does not record the rate and block size in the JUCE base class, so
            // this is called first, as a host wrapper would do.
            processor.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
            processor.prepareToPlay (sampleRate, preparedBlockSize);

            const int channels = mono ? 1 : 2;
            juce::AudioBuffer<float> floatBuffer (channels, largestBlockSize);
            juce::AudioBuffer<double> doubleBuffer (channels, largestBlockSize);
            juce::MidiBuffer midi;

            // The first block makes the loudness window: the one allocation allowed.
            processor.processBlock (floatBuffer, midi);
            // Both overloads run once here whichever precision is being tested, so neither has
            // first-call work left when counting starts.
            processor.processBlock (doubleBuffer, midi);

            long allocations = 0;
            int position = 0;

            for (int block = 0; block < 120; ++block)
            {
                const int size = blockSizes[block % numBlockSizes];
                // Steps through 0.0, 0.1 up to 0.9 and round again. It sits outside the counted
                // stretch, so the cost of notifying listeners is not measured.
                processor.amountParam->setValueNotifyingHost ((float) (block % 10) / 10.0f);

                for (int ch = 0; ch < channels; ++ch)
                    for (int n = 0; n < size; ++n)
                    {
                        // The material is interleaved and repeats after 48000 frames: frame 48005
                        // of the right channel reads index 2 * 5 + 1 = 11. Mono takes the left
                        // samples only. Doubling the level helps drive the engine into gain
                        // reduction.
                        const double x = material[2 * (size_t) ((position + n) % 48000) + (size_t) ch] * 2.0;
                        floatBuffer.setSample (ch, n, (float) x);
                        doubleBuffer.setSample (ch, n, x);
                    }

                position += size;
                // These refer to the memory of the large buffers without copying it, and are made
                // before the counter so that their own set-up stays out of the count.
                juce::AudioBuffer<float> floatBlock (floatBuffer.getArrayOfWritePointers(), channels, size);
                juce::AudioBuffer<double> doubleBlock (doubleBuffer.getArrayOfWritePointers(), channels, size);

                // Covers just the processBlock call, and is read before the end of the loop body
                // destroys it.
                CountAllocations counter;
                if (doublePrecision)
                    processor.processBlock (doubleBlock, midi);
                else
                    processor.processBlock (floatBlock, midi);
                allocations += counter.count();
            }

            EXPECT_EQ (allocations, 0) << (mono ? "mono, " : "stereo, ") << (doublePrecision ? "double" : "single") << " precision";
            // A count of zero would mean little if the engine had been idle, so the meter must
            // show that it reduced gain.
            EXPECT_GT (processor.meterValue.load(), 0.0) << "the material should make the engine work";
        }
}

// Goes to the engine directly, with different knob values at every frame, which the processor test
// does not do.
TEST (AudioPathAllocations, EngineBlocksWithKnobsMovingEveryFrameAllocateNothing)
{
    const double sampleRate = 44100.0;
    GlueEngine engine;
    engine.reset();
    engine.prepare (sampleRate, 90.0, 0.8);

    std::vector<double> left (700, 0.25), right (700, -0.5), knobs[5];
    TestProgramme::Random random (8);
    for (auto& row : knobs)
        for (int n = 0; n < 700; ++n)
            row.push_back (random.uniform());

    // Holds plain pointers into the rows, so the rows must not grow from here on.
    const GlueEngine::KnobValues values { knobs[0].data(), knobs[1].data(), knobs[2].data(), knobs[3].data(), knobs[4].data() };

    {
        // The counter sees allocations: the first block after a reset makes the window.
        CountAllocations firstBlock;
        engine.processBlock (left.data(), right.data(), left.data(), right.data(), 700, sampleRate, values, false);
        // Exactly one, which also proves that the replaced operators are in use; otherwise the
        // zero expected below would prove nothing. The braces end this counter before the next one
        // starts.
        EXPECT_EQ (firstBlock.count(), 1);
    }

    CountAllocations counter;
    // Sizes run 1, 14, 27 up to 1 + 49 * 13 = 638, which must stay within the 700 frames of the
    // buffers and knob rows. Even blocks run in mono, odd ones in stereo, and each works in place
    // on what the last one left.
    for (int block = 0; block < 50; ++block)
        engine.processBlock (left.data(), right.data(), left.data(), right.data(), 1 + block * 13, sampleRate, values, block % 2 == 0);

    EXPECT_EQ (counter.count(), 0);
}
