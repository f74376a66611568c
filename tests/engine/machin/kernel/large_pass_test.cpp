// The fast passes beyond the 32-bit word bound, where the odd denominators
// outgrow kMaxDivisor (above about 150000 digits), against the wide straight
// passes word for word; the corrected divisions; and the passes shared
// between threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/machin/kernel.h"
#include "engine/machin/kernel/pass.h"
#include "engine/machin/series.h"
#include "tests/engine/machin/kernel/fast_runs.h"
#include "tests/engine/pass_expectations.h"

namespace dorvane {
namespace {

using testing::ExpectSamePasses;
using testing::FastPasses;
using testing::FastResult;
using testing::FastRun;
using testing::Label;
using testing::Passes;
using testing::PassResult;
using testing::Snapshot;

Passes WidePasses(std::int32_t digits) {
  SeriesArrays a = AllocateSeriesArrays(digits);
  Passes p;
  PassTrace trace;
  ArctanPassWide(a, kFirstPass, &trace);
  p.first = Snapshot(a, trace);
  ArctanPassWide(a, kSecondPass, &trace);
  p.second = Snapshot(a, trace);
  return p;
}

// Counts a little above the word bound (pass 1's denominators reach about
// 220,000, beyond kMaxDivisor = 214,748), each chosen so that both passes
// end their blocks at a boundary for one block size: the last block starts
// as late as it may (first + 2H = last - 1), or the blocks stop exactly where
// no further one fits (first + 2H = last). None is a multiple of four. (The
// sweep of tests/engine/machin/kernel/fast_pass_test.cpp takes in both
// boundaries of every block size at small counts.)
struct LargeCount {
  std::int32_t digits;
  std::int32_t halfStepsPerBlock;  // the block size whose boundary it hits
  bool latest;                     // which of the two boundaries
};

constexpr LargeCount kLargeCounts[] = {
    {153939, 64, false},  // avx3 (8 vectors of 8 lanes)
    {153942, 64, true},
    {153685, 32, true},  // scalar, avx2
};

class LargeCounts : public ::testing::TestWithParam<LargeCount> {};

// One wide reference per count (each takes half a minute); every kernel,
// one thread, is compared with it, and the best kernel again on two and
// three threads, with the sum normalised often, and with every block
// corrected.
TEST_P(LargeCounts, FastPassesMatchTheWidePasses) {
  const LargeCount count = GetParam();
  const Passes wide = WidePasses(count.digits);
  const std::int32_t last = SeriesLastIndex(count.digits);
  bool boundaryHit = false;
  for (const std::string_view name : SupportedKernels()) {
    const FastRun run{name};
    SCOPED_TRACE(Label(run));
    const FastResult fast = FastPasses(run, count.digits);
    ExpectSamePasses(fast.passes, wide);
    if (fast.reports[0].halfStepsPerBlock != count.halfStepsPerBlock) {
      continue;
    }
    bool both = true;
    for (const kernel::BlockReport& r : fast.reports) {
      const std::int32_t h2 = 2 * r.halfStepsPerBlock;
      both = both && (count.latest ? r.lastBlockFirst + h2 == last - 1
                                   : r.firstAfterBlocks + h2 == last);
    }
    EXPECT_TRUE(both) << "the count no longer hits its block boundary";
    boundaryHit = true;
  }
  const std::string_view best = SupportedKernels().front();
  for (const FastRun run :
       {FastRun{best, 2}, FastRun{best, 3, 1000}, FastRun{best, 2, 1000, 1}}) {
    SCOPED_TRACE(Label(run));
    ExpectSamePasses(FastPasses(run, count.digits).passes, wide);
  }
  if (!boundaryHit) {
    std::printf("no kernel here has %d half-steps a block\n",
                static_cast<int>(count.halfStepsPerBlock));
  }
}

// The sanitizer build, many times slower, leaves the large counts out, and
// so does the Windows build, which runs the same code under Wine.
#if !defined(DORVANE_SANITIZE) && !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(Digits, LargeCounts, ::testing::ValuesIn(kLargeCounts),
                         [](const auto& param) {
                           return "Digits" + std::to_string(param.param.digits);
                         });
#endif
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LargeCounts);

// Threads 1, 2 and 3, with and without frequent normalising and corrected
// divisions, on every kernel: the same words, at counts small enough to
// take many of each.
TEST(SharedPasses, AnyNumberOfThreadsGivesTheSameWords) {
#ifdef DORVANE_SANITIZE
  const std::int32_t counts[] = {20001};
#else
  const std::int32_t counts[] = {20001, 60000};
#endif
  for (const std::int32_t digits : counts) {
    SCOPED_TRACE("digits " + std::to_string(digits));
    const Passes wide = WidePasses(digits);
    for (const std::string_view name : SupportedKernels()) {
      const Passes one = FastPasses(FastRun{name}, digits).passes;
      ExpectSamePasses(one, wide);
      for (const FastRun run :
           {FastRun{name, 2}, FastRun{name, 3}, FastRun{name, 2, 256},
            FastRun{name, 3, 256, 1}, FastRun{name, 1, 256, 1}}) {
        SCOPED_TRACE(Label(run));
        ExpectSamePasses(FastPasses(run, digits).passes, one);
      }
    }
  }
}

}  // namespace
}  // namespace dorvane
