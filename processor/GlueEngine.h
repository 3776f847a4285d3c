#pragma once

#include <cstddef>
#include <memory>

#include "processor/GlueKernel.h"

// The glue dynamics of Palvero, one stereo (or mono) sample frame at a time, in double precision.
//
// Each frame is trimmed and driven, split at the band-split frequency into a low band (low-pass)
// and the rest, and the rest is turned into mid and side. The three bands go through very
// high-ratio, wide-knee compressors whose release follows how dense the low band has been over
// the last 0.4 s compared with its current peak, and are summed back with output gain.
//
// Plain C++ with no framework dependency, so it can be tested and measured without a host.
//
// Input samples that are not finite count as silence, and samples beyond +60 dBFS (magnitude
// 1000), which only something broken upstream sends, are held at that level.
//
// processBlock runs many frames at once and is what the processor uses; processSample is the same
// processing for one frame. Both give the same output for the same frames and knob values,
// whichever way the frames are split into blocks.
class GlueEngine
{
public:
    enum class Band { low = 0, mid = 1, side = 2 };

    GlueEngine();
    ~GlueEngine() = default;

    GlueEngine (const GlueEngine&) = delete;
    GlueEngine& operator= (const GlueEngine&) = delete;

    // Clears filter coefficients, filter state and band envelopes and releases the loudness
    // window (re-created at the next processed sample). Called from prepareToPlay.
    void reset();

    // Computes the band-split low-pass for the given sample rate. The processor calls it every
    // block; the same arguments as last time (and no reset since) leave the coefficients as
    // they are, so a block of silence does not pay for a sine and a cosine.
    void prepare (double sampleRate, double cutoffHz, double q);

    // Processes one frame. trim, amount, wide, bass and out are the plain 0..1 parameter values.
    // In mono, outR is not written. Both inputs are read before any output is written, so the
    // outputs may point at the inputs.
    void processSample (double inL, double inR, double* outL, double* outR,
                        double sampleRate,
                        double trim, double amount, double wide, double bass, double out,
                        bool mono);

    // One knob value per frame for processBlock: each pointer addresses numFrames values.
    struct KnobValues
    {
        const double* trim;
        const double* amount;
        const double* wide;
        const double* bass;
        const double* out;
    };

    // Processes numFrames frames, as processSample would frame by frame with the knob values of
    // each frame, so automation takes effect at the frame it happens. The outputs may be the
    // inputs. In mono, inR is inL and outR is not written.
    void processBlock (const double* inL, const double* inR, double* outL, double* outR, int numFrames,
                       double sampleRate, const KnobValues& knobs, bool mono);

    // The builds of the processing kernel, narrowest first. All give the same output; the wider
    // ones are faster. A wide build is available where it was compiled and the processor has its
    // instructions and the operating system saves its registers.
    enum class Kernel { baseline, avx2, avx512 };
    static constexpr Kernel allKernels[] = { Kernel::baseline, Kernel::avx2, Kernel::avx512 };
    static bool kernelAvailable (Kernel kernel) noexcept;
    static Kernel fastestKernel() noexcept;
    // The widest available build no wider than the one asked for (the baseline at worst).
    static Kernel widestAvailableUpTo (Kernel kernel) noexcept;
    // What a new engine uses: the fastest build, or the widest available no wider than the one
    // named by the environment variable PALVERO_KERNEL (baseline, avx2 or avx512), so that each
    // build can be measured in a host. Reads the environment: call it off the audio thread.
    static Kernel defaultKernel() noexcept;
    static const char* nameOf (Kernel kernel) noexcept; // as PALVERO_KERNEL spells it
    // Uses widestAvailableUpTo (kernel), so a build the machine cannot run is never called.
    void useKernel (Kernel kernel) noexcept;
    Kernel activeKernel() const noexcept { return kernel; }

    // Silence at rest: once the input has been exact zeros long enough for the filters and the
    // loudness window to fall silent, and while every knob value is in its 0..1 range, a chunk of
    // zeros costs almost nothing: the engine skips the work that cannot change its result and
    // gives, to the last bit, the output, state and gain-reduction readings the full processing
    // would. On by default; a new engine starts with it off when the environment variable
    // PALVERO_REST is "off" (read by the constructor), so a host can measure the difference.
    void allowRest (bool allowed) noexcept { state.restAllowed = allowed; }
    bool restAllowed() const noexcept { return state.restAllowed; }
    // Whether the latest chunk of the latest processBlock was silence at rest.
    bool resting() const noexcept { return state.restedLastChunk; }

    // For a caller that knows its next numFrames input frames are exact zeros and its five knob
    // values (trim, amount, wide, bass, out, as for processSample) stay as given throughout: when
    // the engine is at rest, takes those frames exactly as processBlock would (state and
    // gain-reduction readings included) and returns true, and the output is all zeros, which the
    // caller writes itself. Otherwise it does nothing and returns false, and the frames go to
    // processBlock. Lets a caller skip preparing the frames' rows for processBlock in silence.
    bool restThrough (int numFrames, double sampleRate, const double (&knobValues)[5]) noexcept;

    // Largest linear gain-reduction factor since the processor last cleared it (1.0 = none).
    double grPeak = 0.0;

    // Linear gain-reduction factor of the most recent band compressor step (1.0 = none).
    double lastGainReductionFactor = 0.0;

    // Length of the loudness window for a sample rate: 0.4 s of samples, truncated.
    static int windowLengthFor (double sampleRate) noexcept;

    // Number of samples the current loudness window holds (0 while there is none).
    int currentWindowLength() const noexcept { return window != nullptr ? state.windowLength : 0; }

    // Running sum of squared low-band peaks over the window: while the window fills, each frame
    // adds the square of its low band's peak (the manual's band-split plot reads the low band so).
    double windowSum() const noexcept { return state.runningSum; }

    // Smoothed gain change of a band in dB (0 = unity, negative = reduction). Both inputs of a
    // band share it.
    double bandEnvelopeDb (Band band) const noexcept;

    // Everything the kernel keeps between chunks (filters, envelopes, the loudness window and its
    // position, cached knob gains), for tests that compare two engines' state to the last bit and
    // for the stage benchmark, which runs the kernel's stages on a copy.
    const GlueKernelState& kernelState() const noexcept { return state; }

private:
    // Makes a zeroed window for the sample rate; on allocation failure leaves no window.
    void createWindow (double sampleRate);
    void releaseWindow() noexcept;
    void setCoefficients (double a0, double a1, double a2, double b0, double b1, double b2) noexcept;

    std::unique_ptr<double[]> window;
    double storedSampleRate = 0.0;

    // The arguments the coefficients were last worked out from; not valid after a reset.
    bool coefficientsPrepared = false;
    double preparedSampleRate = 0.0, preparedCutoffHz = 0.0, preparedQ = 0.0;

    Kernel kernel = Kernel::baseline;
    GlueKernelFunction processChunk = nullptr;
    GlueKernelRestFunction restFrames = nullptr;
    GlueKernelState state;
};
