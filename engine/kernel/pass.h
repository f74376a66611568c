// A pass on a named kernel, with a report of how the blocks ran (for tests
// that look for the digit counts where the last block ends just short of the
// end of a pass).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/kernel/wavefront.h"
#include "engine/series.h"

namespace dorvane::kernel {

struct BlockReport {
  std::int32_t halfStepsPerBlock = 0;
  std::int32_t blocks = 0;
  // First index at the start of the last block (-1: no block ran) and at
  // the end of the blocks, where the straight half-steps take over.
  std::int32_t lastBlockFirst = -1;
  std::int32_t firstAfterBlocks = 0;
};

// ArctanPassWithKernel with a report. Throws std::invalid_argument for a
// kernel name that SupportedKernels() does not list.
void RunKernelPass(std::string_view kernel, SeriesArrays& arrays,
                   std::int32_t startValue, std::int32_t squaredDivisor,
                   bool firstTermAdded, PassTrace* trace, BlockReport* report);

// The reciprocal division of the named kernel, for the boundary tests.
// Throws std::invalid_argument like RunKernelPass.
QuotientFunction KernelDivision(std::string_view kernel);

}  // namespace dorvane::kernel
