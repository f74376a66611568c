// The conversion of a large number to decimal blocks by divide and
// conquer, halves first; the two halves of each cut are cut further at
// once, on the threads shared out between them. Two ways:
// - an integer, each division by a power of ten through its reciprocal
//   (newton.h), computed once per level; exact always;
// - a binary fraction, known to within a unit of its last place, whose
//   decimals come from one product a cut: the fraction times 10^h is the
//   high half's digits before the point and the low half's after, its
//   precision shrinking by h digits' bits each time. No reciprocals, half
//   the products; it says when an error bound leaves a digit in doubt.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <span>

#include "engine/bignum/newton.h"

namespace dorvane::bignum {

// Cuts x (0 <= x < 10^(blockDigits blocks.size())) into blocks.size()
// blocks (a power of two) of blockDigits decimal digits, most significant
// first: x = sum of blocks[i] 10^(blockDigits (size - 1 - i)). The blocks
// are distinct integers and not x; x is consumed (it ends as 0 and its
// memory goes as the pieces are made). options.threads threads in all;
// options.progress hears 2 L steps for 2^L blocks, one per level's power
// and reciprocal, then one per level cut. Throws Stopped when options.stop
// asks, leaving the blocks unspecified.
void CutIntoDecimalBlocks(mpz_ptr x, std::int64_t blockDigits,
                          std::span<const mpz_ptr> blocks,
                          const NewtonOptions& options);

// The precision, in bits, of a fraction cut into `blockCount` blocks (a
// power of two) of blockDigits decimals by CutFractionIntoDecimalBlocks:
// at least the bits of 10^(blockDigits blockCount) and 64 more.
std::int64_t FractionBitsFor(std::int64_t blockDigits, std::int64_t blockCount);

// The first blockDigits blocks.size() decimals of a fraction v in [0, 1),
// blocks.size() (a power of two) blocks of blockDigits digits, most
// significant first, of which the first `padding` (below blockDigits) are
// zero: block i is floor(v 10^(b (i + 1))) mod 10^b, b = blockDigits. From
// y with y <= u 2^bits < y + 1 for u = v 10^padding and bits =
// FractionBitsFor(blockDigits, blocks.size()). y is consumed. True when
// every block is certain; false when y's error may have moved a digit
// (some twenty nines or zeros right after a block, about one block in
// 10^18 for random digits), the blocks then unspecified. options as for
// CutIntoDecimalBlocks, whose progress steps these are too. Throws Stopped
// when options.stop asks.
bool CutFractionIntoDecimalBlocks(mpz_ptr y, std::int64_t blockDigits,
                                  std::int64_t padding,
                                  std::span<const mpz_ptr> blocks,
                                  const NewtonOptions& options);

}  // namespace dorvane::bignum
