// Division of a long-division step by a reciprocal.
//
// The kernels divide two base-10000 words at once, as one digit of base
// B = 10^8 (word k times 10000 plus word k + 1). Both divisions of a
// half-step then divide values of one shape by a divisor that stays the same
// for a whole sweep over the digits:
//
//   v = r * B + w,   0 <= r <= d - 1,   0 <= w <= B - 1,
//
// so 0 <= v <= B d - 1 and the quotient q = floor(v / d) lies in 0..B - 1.
// The same holds with B = 10000 for single words. The divisors are the
// squared divisors (at most 57121) and the odd denominators, which reach
// about 1.43 times the digit count: 14,307,999 at 10,000,000 digits. Every
// divisor satisfies 1 <= d <= kMaxKernelDivisor = 2^26, so
// v < 10^8 * 2^26 < 6.8e15 < 2^53.
//
// The kernels work in IEEE binary64 (doubles): every integer below 2^53 is
// exact there. With inv = RN(1/d) and halfInv = RN(0.5/d) (RN: round to
// nearest, as one correctly rounded division by d gives them) they compute
//
//   q' = floor(v * inv + halfInv),   r' = v - q' * d,
//
// and, for divisors above kMaxPlainDivisor = 7,000,000, one correction:
// q = q' - 1, r = r' + d when r' < 0; q = q' + 1, r = r' - d when r' >= d;
// otherwise q = q', r = r'. Then next v = r * B + w.
//
// Claim 1: for d <= kMaxPlainDivisor, q' is exactly floor(v / d), whether
// v * inv + halfInv is evaluated with one rounding (a fused multiply-add) or
// with two (a product, then a sum). Proof. Write v = q d + r with
// 0 <= r <= d - 1 and let
//
//   x = (v + 0.5) / d = q + (r + 0.5) / d.
//
// The fractional part (r + 0.5) / d lies in [0.5/d, 1 - 0.5/d], so x lies at
// least 0.5/d away from every integer, and 0 < x < B = 10^8. Let u = 2^-53,
// the unit roundoff: |RN(a) - a| <= u |a|. Then |inv - 1/d| <= u/d and
// |halfInv - 0.5/d| <= 0.5u/d, so the exact value v * inv + halfInv differs
// from x by at most u (v + 0.5)/d = u x.
//   - Fused: y = RN(v * inv + halfInv) adds one rounding of at most
//     u (x + u x), so |y - x| <= 2.1 u x.
//   - Unfused: p = RN(v * inv) is off by at most u v inv <= u x (1 + u), and
//     y = RN(p + halfInv) by at most u (x + 2.1 u x) more, so
//     |y - x| <= 3.1 u x.
// In both cases |y - x| <= 3.1 u x < 3.1 * 2^-53 * 10^8 < 3.45e-8 (E below),
// whatever d is. For d <= 7,000,000 the distance 0.5/d from x to the
// nearest integer is at least 7.1e-8, more than twice E (at 1,000,000
// digits, whose largest divisor is 1,430,799, more than ten times), so no
// integer lies between x and y: floor(y) = floor(x) = q. Moreover
// y > x - E > 0, so truncation toward zero (a conversion to an integer) is
// the same as floor.
//
// Claim 2: for any d <= kMaxKernelDivisor, the corrected q and r are exactly
// floor(v / d) and v mod d. Proof. As above |y - x| < E < 1, and x lies
// strictly between q and q + 1, so q - 1 < y < q + 2 and q' (the floor of
// y, or its truncation, which differs only for -1 < y < 0, where it gives
// 0 = q) is one of q - 1, q, q + 1. Then r' = v - q' d is r + d, r or r - d:
// it lies in [-d, 2d) and is computed exactly, since |q' d| <= (q + 1) d
// <= v + d < 2^53 and v - q' d is an integer of magnitude below 2^53. The
// correction maps each of the three cases to q and r, and only the right
// one of its two tests can fire: r' < 0 only when q' = q + 1, r' >= d only
// when q' = q - 1.
//
// The rest is exact: q d <= v < 2^53 and v - q d are integers below 2^53,
// so the remainder comes out exact with or without fusing, and
// r * B + w <= B d - 1 < 2^53 is exact as well. Because every grouping a
// compiler may choose (contracting a multiply and an add into a fused
// multiply-add or not) is covered above, the results do not depend on
// floating-point contraction. They do depend on round-to-nearest, the
// default mode, and on no value-changing optimisation such as -ffast-math's
// reciprocal approximations (the build never enables them).
//
// tests/engine/machin/kernel checks the divisors the series uses at the edges
// v = q d - 1, q d, q d + 1 against the integer division, for each kernel,
// with quotients across both 0..9999 and 0..10^8 - 1: the plain division up
// to kMaxPlainDivisor and the corrected one up to kMaxKernelDivisor.
#pragma once

#include <cstdint>

#include "engine/machin/fixed_decimal.h"

namespace dorvane::kernel {

// A divisor prepared once for many divisions.
struct Reciprocal {
  double divisor;
  double inverse;      // RN(1 / divisor)
  double halfInverse;  // RN(0.5 / divisor)

  explicit Reciprocal(std::int32_t d)
      : divisor(static_cast<double>(d)),
        inverse(1.0 / static_cast<double>(d)),
        halfInverse(0.5 / static_cast<double>(d)) {}
};

inline constexpr double kPairBase = 1e8;  // B: two words of base 10000

// The largest divisor whose plain reciprocal quotient is exact (claim 1).
inline constexpr std::int32_t kMaxPlainDivisor = 7'000'000;
// The largest divisor the kernels take at all, corrected (claim 2):
// 10^8 * 2^26 < 2^53.
inline constexpr std::int32_t kMaxKernelDivisor = 1 << 26;

// floor(v / d) for an integral 0 <= v <= 10^8 d - 1 and
// d <= kMaxPlainDivisor (claim 1), as a double holding an integer, from d's
// inverse and halfInverse (as in Reciprocal). The truncating conversion is
// the floor. For a larger d it may be one off (claim 2). The portable block
// and its division for the tests both divide with this.
inline double QuotientOf(double v, double inverse, double halfInverse) {
  return static_cast<double>(
      static_cast<std::int32_t>(v * inverse + halfInverse));
}

// The correction of claim 2: from q' = QuotientOf(v, ...) and
// r' = v - q' d to floor(v / d) and v mod d, for any d <= kMaxKernelDivisor.
inline void CorrectQuotient(double& quotient, double& remainder,
                            double divisor) {
  if (remainder < 0.0) {
    quotient -= 1.0;
    remainder += divisor;
  } else if (remainder >= divisor) {
    quotient += 1.0;
    remainder -= divisor;
  }
}

}  // namespace dorvane::kernel
