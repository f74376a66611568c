// Pi's words in base 10000, from whichever PiDecimals is built.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/pi_reference.h"

namespace dorvane::testing {

std::vector<std::int32_t> PiWords(std::int32_t fractionalWords) {
  // The upper bound keeps 4 * fractionalWords within 32 bits.
  if (fractionalWords < 0 || fractionalWords > INT32_MAX / 4) {
    throw std::invalid_argument("PiWords: word count out of range");
  }
  const std::string decimals = PiDecimals(4 * fractionalWords);
  std::vector<std::int32_t> words(static_cast<std::size_t>(fractionalWords) +
                                  1);
  words[0] = 3;
  for (std::size_t k = 1; k < words.size(); ++k) {
    std::int32_t word = 0;
    // Word k takes the decimals at indices 4k-4 to 4k-1, counted from 0: word 1 reads "1415".
    // Leading zeros vanish in the number, so "0781" gives 781.
    for (std::size_t i = 4 * (k - 1); i < 4 * k; ++i) {
      word = word * 10 + (decimals[i] - '0');
    }
    words[k] = word;
  }
  return words;
}

}  // namespace dorvane::testing
