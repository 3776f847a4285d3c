/*
 * Compresses stereo audio in three bands, one frame per call. A low-pass splits off the lows,
 * which stay left and right, while the remainder becomes mid and side; compressBand handles each
 * band with its own envelopes, and the results are summed back to left and right. The low band's
 * peak and 0.4-second RMS set the release times of all three bands. Call reset, then prepare,
 * before the first frame, because reset zeroes the coefficient lowPass divides by.
 */
#include "tests/processor/oracle/ReferenceGlueEngine.h"

#include <cmath>

namespace
{
double decibelsToGain (double db)
{
    return std::exp (db / 20.0 * std::log (10.0));
}

double magnitudeToDecibels (double x)
{
    if (std::fabs (x) < 1e-8)
        return -160.0;

    return 20.0 * std::log10 (std::fabs (x));
}

// Gives the factor that leaves 1% of a distance after ms milliseconds: at 48000 Hz and 10 ms, 480
// multiplications shrink 1.0 to 0.01.
double timeToCoefficient (double sampleRate, double ms)
{
    return std::exp (std::log (0.01) / (sampleRate * ms * 0.001));
}

double larger (double a, double b) { return a > b ? a : b; }
double smaller (double a, double b) { return a < b ? a : b; }
} // namespace

void ReferenceGlueEngine::reset()
{
    a0 = a1 = a2 = b0 = b1 = b2 = 0.0;
    filter[0] = filter[1] = FilterMemory {};
    bands[0] = bands[1] = bands[2] = Envelopes {};
    window.clear();
    window.shrink_to_fit();
    // Makes the next processSample build a new window and restart sum and position, which are not
    // cleared here.
    hasWindow = false;
}

void ReferenceGlueEngine::prepare (double sampleRate, double cutoffHz, double q)
{
    const double w0 = cutoffHz * 6.283185307179586 / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);

    a0 = 1.0 + alpha;
    a1 = -2.0 * std::cos (w0);
    a2 = 1.0 - alpha;
    b1 = 1.0 - std::cos (w0);
    b0 = (1.0 - std::cos (w0)) * 0.5;
    b2 = b0;
}

double ReferenceGlueEngine::lowPass (double x, int channel)
{
    FilterMemory& m = filter[channel];

    double y = (b0 / a0) * x + (b1 / a0) * m.x1 + (b2 / a0) * m.x2 - (a1 / a0) * m.y1 - (a2 / a0) * m.y2;

    // Flushed before y is stored, so a fading tail ends in exact zeros instead of feeding ever
    // smaller values back.
    if (std::fabs (y) < 1e-8)
        y = 0.0;

    m.x2 = m.x1;
    m.x1 = x;
    m.y2 = m.y1;
    m.y1 = y;
    return y;
}

void ReferenceGlueEngine::compressBand (int band, double inA, double inB, double* outA, double* outB,
                                        double sampleRate, double attackMs, double releaseMs,
                                        double T, double R, double K, double link)
{
    const double attackCoef = timeToCoefficient (sampleRate, attackMs);
    const double releaseCoef = timeToCoefficient (sampleRate, releaseMs);

    const double levelA = magnitudeToDecibels (inA);
    const double levelB = magnitudeToDecibels (inB);

    // Maps input level to output level in dB. The quadratic knee meets the straight parts at T - K
    // and T + K; with T = 0, R = 100 and K = 22, a level of 0 dB comes out at -5.445 dB. With K =
    // 0 the first two cases cover every level, so the division by K is not reached.
    auto curve = [T, R, K] (double x)
    {
        if (x <= T - K)
            return x;
        if (x > T + K)
            return T + (x - T) / R;
        return x + (1.0 / R - 1.0) * (x - T + K) * (x - T + K) / (4.0 * K);
    };

    const double grA = curve (levelA) - levelA;
    const double grB = curve (levelB) - levelB;
    // With R above 1 reductions are negative or zero, so the smaller one is the stronger; link = 1
    // gives it to both channels.
    const double grLinked = smaller (grA, grB);

    lastGainReductionFactor = decibelsToGain (std::fabs (grLinked));

    const double targetA = (1.0 - link) * grA + link * grLinked;
    const double targetB = (1.0 - link) * grB + link * grLinked;

    Envelopes& e = bands[band];

    // Envelopes are in dB, so one above its target still has to deepen its reduction, which is the
    // attack.
    const double coefA = e.envA > targetA ? attackCoef : releaseCoef;
    e.envA = coefA * (e.envA - targetA) + targetA;

    const double coefB = e.envB > targetB ? attackCoef : releaseCoef;
    e.envB = coefB * (e.envB - targetB) + targetB;

    *outA = decibelsToGain (e.envA) * inA;
    *outB = decibelsToGain (e.envB) * inB;
}

void ReferenceGlueEngine::processSample (double inL, double inR, double* outL, double* outR,
                                         double sampleRate,
                                         double trim, double amount, double wide, double bass, double out,
                                         bool mono)
{
    const double trimGain = decibelsToGain ((1.0 - trim) * -12.0);
    const double driveGain = decibelsToGain (amount * 20.0);
    const double driveCompensation = decibelsToGain (amount * 10.0);
    const double outGain = decibelsToGain (out * 12.0 - 6.0);

    // A sample that is not a number or infinite counts as silence, like a tiny one.
    if (! std::isfinite (inL) || std::fabs (inL) < 1e-8)
        inL = 0.0;
    if (! std::isfinite (inR) || std::fabs (inR) < 1e-8)
        inR = 0.0;

    const double L = trimGain * inL * driveGain;
    const double R = trimGain * inR * driveGain;

    const double lowL = lowPass (L, 0);
    const double lowR = lowPass (R, 1);

    const double highL = L - lowL;
    const double highR = R - lowR;
    const double mid = (highL + highR) * 0.5;
    const double side = (highL - highR) * 0.5;

    const double sideThreshold = wide * 5.0 - 12.5;
    const double lowKnee = (1.0 - bass) * 22.0;

    const int windowLength = (int) (sampleRate * 0.4);
    const double peak = larger (std::fabs (lowL), std::fabs (lowR));

    if (! (sampleRate == storedSampleRate) || ! hasWindow)
    {
        storedSampleRate = sampleRate;
        window.assign ((size_t) windowLength, 0.0);
        hasWindow = true;
        sum = 0.0;
        position = 0;
    }

    // The oldest square must be read before its slot is overwritten. The clamp stops rounding from
    // driving the sum below zero, where sqrt would give NaN.
    const double removed = window[(size_t) position];
    sum = peak * peak + larger (0.0, sum - removed);
    window[(size_t) position] = peak * peak;
    const double rms = std::sqrt (sum / windowLength);
    position = position + 1;
    if (position == windowLength)
        position = 0;

    const double rmsOffset = rms + 1e-5;
    const double peakOffset = peak + 1e-5;
    const double d = rmsOffset / peakOffset;

    // At d = 0.5 low and mid release in 50.8 ms and side in 175.8 ms. Above d = 1 low is held at
    // 350 ms, while the other two keep growing with d.
    const double lowRelease = rmsOffset > peakOffset ? 350.0 : d * 98.4 + 1.6;
    const double midRelease = d * 98.4 + 1.6;
    const double sideRelease = d * 348.4 + 1.6;

    double lowOutL = 0.0, lowOutR = 0.0, midOut = 0.0, sideOut = 0.0;

    compressBand (0, lowL, lowR, &lowOutL, &lowOutR, sampleRate, 8.5, lowRelease, 0.0, 100.0, lowKnee, 1.0);
    grPeak = larger (grPeak, lastGainReductionFactor);

    // Both inputs are the same signal and both envelopes start equal, so the two writes to midOut
    // store the same value.
    compressBand (1, mid, mid, &midOut, &midOut, sampleRate, 8.5, midRelease, 0.0, 100.0, 22.0, 1.0);
    grPeak = larger (grPeak, lastGainReductionFactor);

    compressBand (2, side, side, &sideOut, &sideOut, sampleRate, 8.5, sideRelease, sideThreshold, 100.0, 22.0, 1.0);
    grPeak = larger (grPeak, lastGainReductionFactor);

    const double g = outGain / driveCompensation;

    double left = (sideOut + midOut + lowOutL) * g;
    double right = (midOut - sideOut + lowOutR) * g;

    lastLeftScale = (std::fabs (sideOut) + std::fabs (midOut) + std::fabs (lowOutL)) * std::fabs (g);
    lastRightScale = (std::fabs (midOut) + std::fabs (sideOut) + std::fabs (lowOutR)) * std::fabs (g);

    if (std::fabs (left) < 1e-8)
        left = 0.0;
    if (std::fabs (right) < 1e-8)
        right = 0.0;

    *outL = left;
    // In mono the caller's right output keeps its old value, though inR has still shaped the
    // result.
    if (! mono)
        *outR = right;
}
