// The glue kernel with eight doubles per instruction, for x86-64 processors with AVX-512 (F, DQ
// and VL) whose operating system saves the wider registers. The build compiles this file alone
// with those extensions enabled (and without fused multiply-add, so every operation rounds as in
// the other kernels); the engine calls it only after checking the processor and the system.

#include "processor/GlueKernel.h"

#if (defined (__GNUC__) || defined (__clang__)) && defined (__AVX512F__) && defined (__AVX512DQ__) && defined (__AVX512VL__)
 #include <cstddef>
 #include <immintrin.h>

namespace glue_kernel_avx512
{
namespace
{
using GlueVector = __m512d;
typedef std::uint64_t GlueUIntVector __attribute__ ((vector_size (64)));
// The kernel's tables hold 32 doubles: four registers. Two two-register permutes pick an entry
// from each half by the index's low four bits, and its fifth bit picks the half.
template <std::size_t size>
inline GlueVector lookUp (const double (&table)[size], GlueUIntVector index) noexcept
{
    static_assert (size == 32, "a table of four registers");
    const __m512i i = (__m512i) index;
    const __m512d lowHalf = _mm512_permutex2var_pd (_mm512_loadu_pd (table), i, _mm512_loadu_pd (table + 8));
    const __m512d highHalf = _mm512_permutex2var_pd (_mm512_loadu_pd (table + 16), i, _mm512_loadu_pd (table + 24));
    return _mm512_mask_blend_pd (_mm512_test_epi64_mask (i, _mm512_set1_epi64 (16)), lowHalf, highHalf);
}
} // namespace
} // namespace glue_kernel_avx512

 #define GLUE_KERNEL_NAMESPACE glue_kernel_avx512
 #include "processor/GlueKernelImpl.h"

bool glue_kernel_avx512::built() noexcept { return true; }

#else

// Built without AVX-512 (another compiler or processor): never selected, forwards to the baseline.
namespace glue_kernel_avx512
{
void processChunk (GlueKernelState& state, const GlueKernelChunk& chunk)
{
    glue_kernel_baseline::processChunk (state, chunk);
}

bool restFrames (GlueKernelState& state, int numFrames, double sampleRate) noexcept
{
    return glue_kernel_baseline::restFrames (state, numFrames, sampleRate);
}

bool built() noexcept { return false; }
} // namespace glue_kernel_avx512

#endif
