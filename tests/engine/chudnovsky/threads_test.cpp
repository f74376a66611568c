// Chudnovsky's run on any number of threads, more than the machine has
// cores included: the same digits as MPFR's, and the ways a set of tasks
// ends early (a task that throws, a thread that cannot start, a stop
// request) end it cleanly.
#include <gmp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/bignum/multiply.h"
#include "engine/chudnovsky/chudnovsky.h"
#include "engine/chudnovsky/integer.h"
#include "engine/parallel/tasks.h"
#include "engine/stop.h"
#include "tests/support/digits_on_threads.h"
#include "tests/support/pi_reference.h"

namespace dorvane::chudnovsky {
namespace {

using dorvane::testing::DigitsOnThreads;

std::string TextOf(const Options& options) {
  PiComputation pi(options);
  std::string text;
  const Check verdict =
      pi.WriteText([&](std::string_view piece) { text.append(piece); });
  EXPECT_EQ(verdict, Check::kPassed);
  return text;
}

struct ThreadRow {
  DigitsOnThreads run;
  bool factored;  // the series cancels P's and Q's common factors
};

class OnThreads : public ::testing::TestWithParam<ThreadRow> {};

// 65,536 digits take every kind of merge (factored, the factors' lists
// kept and dropped); a million digits also split the products of the top
// merges; 1,001 digits have fewer terms than 64 threads.
TEST_P(OnThreads, GiveMpfrsDigits) {
  const ThreadRow row = GetParam();
  const DigitsOnThreads c = row.run;
  std::string expected = "3.";
  try {
    expected.append(
        dorvane::testing::PiDecimals(static_cast<std::int32_t>(c.digits)));
  } catch (const std::out_of_range&) {
    GTEST_SKIP() << "no reference for " << c.digits << " digits here";
  }
  expected.append("e0");
  Options options;
  options.digitCount = c.digits;
  options.threads = c.threads;
  options.factoredFrom = row.factored ? 0 : c.digits + 1;
  EXPECT_TRUE(TextOf(options) == expected);
}

std::vector<ThreadRow> ThreadTable() {
  std::vector<ThreadRow> rows;
  for (const int threads : {3, 4, 5, 7, 8, 13, 16, 64}) {
    rows.push_back({{65'536, threads}, false});
  }
  for (const int threads : {3, 8, 64})
    rows.push_back({{65'536, threads}, true});
  for (const int threads : {8, 16, 64}) {
    rows.push_back({{1'000'000, threads}, false});
  }
  rows.push_back({{1'000'000, 16}, true});
  rows.push_back({{1'001, 64}, false});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Counts, OnThreads, ::testing::ValuesIn(ThreadTable()),
                         [](const ::testing::TestParamInfo<ThreadRow>& row) {
                           return std::to_string(row.param.run.digits) +
                                  "DigitsOn" +
                                  std::to_string(row.param.run.threads) +
                                  (row.param.factored ? "Factored" : "");
                         });

TEST(RunTasks, StartsNoTaskAfterOneHasThrown) {
  std::vector<int> ran;
  std::vector<std::function<void()>> tasks = {
      [&] { ran.push_back(0); },
      [&] {
        ran.push_back(1);
        throw std::runtime_error("second task");
      },
      [&] { ran.push_back(2); }};
  EXPECT_THROW(RunTasks(tasks, 1), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
}

// A binary splitting whose base case throws at one place: at the left end,
// the right end or the middle of the range, on as many threads as the row
// says, more than the range has terms included. The first failure comes
// out, every thread is joined, and no merge above the failure runs.
struct FailingSide {
  const char* name;
  std::int64_t failingTerm;
};

class BinarySplitFailure : public ::testing::TestWithParam<FailingSide> {};

TEST_P(BinarySplitFailure, ReachesTheCaller) {
  constexpr std::int64_t kTerms = 40;
  for (const int threads : {2, 3, 8, 64}) {
    std::atomic<int> mergesOverFailure{0};
    BinarySplitting<std::int64_t> steps;
    steps.basecase = [&](std::int64_t a, std::int64_t b, std::int64_t& out) {
      if (a <= GetParam().failingTerm && GetParam().failingTerm < b) {
        throw std::runtime_error("term " + std::to_string(a));
      }
      out = b - a;
    };
    steps.middle = [](std::int64_t a, std::int64_t b) {
      return a + (b - a) / 2;
    };
    steps.merge = [&](std::int64_t a, std::int64_t, std::int64_t b,
                      std::int64_t& left, std::int64_t& right, int) {
      if (a <= GetParam().failingTerm && GetParam().failingTerm < b) {
        ++mergesOverFailure;
      }
      left += right;
    };
    std::int64_t total = 0;
    EXPECT_THROW(BinarySplit(steps, 0, kTerms, threads, {}, total),
                 std::runtime_error)
        << threads << " threads";
    EXPECT_EQ(mergesOverFailure.load(), 0) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, BinarySplitFailure,
                         ::testing::Values(FailingSide{"Left", 0},
                                           FailingSide{"Middle", 20},
                                           FailingSide{"Right", 39}),
                         [](const ::testing::TestParamInfo<FailingSide>& row) {
                           return row.param.name;
                         });

// A thread that cannot be started, the first one or a later one: the run
// ends with ThreadStartFailure, never with an abort.
TEST(ThreadStart, RefusedEndsTheRunWithItsError) {
  for (const int startsBefore : {0, 1, 5}) {
    FailThreadStartsAfterForTests(startsBefore);
    Options options;
    options.digitCount = 200'000;
    options.threads = 8;
    EXPECT_THROW(PiComputation pi(options), ThreadStartFailure)
        << startsBefore << " starts allowed";
    FailThreadStartsAfterForTests(-1);
  }
  // The threads start again afterwards.
  Options options;
  options.digitCount = 10'000;
  options.threads = 8;
  EXPECT_NO_THROW(TextOf(options));
}

// A stop requested when a stage begins ends the run there: Stopped comes
// out, and no later stage begins.
class StopAtStage : public ::testing::TestWithParam<Stage> {};

TEST_P(StopAtStage, EndsTheRunInThatStage) {
  for (const int threads : {1, 4}) {
    std::stop_source source;
    std::vector<Stage> begun;
    Options options;
    options.digitCount = 1'000'000;
    options.threads = threads;
    options.stop = source.get_token();
    options.progress = [&](Stage stage, std::int64_t, std::int64_t) {
      if (begun.empty() || begun.back() != stage) begun.push_back(stage);
      if (stage == GetParam()) source.request_stop();
    };
    EXPECT_THROW(TextOf(options), Stopped) << threads << " threads";
    ASSERT_FALSE(begun.empty());
    EXPECT_EQ(begun.back(), GetParam()) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, StopAtStage,
                         ::testing::Values(Stage::kSeries, Stage::kSquareRoot,
                                           Stage::kDivision, Stage::kCheck,
                                           Stage::kConversion, Stage::kWriting),
                         [](const ::testing::TestParamInfo<Stage>& row) {
                           switch (row.param) {
                             case Stage::kSeries:
                               return "Series";
                             case Stage::kSquareRoot:
                               return "SquareRoot";
                             case Stage::kDivision:
                               return "Division";
                             case Stage::kCheck:
                               return "Check";
                             case Stage::kConversion:
                               return "Conversion";
                             case Stage::kWriting:
                               return "Writing";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace dorvane::chudnovsky
