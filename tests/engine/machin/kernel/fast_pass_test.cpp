// The fast passes against the straight ones, word for word, on every kernel
// this machine supports.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/digit_counts.h"
#include "engine/machin/kernel.h"
#include "engine/machin/kernel/pass.h"
#include "engine/machin/series.h"
#include "tests/engine/pass_expectations.h"
#include "tests/engine/straight_reference.h"

namespace dorvane {
namespace {

using testing::ExpectSamePass;
using testing::Passes;
using testing::PassResult;
using testing::Snapshot;

struct FastPasses {
  Passes passes;
  kernel::BlockReport firstReport;
  kernel::BlockReport secondReport;
};

// Both passes on the named kernel, normalising the sum at least every
// halfStepsBetweenNormalising half-steps.
FastPasses KernelPasses(std::string_view name, std::int32_t digits,
                        std::int32_t halfStepsBetweenNormalising =
                            kernel::kMaxHalfStepsBetweenNormalising) {
  SeriesArrays a = AllocateSeriesArrays(digits);
  FastPasses p;
  PassTrace trace;
  kernel::RunKernelPass(name, a, kFirstPass, &trace, &p.firstReport,
                        halfStepsBetweenNormalising);
  p.passes.first = Snapshot(a, trace);
  kernel::RunKernelPass(name, a, kSecondPass, &trace, &p.secondReport,
                        halfStepsBetweenNormalising);
  p.passes.second = Snapshot(a, trace);
  return p;
}

bool SamePass(const PassResult& a, const PassResult& b) {
  return a.term == b.term && a.sum == b.sum &&
         a.trace.halfSteps == b.trace.halfSteps &&
         a.trace.lastDenominator == b.trace.lastDenominator &&
         a.trace.finalFirst == b.trace.finalFirst;
}

std::string KernelLabel(std::string_view name) {
  return "kernel " + std::string(name);
}

// The ten digit counts of the program. Each straight reference is computed
// once per test run (shared with the table test) and compared with every
// kernel.
class StandardDigitCounts : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(StandardDigitCounts, EveryKernelMatchesTheStraightPasses) {
  const std::int32_t digits = GetParam();
  const Passes straight = testing::StraightReference(digits);
  for (const std::string_view name : SupportedKernels()) {
    SCOPED_TRACE(KernelLabel(name));
    const FastPasses fast = KernelPasses(name, digits);
    ExpectSamePass(fast.passes.first, straight.first, "pass 1");
    ExpectSamePass(fast.passes.second, straight.second, "pass 2");
    EXPECT_EQ(fast.passes.first.trace.kernel, name);
    EXPECT_EQ(fast.passes.second.trace.kernel, name);
    // The blocks, not the straight finish, must have done nearly all of it.
    for (const kernel::BlockReport& r : {fast.firstReport, fast.secondReport}) {
      EXPECT_GT(r.blocks, 0);
    }
    EXPECT_GE(fast.firstReport.blocks * fast.firstReport.halfStepsPerBlock,
              straight.first.trace.halfSteps * 9 / 10);
  }
}

// Every digit count the program offers; under the sanitizers, only the two
// smallest.
std::vector<std::int32_t> StandardCounts() {
#ifdef DORVANE_SANITIZE
  constexpr std::int32_t kCounts = 2;
#else
  constexpr std::int32_t kCounts = kSizeCount;
#endif
  std::vector<std::int32_t> counts;
  for (std::int32_t i = 0; i < kCounts; ++i) counts.push_back(DigitCountOf(i));
  return counts;
}

INSTANTIATE_TEST_SUITE_P(Digits, StandardDigitCounts,
                         ::testing::ValuesIn(StandardCounts()),
                         [](const auto& param) {
                           return "Digits" + std::to_string(param.param);
                         });

// Every last index from the smallest up: this takes in the counts where the
// last block of a pass starts as late as it may (first + 2H = last - 1) and
// those where the blocks stop at the first index that no longer allows one
// (first + 2H = last), for every kernel and both passes.
TEST(SmallDigitCounts, EveryKernelMatchesTheStraightPassesAtEveryLastIndex) {
#ifdef DORVANE_SANITIZE
  const std::int32_t maxDigits = 1600;
#else
  const std::int32_t maxDigits = 3200;
#endif
  const std::vector<std::string_view> kernels = SupportedKernels();
  // [kernel][pass]: seen a latest possible block / a stop exactly at the limit.
  std::vector<std::array<bool, 2>> latestBlock(kernels.size());
  std::vector<std::array<bool, 2>> stopAtLimit(kernels.size());
  for (std::int32_t digits = 4; digits <= maxDigits; digits += 4) {
    const Passes straight = testing::ComputeStraightPasses(digits);
    const std::int32_t last = SeriesLastIndex(digits);
    for (std::size_t i = 0; i < kernels.size(); ++i) {
      const FastPasses fast = KernelPasses(kernels[i], digits);
      ASSERT_TRUE(SamePass(fast.passes.first, straight.first))
          << KernelLabel(kernels[i]) << ", pass 1, " << digits << " digits";
      ASSERT_TRUE(SamePass(fast.passes.second, straight.second))
          << KernelLabel(kernels[i]) << ", pass 2, " << digits << " digits";
      const kernel::BlockReport reports[2] = {fast.firstReport,
                                              fast.secondReport};
      for (int pass = 0; pass < 2; ++pass) {
        const kernel::BlockReport& r = reports[pass];
        const std::int32_t reach = 2 * r.halfStepsPerBlock;
        if (r.blocks > 0 && r.lastBlockFirst + reach == last - 1) {
          latestBlock[i][pass] = true;
        }
        if (r.blocks > 0 && r.firstAfterBlocks + reach == last) {
          stopAtLimit[i][pass] = true;
        }
      }
    }
  }
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    SCOPED_TRACE(KernelLabel(kernels[i]));
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_TRUE(latestBlock[i][pass]) << "pass " << pass + 1;
      EXPECT_TRUE(stopAtLimit[i][pass]) << "pass " << pass + 1;
    }
  }
}

// A sum that already holds something (as pass 2 finds it) is accumulated
// into, not replaced, and the term is set up afresh whatever it held.
TEST(FastPass, AccumulatesIntoTheSumAndSetsUpTheTerm) {
  const std::int32_t digits = 2000;
  for (const std::string_view name : SupportedKernels()) {
    SCOPED_TRACE(KernelLabel(name));
    SeriesArrays fast = AllocateSeriesArrays(digits);
    SeriesArrays straight = AllocateSeriesArrays(digits);
    for (std::int32_t k = 0; k <= fast.last; ++k) {
      const Word w = static_cast<Word>((k * 7919) % 10000);
      fast.sum[k] = straight.sum[k] = w;
      fast.term[k] = straight.term[k] = 9999 - w;
      fast.quotient[k] = straight.quotient[k] = w;
    }
    fast.sum[0] = straight.sum[0] = 1;
    PassTrace fastTrace, straightTrace;
    ArctanPassWithKernel(name, fast, kSecondPass, &fastTrace);
    ArctanPassStraight(straight, kSecondPass, &straightTrace);
    ExpectSamePass(Snapshot(fast, fastTrace), Snapshot(straight, straightTrace),
                   "pass 2 onto a filled sum");
  }
}

TEST(FastPass, RejectsAKernelThisMachineDoesNotList) {
  SeriesArrays a = AllocateSeriesArrays(100);
  EXPECT_THROW(ArctanPassWithKernel("no-such-kernel", a, kFirstPass),
               std::invalid_argument);
}

// The sum normalised between blocks, as passes of more half-steps than
// kMaxHalfStepsBetweenNormalising need: with small bounds (one block, a few
// blocks, a bound that is no multiple of a block) the passes must still be
// the straight ones, word for word.
TEST(FastPass, NormalisingBetweenBlocksChangesNothing) {
  const std::int32_t digits = 4000;
  const Passes straight = testing::ComputeStraightPasses(digits);
  for (const std::string_view name : SupportedKernels()) {
    const std::int32_t h =
        KernelPasses(name, 100).firstReport.halfStepsPerBlock;
    for (const std::int32_t bound : {h, 2 * h, 3 * h + 1, 10 * h}) {
      SCOPED_TRACE(KernelLabel(name) + ", normalising every " +
                   std::to_string(bound) + " half-steps");
      const FastPasses fast = KernelPasses(name, digits, bound);
      ExpectSamePass(fast.passes.first, straight.first, "pass 1");
      ExpectSamePass(fast.passes.second, straight.second, "pass 2");
      const kernel::BlockReport& r = fast.firstReport;
      EXPECT_EQ(r.normalisationsBetweenBlocks,
                (r.blocks - 1) / (bound / r.halfStepsPerBlock));
      EXPECT_GT(r.normalisationsBetweenBlocks, 0);
    }
  }
}

}  // namespace
}  // namespace dorvane
