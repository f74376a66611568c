/*
 * Computes pi as 16 arctan(1/5) - 4 arctan(1/239) in integers scaled by a power of ten.
 * GmpMachinPi sets the scale and lets AddArctan add both series into one sum, then divides the
 * guard digits away and inserts the point.
 */
#include "bench/gmp_machin.h"

#include <gmp.h>

namespace dorvane::bench {

namespace {

constexpr unsigned long kGuardDigits = 10;

// sum += sign * coefficient * arctan(1 / x) * scale, term by term.
void AddArctan(mpz_t sum, const mpz_t scale, unsigned long coefficient,
               unsigned long x, bool add) {
  mpz_t power, term;
  mpz_init(power);
  mpz_init(term);
  mpz_mul_ui(power, scale, coefficient);
  mpz_tdiv_q_ui(power, power, x);
  const unsigned long squared = x * x;
  // Truncating division by 25 or 57121 brings power down to exactly zero, which ends the loop.
  for (unsigned long k = 1; mpz_sgn(power) != 0; k += 2) {
    mpz_tdiv_q_ui(term, power, k);
    if (add) {
      mpz_add(sum, sum, term);
    } else {
      mpz_sub(sum, sum, term);
    }
    add = !add;
    mpz_tdiv_q_ui(power, power, squared);
  }
  mpz_clear(term);
  mpz_clear(power);
}

}  // namespace

std::string GmpMachinPi(std::int32_t digits) {
  mpz_t scale, pi;
  mpz_init(scale);
  mpz_init_set_ui(pi, 0);
  mpz_ui_pow_ui(scale, 10, static_cast<unsigned long>(digits) + kGuardDigits);
  AddArctan(pi, scale, 16, 5, true);
  AddArctan(pi, scale, 4, 239, false);
  mpz_ui_pow_ui(scale, 10, kGuardDigits);
  mpz_tdiv_q(pi, pi, scale);
  std::string digitsOfPi(mpz_sizeinbase(pi, 10) + 2, '\0');
  mpz_get_str(digitsOfPi.data(), 10, pi);
  // mpz_sizeinbase can be one too large, so the text is cut at the terminator mpz_get_str wrote.
  digitsOfPi.resize(digitsOfPi.find('\0'));
  mpz_clear(pi);
  mpz_clear(scale);
  return digitsOfPi.substr(0, 1) + "." + digitsOfPi.substr(1);
}

}  // namespace dorvane::bench
