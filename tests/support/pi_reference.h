// An independent reference for the digits of pi, computed with MPFR, for
// tests that check what the program computes. Nothing here uses the
// program's own arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::testing {

// The first `count` decimals of pi after "3.", cut off (not rounded):
// PiDecimals(5) is "14159". count >= 0; throws std::invalid_argument
// otherwise.
std::string PiDecimals(std::int32_t count);

// Pi cut off after 4 * fractionalWords decimals, as base-10000 words: word 0
// is 3, word k (1..fractionalWords) holds decimals 4k-3 .. 4k as one number
// 0..9999. The result has fractionalWords + 1 words.
std::vector<std::int32_t> PiWords(std::int32_t fractionalWords);

}  // namespace dorvane::testing
