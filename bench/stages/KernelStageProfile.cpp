// One build of the glue kernel with its stages timed: this file is compiled once per build
// (PALVERO_STAGE_KERNEL 0, 1, 2: baseline, AVX2, AVX-512), with the flags of that build's kernel
// source, which it includes whole, so the timed stages are the shipped code compiled the same way.
// The time-stamp counter is read behind a fence so each reading waits for the stage before it.

#include "bench/stages/KernelStageProfile.h"

#include <x86intrin.h>

#if PALVERO_STAGE_KERNEL == 0
 #include "processor/GlueKernelBaseline.cpp"
 #define PALVERO_STAGE_NAMESPACE glue_kernel_baseline
#elif PALVERO_STAGE_KERNEL == 1
 #include "processor/GlueKernelAvx2.cpp"
 #define PALVERO_STAGE_NAMESPACE glue_kernel_avx2
#else
 #include "processor/GlueKernelAvx512.cpp"
 #define PALVERO_STAGE_NAMESPACE glue_kernel_avx512
#endif

namespace PALVERO_STAGE_NAMESPACE
{
void profileChunk (GlueKernelState& s, const GlueKernelChunk& c, std::uint64_t* ticks)
{
    _mm_lfence();
    std::uint64_t last = __rdtsc();

    runStages (s, c, [&] (Stage stage) noexcept
    {
        _mm_lfence();
        const std::uint64_t now = __rdtsc();
        ticks[(int) stage] += now - last;
        last = now;
    });
}
} // namespace PALVERO_STAGE_NAMESPACE
