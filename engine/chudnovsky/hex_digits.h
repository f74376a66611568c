// Binary digits of pi far from the point, by the Bailey-Borwein-Plouffe
// digit-extraction formula
//
//   pi = sum over k >= 0 of 16^-k (4/(8k+1) - 2/(8k+4) - 1/(8k+5) - 1/(8k+6)),
//
// on machine words only: it shares no arithmetic with the series.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

namespace dorvane::chudnovsky {

// The 64 bits of pi that follow its first 4 * hexPosition binary places
// after the point, floor(2^64 frac(16^hexPosition pi)), up to an error of
// at most HexDigitsError(hexPosition) units either way (modulo 2^64). The
// terms are shared out over up to `threads` threads. 0 <= hexPosition <
// 2^45 (the moduli 8k + j must stay below 2^50). Small moduli take a
// faster path in doubles; wideModuli makes every modulus take the 64-bit
// path instead, so that the tests can hold the two against each other.
// Throws dorvane::Stopped once stop is requested (looked at between parts
// of about a million terms). partsDone, when given, is told of each part
// finished (done of parts), from any of the threads, possibly at once.
std::uint64_t PiBitsAfter(
    std::int64_t hexPosition, int threads, bool wideModuli = false,
    const std::stop_token& stop = {},
    const std::function<void(std::int64_t done, std::int64_t parts)>&
        partsDone = {});

// The bound on PiBitsAfter's error: each of the hexPosition + 1 terms
// below the point is cut off to 64 bits once in each of its four sums,
// weighted 4 + 2 + 1 + 1, and the tail beyond the point adds under 2 units.
constexpr std::uint64_t HexDigitsError(std::int64_t hexPosition) {
  return 8 * (static_cast<std::uint64_t>(hexPosition) + 1) + 2;
}

}  // namespace dorvane::chudnovsky
