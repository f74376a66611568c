/*
 * Folds the word-by-word differences between a sum and reference pi into one signed number, and
 * builds a full check on it. The full check compares the printed words, then the folded
 * difference, then the rendered text. Its expectations are non-fatal, so a mismatch in one still
 * lets the later ones report.
 */
#include "tests/engine/pi_check.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/render.h"
#include "tests/support/pi_reference.h"

namespace dorvane {

std::optional<std::int64_t> SumMinusPi(const SeriesArrays& arrays) {
  constexpr std::int64_t kFar = 100'000'000;
  const std::vector<std::int32_t> pi = testing::PiWords(arrays.last);
  std::int64_t difference = 0;
  for (std::int32_t k = 0; k <= arrays.last; ++k) {
    // A borrow between words cancels here: in base 10000, a word 1 too high followed by one 9999
    // too low gives 1 * 10000 - 9999 = 1.
    difference = difference * kWordBase + (arrays.sum[k] - pi[k]);
    // Checked at every word so that the next multiplication cannot overflow; with words of 0 to
    // 9999, a difference this large could not shrink back anyway.
    if (std::llabs(difference) > kFar) return std::nullopt;
  }
  return difference;
}

std::int64_t ExpectSumIsPi(const SeriesArrays& arrays, std::int32_t digitCount,
                           std::int64_t maxGuardError) {
  const std::int32_t printedWords = digitCount / kDigitsPerWord;
  const std::int32_t last = arrays.last;
  EXPECT_EQ(last, printedWords + 2);

  const std::vector<std::int32_t> pi = testing::PiWords(last);
  std::int32_t firstWrongWord = -1;
  // The two guard words are left out, since they may differ within maxGuardError.
  for (std::int32_t k = 0; k <= printedWords && firstWrongWord < 0; ++k) {
    if (arrays.sum[k] != pi[k]) firstWrongWord = k;
  }
  EXPECT_EQ(firstWrongWord, -1)
      << "word " << firstWrongWord << " of the sum is "
      << arrays.sum[firstWrongWord < 0 ? 0 : firstWrongWord] << ", pi has "
      << pi[firstWrongWord < 0 ? 0 : firstWrongWord];

  const std::optional<std::int64_t> difference = SumMinusPi(arrays);
  EXPECT_TRUE(difference.has_value()) << "sum and pi are far apart";
  // Zero stands in for a missing difference, which the previous expectation has already reported.
  EXPECT_LE(std::llabs(difference.value_or(0)), maxGuardError)
      << "sum - pi = " << difference.value_or(0) << " units of word " << last;

  const std::string text = RenderPi(arrays, digitCount).get();
  EXPECT_EQ(text.size(), static_cast<std::size_t>(digitCount) + 4);
  // Compared as a whole and not with EXPECT_EQ, which would print both
  // texts in full on a failure.
  const std::string expected = "3." + testing::PiDecimals(digitCount) + "e0";
  if (text != expected) {
    std::size_t at = 0;
    while (at < text.size() && at < expected.size() &&
           text[at] == expected[at]) {
      ++at;
    }
    // The scan stops at the shorter text's end at the latest, so both substr calls start in range.
    ADD_FAILURE() << "the text differs from \"3.\", pi's decimals and \"e0\" "
                  << "at character " << at << ": \"" << text.substr(at, 20)
                  << "\" instead of \"" << expected.substr(at, 20) << "\"";
  }
  // The maximum marks a sum too far from pi to measure.
  return difference.value_or(std::numeric_limits<std::int64_t>::max());
}

}  // namespace dorvane
