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
// squared divisors 25 and 57121 and the odd denominators, and every divisor
// satisfies 1 <= d <= kMaxDivisor = 214748, so v < 10^8 * 214748 < 2^45.
//
// The kernels work in IEEE binary64 (doubles): every integer below 2^53 is
// exact there. With inv = RN(1/d) and halfInv = RN(0.5/d) (RN: round to
// nearest, as one correctly rounded division by d gives them) they compute
//
//   q = floor(v * inv + halfInv),   r = v - q * d,   next v = r * B + w.
//
// Claim: q is exactly floor(v / d), whether v * inv + halfInv is evaluated
// with one rounding (a fused multiply-add) or with two (a product, then a
// sum). Proof. Write v = q d + r with 0 <= r <= d - 1 and let
//
//   x = (v + 0.5) / d = q + (r + 0.5) / d.
//
// The fractional part (r + 0.5) / d lies in [0.5/d, 1 - 0.5/d], so x lies at
// least 0.5/d >= 0.5/214748 > 2.3e-6 away from every integer, and
// 0 < x < B <= 10^8. Let u = 2^-53, the unit roundoff: |RN(a) - a| <= u |a|.
// Then |inv - 1/d| <= u/d and |halfInv - 0.5/d| <= 0.5u/d, so the exact
// value v * inv + halfInv differs from x by at most u (v + 0.5)/d = u x.
//   - Fused: y = RN(v * inv + halfInv) adds one rounding of at most
//     u (x + u x), so |y - x| <= 2.1 u x < 2.1 * 2^-53 * 10^8 < 2.4e-8.
//   - Unfused: p = RN(v * inv) is off by at most u v inv <= u x (1 + u), and
//     y = RN(p + halfInv) by at most u (x + 2.1 u x) more, so
//     |y - x| <= 3.1 u x < 3.5e-8.
// In both cases |y - x| < 3.5e-8, less than the distance 2.3e-6 from x to
// the nearest integer (by a factor of more than 60), so no integer lies
// between x and y: floor(y) = floor(x) = q. Moreover y > x - 3.5e-8 > 0, so
// truncation toward zero (a conversion to an integer) is the same as floor.
//
// The rest is exact: q d <= v < 2^45 and v - q d are integers below 2^53,
// so the remainder comes out exact with or without fusing, and
// r * B + w <= B d - 1 < 2^45 is exact as well. Because every grouping a
// compiler may choose (contracting a multiply and an add into a fused
// multiply-add or not) is covered above, the results do not depend on
// floating-point contraction. They do depend on round-to-nearest, the
// default mode, and on no value-changing optimisation such as -ffast-math's
// reciprocal approximations (the build never enables them).
//
// tests/engine/kernel checks every divisor the series uses at the edges
// v = q d - 1, q d, q d + 1 against the integer division, for each kernel,
// with quotients across both 0..9999 and 0..10^8 - 1.
#pragma once

#include <cstdint>

#include "engine/fixed_decimal.h"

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

// floor(v / d) for an integral 0 <= v <= 10^8 d - 1 (see above), as a
// double holding an integer, from d's inverse and halfInverse (as in
// Reciprocal). The truncating conversion is the floor. The portable block
// and its division for the tests both divide with this.
inline double QuotientOf(double v, double inverse, double halfInverse) {
  return static_cast<double>(
      static_cast<std::int32_t>(v * inverse + halfInverse));
}

}  // namespace dorvane::kernel
