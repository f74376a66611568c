// Division and square roots of large integers by Newton's method, on an
// injected multiplication, so that they run on as many threads as the
// products do (GMP's mpz_tdiv_q and mpz_sqrt multiply on one core).
//
// Each method doubles its precision step by step from a small start that
// GMP computes; the results are then corrected against the exact remainder,
// so that they always equal GMP's.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "engine/bignum/number.h"

namespace dorvane::bignum {

// out = a * b on up to `threads` threads. out may be a or b.
using MultiplyFunction =
    std::function<void(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads)>;

// Called after each step of a method: step rises from 1 to steps.
using StepProgress = std::function<void(int step, int steps)>;

struct NewtonOptions {
  MultiplyFunction multiply;  // empty: GMP's mpz_mul, on one thread
  int threads = 1;            // handed to multiply
  std::stop_token stop;       // looked at before every product
  StepProgress progress;      // may be empty
};

// q = floor(n / d) for n >= 0, d > 0: mpz_tdiv_q's quotient. q may be n or
// d. Throws std::domain_error for d == 0 or a negative operand, and Stopped
// when options.stop asks.
void Divide(mpz_ptr q, mpz_srcptr n, mpz_srcptr d,
            const NewtonOptions& options = {});

// root = floor(sqrt(n)) for n >= 0: mpz_sqrt's root. root may be n. Throws
// std::domain_error for n < 0, and Stopped when options.stop asks.
void SquareRoot(mpz_ptr root, mpz_srcptr n, const NewtonOptions& options = {});

// How many results, in this process so far, were too far off for the
// final correction and were finished by GMP's division or root: none while
// the methods' estimates are as good as they should be.
std::int64_t GmpFinishes();

// A divisor prepared once for many divisions: its reciprocal to the
// precision of quotients below 2^quotientBits.
class Divisor {
 public:
  // d > 0. Throws std::domain_error otherwise, and Stopped when
  // options.stop asks. options.progress hears the reciprocal's steps.
  Divisor(mpz_srcptr d, std::int64_t quotientBits,
          const NewtonOptions& options = {});
  // The same, keeping d itself instead of a copy (d is left 0), to be
  // given back by TakeDivisor.
  Divisor(Integer&& d, std::int64_t quotientBits,
          const NewtonOptions& options = {});
  ~Divisor();

  // Gives d back; the divisor divides no more.
  Integer TakeDivisor();
  Divisor(const Divisor&) = delete;
  Divisor& operator=(const Divisor&) = delete;

  // The divisor d^2 for quotients below 2^(2 quotientBits), its reciprocal
  // from this one's: cheaper than anew. Throws Stopped when options.stop
  // asks.
  std::unique_ptr<Divisor> Squared(const NewtonOptions& options) const;

  // q = floor(n / d) for 0 <= n; q may be n. As DivideWithRemainder.
  void Divide(mpz_ptr q, mpz_srcptr n, const NewtonOptions& options) const;

  // q = floor(n / d), r = n - q d for 0 <= n (exact always; fastest when
  // n < d 2^quotientBits). q and r are distinct and neither is n. Reads
  // the divisor only, so that several threads may divide at once.
  void DivideWithRemainder(mpz_ptr q, mpz_ptr r, mpz_srcptr n,
                           const NewtonOptions& options) const;

 private:
  Divisor();

  mpz_t divisor_;     // d
  mpz_t reciprocal_;  // about 2^(2 bits_) / (d scaled to bits_ bits)
  std::int64_t quotientBits_ = 0;  // as asked
  std::int64_t bits_ = 0;          // the reciprocal's precision; 0: GMP divides
  std::int64_t scale_ = 0;         // d ~ (d scaled) 2^scale_
};

}  // namespace dorvane::bignum
