#include "processor/GlueEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
 #include <cpuid.h>
 #include <cstdint>
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

constexpr double loudnessWindowSeconds = 0.4;
constexpr int maxWindowLength = 1 << 26;

// A build's two entry points: its chunk processing and its rest on silence.
struct KernelEntryPoints
{
    GlueKernelFunction processChunk;
    GlueKernelRestFunction restFrames;
};

KernelEntryPoints kernelEntryPoints (GlueEngine::Kernel kernel) noexcept
{
    switch (kernel)
    {
        case GlueEngine::Kernel::avx512: return { glue_kernel_avx512::processChunk, glue_kernel_avx512::restFrames };
        case GlueEngine::Kernel::avx2:   return { glue_kernel_avx2::processChunk, glue_kernel_avx2::restFrames };
        case GlueEngine::Kernel::baseline: break;
    }

    return { glue_kernel_baseline::processChunk, glue_kernel_baseline::restFrames };
}

// Which wide builds this processor and operating system can run. An instruction set is usable
// only when the processor has it and the system saves and restores its registers on every
// context switch (the XCR0 bits the system sets through XSETBV); a processor with AVX-512 under a
// system that does not save the upper halves of the vector registers would corrupt them.
struct UsableInstructionSets
{
    bool avx2 = false;
    bool avx512 = false;
};

#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
// CPUID leaf 1, ECX.
constexpr unsigned cpuidOsUsesXsave = 1u << 27;
constexpr unsigned cpuidAvx = 1u << 28;
// CPUID leaf 7 sub-leaf 0, EBX.
constexpr unsigned cpuidAvx2 = 1u << 5;
constexpr unsigned cpuidAvx512F = 1u << 16;
constexpr unsigned cpuidAvx512DQ = 1u << 17;
constexpr unsigned cpuidAvx512VL = 1u << 31;
// XCR0: register state the system saves.
constexpr std::uint64_t xcr0Sse = 1u << 1;
constexpr std::uint64_t xcr0Avx = 1u << 2;        // upper halves of YMM0-15
constexpr std::uint64_t xcr0Opmask = 1u << 5;     // k0-k7
constexpr std::uint64_t xcr0ZmmHi256 = 1u << 6;   // upper halves of ZMM0-15
constexpr std::uint64_t xcr0Hi16Zmm = 1u << 7;    // ZMM16-31

std::uint64_t extendedControlRegister0() noexcept
{
    // XGETBV by its encoding, so that this file needs no XSAVE code generation flag.
    std::uint32_t low = 0, high = 0;
    __asm__ volatile (".byte 0x0f, 0x01, 0xd0" : "=a" (low), "=d" (high) : "c" (0));
    return ((std::uint64_t) high << 32) | low;
}

UsableInstructionSets detectInstructionSets() noexcept
{
    UsableInstructionSets usable;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0)
        return usable;

    // XGETBV itself is only defined once the system has turned XSAVE on.
    if ((ecx & cpuidOsUsesXsave) == 0 || (ecx & cpuidAvx) == 0)
        return usable;

    const std::uint64_t savedState = extendedControlRegister0();

    if (__get_cpuid_max (0, nullptr) < 7)
        return usable;

    __cpuid_count (7, 0, eax, ebx, ecx, edx);

    const auto saves = [savedState] (std::uint64_t bits) { return (savedState & bits) == bits; };
    const auto has = [ebx] (unsigned bits) { return (ebx & bits) == bits; };

    usable.avx2 = saves (xcr0Sse | xcr0Avx) && has (cpuidAvx2);
    usable.avx512 = usable.avx2 && saves (xcr0Opmask | xcr0ZmmHi256 | xcr0Hi16Zmm)
                    && has (cpuidAvx512F | cpuidAvx512DQ | cpuidAvx512VL);
    return usable;
}
#else
UsableInstructionSets detectInstructionSets() noexcept { return {}; }
#endif

const UsableInstructionSets& usableInstructionSets() noexcept
{
    static const UsableInstructionSets usable = detectInstructionSets();
    return usable;
}
} // namespace

GlueEngine::GlueEngine()
{
    useKernel (defaultKernel());

    if (const char* rest = std::getenv ("PALVERO_REST"))
        allowRest (std::strcmp (rest, "off") != 0);

    reset();
}

bool GlueEngine::kernelAvailable (Kernel k) noexcept
{
    switch (k)
    {
        case Kernel::avx512: return glue_kernel_avx512::built() && usableInstructionSets().avx512;
        case Kernel::avx2:   return glue_kernel_avx2::built() && usableInstructionSets().avx2;
        case Kernel::baseline: break;
    }

    return true;
}

GlueEngine::Kernel GlueEngine::widestAvailableUpTo (Kernel k) noexcept
{
    for (auto candidate : { Kernel::avx512, Kernel::avx2 })
        if (candidate <= k && kernelAvailable (candidate))
            return candidate;

    return Kernel::baseline;
}

GlueEngine::Kernel GlueEngine::fastestKernel() noexcept
{
    return widestAvailableUpTo (Kernel::avx512);
}

const char* GlueEngine::nameOf (Kernel k) noexcept
{
    switch (k)
    {
        case Kernel::avx512: return "avx512";
        case Kernel::avx2:   return "avx2";
        case Kernel::baseline: break;
    }

    return "baseline";
}

GlueEngine::Kernel GlueEngine::defaultKernel() noexcept
{
    if (const char* asked = std::getenv ("PALVERO_KERNEL"))
        for (auto k : allKernels)
            if (std::strcmp (asked, nameOf (k)) == 0)
                return widestAvailableUpTo (k);

    return fastestKernel();
}

void GlueEngine::useKernel (Kernel k) noexcept
{
    kernel = widestAvailableUpTo (k);
    const KernelEntryPoints entryPoints = kernelEntryPoints (kernel);
    processChunk = entryPoints.processChunk;
    restFrames = entryPoints.restFrames;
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
    coefficientsPrepared = false;

    for (int channel = 0; channel < 2; ++channel)
        state.x1[channel] = state.x2[channel] = state.y1[channel] = state.y2[channel] = 0.0;

    for (auto& envelope : state.envelopeDb)
        envelope = 0.0;

    state.restEnvelopesSettled = false;

    releaseWindow();
}

void GlueEngine::prepare (double sampleRate, double cutoffHz, double q)
{
    // A not-a-number argument never equals itself, so it is worked out again each time.
    if (coefficientsPrepared && sampleRate == preparedSampleRate && cutoffHz == preparedCutoffHz && q == preparedQ)
        return;

    const double w0 = cutoffHz * twoPi / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);

    const double b0 = (1.0 - cosW0) * 0.5;
    setCoefficients (1.0 + alpha, -2.0 * cosW0, 1.0 - alpha, b0, 1.0 - cosW0, b0);

    coefficientsPrepared = true;
    preparedSampleRate = sampleRate;
    preparedCutoffHz = cutoffHz;
    preparedQ = q;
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

bool GlueEngine::restThrough (int numFrames, double sampleRate, const double (&knobValues)[5]) noexcept
{
    // processBlock would make a new window first; with no window there is none to rest with.
    if (! (sampleRate == storedSampleRate) || window == nullptr)
        return false;

    for (const double value : knobValues)
        if (! (value >= 0.0 && value <= 1.0))
            return false;

    if (! restFrames (state, numFrames, sampleRate))
        return false;

    grPeak = std::max (grPeak, state.largestReductionFactor);
    lastGainReductionFactor = state.lastSideReductionFactor;
    return true;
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
