// Pi's decimals from the file that the native build wrote with MPFR
// (fixture_files.h), for builds without MPFR.
#include <stdexcept>
#include <string>

#include "tests/support/fixture_files.h"
#include "tests/support/pi_reference.h"

namespace dorvane::testing {

std::string PiDecimals(std::int32_t count) {
  if (count < 0) throw std::invalid_argument("PiDecimals: negative count");
  static const std::string decimals = [] {
    std::string text = ReadFixture(kPiDecimalsFixture);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    return text;
  }();
  if (static_cast<std::size_t>(count) > decimals.size()) {
    throw std::out_of_range("PiDecimals: the fixture holds " +
                            std::to_string(decimals.size()) + " decimals");
  }
  return decimals.substr(0, static_cast<std::size_t>(count));
}

}  // namespace dorvane::testing
