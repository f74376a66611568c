// Times the transform product (engine/bignum/multiply.h) against GMP's
// mpn_mul, on one thread and on every CPU.
#pragma once

#include <cstdio>

namespace dorvane::bench {

// Products of two random numbers of 2^12 ... 2^maxLog limbs each: a table
// of times, then the lines "mul vs gmp 1048576: X" (GMP's time over ours,
// one thread), beside it "merge vs four products 1000000: Z" (the merge of
// binary splitting by MergeProducts against four products), and
// "mul threads speedup 4194304: Y" (ours on one thread over ours on every
// CPU), when maxLog reaches those sizes.
void BenchMultiply(std::FILE* out, int maxLog = 22);

}  // namespace dorvane::bench
