#pragma once

#include <cstddef>
#include <memory>

// The glue dynamics of Palvero, one stereo (or mono) sample frame at a time, in double precision.
//
// Each frame is trimmed and driven, split at the band-split frequency into a low band (low-pass)
// and the rest, and the rest is turned into mid and side. The three bands go through very
// high-ratio, wide-knee compressors whose release follows how dense the low band has been over
// the last 0.4 s compared with its current peak, and are summed back with output gain.
//
// Plain C++ with no framework dependency, so it can be tested and measured without a host.
class GlueEngine
{
public:
    enum class Band { low = 0, mid = 1, side = 2 };

    GlueEngine() = default;
    ~GlueEngine() = default;

    GlueEngine (const GlueEngine&) = delete;
    GlueEngine& operator= (const GlueEngine&) = delete;

    // Clears filter coefficients, filter state and band envelopes and releases the loudness
    // window (re-created at the next processed sample). Called from prepareToPlay.
    void reset();

    // Computes the band-split low-pass for the given sample rate.
    void prepare (double sampleRate, double cutoffHz, double q);

    // Processes one frame. trim, amount, wide, bass and out are the plain 0..1 parameter values.
    // In mono, outR is not written. Both inputs are read before any output is written, so the
    // outputs may point at the inputs.
    void processSample (double inL, double inR, double* outL, double* outR,
                        double sampleRate,
                        double trim, double amount, double wide, double bass, double out,
                        bool mono);

    // Largest linear gain-reduction factor since the processor last cleared it (1.0 = none).
    double grPeak = 0.0;

    // Linear gain-reduction factor of the most recent band compressor step (1.0 = none).
    double lastGainReductionFactor = 0.0;

    // The compressors' static curve: output level in dB for an input level in dB, with a knee
    // of kneeHalfWidthDb on each side of the threshold.
    static double staticCurveDb (double levelDb, double thresholdDb, double ratio, double kneeHalfWidthDb) noexcept;

    // Length of the loudness window for a sample rate: 0.4 s of samples, truncated.
    static int windowLengthFor (double sampleRate) noexcept;

    // Number of samples the current loudness window holds (0 while there is none).
    int currentWindowLength() const noexcept { return window != nullptr ? windowLength : 0; }

    // Running sum of squared low-band peaks over the window.
    double windowSum() const noexcept { return runningSum; }

    struct Coefficients { double a0, a1, a2, b0, b1, b2; };
    Coefficients coefficients() const noexcept { return { a0, a1, a2, b0, b1, b2 }; }

    // Smoothed gain change of a band's two inputs, in dB (0 = unity, negative = reduction).
    double bandEnvelopeDb (Band band, int input) const noexcept;

private:
    struct ChannelFilterState { double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    struct BandEnvelope { double envA = 0, envB = 0; };

    double lowPass (double x, int channel) noexcept;

    void compressBand (Band band, double inA, double inB, double* outA, double* outB,
                       double sampleRate, double attackMs, double releaseMs,
                       double thresholdDb, double ratio, double kneeHalfWidthDb, double link) noexcept;

    // Makes a zeroed window for the sample rate; on allocation failure leaves no window.
    void createWindow (double sampleRate);
    void releaseWindow() noexcept;

    double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    ChannelFilterState filterState[2];
    BandEnvelope envelopes[3];

    std::unique_ptr<double[]> window;
    int windowLength = 0;
    double runningSum = 0.0;
    int position = 0;
    double storedSampleRate = 0.0;
};
