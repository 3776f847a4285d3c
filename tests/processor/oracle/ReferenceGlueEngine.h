#pragma once

#include <vector>

// The glue engine's algorithm written out as plainly as possible, for comparison only.
//
// Every frame recomputes every gain, coefficient and level from scratch, in the order the
// algorithm states them, with the standard library's exp, log10 and sqrt. Nothing is cached,
// vectorised or reordered, so this class is slow and obviously right; the shipped engine is
// checked against it. It lives with the tests and is never built into the plug-in.
class ReferenceGlueEngine
{
public:
    void reset();
    void prepare (double sampleRate, double cutoffHz, double q);

    void processSample (double inL, double inR, double* outL, double* outR,
                        double sampleRate,
                        double trim, double amount, double wide, double bass, double out,
                        bool mono);

    double grPeak = 0.0;
    double lastGainReductionFactor = 0.0;

    // Size of the terms summed into the latest outputs: |side| + |mid| + |low| of each channel after
    // its band gain, times the output gain. Where the bands nearly cancel (near every zero crossing
    // of the output), rounding in the band gains shows against this size, not against the output.
    double lastLeftScale = 0.0;
    double lastRightScale = 0.0;

private:
    struct FilterMemory { double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0; };
    struct Envelopes { double envA = 0.0, envB = 0.0; };

    double lowPass (double x, int channel);
    void compressBand (int band, double inA, double inB, double* outA, double* outB,
                       double sampleRate, double attackMs, double releaseMs,
                       double thresholdDb, double ratio, double kneeHalfWidthDb, double link);

    double a0 = 0.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    FilterMemory filter[2];
    Envelopes bands[3];

    std::vector<double> window;
    bool hasWindow = false;
    double sum = 0.0;
    int position = 0;
    double storedSampleRate = 0.0;
};
