// Choosing the implementation of the fast series kernel.
//
// ArctanPass runs the bulk of each pass as blocks of consecutive half-steps
// on one of several implementations of the same kernel, all of them giving
// results identical to ArctanPassStraight word for word: one for each
// instruction set the build compiles with Highway and the CPU supports,
// named as Highway names its targets in lower case (on x86-64 "avx3"
// for AVX-512, "avx2" for AVX2 with FMA, "sse4" for SSE4.1; on ARM "neon",
// "sve" and more), and "scalar", plain C++ for any CPU. Highway's dynamic
// dispatch chooses the best. The program itself is built for the baseline
// CPU; only the SIMD kernels use wider instructions, and only on a CPU that
// has them.
//
// The environment variable DORVANE_KERNEL, read once when ArctanPass first
// needs a kernel, forces one of these names (DORVANE_KERNEL=scalar forces
// the portable path); empty, it is as if unset. A name this machine does not
// run is refused: ChooseKernel and ActiveKernelName throw UnknownKernel,
// which the front ends report before they start (a run is never recorded
// under another kernel than the one asked for).
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/machin/series.h"

namespace dorvane {

// The names of the kernels this machine supports, best first; "scalar" is
// always the last.
std::vector<std::string_view> SupportedKernels();

// A value of DORVANE_KERNEL that names no kernel of SupportedKernels().
// The message names the variable, the value and the kernels there are.
class UnknownKernel : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The kernel chosen for a value of DORVANE_KERNEL (nullptr or empty: not
// set, the best). Throws UnknownKernel for a name not supported here.
std::string_view ChooseKernel(const char* requested);

// The kernel ArctanPass uses in this process:
// ChooseKernel(getenv("DORVANE_KERNEL")), read on first use; throws
// UnknownKernel (on every call) when the variable names no kernel.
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
