#pragma once

#include <cstdint>

#include "processor/GlueKernel.h"

// The glue kernel's stages timed one by one: each build's chunk processing with a clock read as
// each stage ends (KernelStageProfile.cpp, compiled once per build with that build's flags).
namespace kernel_stages
{
constexpr int numStages = 7;
constexpr const char* stageNames[numStages] = { "knob gains", "input drive", "band split + window",
                                                "band targets", "envelopes", "band gains + mix",
                                                "silence at rest" };

// Adds the time-stamp counter ticks each stage of the chunk took to ticks[stage].
using ProfiledChunkFunction = void (*) (GlueKernelState&, const GlueKernelChunk&, std::uint64_t* ticks);
} // namespace kernel_stages

namespace glue_kernel_baseline { void profileChunk (GlueKernelState&, const GlueKernelChunk&, std::uint64_t*); }
namespace glue_kernel_avx2 { void profileChunk (GlueKernelState&, const GlueKernelChunk&, std::uint64_t*); }
namespace glue_kernel_avx512 { void profileChunk (GlueKernelState&, const GlueKernelChunk&, std::uint64_t*); }
