// The reference itself, against digits of pi that are well known.
#include "tests/support/pi_reference.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace dorvane::testing {
namespace {

TEST(PiDecimalsTest, GivesTheFirstDecimals) {
  EXPECT_EQ(PiDecimals(0), "");
  EXPECT_EQ(PiDecimals(1), "1");
  EXPECT_EQ(PiDecimals(50),
            "14159265358979323846264338327950288419716939937510");
}

TEST(PiDecimalsTest, EndsTheFirstTenThousandAsPublished) {
  const std::string decimals = PiDecimals(10000);
  ASSERT_EQ(decimals.size(), 10000u);
  EXPECT_EQ(decimals.substr(9990), "5256375678");
}

// Decimals 762 to 767 are six nines and decimal 768 is an 8: cut off inside
// the nines, a rounding reference would end in a 0 instead.
TEST(PiDecimalsTest, CutsOffInsteadOfRounding) {
  const std::string longer = PiDecimals(800);
  EXPECT_EQ(longer.substr(761, 7), "9999998");
  for (const std::int32_t count : {762, 765, 767, 768}) {
    EXPECT_EQ(PiDecimals(count),
              longer.substr(0, static_cast<std::size_t>(count)))
        << count << " decimals";
  }
}

TEST(PiDecimalsTest, RejectsANegativeCount) {
  EXPECT_THROW(PiDecimals(-1), std::invalid_argument);
  EXPECT_THROW(PiWords(-1), std::invalid_argument);
}

TEST(PiWordsTest, GroupsFourDecimalsAWord) {
  EXPECT_EQ(PiWords(0), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(PiWords(4), (std::vector<std::int32_t>{3, 1415, 9265, 3589, 7932}));
  // Decimals 65..68 are 0781.
  EXPECT_EQ(PiWords(17)[17], 781);
}

}  // namespace
}  // namespace dorvane::testing
