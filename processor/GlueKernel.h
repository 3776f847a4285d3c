#pragma once

#include <cstdint>
#include <limits>

// What the glue engine's block processing works on: its filter and envelope state, the loudness
// window, cached coefficients and the scratch rows of one chunk of frames.
//
// A chunk goes through five stages. Everything that does not depend on the previous frame's
// filter or envelope state is computed for the whole chunk at once, several frames per vector
// instruction: input gains; levels, static curves and release coefficients of all three bands;
// output gains. What is truly serial (the two band-split filters, the loudness window's running
// sum and the three envelopes) runs in short scalar loops in between; the window's RMS (a
// division and a square root per frame) is taken in the filters' loop, where the processor's
// divider is otherwise idle, instead of in the vector stage, where it held everything up. The
// wider builds take the middle stages in parts of a chunk, the envelopes of one part in the same
// loop as the band split of the next (see splitTargetsAndEnvelopes).
//
// The kernel is compiled once per instruction set (see GlueKernelImpl.h); every build computes
// each frame with the same operations in the same order, so all of them give identical output.
struct GlueKernelState
{
    static constexpr int maxChunkFrames = 128;
    static constexpr int partFrames = 32; // the parts of splitTargetsAndEnvelopes (GlueKernelImpl.h)

    // Band-split low-pass, already divided by a0, and its memory per channel.
    double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    // Smoothed gain change of the low, mid and side bands in dB. Both inputs of a band always
    // share one envelope: they start together at reset and follow the same linked target.
    double envelopeDb[3] = {};

    // Loudness window (owned by the engine); null when there is none.
    double* window = nullptr;
    int windowLength = 0;
    int position = 0;
    double runningSum = 0.0;

    // Constants for the current sample rate (kept by the kernel; 0: none yet).
    double sampleRate = 0.0;
    double attackCoef = 0.0;
    double releaseExponentPerPeak = 0.0; // ln 0.01 / (sampleRate / 1000)
    double denseLowReleaseCoef = 0.0;

    // Input and output gains and the low band's knee for the most recent knob values (NaN: none
    // yet).
    double cachedTrim = std::numeric_limits<double>::quiet_NaN();
    double cachedAmount = std::numeric_limits<double>::quiet_NaN();
    double cachedOut = std::numeric_limits<double>::quiet_NaN();
    double cachedTrimGain = 0.0, cachedDriveGain = 0.0, cachedOutputGain = 0.0;
    double cachedBass = std::numeric_limits<double>::quiet_NaN();
    double cachedLowKneeDb = 0.0, cachedOneOverFourLowKnees = 0.0;

    // Results of the latest chunk, as linear gain-reduction factors (1.0 = none): the largest
    // static-curve reduction of any band in it, and the side band's at its last frame.
    double largestReductionFactor = 1.0;
    double lastSideReductionFactor = 1.0;

    // Silence at rest. A chunk of exact zeros, met with the filters and the loudness window already
    // silent and every knob in its range, turns out the same whatever its knob values: zeros out,
    // filters, window and running sum as they were (the window's position moves on), and every band
    // releasing towards no reduction with one fixed coefficient. The kernel then only moves the
    // position and runs the envelopes on (nothing at all once they no longer change).
    bool restAllowed = true;                 // false: every chunk is processed in full (for tests)
    bool restedLastChunk = false;            // whether the latest chunk was taken that way
    int framesSinceWindowHeard = 0;          // quiet frames in a row (capped): the window is silent
                                             // once it holds at least its length
    // The release coefficients of such a frame, as the full processing worked them out, and what
    // they depend on (valid while all of that is unchanged).
    bool restCoefficientsKnown = false;
    bool restEnvelopesSettled = false;       // no envelope moves any more under them
    double restReleaseCoef[3] = {};
    double restReductionFactor = 1.0;        // the gain-reduction factor of no reduction
    double restRunningSum = 0.0;
    double restSampleRate = 0.0;
    int restWindowLength = 0;

    // Scratch rows, one value per frame of the chunk.
    alignas (64) double left[maxChunkFrames] = {};
    alignas (64) double right[maxChunkFrames] = {};
    alignas (64) double trimGain[maxChunkFrames] = {};
    alignas (64) double driveGain[maxChunkFrames] = {};
    alignas (64) double outputGain[maxChunkFrames] = {};
    alignas (64) double knobScratch[maxChunkFrames] = {};
    alignas (64) double wide[maxChunkFrames] = {};
    alignas (64) double lowKneeDb[maxChunkFrames] = {};           // from the Bass knob
    alignas (64) double oneOverFourLowKnees[maxChunkFrames] = {};
    alignas (64) double lowLeft[maxChunkFrames] = {};
    alignas (64) double lowRight[maxChunkFrames] = {};
    alignas (64) double lowPeak[maxChunkFrames] = {};
    alignas (64) double rms[maxChunkFrames] = {};                // of the loudness window
    alignas (64) double mid[maxChunkFrames] = {};
    alignas (64) double side[maxChunkFrames] = {};
    alignas (64) double releaseCoef[3][maxChunkFrames] = {};
    alignas (64) double bandDb[3][maxChunkFrames] = {};          // static-curve targets
    alignas (64) double bandEnvelopeDb[3][maxChunkFrames] = {};  // the envelopes that follow them
    alignas (64) std::int64_t needsLibm[maxChunkFrames] = {};
};

// One chunk of at most maxChunkFrames frames. Each knob pointer addresses numFrames values, one
// per frame. In mono, inR is inL and outR is not written.
struct GlueKernelChunk
{
    const double* inL;
    const double* inR;
    double* outL;
    double* outR;
    int numFrames;
    double sampleRate;
    bool mono;
    const double* trim;
    const double* amount;
    const double* wide;
    const double* bass;
    const double* out;
};

using GlueKernelFunction = void (*) (GlueKernelState&, const GlueKernelChunk&);

// Takes numFrames frames of exact zeros at rest, as the chunk function would with every knob in
// its range; false (and nothing done) where the engine is not at rest.
using GlueKernelRestFunction = bool (*) (GlueKernelState&, int numFrames, double sampleRate) noexcept;

// The builds of the kernel. The wide ones exist only on x86-64 with GCC or Clang, and must only
// be called where the processor and the operating system support their instructions (see
// GlueEngine::kernelAvailable).
namespace glue_kernel_baseline
{
void processChunk (GlueKernelState&, const GlueKernelChunk&);
bool restFrames (GlueKernelState&, int numFrames, double sampleRate) noexcept;
}
namespace glue_kernel_avx2
{
void processChunk (GlueKernelState&, const GlueKernelChunk&);
bool restFrames (GlueKernelState&, int numFrames, double sampleRate) noexcept;
bool built() noexcept; // false where the compiler or target could not build it
}
namespace glue_kernel_avx512
{
void processChunk (GlueKernelState&, const GlueKernelChunk&);
bool restFrames (GlueKernelState&, int numFrames, double sampleRate) noexcept;
bool built() noexcept;
}
