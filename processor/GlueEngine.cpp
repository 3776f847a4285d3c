#include "processor/GlueEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr double twoPi = 6.283185307179586;

constexpr double loudnessWindowSeconds = 0.4;
constexpr int maxWindowLength = 1 << 26;

GlueKernelFunction kernelFunction (GlueEngine::Kernel kernel) noexcept
{
    return kernel == GlueEngine::Kernel::avx2 ? glue_kernel_avx2::processChunk : glue_kernel_baseline::processChunk;
}
} // namespace

GlueEngine::GlueEngine()
{
    useKernel (fastestKernel());
    reset();
}

bool GlueEngine::kernelAvailable (Kernel k) noexcept
{
    if (k == Kernel::baseline)
        return true;

   #if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
    __builtin_cpu_init();
    return glue_kernel_avx2::built() && __builtin_cpu_supports ("avx2");
   #else
    return false;
   #endif
}

GlueEngine::Kernel GlueEngine::fastestKernel() noexcept
{
    return kernelAvailable (Kernel::avx2) ? Kernel::avx2 : Kernel::baseline;
}

void GlueEngine::useKernel (Kernel k) noexcept
{
    if (kernelAvailable (k))
    {
        kernel = k;
        processChunk = kernelFunction (k);
    }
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
    // Cleared until the next prepare.
    setCoefficients (0.0, 0.0, 0.0, 0.0, 0.0, 0.0);

    for (int channel = 0; channel < 2; ++channel)
        state.x1[channel] = state.x2[channel] = state.y1[channel] = state.y2[channel] = 0.0;

    for (auto& envelope : state.envelopeDb)
        envelope = 0.0;

    releaseWindow();
}

void GlueEngine::prepare (double sampleRate, double cutoffHz, double q)
{
    const double w0 = cutoffHz * twoPi / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);

    const double b0 = (1.0 - cosW0) * 0.5;
    setCoefficients (1.0 + alpha, -2.0 * cosW0, 1.0 - alpha, b0, 1.0 - cosW0, b0);
}

// The filter divides every coefficient by a0; doing it once here gives the very same numbers.
void GlueEngine::setCoefficients (double a0, double a1, double a2, double b0, double b1, double b2) noexcept
{
    state.c0 = b0 / a0;
    state.c1 = b1 / a0;
    state.c2 = b2 / a0;
    state.c3 = a1 / a0;
    state.c4 = a2 / a0;
}

double GlueEngine::bandEnvelopeDb (Band band) const noexcept
{
    return state.envelopeDb[(int) band];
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
            state.window = window.get();
            state.windowLength = length;
        }
    }

    state.runningSum = 0.0;
    state.position = 0;
}

void GlueEngine::releaseWindow() noexcept
{
    window.reset();
    state.window = nullptr;
    state.windowLength = 0;
}

void GlueEngine::processBlock (const double* inL, const double* inR, double* outL, double* outR, int numFrames,
                               double sampleRate, const KnobValues& knobs, bool mono)
{
    for (int start = 0; start < numFrames; start += GlueKernelState::maxChunkFrames)
    {
        // A new sample rate, or no window since the last reset (or a failed allocation, tried
        // again here): a fresh, empty window.
        if (! (sampleRate == storedSampleRate) || window == nullptr)
            createWindow (sampleRate);

        const int size = std::min (GlueKernelState::maxChunkFrames, numFrames - start);
        const GlueKernelChunk chunk { inL + start, inR + start, outL + start, outR + start, size, sampleRate, mono,
                                      knobs.trim + start, knobs.amount + start, knobs.wide + start,
                                      knobs.bass + start, knobs.out + start };
        processChunk (state, chunk);

        grPeak = std::max (grPeak, state.largestReductionFactor);
        lastGainReductionFactor = state.lastSideReductionFactor;
    }
}

void GlueEngine::processSample (double inL, double inR, double* outL, double* outR,
                                double sampleRate,
                                double trim, double amount, double wide, double bass, double out,
                                bool mono)
{
    double left = 0.0, right = 0.0;
    processBlock (&inL, &inR, &left, &right, 1, sampleRate, { &trim, &amount, &wide, &bass, &out }, mono);

    *outL = left;

    if (! mono)
        *outR = right;
}
