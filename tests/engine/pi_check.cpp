#include "tests/engine/pi_check.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/render.h"
#include "tests/support/pi_reference.h"

namespace dorvane {

namespace {

// sum - pi over words 0..last, in units of word last; the largest value of
// the result type when the two are far apart (first differing word given).
std::int64_t DifferenceInLastUnits(ConstFixedDecimal sum,
                                   const std::vector<std::int32_t>& pi,
                                   std::int32_t last,
                                   std::int32_t* farApartAt) {
  constexpr std::int64_t kFar = 100'000'000;
  std::int64_t difference = 0;
  for (std::int32_t k = 0; k <= last; ++k) {
    difference = difference * kWordBase + (sum[k] - pi[k]);
    if (std::llabs(difference) > kFar) {
      *farApartAt = k;
      return std::numeric_limits<std::int64_t>::max();
    }
  }
  return difference;
}

}  // namespace

std::int64_t ExpectSumIsPi(const SeriesArrays& arrays, std::int32_t digitCount,
                           std::int64_t maxGuardError) {
  const std::int32_t printedWords = digitCount / kDigitsPerWord;
  const std::int32_t last = arrays.last;
  EXPECT_EQ(last, printedWords + 2);

  const std::vector<std::int32_t> pi = testing::PiWords(last);
  std::int32_t firstWrongWord = -1;
  for (std::int32_t k = 0; k <= printedWords && firstWrongWord < 0; ++k) {
    if (arrays.sum[k] != pi[k]) firstWrongWord = k;
  }
  EXPECT_EQ(firstWrongWord, -1)
      << "word " << firstWrongWord << " of the sum is "
      << arrays.sum[firstWrongWord < 0 ? 0 : firstWrongWord] << ", pi has "
      << pi[firstWrongWord < 0 ? 0 : firstWrongWord];

  std::int32_t farApartAt = -1;
  const std::int64_t difference =
      DifferenceInLastUnits(arrays.sum, pi, last, &farApartAt);
  EXPECT_EQ(farApartAt, -1) << "sum and pi differ from word " << farApartAt;
  EXPECT_LE(std::llabs(difference), maxGuardError)
      << "sum - pi = " << difference << " units of word " << last;

  const std::int32_t wordCount = printedWords + 1;
  std::string text(static_cast<std::size_t>(ResultTextBufferSize(digitCount)),
                   '\x7f');
  RenderDecimal(wordCount, kDigitsPerWord, arrays.sum, text.data());
  const std::size_t length = text.find('\0');
  EXPECT_EQ(length, static_cast<std::size_t>(digitCount) + 4);
  if (length != std::string::npos) text.resize(length);
  // Compared as a whole and not with EXPECT_EQ, which would print both
  // texts in full on a failure.
  const std::string expected = "3." + testing::PiDecimals(digitCount) + "e0";
  if (text != expected) {
    std::size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) {
      ++at;
    }
    ADD_FAILURE() << "the text differs from \"3.\", pi's decimals and \"e0\" "
                  << "at character " << at << ": \"" << text.substr(at, 20)
                  << "\" instead of \"" << expected.substr(at, 20) << "\"";
  }
  return difference;
}

}  // namespace dorvane
