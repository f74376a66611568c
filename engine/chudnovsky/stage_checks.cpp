/*
 * Verifies finished big-integer results without repeating the stage that made them. Products and
 * powers are compared by sign and by residues alone. Roots and quotients are multiplied back with
 * a fresh product, itself checked by residues, and the remainder must then lie in its exact range.
 * The operands are read only, and the remainders live in local integers.
 */
#include "engine/chudnovsky/stage_checks.h"

#include <cstddef>

#include "engine/bignum/multiply.h"
#include "engine/chudnovsky/integer.h"
#include "engine/chudnovsky/residues.h"
#include "engine/stop.h"

namespace dorvane::chudnovsky {

namespace {

// The residues of a * b, from those of a and b.
Residues ProductOf(const Residues& a, const Residues& b) {
  Residues result{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    result[i] = MulMod(a[i], b[i], kCheckPrimes[i]);
  }
  return result;
}

// x = a * b by a product of its own (not the stage's), checked by residues.
// A square (a == b) takes the transform's squaring.
bool MultiplyChecked(Integer& x, mpz_srcptr a, mpz_srcptr b, int threads,
                     const std::stop_token& stop) {
  // A false result here means this product failed, so the callers reject the stage's result
  // without having compared it.
  bignum::MultiplyInto(x, a, b, threads);
  ThrowIfStopped(stop);
  return ResiduesOf(x, threads, stop) ==
         ProductOf(ResiduesOf(a, threads, stop), ResiduesOf(b, threads, stop));
}

}  // namespace

bool ProductHolds(mpz_srcptr product, mpz_srcptr a, mpz_srcptr b,
                  unsigned long factor, int threads,
                  const std::stop_token& stop) {
  // The factor counts as sign 1, or 0 when it is zero: a = -3, b = 5, factor = 2 demands a
  // negative product, and a zero operand demands exactly 0.
  if (mpz_sgn(product) != mpz_sgn(a) * mpz_sgn(b) * (factor != 0)) {
    return false;
  }
  Residues ofFactor{};
  for (std::size_t i = 0; i < kCheckPrimes.size(); ++i) {
    ofFactor[i] = factor % kCheckPrimes[i];
  }
  return ResiduesOf(product, threads, stop) ==
         ProductOf(ProductOf(ResiduesOf(a, threads, stop),
                             ResiduesOf(b, threads, stop)),
                   ofFactor);
}

bool PowerHolds(mpz_srcptr power, std::uint64_t base, std::uint64_t exponent,
                int threads, const std::stop_token& stop) {
  if (mpz_sgn(power) <= 0) return false;
  return ResiduesOf(power, threads, stop) == PowResidues(base, exponent);
}

bool SquareRootHolds(mpz_srcptr root, mpz_srcptr radicand, int threads,
                     const std::stop_token& stop) {
  if (mpz_sgn(root) < 0 || mpz_sgn(radicand) < 0) return false;
  // rest = radicand - root^2, then 0 <= rest <= 2 root.
  Integer rest;
  if (!MultiplyChecked(rest, root, root, threads, stop)) return false;
  mpz_sub(rest, radicand, rest);
  if (mpz_sgn(rest.get()) < 0) return false;
  // Taking 2 root off turns the upper bound into a sign test. For radicand 15 and root 3, 6 - 6 =
  // 0 passes; for radicand 16, 7 - 6 = 1 fails.
  mpz_submul_ui(rest, root, 2);
  return mpz_sgn(rest.get()) <= 0;
}

bool QuotientHolds(mpz_srcptr quotient, mpz_srcptr numerator,
                   mpz_srcptr divisor, int threads,
                   const std::stop_token& stop) {
  if (mpz_sgn(quotient) < 0 || mpz_sgn(numerator) < 0 ||
      mpz_sgn(divisor) <= 0) {
    return false;
  }
  // rest = numerator - quotient divisor, then 0 <= rest < divisor.
  Integer rest;
  if (!MultiplyChecked(rest, quotient, divisor, threads, stop)) {
    return false;
  }
  mpz_sub(rest, numerator, rest);
  // With 17 / 5, quotient 3 leaves 2 and passes; 2 leaves 7 and 4 leaves -3, and both fail.
  return mpz_sgn(rest.get()) >= 0 && mpz_cmp(rest, divisor) < 0;
}

void FlipMiddleBit(mpz_ptr x) {
  const std::size_t size = mpz_size(x);
  // Zero has no limbs, so there is no bit to flip and x stays 0.
  if (size == 0) return;
  mp_limb_t* limbs = mpz_limbs_modify(x, static_cast<mp_size_t>(size));
  limbs[size / 2] ^= mp_limb_t{1} << 17;
  // Strips a top limb that the flip made zero. The positive size also makes x nonnegative.
  mpz_limbs_finish(x, static_cast<mp_size_t>(size));
}

}  // namespace dorvane::chudnovsky
