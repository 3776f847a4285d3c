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

// A row of two entries per lane: one 16-byte load each, two inserts and two unpacks give both
// vectors (instead of eight loads and six shuffles, one entry at a time).
inline void lookUpRows (const double* rows, GlueUIntVector index, GlueVector& a, GlueVector& b) noexcept
{
    const __m256d lanes02 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (rows + 2 * index[0])), _mm_load_pd (rows + 2 * index[2]), 1);
    const __m256d lanes13 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_load_pd (rows + 2 * index[1])), _mm_load_pd (rows + 2 * index[3]), 1);
    a = _mm256_unpacklo_pd (lanes02, lanes13);
    b = _mm256_unpackhi_pd (lanes02, lanes13);
}

// The logarithm's row of four entries per lane, each lane's index read from the bits of its value
// in memory by integer instructions (the vector units are this build's bottleneck), then four
// loads and a transpose.
inline void lookUpLogarithmRows (const double* rows, const double* stored, GlueVector& a, GlueVector& b, GlueVector& c,
                                 GlueVector& d) noexcept
{
    // Each lane's bits are read on their own (volatile), or a compiler may gather the four reads
    // into one vector load and take the lanes out of the register again (clang does).
    const auto rowOf = [rows, stored] (int lane)
    {
        const std::uint64_t bits = *reinterpret_cast<const volatile std::uint64_t*> (stored + lane);
        return rows + 4 * ((bits >> 47) & 31u);
    };

    const __m256d row0 = _mm256_load_pd (rowOf (0));
    const __m256d row1 = _mm256_load_pd (rowOf (1));
    const __m256d row2 = _mm256_load_pd (rowOf (2));
    const __m256d row3 = _mm256_load_pd (rowOf (3));
    const __m256d ac01 = _mm256_unpacklo_pd (row0, row1);
    const __m256d bd01 = _mm256_unpackhi_pd (row0, row1);
    const __m256d ac23 = _mm256_unpacklo_pd (row2, row3);
    const __m256d bd23 = _mm256_unpackhi_pd (row2, row3);
    a = _mm256_permute2f128_pd (ac01, ac23, 0x20);
    b = _mm256_permute2f128_pd (bd01, bd23, 0x20);
    c = _mm256_permute2f128_pd (ac01, ac23, 0x31);
    d = _mm256_permute2f128_pd (bd01, bd23, 0x31);
}
} // namespace
} // namespace glue_kernel_avx2

 #define GLUE_KERNEL_NAMESPACE glue_kernel_avx2
 #define GLUE_KERNEL_LOOKS_UP_ROWS 1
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

bool restFrames (GlueKernelState& state, int numFrames, double sampleRate) noexcept
{
    return glue_kernel_baseline::restFrames (state, numFrames, sampleRate);
}

bool built() noexcept { return false; }
} // namespace glue_kernel_avx2

#endif
