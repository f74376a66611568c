// Pi comes from MPFR twice: rounded down and rounded up, at a precision well
// beyond the digits asked for. Both bounds are cut off to count decimals;
// when the two cuts agree, pi's own cut is that same text, since pi lies
// between the bounds. They could only disagree if pi's decimals after
// position count were zeros for as long as the extra precision reaches; the
// precision is then raised and the digits computed again.
#include "tests/support/pi_reference.h"

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace dorvane::testing {

namespace {

struct MpfrNumber {
  explicit MpfrNumber(mpfr_prec_t bits) { mpfr_init2(value, bits); }
  ~MpfrNumber() { mpfr_clear(value); }
  MpfrNumber(const MpfrNumber&) = delete;
  MpfrNumber& operator=(const MpfrNumber&) = delete;
  mpfr_t value;
};

// The first `significant` digits of x (a positive number below 10), cut off.
std::string CutDigits(mpfr_srcptr x, std::size_t significant) {
  mpfr_exp_t exponent = 0;
  std::unique_ptr<char, void (*)(char*)> digits(
      mpfr_get_str(nullptr, &exponent, 10, significant, x, MPFR_RNDZ),
      mpfr_free_str);
  if (!digits || exponent != 1) {
    throw std::runtime_error("MPFR gave no digits for pi");
  }
  return std::string(digits.get());
}

}  // namespace

std::string PiDecimals(std::int32_t count) {
  if (count < 0) throw std::invalid_argument("PiDecimals: negative count");
  if (count == 0) return {};
  const std::size_t significant = static_cast<std::size_t>(count) + 1;
  for (std::int32_t extraDigits = 40;; extraDigits *= 2) {
    const double digits = static_cast<double>(significant) + extraDigits;
    const auto bits =
        static_cast<mpfr_prec_t>(std::ceil(digits * std::log2(10.0)));
    MpfrNumber below(bits);
    MpfrNumber above(bits);
    mpfr_const_pi(below.value, MPFR_RNDD);
    mpfr_const_pi(above.value, MPFR_RNDU);
    std::string low = CutDigits(below.value, significant);
    const std::string high = CutDigits(above.value, significant);
    mpfr_free_cache();
    if (low == high) return low.substr(1);
  }
}

}  // namespace dorvane::testing
