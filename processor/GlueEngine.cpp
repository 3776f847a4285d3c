#include "processor/GlueEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr double ln10 = 2.302585092994046;
constexpr double twoPi = 6.283185307179586;

// Anything quieter than this is treated as exact silence, so no denormals circulate.
constexpr double flushThreshold = 1.0e-8;
constexpr double silenceLevelDb = -160.0;

constexpr double loudnessWindowSeconds = 0.4;
constexpr int maxWindowLength = 1 << 26;

// Added to both the loudness RMS and the current peak so the density ratio stays defined in silence.
constexpr double densityOffset = 1.0e-5;

constexpr double attackMs = 8.5;
constexpr double ratio = 100.0;
constexpr double lowMidThresholdDb = 0.0;
constexpr double midSideKneeHalfWidthDb = 22.0;
constexpr double maxLowKneeHalfWidthDb = 22.0;
constexpr double linkAmount = 1.0;

// Release laws: the denser the low band has been relative to its current peak, the slower the
// bands let go, so sustained bass does not make the mix pump.
constexpr double releaseSlopeMs = 98.4;
constexpr double sideReleaseSlopeMs = 348.4;
constexpr double minReleaseMs = 1.6;
constexpr double denseLowReleaseMs = 350.0;

constexpr double trimRangeDb = -12.0;
constexpr double driveRangeDb = 20.0;
constexpr double driveCompensationRangeDb = 10.0;
constexpr double outRangeDb = 12.0;
constexpr double outMinDb = -6.0;
constexpr double sideThresholdRangeDb = 5.0;
constexpr double sideThresholdMinDb = -12.5;

// Time to reach 1 % of the distance to the target.
const double timeConstantLog = std::log (0.01);

inline double dbToGain (double db) noexcept { return std::exp (db / 20.0 * ln10); }

inline double levelDb (double x) noexcept
{
    const double magnitude = std::abs (x);
    return magnitude < flushThreshold ? silenceLevelDb : 20.0 * std::log10 (magnitude);
}

inline double flushTiny (double x) noexcept { return std::abs (x) < flushThreshold ? 0.0 : x; }

// A sample that is not a number or infinite is taken as silence, so one bad sample from
// upstream cannot poison the filters and envelopes for the rest of the session.
inline double sanitiseInput (double x) noexcept
{
    return std::isfinite (x) ? flushTiny (x) : 0.0;
}

inline double envelopeCoefficient (double sampleRate, double timeMs) noexcept
{
    return std::exp (timeConstantLog / (sampleRate * timeMs * 0.001));
}

} // namespace

double GlueEngine::staticCurveDb (double x, double thresholdDb, double ratioValue, double kneeHalfWidthDb) noexcept
{
    if (x <= thresholdDb - kneeHalfWidthDb)
        return x;

    if (x > thresholdDb + kneeHalfWidthDb)
        return thresholdDb + (x - thresholdDb) / ratioValue;

    // Inside the knee the curve bends quadratically from unity to the full ratio.
    const double overKnee = x - thresholdDb + kneeHalfWidthDb;
    return x + (1.0 / ratioValue - 1.0) * overKnee * overKnee / (4.0 * kneeHalfWidthDb);
}

int GlueEngine::windowLengthFor (double sampleRate) noexcept
{
    const double samples = sampleRate * loudnessWindowSeconds;

    if (! (samples >= 1.0) || samples > (double) maxWindowLength)
        return 0;

    return (int) samples;
}

void GlueEngine::reset()
{
    a0 = a1 = a2 = b0 = b1 = b2 = 0.0;

    for (auto& state : filterState)
        state = {};

    for (auto& envelope : envelopes)
        envelope = {};

    releaseWindow();
}

void GlueEngine::prepare (double sampleRate, double cutoffHz, double q)
{
    const double w0 = cutoffHz * twoPi / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);

    a0 = 1.0 + alpha;
    a1 = -2.0 * cosW0;
    a2 = 1.0 - alpha;
    b1 = 1.0 - cosW0;
    b0 = (1.0 - cosW0) * 0.5;
    b2 = b0;
}

double GlueEngine::bandEnvelopeDb (Band band, int input) const noexcept
{
    const auto& envelope = envelopes[(int) band];
    return input == 0 ? envelope.envA : envelope.envB;
}

double GlueEngine::lowPass (double x, int channel) noexcept
{
    auto& s = filterState[channel];

    double y = (b0 / a0) * x + (b1 / a0) * s.x1 + (b2 / a0) * s.x2 - (a1 / a0) * s.y1 - (a2 / a0) * s.y2;
    y = flushTiny (y);

    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void GlueEngine::compressBand (Band band, double inA, double inB, double* outA, double* outB,
                               double sampleRate, double attackTimeMs, double releaseTimeMs,
                               double thresholdDb, double ratioValue, double kneeHalfWidthDb, double link) noexcept
{
    const double attackCoef = envelopeCoefficient (sampleRate, attackTimeMs);
    const double releaseCoef = envelopeCoefficient (sampleRate, releaseTimeMs);

    const double levelA = levelDb (inA);
    const double levelB = levelDb (inB);

    const double grA = staticCurveDb (levelA, thresholdDb, ratioValue, kneeHalfWidthDb) - levelA;
    const double grB = staticCurveDb (levelB, thresholdDb, ratioValue, kneeHalfWidthDb) - levelB;
    const double grLinked = std::min (grA, grB);

    lastGainReductionFactor = dbToGain (std::abs (grLinked));

    const double targetA = (1.0 - link) * grA + link * grLinked;
    const double targetB = (1.0 - link) * grB + link * grLinked;

    auto& envelope = envelopes[(int) band];

    const double coefA = envelope.envA > targetA ? attackCoef : releaseCoef;
    envelope.envA = coefA * (envelope.envA - targetA) + targetA;

    const double coefB = envelope.envB > targetB ? attackCoef : releaseCoef;
    envelope.envB = coefB * (envelope.envB - targetB) + targetB;

    *outA = dbToGain (envelope.envA) * inA;
    *outB = dbToGain (envelope.envB) * inB;
}

void GlueEngine::createWindow (double sampleRate)
{
    storedSampleRate = sampleRate;
    releaseWindow();

    const int length = windowLengthFor (sampleRate);

    if (length > 0)
    {
        window.reset (new (std::nothrow) double[(size_t) length]);

        if (window != nullptr)
        {
            std::fill (window.get(), window.get() + length, 0.0);
            windowLength = length;
        }
    }

    runningSum = 0.0;
    position = 0;
}

void GlueEngine::releaseWindow() noexcept
{
    window.reset();
    windowLength = 0;
}

void GlueEngine::processSample (double inL, double inR, double* outL, double* outR,
                                double sampleRate,
                                double trim, double amount, double wide, double bass, double out,
                                bool mono)
{
    const double trimGain = dbToGain ((1.0 - trim) * trimRangeDb);
    const double driveGain = dbToGain (amount * driveRangeDb);
    const double driveCompensation = dbToGain (amount * driveCompensationRangeDb);
    const double outGain = dbToGain (out * outRangeDb + outMinDb);

    inL = sanitiseInput (inL);
    inR = sanitiseInput (inR);

    const double left = trimGain * inL * driveGain;
    const double right = trimGain * inR * driveGain;

    const double lowL = lowPass (left, 0);
    const double lowR = lowPass (right, 1);

    const double highL = left - lowL;
    const double highR = right - lowR;
    const double mid = (highL + highR) * 0.5;
    const double side = (highL - highR) * 0.5;

    const double sideThresholdDb = wide * sideThresholdRangeDb + sideThresholdMinDb;
    const double lowKneeHalfWidthDb = (1.0 - bass) * maxLowKneeHalfWidthDb;

    const double peak = std::max (std::abs (lowL), std::abs (lowR));

    if (! (sampleRate == storedSampleRate) || window == nullptr)
        createWindow (sampleRate);

    double rms = 0.0;

    if (window != nullptr)
    {
        const double peakSquared = peak * peak;
        const double removed = window[(size_t) position];
        runningSum = peakSquared + std::max (0.0, runningSum - removed);
        window[(size_t) position] = peakSquared;
        rms = std::sqrt (runningSum / windowLength);

        if (++position >= windowLength)
            position = 0;
    }

    const double rmsOffset = rms + densityOffset;
    const double peakOffset = peak + densityOffset;
    const double density = rmsOffset / peakOffset;

    const double lowReleaseMs = rmsOffset > peakOffset ? denseLowReleaseMs : density * releaseSlopeMs + minReleaseMs;
    const double midReleaseMs = density * releaseSlopeMs + minReleaseMs;
    const double sideReleaseMs = density * sideReleaseSlopeMs + minReleaseMs;

    double lowOutL = 0.0, lowOutR = 0.0, midOut = 0.0, sideOut = 0.0;

    compressBand (Band::low, lowL, lowR, &lowOutL, &lowOutR, sampleRate, attackMs, lowReleaseMs,
                  lowMidThresholdDb, ratio, lowKneeHalfWidthDb, linkAmount);
    grPeak = std::max (grPeak, lastGainReductionFactor);

    compressBand (Band::mid, mid, mid, &midOut, &midOut, sampleRate, attackMs, midReleaseMs,
                  lowMidThresholdDb, ratio, midSideKneeHalfWidthDb, linkAmount);
    grPeak = std::max (grPeak, lastGainReductionFactor);

    compressBand (Band::side, side, side, &sideOut, &sideOut, sampleRate, attackMs, sideReleaseMs,
                  sideThresholdDb, ratio, midSideKneeHalfWidthDb, linkAmount);
    grPeak = std::max (grPeak, lastGainReductionFactor);

    const double outputGain = outGain / driveCompensation;

    const double leftOut = flushTiny ((sideOut + midOut + lowOutL) * outputGain);
    const double rightOut = flushTiny ((midOut - sideOut + lowOutR) * outputGain);

    *outL = leftOut;

    if (! mono)
        *outR = rightOut;
}
