// The glue engine's chunk kernel, written once for any vector width.
//
// Included only by the kernel sources (GlueKernelBaseline.cpp, GlueKernelAvx2.cpp,
// GlueKernelAvx512.cpp), each of which first defines, inside namespace GLUE_KERNEL_NAMESPACE's
// unnamed namespace:
//   GlueVector      the vector of doubles this build works on (double, __m128d, __m256d or __m512d)
//   GlueUIntVector  the vector of 64-bit unsigned integers of the same width
//   lookUp          the table entries a GlueUIntVector of indices points at, as a GlueVector;
//                   or, with GLUE_KERNEL_LOOKS_UP_ROWS defined, lookUpRows, which fetches every
//                   table's entry for an index from one row of TableRows
// The per-frame formulas are templates over the value type: whole vectors run them with the fast
// approximations below, and the frames those cannot take run the very same formulas one double at
// a time with the C library, so each formula is written once.
// Everything here has internal linkage, so the builds for different instruction sets never share
// (and never mix up) a compiled function. For the same reason this file calls no inline function
// of the standard library that a compiler might emit out of line (std::abs, numeric_limits):
// the linker would keep one copy for the whole program, possibly the AVX2 one.
//
// Exactness: the input trim and drive gains (from the C library, as in the per-frame form of the
// algorithm), the band-split filters, the mid and side signals, the loudness window and everything
// that decides a branch of the algorithm (flushes, the loudness ratio, the dense-low-band switch)
// use the same operations in the same order as that per-frame form, so they are bit-for-bit the
// same. Levels, release coefficients, band gains and the output gain come from the table-driven
// approximations below (the exponential within 0.56 units in the last place of the exact result,
// the logarithm within half a unit plus 7e-18) and so differ from it only by
// rounding, which the envelopes carry on without amplifying; where an argument falls outside the
// approximations' range the frame is recomputed with the C library.

#include "processor/ParameterTable.h"

#if (defined (__GNUC__) || defined (__clang__)) && defined (__SSE2__)
 #include <immintrin.h>
#endif

#if defined (__GNUC__) || defined (__clang__)
 #define GLUE_KERNEL_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#elif defined (_MSC_VER)
 #define GLUE_KERNEL_ALWAYS_INLINE __forceinline
#else
 #define GLUE_KERNEL_ALWAYS_INLINE inline
#endif

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace GLUE_KERNEL_NAMESPACE
{
namespace
{
using V = GlueVector;
using U = GlueUIntVector;
constexpr int lanes = (int) (sizeof (V) / sizeof (double));
static_assert (GlueKernelState::maxChunkFrames % lanes == 0, "whole vectors per chunk");

constexpr double ln10 = 2.302585092994046;
constexpr double flushThreshold = 1.0e-8;
constexpr double silenceLevelDb = -160.0;
constexpr double densityOffset = 1.0e-5;
constexpr double ratio = 100.0;
constexpr double kneeHalfWidthDb = 22.0;
constexpr double timeConstantLog = -4.605170185988091; // ln (0.01): 1 % of the distance left
constexpr double attackMs = 8.5;
constexpr double denseLowReleaseMs = 350.0;

// ln 2 split so that a whole number of at most 2^22 times the high part is exact.
constexpr double ln2Hi = 0x1.62e42fec00000p-1;
constexpr double ln2Lo = 0x1.d1cf79abc9e3bp-32;
constexpr double log2e = 0x1.71547652b82fep+0;
constexpr double decibelsPerNeper = 0x1.15f2ced384f29p+3; // 20 / ln 10
constexpr double roundingShifter = 0x1.8p52;              // adding it rounds to a whole number
constexpr std::uint64_t roundingShifterBits = 0x4338000000000000ull;

// The fast exponential is used where its argument lies within this range; outside it (underflow,
// overflow, NaN) the frame is recomputed with the C library.
constexpr double fastExpLimit = 708.0;

template <typename To, typename From>
inline To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From), "same size");
    To to;
    std::memcpy (&to, &from, sizeof (To));
    return to;
}

// The integers of a value's width: a vector of them for V, one for a single double.
template <typename T> struct UIntOf { using Type = U; };
template <> struct UIntOf<double> { using Type = std::uint64_t; };

template <typename T = V> inline T load (const double* p) noexcept { T v; std::memcpy (&v, p, sizeof (T)); return v; }
template <typename T> inline void store (double* p, T v) noexcept { std::memcpy (p, &v, sizeof (T)); }
template <typename T = V> inline T splat (double x) noexcept { return T {} + x; }

template <typename T>
inline T absOf (T x) noexcept { return bitCast<T> (bitCast<typename UIntOf<T>::Type> (x) & 0x7FFFFFFFFFFFFFFFull); }

template <typename T> inline T larger (T a, T b) noexcept { return a > b ? a : b; }

constexpr double largestFinite = DBL_MAX;

// Marks the frames whose lanes are not in the fast functions' range (non-zero: recompute).
template <typename Mask>
inline void markOutOfRange (std::int64_t* p, Mask inRange) noexcept
{
    if constexpr (lanes == 1)
    {
        *p = inRange ? 0 : -1;
    }
    else
    {
        const Mask outOfRange = ~inRange;
        std::memcpy (p, &outOfRange, sizeof (V));
    }
}

#include "processor/GlueKernelTables.h"

// The same tables as rows, each row holding every entry for one index, for builds that fetch a
// whole row per lane (GLUE_KERNEL_LOOKS_UP_ROWS) instead of one entry per table and lane: the
// exponential's two parts of 2^(j/32), and the logarithm's 1/c, ln c high, ln c low and c itself
// (1 + (i + 1/2) / 32, exact).
struct TableRows
{
    double exponential[2 * expTableSize];
    double logarithm[4 * logTableSize];
};

constexpr TableRows makeTableRows() noexcept
{
    TableRows rows {};

    for (int j = 0; j < expTableSize; ++j)
    {
        rows.exponential[2 * j] = twoToTheHigh[j];
        rows.exponential[2 * j + 1] = twoToTheLow[j];
    }

    for (int i = 0; i < logTableSize; ++i)
    {
        rows.logarithm[4 * i] = inverseOfCentre[i];
        rows.logarithm[4 * i + 1] = logOfCentreHigh[i];
        rows.logarithm[4 * i + 2] = logOfCentreLow[i];
        rows.logarithm[4 * i + 3] = 1.0 + i / 32.0 + 1.0 / 64.0;
    }

    return rows;
}

alignas (64) constexpr TableRows tableRows = makeTableRows();

inline void powerOfTwoParts (U j, V& high, V& low) noexcept
{
#if defined (GLUE_KERNEL_LOOKS_UP_ROWS)
    lookUpRows (tableRows.exponential, j, high, low);
#else
    high = lookUp (twoToTheHigh, j);
    low = lookUp (twoToTheLow, j);
#endif
}

// The logarithm's entries for the centre of each lane's part of [1, 2), and the centre c. A build
// that fetches rows takes the index of each lane from the bits of `stored`, the values (or their
// negatives) as they lie in memory, on the integer side of the processor, where the vector side
// would spend more operations taking the lanes out of a register than on the arithmetic.
inline void centreOfLogarithm ([[maybe_unused]] const double* stored, [[maybe_unused]] U i, V& inverse, V& logHigh, V& logLow, V& c) noexcept
{
#if defined (GLUE_KERNEL_LOOKS_UP_ROWS)
    lookUpLogarithmRows (tableRows.logarithm, stored, inverse, logHigh, logLow, c);
#else
    inverse = lookUp (inverseOfCentre, i);
    logHigh = lookUp (logOfCentreHigh, i);
    logLow = lookUp (logOfCentreLow, i);
    c = bitCast<V> ((i << 47) | 0x3FF0400000000000ull);
#endif
}

// Whether every lane of a comparison holds.
template <typename Mask>
inline bool everyLane (Mask mask) noexcept
{
    if constexpr (lanes == 1)
        return mask;
#if defined (__AVX512DQ__)
    else if constexpr (lanes == 8)
        return _mm512_movepi64_mask ((__m512i) mask) == 0xFF;
#endif
#if defined (__AVX__)
    else if constexpr (lanes == 4)
        return _mm256_movemask_pd ((__m256d) mask) == 0xF;
#endif
#if defined (__SSE2__)
    else if constexpr (lanes == 2)
        return _mm_movemask_pd ((__m128d) mask) == 0x3;
#endif
    else
    {
        std::int64_t lane[lanes];
        std::memcpy (lane, &mask, sizeof (lane));
        std::int64_t all = -1;
        for (int l = 0; l < lanes; ++l)
            all &= lane[l];
        return all != 0;
    }
}

// Whether no lane has any bit set, tested in the vector registers where the instruction set
// allows (reading lanes back from memory stalls on the store each time).
template <typename Bits>
inline bool noBitsSet (Bits bits) noexcept
{
    if constexpr (lanes == 1)
        return bits == 0;
#if defined (__AVX512F__)
    else if constexpr (lanes == 8)
        return _mm512_test_epi64_mask ((__m512i) bits, (__m512i) bits) == 0;
#endif
#if defined (__AVX__)
    else if constexpr (lanes == 4)
        return _mm256_testz_si256 ((__m256i) bits, (__m256i) bits) != 0;
#endif
#if defined (__SSE2__)
    else if constexpr (lanes == 2)
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 ((__m128i) bits, _mm_setzero_si128())) == 0xFFFF;
#endif
    else
    {
        std::uint64_t lane[lanes];
        std::memcpy (lane, &bits, sizeof (lane));
        std::uint64_t any = 0;
        for (int l = 0; l < lanes; ++l)
            any |= lane[l];
        return any == 0;
    }
}

// Whether any frame from `from` up to `to` (whole vectors) is marked for recomputing (most chunks
// have none).
inline bool anyMarked (const GlueKernelState& s, int from, int to) noexcept
{
    U marks = bitCast<U> (splat (0.0));

    for (int i = from; i < to; i += lanes)
    {
        U marksHere;
        std::memcpy (&marksHere, s.needsLibm + i, sizeof (U));
        marks |= marksHere;
    }

    return ! noBitsSet (marks);
}

// e^r - 1 for |r| <= ln 2 / 64, from its Taylor series to the 6th power.
inline V expm1OfReduced (V r) noexcept
{
    V p = r * (1.0 / 720.0) + (1.0 / 120.0);
    p = p * r + (1.0 / 24.0);
    p = p * r + (1.0 / 6.0);
    p = p * r + 0.5;
    return r + r * r * p;
}

// e^x for |x| <= fastExpLimit. x = (32 k + j) ln 2 / 32 + r with 0 <= j < 32 and
// |r| <= ln 2 / 64; e^x = 2^k 2^(j/32) e^r, with 2^(j/32) from the table as a sum of two
// doubles and e^r - 1 from its Taylor series to the 6th power (the first term left out is below
// 4e-18), so the result is within 0.56 units in the last place (the largest error seen over 2e7
// arguments was 0.555). The tables are small enough for the widest build to look them up with
// register permutes instead of a load per frame.
inline V fastExp (V x) noexcept
{
    static_assert (expTableSize == 1 << 5, "the shift by 5 below divides by the table size");
    constexpr double stepsPerNeper = expTableSize * log2e;
    const V shifted = x * stepsPerNeper + roundingShifter;
    const V n = shifted - roundingShifter;
    const V r = (x - n * (ln2Hi / expTableSize)) - n * (ln2Lo / expTableSize);

    const V expm1R = expm1OfReduced (r);

    const U steps = bitCast<U> (shifted) - roundingShifterBits;
    const U j = steps & (std::uint64_t) (expTableSize - 1);
    V high, low;
    powerOfTwoParts (j, high, low);
    const U exponentBits = ((steps + 1023u * expTableSize) >> 5) << 52;
    return (high + (low + high * expm1R)) * bitCast<V> (exponentBits);
}

// e^x as fastExp gives it, taking a shortcut when every lane's x rounds to the table's first
// step (|x| below ln 2 / 64, as the release coefficients' exponents mostly are): there 2^k 2^(j/32)
// is exactly one and its low part exactly zero, so e^x is 1 + (e^r - 1) with r = x, to the bit.
// Two lanes seldom pay for the test (measured: the baseline build got slower), four and eight do.
inline V fastExpNearOne (V x) noexcept
{
    if constexpr (lanes < 4)
    {
        return fastExp (x);
    }
    else
    {
        constexpr double stepsPerNeper = expTableSize * log2e;
        const V n = (x * stepsPerNeper + roundingShifter) - roundingShifter;
        return everyLane (n == splat (0.0)) ? 1.0 + expm1OfReduced (x) : fastExp (x);
    }
}

// ln x for positive, normal, finite x. x = 2^e m with 1 <= m < 2; c, the centre of the 32nd of
// [1, 2) that holds m, is within 1/64 of it, so m - c is exact and r = (m - c) / c, taken as
// (m - c) times the table's 1/c, is below 2^-6; ln x = e ln 2 + ln c + ln (1 + r), the last from
// its Taylor series to the 8th power (the first term left out is below 7e-18).
// `stored` holds x, or -x, in memory (the builds that fetch rows read the lanes' indices there).
inline V fastLog (V x, const double* stored) noexcept
{
    static_assert (logTableSize == 1 << 5, "the five leading bits of the mantissa pick the centre");
    const U bits = bitCast<U> (x);
    const V m = bitCast<V> ((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const V e = bitCast<V> ((bits >> 52) + roundingShifterBits) - (roundingShifter + 1023.0);
    const U i = (bits >> 47) & (std::uint64_t) (logTableSize - 1);

    V inverseOfC, logOfCHigh, logOfCLow, c;
    centreOfLogarithm (stored, i, inverseOfC, logOfCHigh, logOfCLow, c);
    const V r = (m - c) * inverseOfC;
    V p = r * (-1.0 / 8.0) + (1.0 / 7.0);
    p = p * r + (-1.0 / 6.0);
    p = p * r + (1.0 / 5.0);
    p = p * r + (-1.0 / 4.0);
    p = p * r + (1.0 / 3.0);
    p = p * r + (-1.0 / 2.0);

    const V low = r * r * p + (e * ln2Lo + logOfCLow);
    return (e * ln2Hi + logOfCHigh) + (r + low);
}

// The compressors' static curve, as reduction: output level minus input level, in dB. The
// divisions by the ratio and by four knee widths are multiplications by their reciprocals here
// (quotients are the slowest vector operations); the curve is continuous at both knee edges, so
// the last-place differences this makes stay last-place differences.
template <typename Level, typename Threshold, typename Knee, typename Scale>
inline Level reductionDb (Level x, Threshold thresholdDb, Knee kneeDb, Scale oneOverFourKnees) noexcept
{
    constexpr double oneOverRatio = 1.0 / ratio;
    const Level aboveKnee = thresholdDb + (x - thresholdDb) * oneOverRatio;
    const Level overKnee = x - thresholdDb + kneeDb;
    const Level inKnee = x + (oneOverRatio - 1.0) * overKnee * overKnee * oneOverFourKnees;
    const Level y = x <= thresholdDb - kneeDb ? x : (x > thresholdDb + kneeDb ? aboveKnee : inKnee);
    return y - x;
}

constexpr double oneOverFourMidSideKnees = 1.0 / (4.0 * kneeHalfWidthDb);

// The exponent that turns decibels into a linear gain, as the algorithm states it (the input
// gains, which must match it bit for bit) and with one multiplication (the band gains, where a
// quotient per frame and band would cost more than the last-place difference is worth).
template <typename T> inline T nepersFromDb (T db) noexcept { return db / 20.0 * ln10; }
template <typename T> inline T bandGainExponent (T db) noexcept { return db * (ln10 / 20.0); }

// The exponent of an envelope coefficient that covers 99 % of the distance in timeMs.
template <typename T> inline T envelopeExponent (double sampleRate, T timeMs) noexcept
{
    return timeConstantLog / (sampleRate * timeMs * 0.001);
}

inline double gainFromDb (double db) noexcept { return std::exp (nepersFromDb (db)); }

// Chunk-wide values the band stage reads at every frame.
struct BandConstants
{
    double sampleRate;
    double releaseExponentPerPeak; // see FastMath::releaseExponents
    double denseLowReleaseCoef;
};

// The fast approximations, for whole vectors. Where an argument lies outside their range they
// flag the frame, which is then recomputed with LibraryMath.
struct FastMath
{
    static V exp (V x) noexcept { return fastExp (x); }
    static V releaseExp (V x) noexcept { return fastExpNearOne (x); }
    static V decibels (V magnitude, const double* stored) noexcept { return fastLog (magnitude, stored) * decibelsPerNeper; }

    // The mid and side bands' release exponents for the loudness ratio rmsOffset / peakOffset.
    // With the ratio's quotient folded into the exponents' quotients, both come from one
    // division: e = c / (sampleRate ms / 1000) with ms = ratio m + 1.6 is c peak / (sampleRate /
    // 1000 (m rms + 1.6 peak)). Valid while the product of the two denominators is finite
    // (levels below 1e150); the caller flags frames beyond that.
    static void releaseExponents (const BandConstants& k, V rmsOffset, V peakOffset, V& mid, V& side, V& denominators) noexcept
    {
        const V midDenominator = rmsOffset * 98.4 + peakOffset * 1.6;
        const V sideDenominator = rmsOffset * 348.4 + peakOffset * 1.6;
        denominators = midDenominator * sideDenominator;
        const V common = peakOffset * k.releaseExponentPerPeak / denominators;
        mid = common * sideDenominator;
        side = common * midDenominator;
    }

    // A frame is flagged unless every test holds for it.
    template <typename Mask, typename... Masks>
    static void flagOutOfRange (std::int64_t* frames, Mask inRange, Masks... alsoInRange) noexcept
    {
        markOutOfRange (frames, (inRange & ... & alsoInRange));
    }
};

// The C library, one frame at a time: takes any argument.
struct LibraryMath
{
    static double exp (double x) noexcept { return std::exp (x); }
    static double releaseExp (double x) noexcept { return std::exp (x); }
    static double decibels (double magnitude, const double*) noexcept { return 20.0 * std::log10 (magnitude); }

    static void releaseExponents (const BandConstants& k, double rmsOffset, double peakOffset, double& mid, double& side,
                                  double& denominators) noexcept
    {
        const double density = rmsOffset / peakOffset;
        mid = envelopeExponent (k.sampleRate, density * 98.4 + 1.6);
        side = envelopeExponent (k.sampleRate, density * 348.4 + 1.6);
        denominators = 0.0;
    }

    template <typename... Masks>
    static void flagOutOfRange (std::int64_t*, Masks...) noexcept {}
};

// Level in dB of a magnitude, which `stored` holds in memory, perhaps negated; anything below the
// flush threshold is silence.
template <typename Math, typename T>
inline T levelDb (T magnitude, const double* stored) noexcept
{
    return magnitude < flushThreshold ? splat<T> (silenceLevelDb) : Math::decibels (magnitude, stored);
}

// Frames i .. i + lanes of T - 1 of the band stage: mid and side of the high band, the loudness
// ratio's release coefficients and the three bands' static-curve targets. Returns the frames'
// largest reduction (as a magnitude) of any band.
// Inlined wherever it is called even with two callers (the two orders of the stages): a call per
// vector costs the baseline build a third of its speed (measured).
template <typename T, typename Math>
GLUE_KERNEL_ALWAYS_INLINE T bandTargets (GlueKernelState& s, const BandConstants& k, int i) noexcept
{
    const T lowL = load<T> (s.lowLeft + i);
    const T lowR = load<T> (s.lowRight + i);
    const T highL = load<T> (s.left + i) - lowL;
    const T highR = load<T> (s.right + i) - lowR;
    const T mid = (highL + highR) * 0.5;
    const T side = (highL - highR) * 0.5;
    store (s.mid + i, mid);
    store (s.side + i, side);

    const T peak = load<T> (s.lowPeak + i);
    const T rms = load<T> (s.rms + i);
    const T rmsOffset = rms + densityOffset;
    const T peakOffset = peak + densityOffset;

    // The low band's release equals the mid band's unless the low band is dense.
    T midReleaseExponent, sideReleaseExponent, releaseDenominators;
    Math::releaseExponents (k, rmsOffset, peakOffset, midReleaseExponent, sideReleaseExponent, releaseDenominators);
    const T midRelease = Math::releaseExp (midReleaseExponent);
    store (s.releaseCoef[0] + i, rmsOffset > peakOffset ? splat<T> (k.denseLowReleaseCoef) : midRelease);
    store (s.releaseCoef[1] + i, midRelease);
    store (s.releaseCoef[2] + i, Math::releaseExp (sideReleaseExponent));

    // Both low inputs share the linked (deepest) reduction, which is the one of the louder
    // input: the reduction only grows with level.
    const T midMagnitude = absOf (mid);
    const T sideMagnitude = absOf (side);
    const T lowKneeDb = load<T> (s.lowKneeDb + i);
    const T sideThresholdDb = load<T> (s.wide + i) * 5.0 + -12.5;

    const T lowReduction = reductionDb (levelDb<Math> (peak, s.lowPeak + i), 0.0, lowKneeDb, load<T> (s.oneOverFourLowKnees + i));
    const T midReduction = reductionDb (levelDb<Math> (midMagnitude, s.mid + i), 0.0, kneeHalfWidthDb, oneOverFourMidSideKnees);
    const T sideReduction = reductionDb (levelDb<Math> (sideMagnitude, s.side + i), sideThresholdDb, kneeHalfWidthDb, oneOverFourMidSideKnees);
    store (s.bandDb[0] + i, lowReduction);
    store (s.bandDb[1] + i, midReduction);
    store (s.bandDb[2] + i, sideReduction);

    Math::flagOutOfRange (s.needsLibm + i, absOf (midReleaseExponent) <= fastExpLimit, absOf (sideReleaseExponent) <= fastExpLimit,
                          releaseDenominators <= largestFinite, peak <= largestFinite, midMagnitude <= largestFinite, sideMagnitude <= largestFinite);

    return larger (absOf (lowReduction), larger (absOf (midReduction), absOf (sideReduction)));
}

// Frames i .. i + lanes of T - 1 of the output: band gains from the envelopes, the sum of the
// bands and the output gain, flushed, stored from leftOut and rightOut on.
template <typename T, typename Math>
inline void mixFrames (GlueKernelState& s, int i, double* leftOut, double* rightOut) noexcept
{
    const T lowExponent = bandGainExponent (load<T> (s.bandEnvelopeDb[0] + i));
    const T midExponent = bandGainExponent (load<T> (s.bandEnvelopeDb[1] + i));
    const T sideExponent = bandGainExponent (load<T> (s.bandEnvelopeDb[2] + i));

    const T lowGain = Math::exp (lowExponent);
    const T lowOutL = lowGain * load<T> (s.lowLeft + i);
    const T lowOutR = lowGain * load<T> (s.lowRight + i);
    const T midOut = Math::exp (midExponent) * load<T> (s.mid + i);
    const T sideOut = Math::exp (sideExponent) * load<T> (s.side + i);

    const T gain = load<T> (s.outputGain + i);
    const T left = (sideOut + midOut + lowOutL) * gain;
    const T right = (midOut - sideOut + lowOutR) * gain;

    store (leftOut, absOf (left) < flushThreshold ? splat<T> (0.0) : left);
    store (rightOut, absOf (right) < flushThreshold ? splat<T> (0.0) : right);

    Math::flagOutOfRange (s.needsLibm + i, absOf (lowExponent) <= fastExpLimit, absOf (midExponent) <= fastExpLimit,
                          absOf (sideExponent) <= fastExpLimit);
}

// Envelope coefficients that depend on the sample rate alone.
void adoptSampleRate (GlueKernelState& s, double sampleRate) noexcept
{
    s.sampleRate = sampleRate;
    s.attackCoef = std::exp (envelopeExponent (sampleRate, attackMs));
    s.releaseExponentPerPeak = timeConstantLog / (sampleRate * 0.001);
    s.denseLowReleaseCoef = std::exp (envelopeExponent (sampleRate, denseLowReleaseMs));
}

// The stages of a chunk, which the stage benchmark's clock is told the end of.
enum class Stage { knobGains, drive, split, targets, envelopes, mix, rest };

// --- Stage 1: knob gains, input clean-up and drive ------------------------------------------------

// Whether all numFrames values equal value (a NaN never does).
inline bool holdsOnly (const double* values, int numFrames, double value) noexcept
{
    int i = 0;
    bool same = true;

    if constexpr (lanes > 1)
    {
        U differs = bitCast<U> (splat (0.0));

        for (; i + lanes <= numFrames; i += lanes)
            differs |= bitCast<U> (load (values + i) != splat (value));

        same = noBitsSet (differs);
    }

    for (; i < numFrames; ++i)
        same = same && values[i] == value;

    return same;
}

inline void fill (double* row, int paddedFrames, double value) noexcept
{
    for (int i = 0; i < paddedFrames; i += lanes)
        store (row + i, splat (value));
}

// Returns true when the knobs held still through the chunk: the input gains are then
// s.cachedTrimGain and s.cachedDriveGain throughout and their rows are left as they were (filling
// rows only to read them back at once costs more than the drive itself on some processors).
bool computeKnobGains (GlueKernelState& s, const GlueKernelChunk& c, int paddedFrames) noexcept
{
    const int n = c.numFrames;

    if (holdsOnly (c.trim, n, s.cachedTrim) && holdsOnly (c.amount, n, s.cachedAmount) && holdsOnly (c.out, n, s.cachedOut))
    {
        fill (s.outputGain, paddedFrames, s.cachedOutputGain);
        return true;
    }

    // The input gains come from the C library, so the driven input is exactly the one the
    // algorithm describes: the band split and the loudness ratio then match it bit for bit, and
    // so does the switch of the low band's release, which a rounding difference could flip.
    double trim = s.cachedTrim, amount = s.cachedAmount;
    double trimGain = s.cachedTrimGain, driveGain = s.cachedDriveGain;

    for (int i = 0; i < n; ++i)
    {
        if (! (c.trim[i] == trim))
        {
            trim = c.trim[i];
            trimGain = gainFromDb (ParameterTable::trimDb (trim));
        }

        if (! (c.amount[i] == amount))
        {
            amount = c.amount[i];
            driveGain = gainFromDb (ParameterTable::driveDb (amount));
        }

        s.trimGain[i] = trimGain;
        s.driveGain[i] = driveGain;
    }

    // The output gain only scales the finished sum, so the fast exponential is exact enough.
    for (int i = 0; i < paddedFrames; ++i)
    {
        s.knobScratch[i] = i < n ? c.amount[i] : 0.0;
        s.outputGain[i] = i < n ? c.out[i] : 0.0;
    }

    for (int i = 0; i < paddedFrames; i += lanes)
    {
        const V compensationArg = nepersFromDb (ParameterTable::makeUpCompensationDb (load (s.knobScratch + i)));
        const V outArg = nepersFromDb (ParameterTable::outputDb (load (s.outputGain + i)));
        FastMath::flagOutOfRange (s.needsLibm + i, absOf (compensationArg) <= fastExpLimit, absOf (outArg) <= fastExpLimit);
        store (s.outputGain + i, fastExp (outArg) / fastExp (compensationArg));
    }

    if (anyMarked (s, 0, paddedFrames))
        for (int i = 0; i < n; ++i)
            if (s.needsLibm[i] != 0)
                s.outputGain[i] = gainFromDb (ParameterTable::outputDb (c.out[i])) / gainFromDb (ParameterTable::makeUpCompensationDb (c.amount[i]));

    s.cachedTrim = c.trim[n - 1];
    s.cachedAmount = c.amount[n - 1];
    s.cachedOut = c.out[n - 1];
    s.cachedTrimGain = s.trimGain[n - 1];
    s.cachedDriveGain = s.driveGain[n - 1];
    s.cachedOutputGain = s.outputGain[n - 1];
    return false;
}

// Samples beyond +60 dBFS come only from something broken upstream. They are held at that level:
// the loudness window keeps a running sum of squared low-band peaks, and a sample near the largest
// finite value leaves a rounding residue in that sum far larger than any programme, which never
// leaves it again (the release would stay wrong until the next reset); the largest doubles also
// overflow the drive stage into not-a-number.
constexpr double maxInputMagnitude = 1000.0;

// Not a number, infinite or below the flush threshold: silence; beyond +60 dBFS: held there.
template <typename T>
inline T cleanInput (T x) noexcept
{
    using Bits = typename UIntOf<T>::Type;
    const T magnitude = absOf (x);
    const T held = bitCast<T> ((bitCast<Bits> (x) & 0x8000000000000000ull) | bitCast<Bits> (splat<T> (maxInputMagnitude)));
    const T limited = magnitude > maxInputMagnitude ? held : x;
    const T audible = magnitude >= flushThreshold ? limited : splat<T> (0.0);
    return magnitude <= largestFinite ? audible : splat<T> (0.0);
}

template <typename T>
inline void driveFramesWithGains (GlueKernelState& s, const GlueKernelChunk& c, int i, T trimGain, T driveGain) noexcept
{
    store (s.left + i, trimGain * cleanInput (load<T> (c.inL + i)) * driveGain);
    store (s.right + i, trimGain * cleanInput (load<T> (c.inR + i)) * driveGain);
    store (s.wide + i, load<T> (c.wide + i));
}

// The frames of a chunk with the input gains of each frame, or with one pair for the whole chunk.
template <typename T>
inline void driveFrames (GlueKernelState& s, const GlueKernelChunk& c, int i, bool gainsHeld) noexcept
{
    if (gainsHeld)
        driveFramesWithGains<T> (s, c, i, splat<T> (s.cachedTrimGain), splat<T> (s.cachedDriveGain));
    else
        driveFramesWithGains<T> (s, c, i, load<T> (s.trimGain + i), load<T> (s.driveGain + i));
}

void driveInputs (GlueKernelState& s, const GlueKernelChunk& c, int paddedFrames, bool gainsHeld) noexcept
{
    const int n = c.numFrames;
    int i = 0;

    if constexpr (lanes > 1)
        for (; i + lanes <= n; i += lanes)
            driveFrames<V> (s, c, i, gainsHeld);

    for (; i < n; ++i)
        driveFrames<double> (s, c, i, gainsHeld);

    for (i = n; i < paddedFrames; ++i)
        s.left[i] = s.right[i] = s.wide[i] = 0.0;

    // The low band's knee width follows the Bass knob; the quotient the static curve needs is
    // worked out only when the knob moves. Padding frames take the last frame's knee, so they
    // stay silent without a reduction.
    if (holdsOnly (c.bass, n, s.cachedBass))
    {
        fill (s.lowKneeDb, paddedFrames, s.cachedLowKneeDb);
        fill (s.oneOverFourLowKnees, paddedFrames, s.cachedOneOverFourLowKnees);
        return;
    }

    double bass = s.cachedBass, kneeDb = s.cachedLowKneeDb, oneOverFourKnees = s.cachedOneOverFourLowKnees;

    for (i = 0; i < paddedFrames; ++i)
    {
        if (i < n && ! (c.bass[i] == bass))
        {
            bass = c.bass[i];
            kneeDb = (1.0 - bass) * 22.0;
            oneOverFourKnees = 1.0 / (4.0 * kneeDb);
        }

        s.lowKneeDb[i] = kneeDb;
        s.oneOverFourLowKnees[i] = oneOverFourKnees;
    }

    s.cachedBass = bass;
    s.cachedLowKneeDb = kneeDb;
    s.cachedOneOverFourLowKnees = oneOverFourKnees;
}

// --- Stage 2 (serial): band split and loudness window ---------------------------------------------

// The two channels' filters side by side, one operation for both (a pair of lanes; plain doubles
// where the compiler has no vector extensions). Each lane rounds as a lone double would.
#if defined (__GNUC__) || defined (__clang__)
typedef double ChannelPair __attribute__ ((vector_size (16)));
typedef std::uint64_t ChannelPairBits __attribute__ ((vector_size (16)));
template <> struct UIntOf<ChannelPair> { using Type = ChannelPairBits; };

inline ChannelPair pairOf (double left, double right) noexcept { return ChannelPair { left, right }; }
inline double leftOf (ChannelPair p) noexcept { return p[0]; }
inline double rightOf (ChannelPair p) noexcept { return p[1]; }

// Flushes the lanes below the threshold; the test costs the chain nothing while no lane needs it.
inline ChannelPair flushed (ChannelPair y) noexcept
{
    const auto small = absOf (y) < flushThreshold;
 #if defined (__SSE2__)
    const bool anySmall = _mm_movemask_pd ((__m128d) small) != 0;
 #else
    const bool anySmall = (small[0] | small[1]) != 0;
 #endif
    return anySmall ? (small ? ChannelPair {} : y) : y;
}

// x when it is above zero, otherwise zero (a not-a-number too), in one instruction where there is one.
inline double positivePart (double x) noexcept
{
 #if defined (__SSE2__)
    return _mm_cvtsd_f64 (_mm_max_sd (_mm_set_sd (x), _mm_setzero_pd()));
 #else
    return x > 0.0 ? x : 0.0;
 #endif
}
#else
struct ChannelPair
{
    double l, r;
    friend ChannelPair operator* (double a, ChannelPair b) noexcept { return { a * b.l, a * b.r }; }
    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept { return { a.l - b.l, a.r - b.r }; }
};

inline ChannelPair pairOf (double left, double right) noexcept { return { left, right }; }
inline double leftOf (ChannelPair p) noexcept { return p.l; }
inline double rightOf (ChannelPair p) noexcept { return p.r; }
inline ChannelPair flushed (ChannelPair y) noexcept
{
    return { absOf (y.l) < flushThreshold ? 0.0 : y.l, absOf (y.r) < flushThreshold ? 0.0 : y.r };
}

inline ChannelPair absOf (ChannelPair p) noexcept { return { absOf (p.l), absOf (p.r) }; }
inline double positivePart (double x) noexcept { return x > 0.0 ? x : 0.0; }
#endif

// The state the band split carries from frame to frame, in locals while a stretch of frames runs.
struct SplitChains
{
    ChannelPair x1, x2, y1, y2;
    int position;
    double sum;
};

struct SplitConstants
{
    double c0, c1, c2, c3, c4;
    double* window;
    int windowLength;
    double windowFrames;
};

inline SplitConstants splitConstantsOf (const GlueKernelState& s) noexcept
{
    return { s.c0, s.c1, s.c2, s.c3, s.c4, s.window, s.windowLength, (double) s.windowLength };
}

inline SplitChains splitChainsOf (const GlueKernelState& s) noexcept
{
    return { pairOf (s.x1[0], s.x1[1]), pairOf (s.x2[0], s.x2[1]), pairOf (s.y1[0], s.y1[1]), pairOf (s.y2[0], s.y2[1]),
             s.position, s.runningSum };
}

inline void keepSplitChains (GlueKernelState& s, const SplitChains& c) noexcept
{
    s.x1[0] = leftOf (c.x1); s.x1[1] = rightOf (c.x1);
    s.x2[0] = leftOf (c.x2); s.x2[1] = rightOf (c.x2);
    s.y1[0] = leftOf (c.y1); s.y1[1] = rightOf (c.y1);
    s.y2[0] = leftOf (c.y2); s.y2[1] = rightOf (c.y2);
    s.position = c.position;
    s.runningSum = c.sum;
}

// Frame i: both channels' low bands, the louder one's peak into the window, the window's RMS.
inline void splitFrame (GlueKernelState& s, const SplitConstants& k, SplitChains& c, int i) noexcept
{
    const ChannelPair x = pairOf (s.left[i], s.right[i]);
    const ChannelPair y = flushed (k.c0 * x + k.c1 * c.x1 + k.c2 * c.x2 - k.c3 * c.y1 - k.c4 * c.y2);
    c.x2 = c.x1; c.x1 = x; c.y2 = c.y1; c.y1 = y;

    const ChannelPair magnitude = absOf (y);
    const double peak = leftOf (magnitude) < rightOf (magnitude) ? rightOf (magnitude) : leftOf (magnitude);
    double rms = 0.0;

    if (k.window != nullptr)
    {
        const double peakSquared = peak * peak;
        c.sum = peakSquared + positivePart (c.sum - k.window[c.position]);
        k.window[c.position] = peakSquared;

        if (++c.position >= k.windowLength)
            c.position = 0;

        rms = std::sqrt (c.sum / k.windowFrames);
    }

    s.lowLeft[i] = leftOf (y);
    s.lowRight[i] = rightOf (y);
    s.lowPeak[i] = peak;
    s.rms[i] = rms;
}

// Padding frames of a last, partial vector: silent.
inline void padSplit (GlueKernelState& s, int from, int to) noexcept
{
    for (int i = from; i < to; ++i)
        s.lowLeft[i] = s.lowRight[i] = s.lowPeak[i] = s.rms[i] = 0.0;
}

[[maybe_unused]] void splitAndMeasure (GlueKernelState& s, int n, int paddedFrames) noexcept
{
    const SplitConstants k = splitConstantsOf (s);
    SplitChains chains = splitChainsOf (s);

    for (int i = 0; i < n; ++i)
        splitFrame (s, k, chains, i);

    padSplit (s, n, paddedFrames);
    keepSplitChains (s, chains);
}

// --- Stage 3: bands, loudness ratio, release coefficients and static-curve targets ----------------

// The targets of a chunk's frames, taken a stretch of whole vectors at a time, and from them the
// chunk's largest reduction.
class BandTargets
{
public:
    explicit BandTargets (GlueKernelState& state) noexcept
        : s (state), constants { state.sampleRate, state.releaseExponentPerPeak, state.denseLowReleaseCoef }
    {
    }

    // Frames from .. to, whole vectors; those from n on are padding. Frames whose arguments the
    // fast functions do not take are recomputed with the C library.
    void frames (int from, int to, int n) noexcept
    {
        for (int i = from; i < to; i += lanes)
            largest = larger (largest, bandTargets<V, FastMath> (s, constants, i));

        if (anyMarked (s, from, to))
        {
            recomputed = true;

            for (int i = from; i < to && i < n; ++i)
                if (s.needsLibm[i] != 0)
                    bandTargets<double, LibraryMath> (s, constants, i);
        }
    }

    void keep (int n) noexcept
    {
        double largestReduction = 0.0;

        if (recomputed)
        {
            // Some frames were recomputed: their fast values may have been anything.
            for (int band = 0; band < 3; ++band)
                for (int i = 0; i < n; ++i)
                    largestReduction = larger (absOf (s.bandDb[band][i]), largestReduction);
        }
        else
        {
            alignas (64) double lanesOfLargest[lanes];
            store (lanesOfLargest, largest);
            for (int lane = 0; lane < lanes; ++lane)
                largestReduction = larger (lanesOfLargest[lane], largestReduction);
        }

        // The gain-reduction factor grows with the reduction, so the largest factor of the chunk
        // is the one of its largest reduction.
        s.largestReductionFactor = gainFromDb (largestReduction);
        s.lastSideReductionFactor = gainFromDb (absOf (s.bandDb[2][n - 1]));
    }

private:
    GlueKernelState& s;
    const BandConstants constants;

    // Largest reduction of any band in the chunk (padding frames are silent: no reduction).
    V largest = splat (0.0);
    bool recomputed = false;
};

[[maybe_unused]] void computeTargets (GlueKernelState& s, int n, int paddedFrames) noexcept
{
    BandTargets targets (s);
    targets.frames (0, paddedFrames, n);
    targets.keep (n);
}

// --- Stage 4 (serial): envelopes ------------------------------------------------------------------

// One frame of a band's envelope: attack towards a deeper target, release otherwise.
inline double envelopeStep (double envelope, double target, double attackCoef, double releaseCoef) noexcept
{
    const double coef = envelope > target ? attackCoef : releaseCoef;
    return coef * (envelope - target) + target;
}

// The three bands in one step: each envelope waits on its own previous value, so the three chains
// of dependent operations overlap instead of running one after another. The targets stay in their
// rows (the chunk's largest reduction is taken from them at the end); the envelopes go to rows of
// their own.
struct EnvelopeChains
{
    double low, mid, side;
};

inline void envelopeFrame (GlueKernelState& s, double attackCoef, EnvelopeChains& e, int i) noexcept
{
    e.low = envelopeStep (e.low, s.bandDb[0][i], attackCoef, s.releaseCoef[0][i]);
    e.mid = envelopeStep (e.mid, s.bandDb[1][i], attackCoef, s.releaseCoef[1][i]);
    e.side = envelopeStep (e.side, s.bandDb[2][i], attackCoef, s.releaseCoef[2][i]);
    s.bandEnvelopeDb[0][i] = e.low;
    s.bandEnvelopeDb[1][i] = e.mid;
    s.bandEnvelopeDb[2][i] = e.side;
}

inline EnvelopeChains envelopeChainsOf (const GlueKernelState& s) noexcept { return { s.envelopeDb[0], s.envelopeDb[1], s.envelopeDb[2] }; }

inline void keepEnvelopeChains (GlueKernelState& s, const EnvelopeChains& e) noexcept
{
    s.envelopeDb[0] = e.low;
    s.envelopeDb[1] = e.mid;
    s.envelopeDb[2] = e.side;
}

[[maybe_unused]] void followEnvelopes (GlueKernelState& s, int n) noexcept
{
    const double attackCoef = s.attackCoef;
    EnvelopeChains envelopes = envelopeChainsOf (s);

    for (int i = 0; i < n; ++i)
        envelopeFrame (s, attackCoef, envelopes, i);

    keepEnvelopeChains (s, envelopes);
}

// --- Stages 2 to 4 in parts of a chunk -------------------------------------------------------------
//
// The band split (a chain of dependent operations per frame, and a division and a square root for
// the window's RMS) and the envelopes (three more chains) each leave most of a processor idle on
// their own. The builds of four and eight lanes therefore take a chunk in parts: the envelopes of
// one part run in the same loop as the band split of the next, so the two sets of chains overlap.
// (The two-lane build is faster stage after stage: measured.) Each frame goes through the same
// operations either way.
[[maybe_unused]] void splitTargetsAndEnvelopes (GlueKernelState& s, int n, int paddedFrames) noexcept
{
    constexpr int part = GlueKernelState::partFrames;
    static_assert (part % lanes == 0, "whole vectors per part");
    const SplitConstants split = splitConstantsOf (s);
    SplitChains splitChains = splitChainsOf (s);
    const double attackCoef = s.attackCoef;
    EnvelopeChains envelopes = envelopeChainsOf (s);
    BandTargets targets (s);

    int from = 0;
    int to = n < part ? n : part;

    for (int i = from; i < to; ++i)
        splitFrame (s, split, splitChains, i);

    while (from < n)
    {
        if (to == n)
            padSplit (s, n, paddedFrames);

        targets.frames (from, to == n ? paddedFrames : to, n);

        // This part's envelopes beside the next part's band split.
        const int nextTo = to + part < n ? to + part : n;
        const int together = nextTo - to;
        int i = 0;

        for (; i < together; ++i)
        {
            envelopeFrame (s, attackCoef, envelopes, from + i);
            splitFrame (s, split, splitChains, to + i);
        }

        for (; from + i < to; ++i)
            envelopeFrame (s, attackCoef, envelopes, from + i);

        from = to;
        to = nextTo;
    }

    keepSplitChains (s, splitChains);
    keepEnvelopeChains (s, envelopes);
    targets.keep (n);
}

// --- Stage 5: band gains, sum and output gain -----------------------------------------------------

// The chunk's inputs were all read in its first stage, so its outputs go straight into the
// caller's buffers, which may be the input buffers; only the padding frames of a last, partial
// vector go to the side, and in mono the right output is never written.
void mixOutputs (GlueKernelState& s, const GlueKernelChunk& c, int paddedFrames) noexcept
{
    const int n = c.numFrames;
    alignas (64) double monoRight[GlueKernelState::maxChunkFrames];
    alignas (64) double leftOfPartial[lanes];
    alignas (64) double rightOfPartial[lanes];
    double* const rightOut = c.mono ? monoRight : c.outR;
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        mixFrames<V, FastMath> (s, i, c.outL + i, rightOut + i);

    const int partial = i;

    if (partial < paddedFrames)
        mixFrames<V, FastMath> (s, partial, leftOfPartial, rightOfPartial);

    if (anyMarked (s, 0, paddedFrames))
        for (i = 0; i < partial; ++i)
            if (s.needsLibm[i] != 0)
                mixFrames<double, LibraryMath> (s, i, c.outL + i, rightOut + i);

    for (i = partial; i < n; ++i)
    {
        if (s.needsLibm[i] != 0)
            mixFrames<double, LibraryMath> (s, i, leftOfPartial + (i - partial), rightOfPartial + (i - partial));

        c.outL[i] = leftOfPartial[i - partial];
        rightOut[i] = rightOfPartial[i - partial];
    }
}
// The stages of a chunk in order, each announced to `finished` as it ends: the kernel passes a
// function that does nothing (and compiles to nothing), the stage benchmark one that reads a clock.

// --- Silence at rest ------------------------------------------------------------------------------

// Whether all values are exact zeros (of either sign): their bits but the sign bits, or'ed together.
inline bool allZero (const double* values, int numFrames) noexcept
{
    int i = 0;
    U bits = bitCast<U> (splat (0.0));

    if constexpr (lanes > 1)
        for (; i + lanes <= numFrames; i += lanes)
            bits |= bitCast<U> (load (values + i));

    std::uint64_t rest = 0;

    for (; i < numFrames; ++i)
        rest |= bitCast<std::uint64_t> (values[i]);

    return noBitsSet (bits & 0x7FFFFFFFFFFFFFFFull) && (rest & 0x7FFFFFFFFFFFFFFFull) == 0;
}

// Whether all values lie in 0..1, the knobs' range (a not-a-number does not).
inline bool allKnobValues (const double* values, int numFrames) noexcept
{
    int i = 0;
    bool inRange = true;

    if constexpr (lanes > 1)
    {
        U outside = bitCast<U> (splat (0.0));

        for (; i + lanes <= numFrames; i += lanes)
        {
            const V v = load (values + i);
            outside |= bitCast<U> (v < splat (0.0)) | bitCast<U> (v > splat (1.0)) | bitCast<U> (v != v);
        }

        inRange = noBitsSet (outside);
    }

    for (; i < numFrames; ++i)
        inRange = inRange && values[i] >= 0.0 && values[i] <= 1.0;

    return inRange;
}

// Whether every knob value of the chunk lies in 0..1. The knobs mostly hold still, so that case
// is tested first, all five rows in one pass: one comparison per value instead of three.
inline bool knobsInRange (const GlueKernelChunk& c) noexcept
{
    const int n = c.numFrames;
    const double* const rows[5] = { c.trim, c.amount, c.wide, c.bass, c.out };
    bool firstInRange = true;

    for (const double* row : rows)
        firstInRange = firstInRange && row[0] >= 0.0 && row[0] <= 1.0;

    if (! firstInRange)
        return false;

    int i = 0;
    bool held = true;

    if constexpr (lanes > 1)
    {
        const V trim = splat (c.trim[0]), amount = splat (c.amount[0]), wide = splat (c.wide[0]);
        const V bass = splat (c.bass[0]), out = splat (c.out[0]);
        U differs = bitCast<U> (splat (0.0));

        for (; i + lanes <= n; i += lanes)
            differs |= bitCast<U> (load (c.trim + i) != trim) | bitCast<U> (load (c.amount + i) != amount)
                       | bitCast<U> (load (c.wide + i) != wide) | bitCast<U> (load (c.bass + i) != bass)
                       | bitCast<U> (load (c.out + i) != out);

        held = noBitsSet (differs);
    }

    for (; i < n; ++i)
        for (const double* row : rows)
            held = held && row[i] == row[0];

    if (held)
        return true;

    for (const double* row : rows)
        if (! allKnobValues (row, n))
            return false;

    return true;
}

inline bool finite (double x) noexcept { return absOf (x) <= largestFinite; }

// Whether the band-split filters hold exact (positive) zeros and would give zero for zero input:
// every coefficient finite, so nothing turns the zeros into not-a-number.
inline bool filtersSilent (const GlueKernelState& s) noexcept
{
    std::uint64_t bits = 0;

    for (int channel = 0; channel < 2; ++channel)
        bits |= bitCast<std::uint64_t> (s.x1[channel]) | bitCast<std::uint64_t> (s.x2[channel])
                | bitCast<std::uint64_t> (s.y1[channel]) | bitCast<std::uint64_t> (s.y2[channel]);

    return bits == 0 && finite (s.c0) && finite (s.c1) && finite (s.c2) && finite (s.c3) && finite (s.c4);
}

// A chunk that leaves the filters and the window as they were: zero input into silent filters.
inline bool quietChunk (const GlueKernelState& s, const GlueKernelChunk& c) noexcept
{
    return filtersSilent (s) && allZero (c.inL, c.numFrames) && (c.mono || allZero (c.inR, c.numFrames));
}

// The window silent too, and every envelope finite.
inline bool restfulState (const GlueKernelState& s) noexcept
{
    return (s.window == nullptr || s.framesSinceWindowHeard >= s.windowLength)
           && finite (s.envelopeDb[0]) && finite (s.envelopeDb[1]) && finite (s.envelopeDb[2]);
}

// A quiet chunk whose outcome no knob value changes: a restful state and every knob in its range
// (so every band's target is no reduction and every gain finite).
inline bool restfulChunk (const GlueKernelState& s, const GlueKernelChunk& c) noexcept
{
    return restfulState (s) && knobsInRange (c);
}

// Whether the release coefficients kept for silence still hold: the same running sum, window and
// sample rate as when they were worked out.
inline bool restCoefficientsHold (const GlueKernelState& s) noexcept
{
    const double windowLength = s.window != nullptr ? (double) s.windowLength : -1.0;
    return s.restCoefficientsKnown && bitCast<std::uint64_t> (s.restRunningSum) == bitCast<std::uint64_t> (s.runningSum)
           && s.restWindowLength == (int) windowLength && s.restSampleRate == s.sampleRate;
}

void keepRestCoefficients (GlueKernelState& s, int lastFrame) noexcept
{
    for (int band = 0; band < 3; ++band)
        s.restReleaseCoef[band] = s.releaseCoef[band][lastFrame];

    s.restRunningSum = s.runningSum;
    s.restWindowLength = s.window != nullptr ? s.windowLength : -1;
    s.restSampleRate = s.sampleRate;
    s.restReductionFactor = gainFromDb (0.0);
    s.restCoefficientsKnown = true;
}

void countQuietFrames (GlueKernelState& s, bool quiet, int n) noexcept
{
    constexpr int enough = 1 << 30; // beyond any window
    s.framesSinceWindowHeard = ! quiet ? 0 : (s.framesSinceWindowHeard < enough ? s.framesSinceWindowHeard + n : enough);
}

// numFrames frames of silence at rest: the state the full processing leaves, without the work
// that cannot change anything (the output, all zeros, is the caller's to write).
void restState (GlueKernelState& s, int n) noexcept
{
    if (s.window != nullptr)
    {
        s.position += n;

        if (s.position >= s.windowLength)
            s.position %= s.windowLength;
    }

    // Every target is no reduction (+0 dB). The envelopes release towards it until they reach
    // values that a step leaves as they are (at worst the smallest numbers a double holds), and
    // from then on stay; whether they have is remembered, so that a settled chunk does no
    // arithmetic on them at all.
    if (! s.restEnvelopesSettled)
    {
        double low = s.envelopeDb[0], mid = s.envelopeDb[1], side = s.envelopeDb[2];
        const double attackCoef = s.attackCoef;
        const double* const releaseCoef = s.restReleaseCoef;
        const auto same = [] (double a, double b) { return bitCast<std::uint64_t> (a) == bitCast<std::uint64_t> (b); };

        if (same (envelopeStep (low, 0.0, attackCoef, releaseCoef[0]), low)
            && same (envelopeStep (mid, 0.0, attackCoef, releaseCoef[1]), mid)
            && same (envelopeStep (side, 0.0, attackCoef, releaseCoef[2]), side))
        {
            s.restEnvelopesSettled = true;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                low = envelopeStep (low, 0.0, attackCoef, releaseCoef[0]);
                mid = envelopeStep (mid, 0.0, attackCoef, releaseCoef[1]);
                side = envelopeStep (side, 0.0, attackCoef, releaseCoef[2]);
            }

            s.envelopeDb[0] = low;
            s.envelopeDb[1] = mid;
            s.envelopeDb[2] = side;
        }
    }

    s.largestReductionFactor = s.restReductionFactor;
    s.lastSideReductionFactor = s.restReductionFactor;
    countQuietFrames (s, true, n);
}

// The chunk of silence at rest: zeros out, and the state as the full processing leaves it.
void rest (GlueKernelState& s, const GlueKernelChunk& c) noexcept
{
    const int n = c.numFrames;

    for (int i = 0; i < n; ++i)
        c.outL[i] = 0.0;

    if (! c.mono)
        for (int i = 0; i < n; ++i)
            c.outR[i] = 0.0;

    restState (s, n);
}

// What the kernel itself passes: no clock, and the stages interleaved.
struct NoStageClock
{
    void operator() (Stage) const noexcept {}
};

template <typename StageFinished>
inline void runStages (GlueKernelState& s, const GlueKernelChunk& c, StageFinished&& finished) noexcept
{
    const int n = c.numFrames;

    if (n <= 0)
        return;

    const int paddedFrames = (n + lanes - 1) / lanes * lanes;

    if (! (c.sampleRate == s.sampleRate))
        adoptSampleRate (s, c.sampleRate);

    // On programme the first test fails at once (the filters are not silent).
    const bool quiet = s.restAllowed && quietChunk (s, c);
    const bool restful = quiet && restfulChunk (s, c);
    s.restedLastChunk = restful && restCoefficientsHold (s);

    if (s.restedLastChunk)
    {
        rest (s, c);
        finished (Stage::rest);
        return;
    }

    s.restEnvelopesSettled = false; // the envelopes move on below

    const bool gainsHeld = computeKnobGains (s, c, paddedFrames);
    finished (Stage::knobGains);
    driveInputs (s, c, paddedFrames, gainsHeld);
    finished (Stage::drive);

    if constexpr (std::is_same_v<std::decay_t<StageFinished>, NoStageClock> && lanes >= 4)
    {
        splitTargetsAndEnvelopes (s, n, paddedFrames);
    }
    else
    {
        splitAndMeasure (s, n, paddedFrames);
        finished (Stage::split);
        computeTargets (s, n, paddedFrames);
        finished (Stage::targets);
        followEnvelopes (s, n);
        finished (Stage::envelopes);
    }

    mixOutputs (s, c, paddedFrames);

    if (restful)
        keepRestCoefficients (s, n - 1);

    countQuietFrames (s, quiet, n);
    finished (Stage::mix);
}
} // namespace

void processChunk (GlueKernelState& s, const GlueKernelChunk& c)
{
    runStages (s, c, NoStageClock {});
}

bool restFrames (GlueKernelState& s, int numFrames, double sampleRate) noexcept
{
    // The tests processChunk makes before it rests, but for the input's zeros and the knobs' range,
    // which the caller vouches for.
    if (numFrames <= 0 || ! (sampleRate == s.sampleRate) || ! s.restAllowed || ! filtersSilent (s) || ! restfulState (s)
        || ! restCoefficientsHold (s))
        return false;

    restState (s, numFrames);
    s.restedLastChunk = true;
    return true;
}
} // namespace GLUE_KERNEL_NAMESPACE
