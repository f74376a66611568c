// The decimal text of a large integer, in pieces: the number is cut into
// blocks of decimal digits by division by powers of ten, halves first, so
// that each block can be turned into text alone and the text of the whole
// never has to be held at once.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/bignum/newton.h"
#include "engine/chudnovsky/integer.h"

namespace dorvane::chudnovsky {

// The most digits a block holds. With the cut by reciprocals, 10,000,000
// digits on one thread took 0.50 s with blocks of 2^19 digits, 0.39 with
// 2^17 and 0.36 with 2^16 or 2^15. mpz_get_str costs more a digit as
// blocks grow (10 ms for 312,500 digits, 0.5 ms for 39,063), and the
// levels of the cut added below are cheap.
inline constexpr std::int64_t kMaxBlockDigits = std::int64_t{1} << 16;

// How a number of digitCount decimal digits is cut: blockCount blocks (a
// power of two) of blockDigits digits each, except the first (the most
// significant), which holds the remaining FirstBlockDigits() >= 1.
struct BlockLayout {
  std::int64_t digitCount = 0;
  std::int64_t blockCount = 1;
  std::int64_t blockDigits = 0;
  std::int64_t FirstBlockDigits() const {
    return digitCount - (blockCount - 1) * blockDigits;
  }
  std::int64_t DigitsOf(std::int64_t block) const {
    return block == 0 ? FirstBlockDigits() : blockDigits;
  }
};

BlockLayout LayoutFor(std::int64_t digitCount);

// Cuts x (0 <= x < 10^layout.digitCount) into layout.blockCount blocks, most
// significant first, on up to `threads` threads. x is consumed: its memory
// goes as the pieces are made. Throws dorvane::Stopped once stop is
// requested.
std::vector<Integer> CutIntoBlocks(Integer x, const BlockLayout& layout,
                                   int threads,
                                   const std::stop_token& stop = {});

// The same cut by reciprocals of the powers of ten (engine/bignum/radix.h),
// on options.threads threads and options.multiply.
std::vector<Integer> CutIntoBlocksByReciprocals(
    Integer x, const BlockLayout& layout, const bignum::NewtonOptions& options);

// The same blocks for x = floor(value 10^(layout.digitCount - 1) / 2^bits)
// (value >= 0, x < 10^layout.digitCount), from the binary fraction
// value / 2^bits itself (radix.h): no division by reciprocals, and x is
// never made. Empty when a digit is in doubt; the caller then cuts x.
std::optional<std::vector<Integer>> CutBinaryFractionIntoBlocks(
    mpz_srcptr value, std::int64_t bits, const BlockLayout& layout,
    const bignum::NewtonOptions& options);

// The text of a block of `digits` digits, leading zeros included (a block
// is below 10^digits); into text, which is resized to digits.
void BlockText(mpz_srcptr block, std::int64_t digits, std::string& text);

}  // namespace dorvane::chudnovsky
