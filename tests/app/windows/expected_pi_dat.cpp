// Writes the pi.dat a run for the given digit count must write, from the
// independent reference of pi: expected_pi_dat DIGITS FILE.
#include <cstdlib>
#include <fstream>

#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string decimals = dorvane::testing::PiDecimals(std::atoi(argv[1]));
  std::ofstream out(argv[2], std::ios::binary);
  out << dorvane::testing::PlainResultLayout(decimals);
  return out.flush() ? 0 : 1;
}
