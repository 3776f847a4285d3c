// The glue kernel for any x86-64 processor (two doubles per SSE2 instruction) and, with compilers
// that lack GCC's vector extensions or on other processors, one frame at a time. All builds give
// the same output.

#include "processor/GlueKernel.h"

#include <cmath>

#if (defined (__GNUC__) || defined (__clang__)) && defined (__SSE2__)
 #include <emmintrin.h>

namespace glue_kernel_baseline
{
namespace
{
using GlueVector = __m128d;
typedef std::uint64_t GlueUIntVector __attribute__ ((vector_size (16)));
inline GlueVector lookUp (const double* table, GlueUIntVector index) noexcept { return _mm_set_pd (table[index[1]], table[index[0]]); }
} // namespace
} // namespace glue_kernel_baseline

#else

namespace glue_kernel_baseline
{
namespace
{
using GlueVector = double;
using GlueUIntVector = std::uint64_t;
inline GlueVector lookUp (const double* table, GlueUIntVector index) noexcept { return table[index]; }
} // namespace
} // namespace glue_kernel_baseline

#endif

#define GLUE_KERNEL_NAMESPACE glue_kernel_baseline
#include "processor/GlueKernelImpl.h"
