// The conversion of a large integer to decimal blocks by divide and
// conquer: halves first, each division by a power of ten through its
// reciprocal (newton.h), computed once per level; the two halves of each
// cut are cut further at once, on the threads shared out between them.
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

}  // namespace dorvane::bignum
