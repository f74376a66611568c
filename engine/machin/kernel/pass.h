// A pass on a named kernel, with a report of how the blocks ran (for tests
// that look for the digit counts where the last block ends just short of the
// end of a pass, or where the sum is normalised between blocks).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/machin/kernel/reciprocal.h"
#include "engine/machin/kernel/wavefront.h"
#include "engine/machin/series.h"

namespace dorvane::kernel {

struct BlockReport {
  std::int32_t halfStepsPerBlock = 0;
  std::int32_t blocks = 0;
  // First index at the start of the last block (-1: no block ran) and at
  // the end of the blocks, where the straight half-steps take over.
  std::int32_t lastBlockFirst = -1;
  std::int32_t firstAfterBlocks = 0;
  // Normalisations of the sum between two blocks (not counting the one
  // after the last block).
  std::int32_t normalisationsBetweenBlocks = 0;
};

// Words of the sum may gather the quotients of at most this many half-steps
// before they are normalised: each adds less than 10000 in magnitude, and
// 9999 + 150000 * 10000 + 9999 (a carry) stays well below 2^31.
inline constexpr std::int32_t kMaxHalfStepsBetweenNormalising = 150000;

// Shorter blocks run whole on thread 0: sharing them would cost more in
// hand-overs than it gains. A block is shared only when every thread of the
// pass gets a segment of at least this many word pairs.
inline constexpr std::int64_t kMinSegmentPairs = 1024;
static_assert(kMinSegmentPairs >= kHeadPairs);

// The implementation of that name, or nullptr when SupportedKernels() does
// not list it.
const Implementation* FindKernel(std::string_view name);

// ArctanPassWithKernel with a report, a bound on the half-steps between
// normalisations of the sum (at least one block's worth, at most
// kMaxHalfStepsBetweenNormalising; smaller only to test the normalising),
// the denominator above which blocks take the correction step (at most
// kMaxPlainDivisor; smaller only to test the corrected blocks), and the
// least segment of a shared block (from kHeadPairs to kMinSegmentPairs;
// smaller only so that small counts share their blocks between many
// threads). Throws
// std::invalid_argument for a kernel name that SupportedKernels() does not
// list.
void RunKernelPass(
    std::string_view kernel, SeriesArrays& arrays, const PassParameters& pass,
    PassTrace* trace, BlockReport* report,
    std::int32_t halfStepsBetweenNormalising = kMaxHalfStepsBetweenNormalising,
    const PassOptions& options = {},
    std::int32_t correctedAbove = kMaxPlainDivisor,
    std::int64_t minSegmentPairs = kMinSegmentPairs);

// The reciprocal division of the named kernel's blocks, for the boundary
// tests. Throws std::invalid_argument like RunKernelPass.
QuotientFunction KernelDivision(std::string_view kernel);

}  // namespace dorvane::kernel
