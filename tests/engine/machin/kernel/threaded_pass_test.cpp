// Machin's pass shared between any number of threads, more than the
// machine has cores included: the words of one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/machin/kernel.h"
#include "engine/machin/kernel/pass.h"
#include "engine/machin/series.h"
#include "tests/engine/machin/kernel/fast_runs.h"
#include "tests/engine/pass_expectations.h"

namespace dorvane {
namespace {

using testing::ExpectSamePasses;
using testing::FastPasses;
using testing::FastRun;
using testing::Label;
using testing::Passes;

// Every thread count of the table on every kernel, whatever the machine's
// cores, each at a count whose first blocks give every thread a segment of
// the least length allowed: the blocks are cut between all the threads (in
// equal shares, then by measured speeds), later ones run whole on thread 0,
// the slots go round many times, and the sum is normalised between blocks,
// with corrected blocks on the even thread counts. The words are those of
// one thread.
TEST(SharedPasses, EveryThreadCountGivesTheWordsOfOne) {
  constexpr std::int32_t kThreads[] = {1, 2, 3, 4, 5, 7, 8, 13, 16, 64};
  for (const std::string_view name : SupportedKernels()) {
    for (const std::int32_t threads : kThreads) {
      // 2 words a pair, 4 digits a word, and a little more.
      const std::int32_t digits =
          std::max<std::int32_t>(20001, threads * kernel::kHeadPairs * 9);
      const std::int32_t corrected =
          threads % 2 == 0 ? 1 : kernel::kMaxPlainDivisor;
      FastRun run{name, 1, 256, corrected, kernel::kHeadPairs};
      const Passes one = FastPasses(run, digits).passes;
      run.threads = threads;
      SCOPED_TRACE(Label(run) + ", digits " + std::to_string(digits));
      const Passes shared = FastPasses(run, digits).passes;
      ExpectSamePasses(shared, one);
      // Every thread asked for had a segment of the first blocks.
      EXPECT_EQ(shared.first.trace.threads, threads);
      EXPECT_EQ(shared.second.trace.threads, threads);
    }
  }
}

}  // namespace
}  // namespace dorvane
