// The reciprocal divisions of every kernel against the integer division, at
// the edges v = q d - 1, q d, q d + 1 for every divisor the series uses, for
// dividends of one word (below 10000 d) and of two (below 10^8 d): the plain
// division up to kMaxPlainDivisor, the corrected one up to
// kMaxKernelDivisor.
#include "engine/machin/kernel/reciprocal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/machin/fixed_decimal.h"
#include "engine/machin/kernel.h"
#include "engine/machin/kernel/pass.h"

namespace dorvane {
namespace {

// The divisors of the series: the two squared divisors and every odd
// denominator up to the largest one (143079, pass 1 at 100000 digits), then
// the largest divisors the word bound allows.
std::vector<std::int32_t> SeriesDivisors() {
  std::vector<std::int32_t> divisors = {25, 57121};
  for (std::int32_t e = 1; e <= 143079; e += 2) divisors.push_back(e);
  divisors.push_back(kMaxDivisor - 1);
  divisors.push_back(kMaxDivisor);
  return divisors;
}

constexpr std::int64_t kPair = 100000000;  // two words of base 10000

// The values around q d for the given quotients, within 0..base d - 1.
void AddEdges(std::int32_t d, const std::vector<std::int64_t>& quotients,
              std::int64_t base, std::vector<std::int64_t>& values) {
  const std::int64_t top = base * d - 1;
  for (const std::int64_t q : quotients) {
    for (std::int64_t delta = -1; delta <= 1; ++delta) {
      const std::int64_t v = q * d + delta;
      if (v >= 0 && v <= top) values.push_back(v);
    }
  }
  values.push_back(top);
}

// Compares a kernel's quotients with / and returns the number of mismatches,
// reporting the first few.
int CheckDivisor(kernel::QuotientFunction divide, std::int32_t d,
                 const std::vector<std::int64_t>& values,
                 bool corrected = false) {
  std::vector<std::int64_t> quotients(values.size(), -1);
  divide(d, values.data(), quotients.data(), values.size(), corrected);
  int wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (quotients[i] != values[i] / d) {
      if (++wrong <= 3) {
        ADD_FAILURE() << values[i] << " / " << d << ": got " << quotients[i]
                      << ", expected " << values[i] / d;
      }
    }
  }
  return wrong;
}

class ReciprocalDivision : public ::testing::TestWithParam<std::string> {};

TEST_P(ReciprocalDivision, EdgesOfEveryWordQuotientForTheMainDivisors) {
  const kernel::QuotientFunction divide = kernel::KernelDivision(GetParam());
  std::vector<std::int64_t> all(10000);
  for (std::int64_t q = 0; q < 10000; ++q) all[q] = q;
  for (const std::int32_t d :
       {1, 3, 25, 42049, 42051, 57121, 143077, 143079, kMaxDivisor}) {
    SCOPED_TRACE("divisor " + std::to_string(d));
    std::vector<std::int64_t> values;
    AddEdges(d, all, kWordBase, values);
    // The same quotients as the high word of a pair, and the low words
    // around them.
    for (const std::int64_t q : all) {
      for (const std::int64_t low : {0, 1, 9998, 9999}) {
        const std::int64_t v = (q * kWordBase + low) * d;
        values.push_back(v);
        if (v > 0) values.push_back(v - 1);
        if (v + 1 < kPair * d) values.push_back(v + 1);
      }
    }
    EXPECT_EQ(CheckDivisor(divide, d, values), 0);
  }
}

TEST_P(ReciprocalDivision, EdgesOfChosenQuotientsForEveryDivisor) {
  const kernel::QuotientFunction divide = kernel::KernelDivision(GetParam());
  const std::vector<std::int64_t> quotients = {
      0,     1,       2,        3,        9,        10,       99,      1000,
      4999,  5000,    7777,     9997,     9998,     9999,     10000,   10001,
      99999, 1234567, 50000000, 99989999, 99990000, 99999998, 99999999};
  int wrong = 0;
  std::vector<std::int64_t> values;
  for (const std::int32_t d : SeriesDivisors()) {
    values.clear();
    AddEdges(d, quotients, kWordBase, values);
    AddEdges(d, quotients, kPair, values);
    wrong += CheckDivisor(divide, d, values);
    if (wrong > 20) break;
  }
  EXPECT_EQ(wrong, 0);
}

// Quotients where the reciprocal's error is largest (near 10^8) and a
// spread of others, the same for every run.
std::vector<std::int64_t> LargeDivisorQuotients() {
  std::vector<std::int64_t> quotients = {0, 1, 9999, 10000, 50000000};
  for (std::int64_t q = kPair - 2000; q < kPair; ++q) quotients.push_back(q);
  std::uint64_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    quotients.push_back(static_cast<std::int64_t>((state >> 11) % kPair));
  }
  return quotients;
}

// The plain division up to its bound: the largest odd denominators of
// 1,000,000 digits (1,430,799; pass 1) and of the checks near the bound.
TEST_P(ReciprocalDivision, PlainDivisionIsExactUpToItsBound) {
  const kernel::QuotientFunction divide = kernel::KernelDivision(GetParam());
  const std::vector<std::int64_t> quotients = LargeDivisorQuotients();
  for (const std::int32_t d :
       {214749, 1430797, 1430799, 4000001, kernel::kMaxPlainDivisor - 1,
        kernel::kMaxPlainDivisor}) {
    SCOPED_TRACE("divisor " + std::to_string(d));
    std::vector<std::int64_t> values;
    AddEdges(d, quotients, kPair, values);
    EXPECT_EQ(CheckDivisor(divide, d, values), 0);
  }
}

// The corrected division from the smallest divisors to the largest the
// kernels take; 10,000,000 digits reach 14,307,999 (pass 1) and about
// 7,970,000 (the check's first pass).
TEST_P(ReciprocalDivision, CorrectedDivisionIsExactUpToTheKernelBound) {
  const kernel::QuotientFunction divide = kernel::KernelDivision(GetParam());
  const std::vector<std::int64_t> quotients = LargeDivisorQuotients();
  for (const std::int32_t d :
       {1, 3, 25, 57121, 214749, kernel::kMaxPlainDivisor + 1, 7970001,
        14307997, 14307999, 14308001, kernel::kMaxKernelDivisor - 1,
        kernel::kMaxKernelDivisor}) {
    SCOPED_TRACE("divisor " + std::to_string(d));
    std::vector<std::int64_t> values;
    AddEdges(d, quotients, kPair, values);
    EXPECT_EQ(CheckDivisor(divide, d, values, true), 0);
  }
}

std::vector<std::string> KernelNames() {
  std::vector<std::string> names;
  for (const std::string_view name : SupportedKernels()) {
    names.emplace_back(name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Kernels, ReciprocalDivision,
                         ::testing::ValuesIn(KernelNames()),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace dorvane
