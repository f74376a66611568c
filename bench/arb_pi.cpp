#include "bench/arb_pi.h"

#include <arb.h>
#include <flint/flint.h>

#include <cmath>
#include <memory>

namespace dorvane::bench {

std::string ArbPi(std::int64_t digits, int threads) {
  // Arb keeps the constant once computed; a timed run starts without it.
  flint_cleanup();
  flint_set_num_threads(threads);
  // log2(10) bits a decimal, and a few guard bits for the rounding.
  const auto bits = static_cast<slong>(std::ceil(
                        static_cast<double>(digits + 1) * std::log2(10.0))) +
                    64;
  arb_t pi;
  arb_init(pi);
  arb_const_pi(pi, bits);
  const std::unique_ptr<char, void (*)(void*)> text(
      arb_get_str(pi, static_cast<slong>(digits + 1), ARB_STR_NO_RADIUS),
      flint_free);
  arb_clear(pi);
  flint_set_num_threads(1);
  return text.get();
}

}  // namespace dorvane::bench
