// The series passes: array allocation, what each pass does at each of the
// ten digit counts (half-steps, last denominator, final first index), and
// the finished sum against pi from MPFR. Each digit count runs its two
// passes once per implementation, in one test, because a pass at 100000
// digits takes seconds; the straight passes, the reference ArctanPass must
// match exactly, are computed once per test run and shared with the kernel
// tests (tests/engine/straight_reference.h).
#include "engine/machin/series.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/machin/fixed_decimal.h"
#include "tests/engine/pi_check.h"
#include "tests/engine/straight_reference.h"
#include "tests/support/row_name.h"

namespace dorvane {
namespace {

struct PassRow {
  std::int32_t digitCount;
  std::int32_t last;
  std::int32_t firstPassHalfSteps;
  std::int32_t firstPassLastDenominator;
  std::int32_t secondPassHalfSteps;
  std::int32_t secondPassLastDenominator;
  std::int32_t secondPassFinalFirst;  // L or L + 1
  // |sum - pi| after both passes, in units of the last word, where known.
  std::optional<std::int64_t> guardError;
};

void PrintTo(const PassRow& row, std::ostream* os) { *os << row.digitCount; }

constexpr PassRow kPassRows[] = {
    {10000, 2502, 7158, 14315, 2104, 4207, 2502, 11},
    {20000, 5002, 14312, 28623, 4206, 8411, 5002, std::nullopt},
    {30000, 7502, 21466, 42931, 6310, 12619, 7503, std::nullopt},
    {40000, 10002, 28618, 57235, 8412, 16823, 10003, std::nullopt},
    {50000, 12502, 35772, 71543, 10514, 21027, 12503, std::nullopt},
    {60000, 15002, 42926, 85851, 12616, 25231, 15003, std::nullopt},
    {70000, 17502, 50078, 100155, 14718, 29435, 17502, std::nullopt},
    {80000, 20002, 57232, 114463, 16820, 33639, 20002, std::nullopt},
    {90000, 22502, 64386, 128771, 18922, 37843, 22502, std::nullopt},
    {100000, 25002, 71540, 143079, 21026, 42051, 25003, 47},
};

// The digit counts a test run covers: all ten, or the two smallest in the
// sanitizer build, where a pass runs many times slower.
std::vector<PassRow> TestedRows() {
#ifdef DORVANE_SANITIZE
  return {kPassRows[0], kPassRows[1]};
#else
  return {std::begin(kPassRows), std::end(kPassRows)};
#endif
}

std::string DigitCountName(const ::testing::TestParamInfo<PassRow>& info) {
  return "Digits" + std::to_string(info.param.digitCount);
}

// The traces of both passes and the finished sum against the row.
void ExpectTable(const PassTrace& first, const PassTrace& second,
                 const SeriesArrays& arrays, const PassRow& row) {
  EXPECT_EQ(first.halfSteps, row.firstPassHalfSteps);
  EXPECT_EQ(first.lastDenominator, row.firstPassLastDenominator);
  EXPECT_EQ(first.finalFirst, row.last);
  EXPECT_EQ(second.halfSteps, row.secondPassHalfSteps);
  EXPECT_EQ(second.lastDenominator, row.secondPassLastDenominator);
  EXPECT_EQ(second.finalFirst, row.secondPassFinalFirst);
  const std::int64_t guardError = ExpectSumIsPi(arrays, row.digitCount);
  if (row.guardError.has_value()) {
    EXPECT_EQ(std::llabs(guardError), *row.guardError);
  }
}

class PassTableTest : public ::testing::TestWithParam<PassRow> {};

// The straight passes against the table and pi. They are the reference the
// kernel tests compare with, computed once per test run and shared.
TEST_P(PassTableTest, StraightPassesMatchTheTableAndGivePi) {
  const PassRow& row = GetParam();
  const testing::Passes straight = testing::StraightReference(row.digitCount);
  SeriesArrays arrays = AllocateSeriesArrays(row.digitCount);
  ASSERT_EQ(arrays.last, row.last);
  ASSERT_EQ(straight.second.sum.size(), static_cast<std::size_t>(row.last) + 1);
  std::memcpy(arrays.sum, straight.second.sum.data(),
              straight.second.sum.size() * sizeof(Word));
  ExpectTable(straight.first.trace, straight.second.trace, arrays, row);
}

// Both passes of a kind on fresh arrays, term and quotient spoiled before
// each pass, checked against the table row.
template <typename Pass>
void ExpectPassesMatchTable(const PassRow& row, Pass pass) {
  SeriesArrays arrays = AllocateSeriesArrays(row.digitCount);
  ASSERT_EQ(arrays.last, row.last);
  PassTrace first;
  testing::SpoilTermAndQuotient(arrays);
  pass(arrays, kFirstPass, &first);
  PassTrace second;
  testing::SpoilTermAndQuotient(arrays);
  pass(arrays, kSecondPass, &second);
  ExpectTable(first, second, arrays, row);
}

// ArctanPass, likewise.
TEST_P(PassTableTest, ArctanPassMatchesTheTableAndGivesPi) {
  ExpectPassesMatchTable(
      GetParam(), [](SeriesArrays& a, const PassParameters& p, PassTrace* t) {
        ArctanPass(a, p, t);
      });
}

INSTANTIATE_TEST_SUITE_P(DigitCounts, PassTableTest,
                         ::testing::ValuesIn(TestedRows()), DigitCountName);

// The wide passes, the reference beyond the word bound, on the smaller
// counts of the table (the larger ones would double the cost of the straight
// passes above for nothing new: no divisor comes near the bound).
class WidePassTableTest : public ::testing::TestWithParam<PassRow> {};

TEST_P(WidePassTableTest, WidePassesMatchTheTableAndGivePi) {
  ExpectPassesMatchTable(
      GetParam(), [](SeriesArrays& a, const PassParameters& p, PassTrace* t) {
        ArctanPassWide(a, p, t);
      });
}

INSTANTIATE_TEST_SUITE_P(DigitCounts, WidePassTableTest,
                         ::testing::Values(kPassRows[0], kPassRows[1]),
                         DigitCountName);

// Any digit count: the printed words cover every decimal, the last one
// perhaps in part, and two guard words follow.
TEST(SeriesLastIndexTest, CoversEveryDecimalOfAnyCount) {
  struct Row {
    std::int32_t digitCount;
    std::int32_t printedWords;
  };
  for (const Row row : {Row{1000, 250}, Row{1001, 251}, Row{1002, 251},
                        Row{1003, 251}, Row{1004, 251}, Row{100000, 25000},
                        Row{9999999, 2500000}, Row{10000000, 2500000}}) {
    EXPECT_EQ(PrintedWords(row.digitCount), row.printedWords) << row.digitCount;
    EXPECT_EQ(SeriesLastIndex(row.digitCount), row.printedWords + 2)
        << row.digitCount;
  }
}

using PassFunction = void (*)(SeriesArrays&, const PassParameters&, PassTrace*);

// Single passes and short arrays, for each implementation.
struct Implementation {
  const char* name;
  PassFunction pass;
};

void PrintTo(const Implementation& i, std::ostream* os) { *os << i.name; }

class FirstPassTest : public ::testing::TestWithParam<Implementation> {};

TEST_P(FirstPassTest, SumBeginsWith16ArctanOneFifth) {
  SeriesArrays arrays = AllocateSeriesArrays(10000);
  GetParam().pass(arrays, kFirstPass, nullptr);
  // 16 arctan(1/5) = 3.15832895759809213392079624311...
  const std::vector<Word> head(arrays.sum, arrays.sum + 8);
  EXPECT_EQ(head,
            (std::vector<Word>{3, 1583, 2895, 7598, 921, 3392, 796, 2431}));
}

TEST_P(FirstPassTest, AddsToTheSumItFinds) {
  constexpr std::int32_t kDigits = 10000;
  SeriesArrays fromZero = AllocateSeriesArrays(kDigits);
  GetParam().pass(fromZero, kFirstPass, nullptr);

  // An earlier sum of 1.5. (Beyond word 1 it is zero: there the two sums
  // take the same carries and borrows.)
  SeriesArrays fromEarlier = AllocateSeriesArrays(kDigits);
  std::vector<Word> earlier(static_cast<std::size_t>(fromEarlier.last) + 1, 0);
  earlier[0] = 1;
  earlier[1] = 5000;
  std::memcpy(fromEarlier.sum, earlier.data(), earlier.size() * sizeof(Word));
  GetParam().pass(fromEarlier, kFirstPass, nullptr);

  AddInto(fromZero.last, 0, earlier.data(), fromZero.sum);
  EXPECT_EQ(
      std::memcmp(fromEarlier.sum, fromZero.sum, earlier.size() * sizeof(Word)),
      0);
}

// Arrays far shorter than any the program uses, down to the integer word
// and the two guard words alone, where the passes begin and end within a
// few words and the first index often ends one past the last word. Exactly
// sized arrays let the sanitizer build catch any access beyond the last word.
// The sum must still be pi to within the truncation of every half-step (a
// few units of the last word each) and the terms left out: a pass ends only
// when the term array is below one unit of the word before the last, so what
// follows is below a 25th of that.
TEST_P(FirstPassTest, ShortArraysEndInBoundsAndNearPi) {
  for (std::int32_t digitCount = 0; digitCount <= 400; digitCount += 4) {
    SCOPED_TRACE("digit count " + std::to_string(digitCount));
    SeriesArrays arrays = AllocateSeriesArrays(digitCount);
    std::int32_t halfSteps = 0;
    for (const PassParameters& parameters : {kFirstPass, kSecondPass}) {
      PassTrace trace;
      GetParam().pass(arrays, parameters, &trace);
      EXPECT_EQ(trace.halfSteps % 2, 0);
      EXPECT_EQ(trace.lastDenominator, 2 * trace.halfSteps - 1);
      EXPECT_GE(trace.finalFirst, arrays.last);
      EXPECT_LE(trace.finalFirst, arrays.last + 1);
      halfSteps += trace.halfSteps;
    }
    const std::optional<std::int64_t> difference = SumMinusPi(arrays);
    ASSERT_TRUE(difference.has_value());
    EXPECT_LE(std::llabs(*difference), 3 * halfSteps + kWordBase / 25);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Implementations, FirstPassTest,
    ::testing::Values(Implementation{"Straight", &ArctanPassStraight},
                      Implementation{"Wide", &ArctanPassWide},
                      Implementation{"ArctanPass", &ArctanPass}),
    testing::RowName);

// Allocation.
class AllocationTest : public ::testing::TestWithParam<PassRow> {};

TEST_P(AllocationTest, GivesThreeZeroedArraysOfLastPlusOneWords) {
  const PassRow& row = GetParam();
  const std::size_t bytes =
      (static_cast<std::size_t>(row.last) + 1) * sizeof(Word);
  // Leave freed blocks of the same size full of other values behind, so
  // that the allocation is likely to be given memory that is not zero.
  void* dirty[3];
  for (void*& block : dirty) {
    block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
  }
  for (void* block : dirty) std::free(block);

  SeriesArrays arrays = AllocateSeriesArrays(row.digitCount);
  EXPECT_EQ(arrays.last, row.last);
  ASSERT_NE(arrays.term, nullptr);
  ASSERT_NE(arrays.quotient, nullptr);
  ASSERT_NE(arrays.sum, nullptr);
  EXPECT_NE(arrays.term, arrays.quotient);
  EXPECT_NE(arrays.quotient, arrays.sum);
  EXPECT_NE(arrays.term, arrays.sum);
  std::int32_t nonZero = 0;
  for (const ConstFixedDecimal array :
       {arrays.term, arrays.quotient, arrays.sum}) {
    for (std::int32_t k = 0; k <= arrays.last; ++k) {
      if (array[k] != 0) ++nonZero;
    }
  }
  EXPECT_EQ(nonZero, 0);

  ReleaseSeriesArrays(arrays);
  EXPECT_EQ(arrays.term, nullptr);
  EXPECT_EQ(arrays.quotient, nullptr);
  EXPECT_EQ(arrays.sum, nullptr);
  ReleaseSeriesArrays(arrays);  // a second release does nothing
}

INSTANTIATE_TEST_SUITE_P(DigitCounts, AllocationTest,
                         ::testing::ValuesIn(kPassRows), DigitCountName);

TEST(AllocationFailureTest, IsABadAllocThatNamesTheMemory) {
  const SeriesAllocationError failure(100012);
  const std::bad_alloc& asBadAlloc = failure;
  EXPECT_STREQ(asBadAlloc.what(),
               "not enough memory for the series arrays (100012 bytes each)");
}

// Windows has no address-space limit for a process of its own.
#if !defined(DORVANE_SANITIZE) && !defined(_WIN32)
// In a child process with a capped address space, arrays too large for what
// is left: the first array fits and the second does not. The failure must
// come out of AllocateSeriesArrays as a std::bad_alloc that says what was
// missing (so no arrays are ever handed to a pass), and the array already
// taken must be given back: a block of its size can be had again afterwards.
// The sanitizer build reserves far more address space than it uses, so the
// cap cannot be applied there.
void AllocateUnderAddressSpaceCap() {
  // 16,000,003 words of 4 bytes: 64 MB an array.
  constexpr std::int32_t kDigits = 64'000'000;
  constexpr std::size_t kArrayBytes = (kDigits / 4 + 3) * sizeof(Word);

  // The cap: what the process maps now, and room for one and a half arrays.
  std::FILE* status = std::fopen("/proc/self/statm", "r");
  if (status == nullptr) std::_Exit(10);
  unsigned long pages = 0;
  if (std::fscanf(status, "%lu", &pages) != 1) std::_Exit(11);
  std::fclose(status);
  const rlim_t mapped =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit cap{mapped + kArrayBytes * 3 / 2, mapped + kArrayBytes * 3 / 2};
  if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(12);

  try {
    SeriesArrays arrays = AllocateSeriesArrays(kDigits);
    std::_Exit(2);  // all three arrays came: the cap did not hold
  } catch (const SeriesAllocationError& failure) {
    if (std::strstr(failure.what(), "not enough memory") == nullptr) {
      std::_Exit(3);
    }
  } catch (...) {
    std::_Exit(4);
  }
  void* again = std::malloc(kArrayBytes);
  std::_Exit(again == nullptr ? 5 : 0);
}

TEST(AllocationFailureTest, ThrowsBadAllocAndKeepsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AllocateUnderAddressSpaceCap(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace dorvane
