// The glue kernel with four doubles per instruction, for x86-64 processors with AVX2. The build
// compiles this file alone with AVX2 enabled (and without fused multiply-add, so every operation
// rounds as in the baseline kernel); the engine calls it only after checking the processor.

#include "processor/GlueKernel.h"

#if (defined (__GNUC__) || defined (__clang__)) && defined (__AVX2__)
 #include <immintrin.h>

namespace glue_kernel_avx2
{
namespace
{
using GlueVector = __m256d;
typedef std::uint64_t GlueUIntVector __attribute__ ((vector_size (32)));
inline GlueVector lookUp (const double* table, GlueUIntVector index) noexcept { return _mm256_set_pd (table[index[3]], table[index[2]], table[index[1]], table[index[0]]); }
} // namespace
} // namespace glue_kernel_avx2

 #define GLUE_KERNEL_NAMESPACE glue_kernel_avx2
 #include "processor/GlueKernelImpl.h"

bool glue_kernel_avx2::built() noexcept { return true; }

#else

// Built without AVX2 (another compiler or processor): never selected, forwards to the baseline.
namespace glue_kernel_avx2
{
void processChunk (GlueKernelState& state, const GlueKernelChunk& chunk)
{
    glue_kernel_baseline::processChunk (state, chunk);
}

bool built() noexcept { return false; }
} // namespace glue_kernel_avx2

#endif
