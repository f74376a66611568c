// Word-for-word comparisons of what two passes left behind, for the tests
// that hold a fast or wide pass against its reference.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/machin/fixed_decimal.h"
#include "tests/engine/straight_reference.h"

namespace dorvane::testing {

// The index of the first word where two arrays differ, -1 when none does
// (0 when their lengths differ). A failure names one index instead of
// printing two arrays of many thousand words.
inline std::int64_t FirstDifference(const std::vector<Word>& a,
                                    const std::vector<Word>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] != b[k]) return static_cast<std::int64_t>(k);
  }
  return -1;
}

inline void ExpectSamePass(const PassResult& actual, const PassResult& expected,
                           const char* pass) {
  SCOPED_TRACE(pass);
  EXPECT_EQ(FirstDifference(actual.term, expected.term), -1) << "term array";
  EXPECT_EQ(FirstDifference(actual.sum, expected.sum), -1) << "sum array";
  EXPECT_EQ(actual.trace.halfSteps, expected.trace.halfSteps);
  EXPECT_EQ(actual.trace.lastDenominator, expected.trace.lastDenominator);
  EXPECT_EQ(actual.trace.finalFirst, expected.trace.finalFirst);
}

inline void ExpectSamePasses(const Passes& actual, const Passes& expected) {
  ExpectSamePass(actual.first, expected.first, "pass 1");
  ExpectSamePass(actual.second, expected.second, "pass 2");
}

}  // namespace dorvane::testing
