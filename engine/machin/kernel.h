// Choosing the implementation of the fast series kernel.
//
// ArctanPass runs the bulk of each pass as blocks of consecutive half-steps
// on one of several implementations of the same kernel, all of them giving
// results identical to ArctanPassStraight word for word:
//   "avx3"   AVX-512 (x86-64),
//   "avx2"   AVX2 with FMA (x86-64),
//   "sse4"   SSE4.1 (x86-64),
//   "scalar" plain C++, for any CPU.
// The program itself is built for the baseline CPU; only the SIMD kernels
// use wider instructions, and only on a CPU that has them.
//
// The environment variable DORVANE_KERNEL, read once when ArctanPass first
// needs a kernel, forces one of these names (DORVANE_KERNEL=scalar forces
// the portable path). A value that is empty, unknown or not supported by
// this CPU is ignored: the best supported kernel runs.
#pragma once

#include <string_view>
#include <vector>

#include "engine/machin/series.h"

namespace dorvane {

// The names of the kernels this machine supports, best first; "scalar" is
// always the last.
std::vector<std::string_view> SupportedKernels();

// The kernel chosen for a value of DORVANE_KERNEL (nullptr: not set).
std::string_view ChooseKernel(const char* requested);

// The kernel ArctanPass uses in this process:
// ChooseKernel(getenv("DORVANE_KERNEL")), read on first use.
std::string_view ActiveKernelName();

// ArctanPass on the named kernel. Throws std::invalid_argument when the name
// is not one of SupportedKernels().
void ArctanPassWithKernel(std::string_view kernel, SeriesArrays& arrays,
                          const PassParameters& pass,
                          PassTrace* trace = nullptr);
void ArctanPassWithKernel(std::string_view kernel, SeriesArrays& arrays,
                          const PassParameters& pass,
                          const PassOptions& options,
                          PassTrace* trace = nullptr);

}  // namespace dorvane
