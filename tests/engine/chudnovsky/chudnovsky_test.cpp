// Chudnovsky's pi against MPFR's, digit for digit, and the checks against
// faults put into the run on purpose.
#include "engine/chudnovsky/chudnovsky.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bignum/fault_injection.h"
#include "engine/bignum/memory.h"
#include "engine/chudnovsky/decimal.h"
#include "tests/support/digits_on_threads.h"
#include "tests/support/pi_reference.h"

namespace dorvane::chudnovsky {
namespace {

using testing::DigitsOnThreads;

// Runs PiComputation with various digit and thread counts and checks its text, its verdict, its
// stages and its memory use. Compute is the common path for the first three: it fills the options
// and gathers the written pieces, the stages and the verdict into an Outcome. The memory test
// drives PiComputation itself, with GMP's allocation functions replaced by counting ones for as
// long as the computation lives.
struct Outcome {
  std::string text;
  Check verdict;
  std::vector<Stage> stages;
  std::size_t largestPiece = 0;
};

Outcome Compute(
    std::int64_t digits, int threads, FaultInjection faults = {},
    std::int64_t reciprocalApartFrom = Options{}.reciprocalApartFrom) {
  Outcome run;
  Options options;
  options.reciprocalApartFrom = reciprocalApartFrom;
  options.digitCount = digits;
  options.threads = threads;
  options.faults = faults;
  options.progress = [&](Stage stage, std::int64_t, std::int64_t) {
    if (run.stages.empty() || run.stages.back() != stage) {
      run.stages.push_back(stage);
    }
  };
  PiComputation pi(options);
  run.verdict = pi.WriteText([&](std::string_view piece) {
    run.text.append(piece);
    run.largestPiece = std::max(run.largestPiece, piece.size());
  });
  EXPECT_EQ(pi.verdict(), run.verdict);
  return run;
}

// MPFR's text, or a skip where the reference cannot reach (a Windows build
// reads a file of limited length).
std::string Expected(std::int64_t digits) {
  std::string text = "3.";
  text.append(testing::PiDecimals(static_cast<std::int32_t>(digits)));
  text.append("e0");
  return text;
}

class ChudnovskyDigits : public ::testing::TestWithParam<DigitsOnThreads> {};

TEST_P(ChudnovskyDigits, EqualMpfrsPi) {
  const DigitsOnThreads c = GetParam();
  std::string expected;
  try {
    expected = Expected(c.digits);
  } catch (const std::out_of_range&) {
    GTEST_SKIP() << "no reference for " << c.digits << " digits here";
  }
  const Outcome run = Compute(c.digits, c.threads);
  EXPECT_EQ(run.verdict, Check::kPassed);
  // This must be an ASSERT: std::mismatch below takes no end for the expected text and would read
  // past it if the computed text were longer.
  ASSERT_EQ(run.text.size(), expected.size());
  const auto [mine, theirs] =
      std::mismatch(run.text.begin(), run.text.end(), expected.begin());
  // A failure names the first wrong byte instead of printing up to ten million digits.
  EXPECT_TRUE(mine == run.text.end())
      << "first difference at byte " << (mine - run.text.begin());
  // The text must arrive in pieces no longer than one block, so a caller never has to take the
  // whole result at once.
  EXPECT_LE(run.largestPiece, static_cast<std::size_t>(kMaxBlockDigits));
}

// GoogleTest needs distinct names of letters, digits and underscores; 1,000 digits on 2 threads
// becomes 1000Digits2Threads.
std::string DigitsName(const ::testing::TestParamInfo<DigitsOnThreads>& info) {
  return std::to_string(info.param.digits) + "Digits" +
         std::to_string(info.param.threads) + "Threads";
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ChudnovskyDigits,
    ::testing::Values(DigitsOnThreads{1'000, 1}, DigitsOnThreads{1'000, 2},
                      DigitsOnThreads{1'001, 1}, DigitsOnThreads{1'001, 2},
                      DigitsOnThreads{65'536, 1}, DigitsOnThreads{65'536, 2},
                      DigitsOnThreads{1'000'000, 1},
                      DigitsOnThreads{1'000'000, 2}),
    DigitsName);

// Large runs make the reciprocal of t after the square root instead of
// beside it; here at small counts (within the Windows build's reference),
// the same digits.
TEST(Chudnovsky, TheReciprocalAfterTheRootGivesTheSameDigits) {
  for (const DigitsOnThreads c :
       {DigitsOnThreads{65'536, 1}, DigitsOnThreads{100'000, 4}}) {
    const Outcome run = Compute(c.digits, c.threads, {}, 0);
    EXPECT_EQ(run.verdict, Check::kPassed) << c.digits;
    EXPECT_TRUE(run.text == Expected(c.digits)) << c.digits;
  }
}

// Long runs cancel the common factors of the series' P and Q; here at
// small counts, the same digits.
TEST(Chudnovsky, TheFactoredSeriesGivesTheSameDigits) {
  for (const DigitsOnThreads c :
       {DigitsOnThreads{1'001, 1}, DigitsOnThreads{65'536, 1},
        DigitsOnThreads{100'000, 4}}) {
    Options options;
    options.digitCount = c.digits;
    options.threads = c.threads;
    options.factoredFrom = 0;
    PiComputation pi(options);
    std::string text;
    EXPECT_EQ(pi.WriteText([&](std::string_view piece) { text.append(piece); }),
              Check::kPassed)
        << c.digits;
    EXPECT_TRUE(text == Expected(c.digits)) << c.digits;
  }
}

// The long run, once (label slow).
INSTANTIATE_TEST_SUITE_P(Slow, ChudnovskyDigits,
                         ::testing::Values(DigitsOnThreads{10'000'000, 2}),
                         DigitsName);

// The verdict is the check expected to fail, so a fault caught by the wrong check also fails the
// test.
struct FaultCase {
  const char* name;
  FaultInjection faults;
  Check verdict;
};

class ChudnovskyFaults : public ::testing::TestWithParam<FaultCase> {};

// Each fault is caught by the check of its own stage, which names it; a
// run caught before its text writes none.
TEST_P(ChudnovskyFaults, AreCaught) {
  const FaultCase c = GetParam();
  // 600,000 digits: two blocks of text, the wrong digit in the second.
  for (const int threads : {1, 2}) {
    const Outcome run = Compute(600'000, threads, c.faults);
    EXPECT_EQ(run.verdict, c.verdict)
        << threads << " threads: " << CheckName(run.verdict);
    if (c.verdict != Check::kDecimalText) {
      EXPECT_EQ(run.text, "");
    }
  }
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Injected, ChudnovskyFaults,
    ::testing::Values(
        FaultCase{"Series", {.series = true}, Check::kHexDigits},
        FaultCase{"SquareRoot", {.squareRoot = true}, Check::kSquareRoot},
        FaultCase{"PowerOfTen", {.powerOfTen = true}, Check::kPowerOfTen},
        FaultCase{"RootProduct", {.rootProduct = true}, Check::kNumerator},
        FaultCase{"FactorProduct", {.factorProduct = true}, Check::kNumerator},
        FaultCase{"Division", {.division = true}, Check::kDivision},
        FaultCase{"Scaling", {.scaling = true}, Check::kScaling},
        FaultCase{"DecimalText", {.decimalText = true}, Check::kDecimalText}),
    FaultName);

// A fault in one step of one transform product (the first after it is set,
// which is a merge of the series): the merge's residue check names it, and
// no text is written.
class SeriesProductFaults
    : public ::testing::TestWithParam<bignum::ntt::Fault> {};

TEST_P(SeriesProductFaults, AreCaughtByTheMergesCheck) {
  for (const int threads : {1, 4}) {
    bignum::testing::InjectFault(GetParam());
    const Outcome run = Compute(200'000, threads);
    bignum::testing::InjectFault(bignum::ntt::Fault::kNone);
    EXPECT_EQ(run.verdict, Check::kSeriesProduct)
        << threads << " threads: " << CheckName(run.verdict);
    EXPECT_EQ(run.text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, SeriesProductFaults,
                         ::testing::Values(bignum::ntt::Fault::kTransform,
                                           bignum::ntt::Fault::kPointwise,
                                           bignum::ntt::Fault::kCarry));

TEST(Chudnovsky, ReportsTheStagesInOrder) {
  const Outcome run = Compute(300'000, 2);
  EXPECT_EQ(
      run.stages,
      (std::vector<Stage>{Stage::kSeries, Stage::kSquareRoot, Stage::kDivision,
                          Stage::kCheck, Stage::kConversion, Stage::kWriting}));
}

// The stages after the series tell their share as they go, in thousandths:
// the root by Newton's steps, the check by its parts, the conversion by the
// levels of its cut; each rises from 0 to the whole.
TEST(Chudnovsky, ReportsTheShareOfEachStageAfterTheSeries) {
  // The reciprocal beside the root (the default here), then after it.
  for (const std::int64_t apartFrom :
       {Options{}.reciprocalApartFrom, std::int64_t{0}}) {
    SCOPED_TRACE(apartFrom);
    std::map<Stage, std::vector<std::int64_t>> reports;
    Options options;
    options.reciprocalApartFrom = apartFrom;
    options.digitCount = 1'000'000;
    options.threads = 2;
    options.progress = [&](Stage stage, std::int64_t done, std::int64_t total) {
      EXPECT_GT(total, 0);
      if (stage != Stage::kSeries && stage != Stage::kWriting) {
        EXPECT_EQ(total, 1000);
      }
      reports[stage].push_back(done);
    };
    PiComputation pi(options);
    pi.WriteText([](std::string_view) {});
    for (const Stage stage :
         {Stage::kSquareRoot, Stage::kCheck, Stage::kConversion}) {
      const std::vector<std::int64_t>& done = reports[stage];
      ASSERT_GE(done.size(), 3u) << static_cast<int>(stage);
      EXPECT_EQ(done.front(), 0);
      EXPECT_EQ(done.back(), 1000);
      EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
      EXPECT_TRUE(std::any_of(done.begin(), done.end(), [](std::int64_t d) {
        return d > 0 && d < 1000;
      })) << static_cast<int>(stage);
    }
  }
}

TEST(Chudnovsky, RefusesCountsOutOfRange) {
  // One below the smallest and one above the largest count. The constructor itself throws, so
  // nothing is computed.
  for (const std::int64_t digits : {kMinDigits - 1, kMaxDigits + 1}) {
    Options options;
    options.digitCount = digits;
    EXPECT_THROW(PiComputation{options}, std::invalid_argument) << digits;
  }
  Options options;
  // The count is valid here, so the refusal can only come from the zero threads.
  options.digitCount = kMinDigits;
  options.threads = 0;
  EXPECT_THROW(PiComputation{options}, std::invalid_argument);
}

class ChudnovskyMemory : public ::testing::TestWithParam<DigitsOnThreads> {};

// The heap GMP holds through its pools (the test's main installs them, as
// the programs do), idle blocks included, at its peak.
TEST_P(ChudnovskyMemory, StaysBelowTheEstimate) {
  const DigitsOnThreads c = GetParam();
  bignum::ReleaseIdleBlocks();
  const std::uint64_t before = bignum::ReadHeapFigures().heldBytes;
  bignum::ResetPeakHeldBytes();
  std::size_t textBytes = 0;
  {
    Options options;
    options.digitCount = c.digits;
    options.threads = c.threads;
    PiComputation pi(options);
    pi.WriteText([&](std::string_view) {});
  }
  // The block texts: one a thread.
  textBytes = static_cast<std::size_t>(c.threads) *
              (static_cast<std::size_t>(kMaxBlockDigits) + 3);
  const std::uint64_t peak =
      bignum::ReadHeapFigures().peakHeldBytes - before + textBytes;
  EXPECT_LT(peak, EstimateGmpMemory(c.digits, c.threads));
  // The estimate is near the heap's peak, not a blanket figure (at these
  // counts the digits, not the fixed part, make up most of it).
  EXPECT_GT(peak, EstimateGmpMemory(c.digits, c.threads) / 8);
}

// The sanitizer build, many times slower, leaves the measurement to the
// optimised build: GMP's allocations are the same in both, and the digits
// tests run the same code under the sanitizers.
#ifndef DORVANE_SANITIZE
INSTANTIATE_TEST_SUITE_P(Counts, ChudnovskyMemory,
                         ::testing::Values(DigitsOnThreads{1'000'000, 1},
                                           DigitsOnThreads{1'000'000, 2},
                                           DigitsOnThreads{1'000'000, 4},
                                           DigitsOnThreads{1'000'000, 16},
                                           DigitsOnThreads{3'000'000, 2},
                                           DigitsOnThreads{3'000'000, 8}),
                         DigitsName);
#endif
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ChudnovskyMemory);

}  // namespace
}  // namespace dorvane::chudnovsky
