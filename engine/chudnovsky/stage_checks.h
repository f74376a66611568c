// Checks of the stages after the series, each by arithmetic the stage does
// not share: residues modulo the check primes (residues.h) tie a result to
// its operands, and exact comparisons bound what the residues cannot. They
// check a result whatever computed it, so that a faster square root or
// division is checked the same way. Each takes the operands as they were
// and the result; none changes them. A stop request is looked at between
// their steps (dorvane::Stopped, engine/stop.h).
#pragma once

#include <gmp.h>

#include <cstdint>
#include <stop_token>

namespace dorvane::chudnovsky {

// product == a * b * factor.
bool ProductHolds(mpz_srcptr product, mpz_srcptr a, mpz_srcptr b,
                  unsigned long factor, int threads,
                  const std::stop_token& stop = {});

// power == base^exponent.
bool PowerHolds(mpz_srcptr power, std::uint64_t base, std::uint64_t exponent,
                int threads, const std::stop_token& stop = {});

// root == floor(sqrt(radicand)), radicand >= 0: root^2 <= radicand <
// (root + 1)^2, that is 0 <= radicand - root^2 <= 2 root, with root^2
// computed apart and checked by its residues.
bool SquareRootHolds(mpz_srcptr root, mpz_srcptr radicand, int threads,
                     const std::stop_token& stop = {});

// quotient == floor(numerator / divisor), numerator >= 0, divisor > 0:
// 0 <= numerator - quotient divisor < divisor, with the product computed
// apart and checked by its residues.
bool QuotientHolds(mpz_srcptr quotient, mpz_srcptr numerator,
                   mpz_srcptr divisor, int threads,
                   const std::stop_token& stop = {});

// The test seam's fault of one bit: a bit of the word in the middle of x
// flips.
void FlipMiddleBit(mpz_ptr x);

}  // namespace dorvane::chudnovsky
