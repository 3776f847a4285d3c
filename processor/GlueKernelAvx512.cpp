// The glue kernel with eight doubles per instruction, for x86-64 processors with AVX-512 (F, DQ
// and VL) whose operating system saves the wider registers. The build compiles this file alone
// with those extensions enabled (and without fused multiply-add, so every operation rounds as in
// the other kernels); the engine calls it only after checking the processor and the system.

#include "processor/GlueKernel.h"

#if (defined (__GNUC__) || defined (__clang__)) && defined (__AVX512F__) && defined (__AVX512DQ__) && defined (__AVX512VL__)
 #include <immintrin.h>

namespace glue_kernel_avx512
{
namespace
{
using GlueVector = __m512d;
typedef std::uint64_t GlueUIntVector __attribute__ ((vector_size (64)));
// The masked forms with all eight lanes selected: the unmasked ones start from an undefined
// vector, on which GCC 12's own header trips its uninitialised-value warning.
constexpr __mmask8 allLanes = 0xFF;
inline GlueVector lookUp (const double* table, GlueUIntVector index) noexcept
{
    return _mm512_mask_i64gather_pd (_mm512_setzero_pd(), allLanes, (__m512i) index, table, sizeof (double));
}
inline GlueVector sqrtOf (GlueVector x) noexcept { return _mm512_mask_sqrt_pd (_mm512_setzero_pd(), allLanes, x); }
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

bool built() noexcept { return false; }
} // namespace glue_kernel_avx512

#endif
